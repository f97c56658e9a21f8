/*
 * Parses an edit mask once into a list of positions, then lays stored values out for display,
 * turns a shown layout back into its stored characters and translates the mask for QLineEdit. The
 * constructor splits the three fields and calls positions(); that list and the input count serve
 * every later call. fits() and layOut() apply the same checks, so a value is either laid out whole
 * or shown exactly as stored. accepts() decides each character with a fast ASCII path and falls
 * back to Qt's character tables beyond it.
 */
#include "book/EditMask.h"

#include <algorithm>

#include <QList>

namespace {

bool isInputChar(QChar c)
{
    return QStringView(u"09#LlAaCc").contains(c);
}

bool isRequiredInput(QChar c)
{
    // The upper-case classes and "0" are required; their lower-case and "9"/"#" partners are
    // optional.
    return QStringView(u"0LAC").contains(c);
}

} // namespace

// Both cases of a class take the same characters; they differ only in whether the position is
// required.
EditMask::Takes EditMask::takesOf(QChar inputClass)
{
    switch (inputClass.unicode()) {
    case u'0':
    case u'9':
        return Takes::Digit;
    case u'#':
        return Takes::DigitOrSign;
    case u'L':
    case u'l':
        return Takes::Letter;
    case u'A':
    case u'a':
        return Takes::LetterOrDigit;
    default:
        return Takes::Anything; // "C", "c": any character
    }
}

// Whether an input position takes a character beyond ASCII: asks Qt's tables.
bool EditMask::acceptsWide(Takes takes, QChar c)
{
    switch (takes) {
    case Takes::Anything:
        return true;
    case Takes::Digit:
    case Takes::DigitOrSign:
        return c.isDigit();
    case Takes::Letter:
        return c.isLetter();
    case Takes::LetterOrDigit:
        return c.isLetterOrNumber();
    }
    return true;
}

// Whether an input position takes the character. Every masked cell a search compares
// comes here: ASCII, the usual case, is decided in a few comparisons.
inline bool EditMask::accepts(Takes takes, QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x80)
        return acceptsWide(takes, c);
    // The subtraction wraps for characters below '0', so this one unsigned comparison covers the
    // digits 0 to 9.
    const bool digit = char16_t(u - u'0') < 10;
    switch (takes) {
    case Takes::Anything:
        return true;
    case Takes::Digit:
        return digit;
    case Takes::DigitOrSign:
        return digit || u == u'+' || u == u'-';
    case Takes::Letter:
        // OR with 0x20 folds A-Z onto a-z, and the unsigned difference checks the 26 letters in
        // one comparison.
        return char16_t((u | 0x20) - u'a') < 26;
    case Takes::LetterOrDigit:
        return digit || char16_t((u | 0x20) - u'a') < 26;
    }
    return true;
}

EditMask::EditMask(const QString &mask) : m_text(mask)
{
    // The pattern ends at the first ";" that is not escaped by "\".
    qsizetype i = 0;
    // An escaped character is stepped over, so "\;" stays in the pattern. A trailing backslash can
    // take i one past the end, hence the qMin below.
    while (i < mask.size() && mask[i] != u';')
        i += mask[i] == u'\\' ? 2 : 1;
    m_pattern = mask.left(qMin(i, mask.size()));
    if (i < mask.size()) {
        const QString rest = mask.mid(i + 1);
        const qsizetype semi = rest.indexOf(u';');
        const QString flag = semi < 0 ? rest : rest.left(semi);
        // Any second field other than "0", an empty one included, keeps literals stored.
        m_storesLiterals = flag.trimmed() != QLatin1String("0");
        // The blank is the first character of the third field; an empty third field keeps "_".
        if (semi >= 0 && semi + 1 < rest.size())
            m_blank = rest[semi + 1];
    }
    // An escaped "!" is skipped, so only an unescaped one switches to filling from the right.
    for (qsizetype k = 0; k < m_pattern.size(); ++k) {
        if (m_pattern[k] == u'\\')
            ++k;
        else if (m_pattern[k] == u'!')
            m_fromRight = true;
    }
    m_positions = positions();
    for (const Position &p : std::as_const(m_positions))
        m_inputs += p.input ? 1 : 0;
}

QList<EditMask::Position> EditMask::positions() const
{
    QList<Position> out;
    int caseMode = 0;
    for (qsizetype k = 0; k < m_pattern.size(); ++k) {
        const QChar c = m_pattern[k];
        // An escaped character becomes a literal; a lone trailing backslash adds nothing.
        if (c == u'\\') {
            if (k + 1 < m_pattern.size())
                out.append({m_pattern[++k], false, 0});
        } else if (c == u'!') {
            continue;
        } else if (c == u'<' && k + 1 < m_pattern.size() && m_pattern[k + 1] == u'>') {
            caseMode = 0;
            ++k;
        } else if (c == u'>') {
            caseMode = 1;
        } else if (c == u'<') {
            caseMode = 2;
        } else if (c == u'_') {
            out.append({u' ', false, 0});
        } else {
            // For a literal, input is false, so its takes and required values are never consulted.
            out.append({c, isInputChar(c), caseMode, takesOf(c), isRequiredInput(c)});
        }
    }
    return out;
}

bool EditMask::fits(QStringView stored) const
{
    if (isEmpty() || stored.isEmpty() || m_storesLiterals || stored.size() > m_inputs)
        return false;
    // With "!" the stored text lines up with the last input positions. For "!\(999\)000-0000" (10
    // inputs), a 7-character value gets offset -3: the three optional 9s fall before the text and
    // stay blank. A 6-character value leaves a required 0 unfilled and fails.
    const qsizetype offset = m_fromRight ? stored.size() - m_inputs : 0;
    qsizetype n = 0;
    for (const Position &p : m_positions) {
        if (!p.input)
            continue;
        const qsizetype at = offset + n++;
        if (at >= 0 && at < stored.size()) {
            if (!accepts(p.takes, stored[at]))
                return false;
        } else if (p.required) {
            return false;
        }
    }
    return true;
}

QString EditMask::addedCharacters() const
{
    // The space is what layOut writes for an unfilled input position.
    QString added(1, u' ');
    for (const Position &p : m_positions)
        if (!p.input && !added.contains(p.ch))
            added.append(p.ch);
    return added;
}

bool EditMask::changesCase() const
{
    return std::any_of(m_positions.cbegin(), m_positions.cend(),
                       [](const Position &p) { return p.input && p.caseMode != 0; });
}

QString EditMask::format(const QString &stored) const
{
    // One character per position, as layOut writes exactly that many when it succeeds.
    QString out(m_positions.size(), Qt::Uninitialized);
    if (!layOut(stored, reinterpret_cast<char16_t *>(out.data())))
        return stored;
    return out;
}

QStringView EditMask::format(QStringView stored, std::vector<char16_t> &buffer) const
{
    buffer.resize(size_t(m_positions.size()));
    if (!layOut(stored, buffer.data()))
        return stored;
    return QStringView(buffer.data(), qsizetype(buffer.size()));
}

bool EditMask::layOut(QStringView stored, char16_t *out) const
{
    // Checked as fits() checks, while laying out: every masked cell of a search comes here.
    if (isEmpty() || stored.isEmpty() || m_storesLiterals || stored.size() > m_inputs)
        return false;
    // Which stored character lands on the n-th input position.
    const qsizetype offset = m_fromRight ? stored.size() - m_inputs : 0;
    qsizetype n = 0;
    for (const Position &p : m_positions) {
        if (!p.input) {
            *out++ = p.ch.unicode();
            continue;
        }
        const qsizetype at = offset + n++;
        QChar c = u' ';
        if (at >= 0 && at < stored.size()) {
            c = stored[at];
            if (!accepts(p.takes, c))
                return false;
        } else if (p.required) {
            return false;
        }
        // The case change comes after the check, so a lower-case letter is accepted at a ">"
        // position and then raised.
        if (p.caseMode == 1)
            c = c.toUpper();
        else if (p.caseMode == 2)
            c = c.toLower();
        *out++ = c.unicode();
    }
    return true;
}

QString EditMask::storedText(const QString &shown) const
{
    if (isEmpty() || m_storesLiterals)
        return shown;
    // The text is walked along the pattern: every literal must stand in its place; an input
    // position holds a character it takes, a blank, or nothing at all (an editor leaves
    // the blanks out of its text but keeps the literals).
    QString out;
    qsizetype i = 0;
    for (const Position &p : m_positions) {
        if (!p.input) {
            // A literal out of place means the text is not this mask's layout, so the whole text
            // is kept.
            if (i >= shown.size() || shown[i] != p.ch)
                return shown;
            ++i;
            continue;
        }
        // A text that ends early leaves the remaining inputs empty, but any literal still to come
        // fails the check above.
        if (i >= shown.size())
            continue;
        const QChar c = shown[i];
        // The mask's blank and a space both count as an empty position and store nothing.
        if (c == m_blank || c == u' ') {
            ++i;
        } else if (accepts(p.takes, c)) {
            out += c;
            ++i;
        }
    }
    // Only a text used up to its end counts as a layout: "(888)123-4567" gives "8881234567".
    return i == shown.size() ? out : shown;
}

QString EditMask::typedCharacters(const QString &shown, qsizetype from, qsizetype to) const
{
    QString out;
    // Positions index the layout directly, since each position is one shown character.
    const qsizetype end = std::min({to, shown.size(), m_positions.size()});
    for (qsizetype i = std::max<qsizetype>(from, 0); i < end; ++i)
        if (m_positions[i].input && shown[i] != m_blank && shown[i] != u' ')
            out += shown[i];
    return out;
}

bool EditMask::takesFrom(qsizetype position, QChar c) const
{
    for (qsizetype i = std::max<qsizetype>(position, 0); i < m_positions.size(); ++i)
        if (m_positions[i].input && accepts(m_positions[i].takes, c))
            return true;
    return false;
}

QString EditMask::toQtInputMask() const
{
    if (isEmpty())
        return {};
    // Qt's mask meta characters; a literal among them gets a backslash.
    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
    QString out;
    for (qsizetype k = 0; k < m_pattern.size(); ++k) {
        const QChar c = m_pattern[k];
        QChar literal;
        switch (c.unicode()) {
        case u'\\':
            if (k + 1 < m_pattern.size())
                literal = m_pattern[++k];
            break;
        case u'!':
            break;
        case u'>':
            out += u'>';
            break;
        case u'<':
            if (k + 1 < m_pattern.size() && m_pattern[k + 1] == u'>') {
                // Qt's "!" switches case conversion off, the counterpart of this mask's "<>".
                out += u'!';
                ++k;
            } else {
                out += u'<';
            }
            break;
        case u'0':
            out += u'9';
            break;
        case u'9':
            out += u'0';
            break;
        case u'#':
            out += u'#';
            break;
        // In Qt, "A" is a required letter, "N" a required letter or digit and "X" any required
        // character.
        case u'L':
            out += u'A';
            break;
        case u'l':
            out += u'a';
            break;
        case u'A':
            out += u'N';
            break;
        case u'a':
            out += u'n';
            break;
        case u'C':
            out += u'X';
            break;
        case u'c':
            out += u'x';
            break;
        case u'_':
            literal = u' ';
            break;
        default:
            literal = c;
            break;
        }
        if (!literal.isNull()) {
            if (qtSpecial.contains(literal))
                out += u'\\';
            out += literal;
        }
    }
    return out + u';' + m_blank;
}
