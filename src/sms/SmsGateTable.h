#pragma once

#include <QList>
#include <QPair>
#include <QString>

class IniFile;
class TLanguage;

// One gateway as the options dialog edits it: its phone code and the five fields of its
// stored value as plain texts, so a value that cannot be parsed still shows and can be
// corrected.
struct TSMSGateEntry
{
    QString Code;
    QString URL;
    QString CopyFlag = QStringLiteral("1"); // "1" copies; the dialog writes "0" otherwise
    QString Prefix;
    QString DigitsFrom = QStringLiteral("1");
    QString DigitsTo = QStringLiteral("99");

    bool operator==(const TSMSGateEntry &) const = default;
};

using TSMSGateTable = QList<QPair<QString, QString>>; // phone code, stored value

// The fields of a stored value, taken as they are.
TSMSGateEntry GateEntryOf(const QString &code, const QString &value);
// The stored value: the five fields, each followed by ";".
QString GateValueOf(const TSMSGateEntry &entry);

// Why a text cannot be a gateway's phone code. The code is a key of "settings.ini", so a
// "=", "[" or "]" would change what the file says, blanks around it would be lost, and a
// ";" at its start would turn its line into a comment.
enum class GateCodeProblem { None, Empty, Syntax, Blanks };
GateCodeProblem CheckGateCode(const QString &code);

// ";" separates the stored fields: no field may hold one.
bool IsStorableGateField(const QString &text);

// The first and last positions (fields 4 and 5) of an entry that are not decimal integers,
// as field numbers; such a gateway cannot copy digits.
QList<int> BadGatePositions(const TSMSGateEntry &entry);

// What the user is told of gateways whose positions are not whole numbers: one line per
// such field naming the gateway and the text, then how to put it right. Empty when every
// position reads.
QString BadGatePositionsMessage(const TLanguage &language, const QList<TSMSGateEntry> &entries);

// The digits of the options dialog's sample number for a code: the code followed by
// 1, 2, ..., 9, 0, 1, ... until the number has one digit fewer than the phone mask has
// digit characters (the mask's ";0;" counts one).
QString SampleGateNumber(const QString &code, const QString &phoneMask);

// Rewrites section "SMSGates": the section erased, then one key per entry in the given
// order, all in one write of the file. An entry whose code was already written replaces
// that key's value. On failure returns false and sets error; the file stays as it was.
bool WriteSMSGates(IniFile &file, const QList<TSMSGateEntry> &entries, QString *error = nullptr);

// The table the file holds after WriteSMSGates(entries): one entry per code (letter case
// ignored, as the file's keys), at the place of its first entry, with the last value.
TSMSGateTable GateTableOf(const QList<TSMSGateEntry> &entries);
