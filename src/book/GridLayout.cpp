/*
 * Saves and restores a grid's column layout in an IniFile section, reading and setting each
 * column's width, sort marker, visibility, sort index and position, plus the row height and lines
 * per row, through IContactGrid. Save rewrites the whole section inside one IniFile batch. Restore
 * works in order: first the per-column values, then the sort indexes, then the column order, and
 * last the row settings. Columns are matched by field name, not by index, so a stored layout still
 * applies after the columns have been moved.
 */
#include "book/GridLayout.h"

#include "book/ContactGridInterface.h"
#include "platform/IniFile.h"

#include <QRegularExpression>

namespace GridLayout {

namespace {

// Keys carry this prefix whichever section they are written to.
const QString kGridName = QStringLiteral("DBGrid");
const QString kDefaultKey = QStringLiteral("(Default)");

QString keyOf(const QString &fieldName)
{
    return kGridName + u'.' + fieldName;
}

// Returns the current index of the column showing fieldName, or -1 when no column does.
int indexOfField(const IContactGrid &grid, const QString &fieldName)
{
    for (int c = 0; c < grid.columnCount(); ++c)
        if (grid.columnField(c) == fieldName)
            return c;
    return -1;
}

} // namespace

// "3, 120 ,0,1" gives 3, 120, 0, 1; "3,x,1" gives 3, empty, 1. Leading or trailing separators add
// no parts, and a number too large for int fails toInt and is empty.
QList<std::optional<int>> SplitValue(const QString &value)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QList<std::optional<int>> out;
    for (const QString &part : value.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.toInt(&ok, 10);
        out.append(ok ? std::optional<int>(n) : std::nullopt);
    }
    return out;
}

// Each write is attempted even after an earlier one failed, because ok sits on the right of &&. A
// column's current index is saved as its position.
bool Save(const IContactGrid &grid, IniFile &file, const QString &section)
{
    IniFile::Batch batch(file); // one write of the file for the whole section
    bool ok = file.eraseSection(section);
    for (int c = 0; c < grid.columnCount(); ++c) {
        const QString value =
            QString::asprintf("%d,%d,%d,%d,%d,%d,%d", c, grid.columnWidth(c), int(grid.sortMarker(c)),
                              grid.columnVisible(c) ? 1 : 0, grid.sortIndex(c), kDropDownRows, kDropDownWidth);
        ok = file.writeString(section, keyOf(grid.columnField(c)), value) && ok;
    }
    ok = file.writeString(section, kDefaultKey, QString::asprintf("%d,%d", grid.rowHeight(), grid.rowLines())) && ok;
    // The batch writes the file here; its result is combined with the results of the individual
    // writes.
    const bool written = batch.done();
    return written && ok;
}

void Restore(IContactGrid &grid, const IniFile &file, const QString &section)
{
    grid.setAutoFitColumns(false);
    struct Stored
    {
        QString field;
        std::optional<int> position, sortIndex;
    };
    QList<Stored> stored;
    for (int c = 0; c < grid.columnCount(); ++c) {
        const QString field = grid.columnField(c);
        const QString value = file.readString(section, keyOf(field));
        if (value.isEmpty())
            continue;
        const QList<std::optional<int>> v = SplitValue(value);
        auto at = [&](int i) { return i < v.size() ? v[i] : std::nullopt; };
        if (at(1))
            grid.setColumnWidth(c, *at(1));
        // A marker outside the smNone..smDown range is ignored, and the column keeps its current
        // marker.
        if (at(2) && *at(2) >= IContactGrid::smNone && *at(2) <= IContactGrid::smDown)
            grid.setSortMarker(c, IContactGrid::SortMarker(*at(2)));
        if (at(3))
            grid.setColumnVisible(c, *at(3) != 0);
        // Position and sort index are kept by field name because moving columns later changes
        // their indexes.
        stored.append({field, at(0), at(4)});
    }
    // Sort indexes only mean something once every column has its marker.
    for (const Stored &s : std::as_const(stored))
        if (s.sortIndex)
            grid.setSortIndex(indexOfField(grid, s.field), *s.sortIndex);
    // Columns are placed from left to right. For each target position, the first stored column
    // claiming it is looked up again by name, since earlier moves shift indexes. Example: stored B
    // at 0 and A at 1 on a grid [A,B]: position 0 moves B from 1 to 0, giving [B,A], and A is
    // already at 1.
    const int count = grid.columnCount();
    for (int position = 0; position < count; ++position) {
        for (const Stored &s : std::as_const(stored)) {
            if (s.position && *s.position == position) {
                const int from = indexOfField(grid, s.field);
                if (from != position)
                    grid.moveColumn(from, position);
                break;
            }
        }
    }
    grid.setAutoFitColumns(true);
    const QList<std::optional<int>> d = SplitValue(file.readString(section, kDefaultKey));
    // A missing or non-numeric row height or line count is set to 0.
    grid.setRowHeight(d.size() > 0 && d[0] ? *d[0] : 0);
    grid.setRowLines(d.size() > 1 && d[1] ? *d[1] : 0);
}

} // namespace GridLayout
