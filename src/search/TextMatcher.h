#pragma once

#include "book/CellText.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

// How a cell's text has to agree with the search text.
enum class MatchType { AnyPart = 0, WholeField = 1, FromBeginning = 2 };

// Upper case by the user's locale, one character at a time: every character becomes its
// upper-case letter when that is one character, and stays as it is otherwise (the German
// sharp s stays "ß", as the system's own upper-casing leaves it). So a text keeps its
// length, and "the first n characters" mean the same before and after.
//
// The map is built once per locale, a block of 256 characters at a time as they first
// come up; lookups after that are a table read.
class CharUpperCase
{
public:
    // The shared map of a locale (the program runs its searches on one thread).
    static const CharUpperCase &forLocale(const QLocale &locale = QLocale());

    char32_t upper(char32_t c) const
    {
        if (c < 0x10000) {
            const char16_t *block = m_blocks[c >> 8];
            return block ? block[c & 0xFF] : fill(c);
        }
        return QChar::toUpper(c);
    }
    QString upper(QStringView text) const;

    explicit CharUpperCase(const QLocale &locale);
    ~CharUpperCase();
    CharUpperCase(const CharUpperCase &) = delete;
    CharUpperCase &operator=(const CharUpperCase &) = delete;

private:
    char32_t fill(char32_t c) const;

    QLocale m_locale;
    mutable char16_t *m_blocks[256] = {};
};

// Compares cell texts with one search text (what the find dialog, the book search, the
// command-line find and the grid's incremental search share):
//
// | match type     | with case                          | without case                       |
// | any part       | the text occurs in the cell        | the same, both upper-cased         |
// | whole field    | the cell equals the text           | the same, both upper-cased         |
// | from beginning | the cell's first characters, as    | the same, both upper-cased         |
// |                | many as the text has, equal it     |                                    |
//
// The search text is upper-cased once; cells are compared where they stand, upper-cased
// character by character as the comparison reads them. An empty search text matches
// nothing.
class TextMatcher
{
public:
    TextMatcher() = default;
    TextMatcher(const QString &text, MatchType type, bool matchCase, const QLocale &locale = QLocale());

    const QString &text() const { return m_text; }
    MatchType type() const { return m_type; }
    bool matchCase() const { return m_matchCase; }
    bool isEmpty() const { return m_text.isEmpty(); }

    bool matches(QStringView cell) const { return matchesIn(cell); }
    bool matches(const QString &cell) const { return matchesIn(QStringView(cell)); }
    bool matches(const CellText &cell) const
    {
        return cell.visit([this](auto text) { return matchesIn(text); });
    }

    // Whether a match can begin with this character, and whether any character of a text
    // is one: a text none of whose characters is cannot hold a match, nor can any text
    // made of its characters and others that cannot begin one (false for every text while
    // the search text is empty).
    bool mayStartWith(char16_t c) const
    {
        if (c < 0x100)
            return m_firstLatin1[c];
        if (m_text.isEmpty() || m_matchCase)
            return !m_text.isEmpty() && c == m_text.front().unicode();
        // A character outside one UTF-16 unit is told by its first unit, conservatively.
        return QChar::isSurrogate(c) || m_case->upper(c) == m_upper.front();
    }
    bool mayStartIn(const CellText &text) const;

private:
    template <typename View>
    bool matchesIn(View cell) const;
    template <typename View>
    bool equalAt(View cell, qsizetype at) const;
    template <typename View>
    bool containsFolded(View cell) const;

    QString m_text;
    MatchType m_type = MatchType::AnyPart;
    bool m_matchCase = false;
    std::vector<char32_t> m_upper;           // the search text upper-cased, code point by code point
    std::array<bool, 0x100> m_firstLatin1{}; // the characters up to U+00FF that can begin a match
    const CharUpperCase *m_case = nullptr;
};
