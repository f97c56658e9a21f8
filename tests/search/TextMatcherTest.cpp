#include "search/TextMatcher.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase
{
    const char *cell;
    const char *text;
    MatchType type;
    bool matchCase;
    bool expected;
};

class TextMatcherTable : public ::testing::TestWithParam<MatchCase>
{};

TEST_P(TextMatcherTable, ComparesAsTheMatchTypeAndCaseSay)
{
    const MatchCase &c = GetParam();
    const TextMatcher m(QString::fromUtf8(c.text), c.type, c.matchCase, QLocale(QLocale::English));
    const QString cell = QString::fromUtf8(c.cell);
    EXPECT_EQ(m.matches(cell), c.expected)
        << "cell \"" << c.cell << "\" text \"" << c.text << "\" type " << int(c.type) << " case " << c.matchCase;
    // A book keeps such a cell one byte a character: the same answer from there.
    const QByteArray narrow = cell.toLatin1();
    if (QString::fromLatin1(narrow) == cell) {
        EXPECT_EQ(m.matches(CellText(QLatin1StringView(narrow))), c.expected)
            << "kept one byte a character: " << c.cell;
    }
}

constexpr MatchType Any = MatchType::AnyPart;
constexpr MatchType Whole = MatchType::WholeField;
constexpr MatchType Starts = MatchType::FromBeginning;

INSTANTIATE_TEST_SUITE_P(
    MatchTypesTimesCase, TextMatcherTable,
    ::testing::Values(
        // Any part of the field.
        MatchCase{"Stonemason", "mason", Any, true, true}, MatchCase{"Stonemason", "MASON", Any, true, false},
        MatchCase{"Stonemason", "MASON", Any, false, true}, MatchCase{"Stonemason", "stone", Any, false, true},
        MatchCase{"Stonemason", "masonry", Any, false, false},
        MatchCase{"ababac", "abac", Any, false, true}, // a false start before the match
        MatchCase{"", "a", Any, false, false},
        // Whole field: small letters find the word in capitals, not a longer word.
        MatchCase{"STONE", "stone", Whole, false, true}, MatchCase{"STONEMASON", "stone", Whole, false, false},
        MatchCase{"STONE", "stone", Whole, true, false}, MatchCase{"stone", "stone", Whole, true, true},
        // From the beginning: the longer word matches too.
        MatchCase{"STONEMASON", "stone", Starts, false, true}, MatchCase{"STONEMASON", "stone", Starts, true, false},
        MatchCase{"Stonemason", "Stone", Starts, true, true}, MatchCase{"a Stone", "stone", Starts, false, false},
        // Letters beyond ASCII are upper-cased by the locale; the sharp s stays itself,
        // so a text keeps its length.
        MatchCase{"ÉMILE ZOLA", "émile", Starts, false, true}, MatchCase{"Ärger", "äRGER", Whole, false, true},
        MatchCase{"Ärger", "äRGER", Whole, true, false}, MatchCase{"STRASSE", "straße", Whole, false, false},
        MatchCase{"Straße", "STRAßE", Whole, false, true},
        // The capital of "ÿ" lies beyond the first 256 characters.
        MatchCase{"naïve ÿes", "ŸES", Any, false, true}, MatchCase{"naïve ÿes", "ŸES", Any, true, false},
        // A character outside the basic plane (Deseret) compares by its upper case too.
        MatchCase{"x\xF0\x90\x90\x80y", "\xF0\x90\x90\xA8", Any, false, true},
        MatchCase{"x\xF0\x90\x90\x80y", "\xF0\x90\x90\xA8", Any, true, false},
        // An empty search text finds nothing.
        MatchCase{"anything", "", Any, false, false}, MatchCase{"", "", Whole, false, false}));

TEST(TextMatcher, UpperCasesByTheUsersLocale)
{
    // In Turkish the capital of "i" is the dotted "İ"; in English it is "I".
    const TextMatcher turkish(QStringLiteral("istanbul"), MatchType::WholeField, false, QLocale(QLocale::Turkish));
    const TextMatcher english(QStringLiteral("istanbul"), MatchType::WholeField, false, QLocale(QLocale::English));
    EXPECT_TRUE(english.matches(u"ISTANBUL"));
    if (QLocale(QLocale::Turkish).toUpper(QStringLiteral("i")) == QStringLiteral("\u0130")) {
        EXPECT_TRUE(turkish.matches(u"\u0130STANBUL"));
        EXPECT_FALSE(turkish.matches(u"ISTANBUL"));
    }
    EXPECT_EQ(CharUpperCase::forLocale(QLocale(QLocale::English)).upper(u"straße émile"),
              QStringLiteral("STRAßE ÉMILE"));
}

} // namespace
