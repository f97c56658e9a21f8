#include "book/EditMask.h"

#include <QList>

namespace {

bool isInputChar(QChar c)
{
    return QStringView(u"09#LlAaCc").contains(c);
}

// Whether an input position of the given class takes the character. Every masked cell a
// search compares comes here: ASCII, the usual case, is decided without a table.
inline bool accepts(QChar inputClass, QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) {
        const bool digit = u >= u'0' && u <= u'9';
        const bool letter = (u | 0x20) >= u'a' && (u | 0x20) <= u'z';
        switch (inputClass.unicode()) {
        case u'0':
        case u'9': return digit;
        case u'#': return digit || u == u'+' || u == u'-';
        case u'L':
        case u'l': return letter;
        case u'A':
        case u'a': return digit || letter;
        default: return true;
        }
    }
    switch (inputClass.unicode()) {
    case u'0':
    case u'9': return c.isDigit();
    case u'#': return c.isDigit() || c == u'+' || c == u'-';
    case u'L':
    case u'l': return c.isLetter();
    case u'A':
    case u'a': return c.isLetterOrNumber();
    default: return true; // "C", "c": any character
    }
}

} // namespace

EditMask::EditMask(const QString &mask) : m_text(mask)
{
    // The pattern ends at the first ";" that is not escaped by "\".
    qsizetype i = 0;
    while (i < mask.size() && mask[i] != u';')
        i += mask[i] == u'\\' ? 2 : 1;
    m_pattern = mask.left(qMin(i, mask.size()));
    if (i < mask.size()) {
        const QString rest = mask.mid(i + 1);
        const qsizetype semi = rest.indexOf(u';');
        const QString flag = semi < 0 ? rest : rest.left(semi);
        m_storesLiterals = flag.trimmed() != QLatin1String("0");
        if (semi >= 0 && semi + 1 < rest.size())
            m_blank = rest[semi + 1];
    }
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
            out.append({c, isInputChar(c), caseMode});
        }
    }
    return out;
}

bool EditMask::fits(QStringView stored) const
{
    if (isEmpty() || stored.isEmpty() || m_storesLiterals || stored.size() > m_inputs)
        return false;
    const qsizetype offset = m_fromRight ? stored.size() - m_inputs : 0;
    qsizetype n = 0;
    for (const Position &p : m_positions) {
        if (!p.input)
            continue;
        const qsizetype at = offset + n++;
        if (at >= 0 && at < stored.size() && !accepts(p.ch, stored[at]))
            return false;
    }
    return true;
}

QString EditMask::format(const QString &stored) const
{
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
            if (!accepts(p.ch, c))
                return false;
        }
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
    const QList<Position> &pos = m_positions;
    QString out;
    for (qsizetype i = 0; i < pos.size() && i < shown.size(); ++i)
        if (pos[i].input && shown[i] != m_blank && shown[i] != u' ')
            out += shown[i];
    return out;
}

QString EditMask::toQtInputMask() const
{
    if (isEmpty())
        return {};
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
        case u'!': break;
        case u'>': out += u'>'; break;
        case u'<':
            if (k + 1 < m_pattern.size() && m_pattern[k + 1] == u'>') {
                out += u'!';
                ++k;
            } else {
                out += u'<';
            }
            break;
        case u'0': out += u'9'; break;
        case u'9': out += u'0'; break;
        case u'#': out += u'#'; break;
        case u'L': out += u'A'; break;
        case u'l': out += u'a'; break;
        case u'A': out += u'N'; break;
        case u'a': out += u'n'; break;
        case u'C': out += u'X'; break;
        case u'c': out += u'x'; break;
        case u'_': literal = u' '; break;
        default: literal = c; break;
        }
        if (!literal.isNull()) {
            if (qtSpecial.contains(literal))
                out += u'\\';
            out += literal;
        }
    }
    return out + u';' + m_blank;
}
