/*
 * Turns the header and footer texts into what a page prints, and works out the date and time
 * strings they name. Expand joins a text's lines, then runs replaceMacro once per macro name in a
 * fixed order over the growing result. NeedsPageCount tells the caller whether a counting pass is
 * needed for "&[Pages]". PrintMacroValues::at takes the dates and time once, and LongTimeFormat
 * supplies its time format.
 */
#include "export/ui/PrintMacros.h"

#include <QRegularExpression>

namespace PrintMacros {

namespace {

// Every occurrence of name (case ignored) that does not directly follow "&".
QString replaceMacro(const QString &text, QLatin1StringView name, const QString &value)
{
    // Built piece by piece: the text between matches is copied and each match is swapped. For
    // example, with name "&[Page]" and value "3", "x&[page]y" finds the match at 1, copies "x",
    // adds "3", resumes at 8 and adds "y", giving "x3y".
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(name, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        // The at > 0 test keeps text.at(at - 1) in range for a match at the very start.
        if (at > 0 && text.at(at - 1) == u'&')
            out += QStringView(text).mid(at, name.size());
        else
            out += value;
        // Resuming after the whole name means an inserted value is never searched again in this
        // pass.
        from = at + name.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

QString Expand(const QStringList &lines, const PrintMacroValues &v)
{
    QString text = lines.join(u'\n');
    // Every macro name begins with "&", so without one the joined text can be returned unchanged.
    if (!text.contains(u'&'))
        return text;
    text = replaceMacro(text, QLatin1StringView("&[Page]"), QString::number(v.page));
    text = replaceMacro(text, QLatin1StringView("&[ShortDate]"), v.shortDate);
    text = replaceMacro(text, QLatin1StringView("&[Date]"), v.shortDate);
    text = replaceMacro(text, QLatin1StringView("&[LongDate]"), v.longDate);
    text = replaceMacro(text, QLatin1StringView("&[Time]"), v.time);
    text = replaceMacro(text, QLatin1StringView("&[Pages]"), QString::number(v.pages));
    return text;
}

bool NeedsPageCount(const QList<QStringList> &texts)
{
    for (const QStringList &lines : texts)
        for (const QString &line : lines)
            if (line.contains(QLatin1StringView(kPagesMacro), Qt::CaseSensitive))
                return true;
    return false;
}

QString LongTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // "t" (and "tt", "ttt", "tttt") is the time zone; quoted text is left alone.
    static const QRegularExpression zone(QStringLiteral("\\s*(?<!')\\bt{1,4}\\b(?!')"));
    // With "HH:mm:ss t" this removes " t"; with "t HH:mm:ss" it leaves " HH:mm:ss", which
    // trimmed() cleans.
    format.remove(zone);
    return format.trimmed();
}

} // namespace PrintMacros

PrintMacroValues PrintMacroValues::at(const QDateTime &moment, const QLocale &locale)
{
    // page and pages keep their defaults of 1; the printer sets them for each page.
    PrintMacroValues v;
    v.shortDate = locale.toString(moment.date(), QLocale::ShortFormat);
    v.longDate = locale.toString(moment.date(), QLocale::LongFormat);
    v.time = locale.toString(moment.time(), PrintMacros::LongTimeFormat(locale));
    return v;
}
