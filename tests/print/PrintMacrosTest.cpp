/*
 * Checks the header and footer macro expander against fixed values. Each parameterised case splits
 * its text at line breaks, expands it with page 2 of 7 and the fixed date and time strings from
 * values(), and compares the joined result. Separate tests check that only the exact spelling
 * &[Pages] asks for a page count, and that each tested locale's long time format keeps the seconds
 * and drops the time zone.
 */
#include "export/ui/PrintMacros.h"

#include <gtest/gtest.h>

namespace {

// The dates and the time are fixed strings, not derived from a QDateTime, so each expected text
// can be written out literally.
PrintMacroValues values(int page, int pages)
{
    PrintMacroValues v;
    v.page = page;
    v.pages = pages;
    v.shortDate = QStringLiteral("05.03.24");
    v.longDate = QStringLiteral("Tuesday, 5 March 2024");
    v.time = QStringLiteral("14:07:09");
    return v;
}

struct MacroCase
{
    const char *text;
    const char *expected;
};

// Gives gtest a readable name for a failing case: its text in quotes, with each line break shown
// as \n so the name stays on one line.
void PrintTo(const MacroCase &c, std::ostream *os)
{
    *os << '"' << QString::fromUtf8(c.text).replace(u'\n', QStringLiteral("\\n")).toStdString() << '"';
}

class PrintMacrosTest : public ::testing::TestWithParam<MacroCase>
{};

TEST_P(PrintMacrosTest, Expands)
{
    const MacroCase c = GetParam();
    // With page 2 and pages 7, "Page &[Page] of &[Pages]" becomes "Page 2 of 7".
    EXPECT_EQ(PrintMacros::Expand(QString::fromUtf8(c.text).split(u'\n'), values(2, 7)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintMacrosTest,
                         ::testing::Values(MacroCase{"Page &[Page] of &[Pages]", "Page 2 of 7"},
                                           // A name after a second "&" stays as it is, both ampersands included.
                                           MacroCase{"&&[Page] and &&[Pages]", "&&[Page] and &&[Pages]"},
                                           MacroCase{"&&&[Page]", "&&&[Page]"}, MacroCase{"R&D &[Page]", "R&D 2"},
                                           // Names are compared without regard to case.
                                           MacroCase{"&[page]/&[PAGES]", "2/7"},
                                           MacroCase{"&[Date] = &[ShortDate]", "05.03.24 = 05.03.24"},
                                           MacroCase{"&[LongDate] &[Time]", "Tuesday, 5 March 2024 14:07:09"},
                                           MacroCase{"&[Unknown] &[Page", "&[Unknown] &[Page"},
                                           // Lines are joined with line breaks, none after the last.
                                           MacroCase{"first &[Page]\nsecond", "first 2\nsecond"}, MacroCase{"", ""}));

TEST(PrintMacros, OnlyTheExactSpellingAsksForThePageCount)
{
    // The first inner list is empty; one matching line in a later list is enough.
    EXPECT_TRUE(PrintMacros::NeedsPageCount({{}, {QStringLiteral("x"), QStringLiteral("of &[Pages]")}}));
    // Lower-case and upper-case spellings do not count here, although Expand accepts them.
    EXPECT_FALSE(PrintMacros::NeedsPageCount({{QStringLiteral("of &[pages]")}, {QStringLiteral("&[PAGES]")}}));
    EXPECT_FALSE(PrintMacros::NeedsPageCount({}));
}

TEST(PrintMacros, TheTimeCarriesNoTimeZone)
{
    for (const char *name : {"en_US", "de_DE", "ja_JP", "ru_RU"}) {
        const QLocale locale{QString::fromLatin1(name)};
        const QString format = PrintMacros::LongTimeFormat(locale);
        // In a Qt time format 't' stands for the time zone and 's' for the seconds.
        EXPECT_FALSE(format.contains(u't')) << name << ": " << qPrintable(format);
        EXPECT_TRUE(format.contains(u's')) << name << ": the seconds stay: " << qPrintable(format);
        // 14:07:09 must show its minutes 07 and seconds 09 in every locale tested.
        const PrintMacroValues v = PrintMacroValues::at(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), locale);
        EXPECT_TRUE(v.time.contains(QLatin1String("07")) && v.time.contains(QLatin1String("09"))) << qPrintable(v.time);
        EXPECT_TRUE(v.longDate.contains(QLatin1String("2024"))) << qPrintable(v.longDate);
    }
}

} // namespace
