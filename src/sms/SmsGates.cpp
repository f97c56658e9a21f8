/*
 * Parses a gateway's stored value into the URL, copy flag, prefix and the digits to copy for one
 * phone number. It also holds the helpers the gateway table uses: field splitting, a position
 * check that reads numbers as the parser does, digit counting and the lookup of a phone's gateway
 * by code.
 */
#include "sms/SmsGates.h"

#include "platform/Error.h"

QString NthField(QChar separator, const QString &text, int n)
{
    if (n < 1)
        return {};
    qsizetype start = 0;
    // Each round takes the text up to the next separator. For "a;b", n = 2 gives "b", while for
    // "a;" the loop ends at the text's end and n = 2 gives empty.
    for (int field = 1; start < text.size(); ++field) {
        qsizetype end = text.indexOf(separator, start);
        if (end < 0)
            end = text.size(); // the implied last separator
        if (field == n)
            return text.mid(start, end - start);
        start = end + 1;
    }
    return {};
}

namespace {

// Both overloads read the trimmed text in base 10, so IsGatePosition accepts exactly what
// ParseGateLine accepts.
int toInteger(const QString &field, bool *ok)
{
    return field.trimmed().toInt(ok, 10);
}

int toInteger(const QString &field)
{
    bool ok = false;
    const int value = toInteger(field, &ok);
    if (!ok)
        throw QvError(QStringLiteral("'%1' is not a valid integer value").arg(field));
    return value;
}

} // namespace

TSMSGateData ParseGateLine(const QString &gateValue, const QString &phone)
{
    TSMSGateData data;
    const QChar sep = QLatin1Char(';');
    data.URL = NthField(sep, gateValue, 1);
    data.CopyToClipboard = NthField(sep, gateValue, 2) == QLatin1String("1");
    data.Prefix = NthField(sep, gateValue, 3);
    data.DigitsFrom = toInteger(NthField(sep, gateValue, 4));
    data.DigitsTo = toInteger(NthField(sep, gateValue, 5));

    // A start below 1 counts as 1 without widening the count; the copy stops at the end.
    const qint64 count = qint64(data.DigitsTo) - data.DigitsFrom + 1;
    // The count is 64-bit so to - from + 1 cannot overflow for extreme ints. With "u;1;+;3;5;" and
    // phone "12345678", count 3 and from 3 copy "345", giving "+345"; a "to" below "from" copies
    // nothing.
    const qint64 from = std::max(data.DigitsFrom, 1);
    QString digits;
    if (count > 0 && from <= phone.size())
        digits = phone.mid(from - 1, qsizetype(std::min<qint64>(count, phone.size())));
    data.ClipboardText = data.Prefix + digits;
    return data;
}

bool IsGatePosition(const QString &field)
{
    bool ok = false;
    toInteger(field, &ok);
    return ok;
}

int CountDigits(const QString &text)
{
    int count = 0;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++count;
    return count;
}

int IndexOfNamePrefix(const QList<QPair<QString, QString>> &gates, const QString &phone)
{
    // The first match in table order wins, so a code "4" listed before "44" takes every number
    // starting with 4; the comparison is case-sensitive.
    for (int i = 0; i < gates.size(); ++i)
        if (!gates[i].first.isEmpty() && phone.startsWith(gates[i].first))
            return i;
    return -1;
}
