#include "book/NaturalOrder.h"

QString naturalSortText(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && !text[i].isDigit())
        ++i;
    if (i == n)
        return text.toString(); // the common case: no number
    QString out;
    out.reserve(n + 8);
    out += text.left(i);
    while (i < n) {
        if (!text[i].isDigit()) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < n && text[end].isDigit())
            ++end;
        qsizetype start = i;
        while (start + 1 < end && text[start].digitValue() == 0)
            ++start;
        // Runs longer than 99 digits are no numbers anyone sorts by; they keep text order.
        const qsizetype length = qMin<qsizetype>(end - start, 99);
        out += QChar(char16_t(u'0' + length / 10));
        out += QChar(char16_t(u'0' + length % 10));
        for (qsizetype k = start; k < end; ++k)
            out += QChar(char16_t(u'0' + text[k].digitValue())); // other scripts' digits as ASCII
        i = end;
    }
    return out;
}
