/*
 * Tests PhoneMasks loading and line parsing. A line is either a bare mask or a label, "|| ", and a
 * mask. Against the shipped file, it checks that exactly one line holds the default mask
 * unchanged. Every mask must have three ';' sections whose middle one is "0", and at least two
 * lines must be labelled. It also checks that a missing file or a folder throws, while oversized
 * or binary input loads within the line-length and line-count limits.
 */
#include "settings/PhoneMasks.h"
#include "platform/Error.h"
#include "settings/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(PhoneMasks, ShippedListHoldsTheDefaultMaskAndLabelledOnes)
{
    const QStringList lines = PhoneMasks::Load(QV_DATA_SOURCE_DIR "/phonemasks.txt");
    ASSERT_GE(lines.size(), 3);
    // One line holds the default mask, and as it is: the options dialog selects the last line
    // that holds the mask in use, and OK stores that line's mask.
    const QString defaultMask = QString::fromLatin1(TSettings::kDefaultPhoneMask);
    QStringList holding;
    for (const QString &line : lines)
        if (line.contains(defaultMask))
            holding.append(line);
    // Exactly one line may hold the default mask. Two such lines would make the options dialog's
    // choice of the last match ambiguous.
    ASSERT_EQ(holding.size(), 1) << holding.join(u'\n').toStdString();
    EXPECT_EQ(PhoneMasks::MaskOfLine(holding.first()), defaultMask);
    int labelled = 0;
    for (const QString &line : lines) {
        const QString mask = PhoneMasks::MaskOfLine(line);
        EXPECT_EQ(mask.count(';'), 2) << line.toStdString();
        EXPECT_EQ(mask.section(';', 1, 1), "0") << "phone numbers are stored as digits alone";
        labelled += line.contains("|| ") ? 1 : 0;
    }
    EXPECT_GE(labelled, 2);
}

TEST(PhoneMasks, MaskOfLine)
{
    EXPECT_EQ(PhoneMasks::MaskOfLine("Seven digits|| 000-0000;0;_"), "000-0000;0;_");
    EXPECT_EQ(PhoneMasks::MaskOfLine("000-0000;0;"), "000-0000;0;");
    // Only the first "|| " separates the label, so "a|| b|| c" keeps "b|| c" as the mask. Without
    // a blank after "||", the whole line is the mask.
    EXPECT_EQ(PhoneMasks::MaskOfLine("a|| b|| c"), "b|| c");
    EXPECT_EQ(PhoneMasks::MaskOfLine("label||no blank"), "label||no blank");
}

TEST(PhoneMasks, MissingFileIsAnErrorJunkIsNot)
{
    TestDir dir;
    EXPECT_THROW(PhoneMasks::Load(dir.file("phonemasks.txt")), QvError);
    EXPECT_THROW(PhoneMasks::Load(dir.path()), QvError); // a folder is not a readable file

    // A 5 MiB line without a newline is cut to kMaxLineLength, and the line after it is still read
    // as its own line.
    QByteArray junk(5 * 1024 * 1024, 'x'); // one endless line
    junk.append("\n000;0;\n");
    const QStringList lines = PhoneMasks::Load(dir.write("long.txt", junk));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), PhoneMasks::kMaxLineLength);
    EXPECT_EQ(lines[1], "000;0;");

    QByteArray binary;
    for (int i = 0; i < 100000; ++i)
        binary.append(char(i * 131));
    // Arbitrary bytes may give any number of lines, but never more than kMaxLines.
    EXPECT_LE(PhoneMasks::Load(dir.write("bin.txt", binary)).size(), PhoneMasks::kMaxLines);
}

} // namespace
