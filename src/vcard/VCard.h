#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One parameter of a property line. Names are upper-case; a 2.1 bare parameter
// ("TEL;WORK;CELL") is kept as TYPE, a bare encoding ("QUOTED-PRINTABLE") as ENCODING.
// Values are unquoted and freed of their RFC 6868 escapes; a list ("work,cell") is split.
struct VCardParam
{
    QString name;
    QStringList values;
};

// One property of a card as it stands in the file, its value decoded to text (quoted-
// printable and charset undone) but still escaped: how to unescape depends on whether
// the property is a text, a structured value (N, ADR) or a list (CATEGORIES).
struct VCardProperty
{
    QString group; // "ITEM1" of "item1.TEL", upper-case
    QString name;  // upper-case
    QList<VCardParam> params;
    QString value;
    int line = 0; // where the property begins in the file, from 1

    // Every value of the parameter, in order (several parameters of one name are joined).
    QStringList param(const QString &name) const;
    bool hasParam(const QString &name) const;
    // The first value of the parameter; Null when the property lacks it.
    QString firstParam(const QString &name) const;

    // The value as one text ("\n", "\,", "\;", "\\" undone).
    QString text() const;
    // A structured value's components (split at unescaped ";"), each unescaped.
    QStringList components() const;
    // A list's values (split at unescaped ","), each unescaped.
    QStringList listValues() const;
};

enum class VCardVersion { V2_1, V3_0, V4_0 };

struct VCard
{
    QString version;   // as the card's VERSION says; empty when it has none
    int firstLine = 0; // the BEGIN:VCARD line
    QList<VCardProperty> properties;

    // The first property of the name (and group, when given); null when there is none.
    const VCardProperty *find(const QString &name) const;
    // The name from FN for messages; empty when the card has none.
    QString displayName() const;
};

// A card that could not be read or stored, or a line outside every card (card 0).
struct VCardProblem
{
    int card = 0; // its place in the file, from 1
    int line = 0;
    QString name; // the card's FN, when it got that far
    QString reason;

    // "card 3 ("Ann Lee"), line 17: ..." / "line 4: ..."
    QString text() const;
    // A card's name as a problem keeps it: its first 80 characters.
    static QString shortName(const QString &name);
};

// Escaping of values and parameters as writers must do it and readers undo it.
namespace VCardText {
// "\\", "\,", "\;" and line breaks as "\n" (CR LF and lone CR count as one break).
QString escape(const QString &text);
QString unescape(QStringView text);
// Splits at the separator where no backslash escapes it; the parts stay escaped.
QList<QStringView> splitEscaped(QStringView text, QChar separator);
} // namespace VCardText
