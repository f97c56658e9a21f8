/*
 * Pulls the phone-like run of digits out of a pasted text. The mask's pattern part, everything
 * before the first ";", gives k, the number of digits kept. The trimmed text is scanned for the
 * first run that either reaches the end or holds at least five digits, and the run's last k digits
 * are returned.
 */
#include "export/ExtractDigitRun.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isBlank(QChar c)
{
    return c == u' ';
}

int countDigits(QStringView s)
{
    int n = 0;
    for (QChar c : s)
        n += isDigit(c) ? 1 : 0;
    return n;
}

// Blanks and control characters at both ends go.
QString trimmed(const QString &t)
{
    qsizetype b = 0, e = t.size();
    // Any code point up to 32 counts as blank here, so tabs and line breaks are trimmed as well as
    // spaces.
    while (b < e && t[b].unicode() <= 32)
        ++b;
    while (e > b && t[e - 1].unicode() <= 32)
        --e;
    return t.mid(b, e - b);
}

} // namespace

QString ExtractDigitRun(const QString &editMask, const QString &text)
{
    const qsizetype semicolon = editMask.indexOf(u';');
    const QString pattern = semicolon < 0 ? QString() : editMask.left(semicolon);
    const int k = countDigits(pattern);

    const QString t = trimmed(text);
    if (countDigits(t) <= 5)
        return {};

    const qsizetype last = t.size() - 1;
    QString taken;
    bool found = false;
    qsizetype i = 0;
    while (i < last && !found) {
        if (!isDigit(t[i])) {
            ++i;
            continue;
        }
        // A run: digits, with separators passed over where a blank or a digit stands on
        // either side of them (or at the very end).
        QString run;
        qsizetype j = i;
        bool reachedEnd = true;
        for (; j < t.size(); ++j) {
            const QChar c = t[j];
            if (isDigit(c)) {
                run += c;
                continue;
            }
            // A separator is passed over when a blank or digit stands on either side of it. In
            // "(888) 123", the ")" follows a digit and the following " " precedes one, so the run
            // continues.
            const bool before = isBlank(t[j - 1]) || isDigit(t[j - 1]);
            const bool after = j == last || isBlank(t[j + 1]) || isDigit(t[j + 1]);
            if (before || after)
                continue;
            reachedEnd = false;
            break;
        }
        if (reachedEnd || run.size() >= 5) {
            taken = run;
            found = true;
        } else if (countDigits(QStringView(t).mid(j, last - j)) < 5) {
            return {};
        } else {
            i = j + 1;
        }
    }
    if (!found)
        return {};
    // For example, "+1 (888) 123-4567" collects "18881234567", 11 digits, and a ten-digit mask
    // keeps the right ten: "8881234567".
    if (taken.size() > k)
        taken = taken.right(k);
    return taken;
}
