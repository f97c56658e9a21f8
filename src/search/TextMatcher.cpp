/*
 * Upper-cases characters through per-locale tables and compares cell texts with one search text.
 * CharUpperCase::forLocale hands out one map per locale name, and fill builds its 256-character
 * blocks as characters first come up. A TextMatcher upper-cases its search text once into code
 * points and marks which characters up to U+00FF can begin a match. matchesIn then picks the
 * comparison by match type: plain Qt comparisons when case counts, or containsFolded and equalAt,
 * which upper-case the cell as they read it. One mutex guards both the locale map and the filling
 * of blocks.
 */
#include "search/TextMatcher.h"

#include <QHash>

#include <memory>
#include <mutex>
#include <type_traits>

namespace {

// The code point at i (a surrogate pair read as one); len: its length in UTF-16 units.
inline char32_t codePointAt(QLatin1StringView s, qsizetype i, qsizetype &len)
{
    // Latin-1 text is one byte per character, and the byte's value is its code point.
    len = 1;
    return uchar(s[i].toLatin1());
}

inline char32_t codePointAt(QStringView s, qsizetype i, qsizetype &len)
{
    const char16_t c = s[i].unicode();
    // A high surrogate that has no low one after it, or a lone low surrogate, is returned as it
    // stands with length 1.
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
        len = 2;
        return QChar::surrogateToUcs4(c, s[i + 1].unicode());
    }
    len = 1;
    return c;
}

std::mutex &mapsMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

CharUpperCase::CharUpperCase(const QLocale &locale) : m_locale(locale)
{}

CharUpperCase::~CharUpperCase()
{
    for (char16_t *block : m_blocks)
        delete[] block;
}

const CharUpperCase &CharUpperCase::forLocale(const QLocale &locale)
{
    static QHash<QString, std::shared_ptr<CharUpperCase>> maps;
    const std::lock_guard lock(mapsMutex());
    // Locales with the same BCP 47 name share one map; entries are never removed, so the returned
    // reference stays valid after the lock is released.
    std::shared_ptr<CharUpperCase> &map = maps[locale.bcp47Name()];
    if (!map)
        map = std::make_shared<CharUpperCase>(locale);
    return *map;
}

char32_t CharUpperCase::fill(char32_t c) const
{
    // The lock is taken before the block is looked at, so a block another caller filled in the
    // meantime is not built twice.
    const std::lock_guard lock(mapsMutex());
    const qsizetype base = qsizetype(c & ~0xFFu);
    // c is below 0x10000 here, because only the inline upper() calls fill, so c >> 8 stays within
    // the 256 blocks. For example, c = 0xE9 builds block 0, which covers U+0000 to U+00FF.
    if (!m_blocks[c >> 8]) {
        auto *block = new char16_t[256];
        for (int i = 0; i < 256; ++i) {
            const char16_t ch = char16_t(base + i);
            block[i] = ch;
            // A surrogate code unit cannot be upper-cased on its own, so it keeps its value.
            if (QChar::isSurrogate(ch))
                continue;
            const QString up = m_locale.toUpper(QString(QChar(ch)));
            // A result longer than one character, such as "SS", is dropped and the character keeps
            // its own value; this is what keeps text lengths unchanged.
            if (up.size() == 1)
                block[i] = up[0].unicode();
        }
        m_blocks[c >> 8] = block;
    }
    return m_blocks[c >> 8][c & 0xFF];
}

QString CharUpperCase::upper(QStringView text) const
{
    QString out;
    out.reserve(text.size());
    // codePointAt sets len on each step, so a surrogate pair moves the loop on by 2.
    qsizetype len = 1;
    for (qsizetype i = 0; i < text.size(); i += len) {
        const char32_t c = upper(codePointAt(text, i, len));
        // A code point above U+FFFF is written back as a surrogate pair.
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

TextMatcher::TextMatcher(const QString &text, MatchType type, bool matchCase, const QLocale &locale)
    : m_text(text), m_type(type), m_matchCase(matchCase)
{
    // With case, m_case stays null and m_upper stays empty; matchesIn never reaches the folded
    // comparisons on this path.
    if (m_matchCase) {
        // With case only the text's own first character begins a match.
        if (!m_text.isEmpty() && m_text.front().unicode() < 0x100)
            m_firstLatin1[m_text.front().unicode()] = true;
        return;
    }
    m_case = &CharUpperCase::forLocale(locale);
    qsizetype len = 1;
    for (qsizetype i = 0; i < m_text.size(); i += len)
        m_upper.push_back(m_case->upper(codePointAt(m_text, i, len)));
    // Every Latin-1 character whose upper case equals the search text's first upper-cased code
    // point is marked. For "élan" that is both é (0xE9) and É (0xC9).
    if (!m_upper.empty())
        for (char16_t c = 0; c < 0x100; ++c)
            m_firstLatin1[c] = m_case->upper(c) == m_upper.front();
}

// Whether the upper-cased search text stands in the cell from position at on.
template <typename View>
bool TextMatcher::equalAt(View cell, qsizetype at) const
{
    qsizetype len = 1;
    // The comparison runs one code point at a time and fails as soon as the cell ends before the
    // search text does.
    for (const char32_t wanted : m_upper) {
        if (at >= cell.size())
            return false;
        if (m_case->upper(codePointAt(cell, at, len)) != wanted)
            return false;
        at += len;
    }
    return true;
}

template <typename View>
bool TextMatcher::containsFolded(View cell) const
{
    const char32_t first = m_upper.front();
    // last is the final start index where the whole text still fits. For a cell of 10 units and a
    // text of 3, the starts are 0 to 7.
    const qsizetype last = cell.size() - m_text.size(); // upper-casing keeps lengths
    qsizetype len = 1;
    for (qsizetype i = 0; i <= last; i += len) {
        // Most characters of a book are below U+0100: whether one can start the text is a
        // table read.
        bool starts;
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            starts = m_firstLatin1[uchar(cell.data()[i])];
        } else {
            const char16_t c = cell.utf16()[i];
            if (c < 0x100) {
                len = 1;
                starts = m_firstLatin1[c];
            } else {
                // For a character at U+0100 or above, codePointAt sets len, so a surrogate pair is
                // checked and stepped over as one.
                starts = m_case->upper(codePointAt(cell, i, len)) == first;
            }
        }
        // The table only picks candidates; equalAt confirms the full text from that position.
        if (starts && equalAt(cell, i))
            return true;
    }
    return false;
}

template <typename View>
bool TextMatcher::matchesIn(View cell) const
{
    // An empty search text, or a cell shorter than it, fails before the match type is looked at.
    if (m_text.isEmpty() || cell.size() < m_text.size())
        return false;
    switch (m_type) {
    case MatchType::AnyPart:
        return m_matchCase ? cell.contains(m_text) : containsFolded(cell);
    case MatchType::WholeField:
        // A whole-field match first needs the lengths in UTF-16 units to be equal.
        if (cell.size() != m_text.size())
            return false;
        return m_matchCase ? cell == m_text : equalAt(cell, 0);
    case MatchType::FromBeginning:
        return m_matchCase ? cell.startsWith(m_text) : equalAt(cell, 0);
    }
    return false;
}

bool TextMatcher::mayStartIn(const CellText &text) const
{
    if (m_text.isEmpty())
        return false;
    // A narrow CellText is read as bytes through the Latin-1 table. Wide text goes through
    // mayStartWith one unit at a time, so without case any surrogate unit counts as a possible
    // start.
    if (!text.isWide()) {
        // One byte a character: a table read each.
        const auto *c = static_cast<const uchar *>(text.data());
        for (qsizetype i = 0; i < text.size(); ++i)
            if (m_firstLatin1[c[i]])
                return true;
        return false;
    }
    const QStringView wide = text.utf16();
    for (const QChar c : wide)
        if (mayStartWith(c.unicode()))
            return true;
    return false;
}

// Explicit instantiations let the header's matches() overloads link for both view types.
template bool TextMatcher::matchesIn(QStringView) const;
template bool TextMatcher::matchesIn(QLatin1StringView) const;
