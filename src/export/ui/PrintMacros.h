#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

// The values the page header and footer texts can name. All but the page number are
// taken once when a printout starts.
struct PrintMacroValues
{
    int page = 1;
    int pages = 1; // 1 unless the counting pass ran
    QString shortDate;
    QString longDate;
    QString time;

    // The dates and time of the moment in the user's formats.
    static PrintMacroValues at(const QDateTime &moment, const QLocale &locale = QLocale::system());
};

namespace PrintMacros {

// The spelling that asks for the counting pass, compared exactly.
inline constexpr char kPagesMacro[] = "&[Pages]";

// The text's lines joined with line breaks, then every macro replaced by its value
// (names compared without regard to case), except where a name directly follows "&":
// "&&[Page]" stays as it is.
QString Expand(const QStringList &lines, const PrintMacroValues &values);

// Whether any of the texts needs the total number of pages (contains "&[Pages]" spelled
// exactly so).
bool NeedsPageCount(const QList<QStringList> &texts);

// The locale's long time format without the time zone (a printed page needs none).
QString LongTimeFormat(const QLocale &locale);

} // namespace PrintMacros
