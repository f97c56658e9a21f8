/*
 * Converts between a gateway's stored value and the TSMSGateEntry the options dialog edits, and
 * checks entries before they are stored. The stored value is the ';'-separated text kept under the
 * gateway's code in section SMSGates. GateEntryOf splits a value with NthField, and GateValueOf
 * joins the five fields back. CheckGateCode, IsStorableGateField and BadGatePositions check what
 * the dialog holds. WriteSMSGates stores the list, and GateTableOf gives the table that write
 * leaves behind.
 */
#include "sms/SmsGateTable.h"

#include "platform/IniFile.h"
#include "settings/Language.h"
#include "sms/SmsGates.h"

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("SMSGates");
const QChar kSeparator = QLatin1Char(';');

// A position in decimal when it reads as one; otherwise the text as it is, to be corrected.
QString positionText(const QString &field)
{
    bool ok = false;
    // This is the same trimmed base-10 reading as IsGatePosition, so " 07 " becomes "7", while "x"
    // or "" stays as given and BadGatePositions flags it later.
    const int value = field.trimmed().toInt(&ok, 10);
    return ok ? QString::number(value) : field;
}

} // namespace

TSMSGateEntry GateEntryOf(const QString &code, const QString &value)
{
    TSMSGateEntry entry;
    entry.Code = code;
    // Fields are counted from 1 in the order GateValueOf writes them; a value with fewer fields
    // gives empty texts for the missing ones.
    entry.URL = NthField(kSeparator, value, 1);
    // Only "1" copies; whatever else a hand-edited file holds shows as "0".
    entry.CopyFlag = NthField(kSeparator, value, 2) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    entry.Prefix = NthField(kSeparator, value, 3);
    // A missing field 4 or 5 gives "" here, not the struct's defaults "1" and "99", and is then
    // reported as a bad position.
    entry.DigitsFrom = positionText(NthField(kSeparator, value, 4));
    entry.DigitsTo = positionText(NthField(kSeparator, value, 5));
    return entry;
}

QString GateValueOf(const TSMSGateEntry &entry)
{
    QString value;
    // Every field, the last included, ends with ';': URL "u", flag "1", an empty prefix, 1 and 99
    // give "u;1;;1;99;", which NthField splits back into the same five texts.
    for (const QString *field : {&entry.URL, &entry.CopyFlag, &entry.Prefix, &entry.DigitsFrom, &entry.DigitsTo})
        value += *field + kSeparator;
    return value;
}

GateCodeProblem CheckGateCode(const QString &code)
{
    if (code.isEmpty())
        return GateCodeProblem::Empty;
    // Characters are checked before blanks, so " a=" is Syntax rather than Blanks.
    for (const QChar c : code)
        if (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(']') || c == kSeparator
            || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return GateCodeProblem::Syntax;
    if (code.front().isSpace() || code.back().isSpace())
        return GateCodeProblem::Blanks;
    return GateCodeProblem::None;
}

bool IsStorableGateField(const QString &text)
{
    // Line breaks are refused here as CheckGateCode refuses them in codes; "=", "[" and "]", which
    // are refused in codes, pass in fields.
    return !text.contains(kSeparator) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

QList<int> BadGatePositions(const TSMSGateEntry &entry)
{
    QList<int> bad;
    // 4 and 5 are the NthField numbers of the two positions, and BadGatePositionsMessage tells
    // them apart by that number.
    if (!IsGatePosition(entry.DigitsFrom))
        bad.append(4);
    if (!IsGatePosition(entry.DigitsTo))
        bad.append(5);
    return bad;
}

QString BadGatePositionsMessage(const TLanguage &language, const QList<TSMSGateEntry> &entries)
{
    QStringList lines;
    for (const TSMSGateEntry &entry : entries)
        for (const int field : BadGatePositions(entry)) {
            const bool first = field == 4;
            lines.append(language.Format(first ? QStringLiteral("SMSGateBadFirstPosition")
                                               : QStringLiteral("SMSGateBadLastPosition"),
                                         {entry.Code, first ? entry.DigitsFrom : entry.DigitsTo}));
        }
    // When every position reads, the result is empty, with no closing hint line.
    if (lines.isEmpty())
        return {};
    lines.append(language.Text(QStringLiteral("SMSGateCorrectPositions")));
    return lines.join(QLatin1Char('\n'));
}

QString SampleGateNumber(const QString &code, const QString &phoneMask)
{
    QString number = code;
    // For code "44" and a mask with 10 digits, count is 10 - 2 - 1 = 7 and the sample is
    // "441234567"; when the code alone reaches the mask's length, count is zero or below and the
    // code is returned as it is.
    const int count = CountDigits(phoneMask) - int(code.size()) - 1;
    for (int i = 1; i <= count; ++i)
        number += QChar(QLatin1Char('0' + i % 10));
    return number;
}

bool WriteSMSGates(IniFile &file, const QList<TSMSGateEntry> &entries, QString *error)
{
    IniFile::Batch batch(file);
    // Each write runs only while all before it succeeded. In the next step batch.done() is
    // evaluated before ok, so the batch is always finished, even after a failure, and only then is
    // the error text taken.
    bool ok = file.eraseSection(kSection);
    for (qsizetype i = 0; ok && i < entries.size(); ++i)
        ok = file.writeString(kSection, entries[i].Code, GateValueOf(entries[i]));
    ok = batch.done() && ok;
    if (!ok && error)
        *error = file.lastError();
    return ok;
}

TSMSGateTable GateTableOf(const QList<TSMSGateEntry> &entries)
{
    TSMSGateTable table;
    for (const TSMSGateEntry &entry : entries) {
        const QString value = GateValueOf(entry).trimmed(); // the file keeps values trimmed
        // Codes are matched ignoring case, so entries "a1", "x", "A1" give two rows: "a1" with the
        // value of "A1" at the first place, then "x". Each entry scans the table, so the cost
        // grows with the square of the count.
        auto same = std::find_if(table.begin(), table.end(), [&](const auto &gate) {
            return gate.first.compare(entry.Code, Qt::CaseInsensitive) == 0;
        });
        if (same != table.end())
            same->second = value;
        else
            table.append({entry.Code, value});
    }
    return table;
}
