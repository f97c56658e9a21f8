#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// An edit mask of three fields separated by ";": the pattern, "1" when the pattern's
// literal characters are stored with the typed ones ("0": only the typed characters), and
// the character shown in a position not yet typed (empty: "_").
//
// Pattern characters: "0" digit required, "9" digit optional, "#" digit or sign optional,
// "L"/"l" letter required/optional, "A"/"a" letter or digit required/optional, "C"/"c"
// any character required/optional, ">" upper case from here, "<" lower case, "<>" no case
// change, "\" makes the next character a literal, "!" fills typed characters from the
// right (unfilled optional positions become leading blanks), "_" a blank; anything else
// is a literal.
class EditMask
{
public:
    EditMask() = default;
    explicit EditMask(const QString &mask);

    bool isEmpty() const { return m_pattern.isEmpty(); }
    const QString &text() const { return m_text; }
    const QString &pattern() const { return m_pattern; }
    bool storesLiterals() const { return m_storesLiterals; }
    QChar blank() const { return m_blank; }
    // How many characters the pattern takes (its input positions).
    qsizetype inputCount() const { return m_inputs; }

    // The text shown for a stored value: with the literal flag "0" the stored characters
    // are laid into the pattern's input positions (from the right with "!"), unfilled
    // optional positions shown as blanks; with "1" the value already holds its literals.
    // "!\(999\)000-0000;0;" shows 8881234567 as "(888)123-4567". A value that does not
    // fit the mask (longer than its input positions, too short to fill its required ones,
    // or a character its position does not take, as in numbers kept in another form by
    // old books or pasted text) is shown as stored: laid through the mask it would come
    // out garbled or padded with blanks.
    QString format(const QString &stored) const;
    // The same without a new string: laid out in the buffer, or the stored text itself.
    // The view lasts while both do.
    QStringView format(QStringView stored, std::vector<char16_t> &buffer) const;

    // Whether format() lays the stored value into the pattern.
    bool fits(QStringView stored) const;
    // What a shown text can hold besides the stored characters: the literals, and the
    // space of a position not typed. A search uses it to know which shown texts cannot
    // hold its text without laying each one out.
    QString addedCharacters() const;
    // Whether stored characters are shown in another letter case (">" or "<").
    bool changesCase() const;

    // What is stored for a text typed over the mask (as format() or an editor lays it
    // out, its blanks shown or left out): the typed characters alone, or the whole text
    // when literals are stored. Blank positions drop. A text that is not such a layout
    // (a number typed or pasted in another form) is stored as it stands: the mask never
    // cuts a value down to what it can show.
    QString storedText(const QString &shown) const;
    // The typed characters of a layout's positions from `from` up to (not including) `to`:
    // the input positions that hold something other than a blank.
    QString typedCharacters(const QString &shown, qsizetype from, qsizetype to) const;
    // Whether an input position at `position` of the layout or after it takes the
    // character: whether an editor laying typed text through the mask has room for it.
    bool takesFrom(qsizetype position, QChar c) const;

    // The same mask for QLineEdit::setInputMask. Qt's "9" and "0" mean the reverse of this
    // mask's, letters and case switches are mapped, Qt's own special characters among the
    // literals are escaped, and the blank character is appended after ";".
    QString toQtInputMask() const;

private:
    // What an input position takes, decided once from its pattern character.
    enum class Takes : quint8 { Anything, Digit, DigitOrSign, Letter, LetterOrDigit };
    struct Position
    {
        QChar ch;     // the literal, or the input class character
        bool input;   // an input position
        int caseMode; // 0 none, 1 upper, 2 lower
        Takes takes = Takes::Anything;
        bool required = false; // an input position that must be filled
    };
    static Takes takesOf(QChar inputClass);
    static bool accepts(Takes takes, QChar c);
    static bool acceptsWide(Takes takes, QChar c);
    QList<Position> positions() const;
    // Writes the formatted text (as many characters as positions); false when the value
    // does not fit, and what was written is then of no use.
    bool layOut(QStringView stored, char16_t *out) const;

    QString m_text;
    // The pattern's positions and how many take input, laid out once: format() runs for
    // every masked cell shown or searched.
    QList<Position> m_positions;
    qsizetype m_inputs = 0;
    QString m_pattern;
    bool m_storesLiterals = true;
    QChar m_blank = u'_';
    bool m_fromRight = false;
};
