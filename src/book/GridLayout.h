#pragma once

#include <QList>
#include <QString>
#include <optional>

class IContactGrid;
class IniFile;

// The contact grid's column layout in one section of "settings.ini" ("DBGrid", or
// "mt_DBGrid" with multi-level titles). One key per column, "DBGrid." + field name, with
// "position,width,sort marker,visible,sort index,drop-down rows,drop-down width"; then
// "(Default)" with "row height,lines per row".
namespace GridLayout {

inline constexpr int kDropDownRows = 7;
inline constexpr int kDropDownWidth = 0;

// Erases the section and writes the grid's layout into it. Returns false when a write
// failed (the caller ignores it).
bool Save(const IContactGrid &grid, IniFile &file, const QString &section);

// Restores what the section holds; a missing key or an empty value keeps a column as
// it is, and so does a field that is missing or not a decimal integer.
void Restore(IContactGrid &grid, const IniFile &file, const QString &section);

// A stored value split at "," and blanks (a run of them is one separator); a field that
// is not a decimal integer is empty.
QList<std::optional<int>> SplitValue(const QString &value);

} // namespace GridLayout
