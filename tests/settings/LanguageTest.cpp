/*
 * Exercises TLanguage against a temporary languages folder with two small files, a generated junk
 * file and several names that have no file. It checks that an empty name loads English, and that
 * lookup ignores key case and yields empty text for unknown keys. It also checks that a second
 * Load replaces all texts and that Format explains a mismatched text instead of failing.
 */
#include "settings/Language.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The English file repeats frmChangeAdding, and the tests expect the first value to win.
        // "Broken" asks for an integer before a string, which the single text argument in the
        // format test cannot satisfy.
        dir.write(
            "languages/english.lng",
            "[DBNavigatorHints]\nh1=First record\nh2=Previous record\nh3=Next record\n"
            "[Strings]\nfrmChangeAdding=Adding a contact\nPostErrorEmptyName=The field \"%s\" must not be empty.\n"
            "Broken=%d contacts in %s\nfrmChangeAdding=second copy ignored\n");
        dir.write("languages/other.lng", "[Strings]\nFile=Datei\n");
    }
    QString folder() const { return dir.path() + "/"; }

    TestDir dir;
};

TEST_F(LanguageTest, EmptyNameLoadsEnglishAndLookupIgnoresCase)
{
    TLanguage lang;
    // An empty name falls back to "english", and Name reports the name that was actually loaded.
    lang.Load(folder(), "");
    EXPECT_EQ(lang.Name(), "english");
    EXPECT_EQ(lang.Text("FRMCHANGEADDING"), "Adding a contact");
    EXPECT_EQ(lang.Text("frmchangeadding"), "Adding a contact");
    EXPECT_EQ(lang.Text("NoSuchKey"), "");
    EXPECT_EQ(lang.NavigatorHints(), QStringList({"First record", "Previous record", "Next record"}));
}

TEST_F(LanguageTest, LoadingReplacesTheOldTexts)
{
    TLanguage lang;
    lang.Load(folder(), "english");
    lang.Load(folder(), "other");
    EXPECT_EQ(lang.Text("File"), "Datei");
    // Keys from the earlier file are gone after the second Load, including the navigator hints,
    // which other.lng lacks.
    EXPECT_EQ(lang.Text("frmChangeAdding"), "");
    EXPECT_TRUE(lang.NavigatorHints().isEmpty());
}

TEST_F(LanguageTest, MissingOrUnreachableFilesReadAsEmpty)
{
    TLanguage lang;
    // None of these names has a file: one is unknown, one leads out of the folder and one is
    // hidden. Name still reports each name as given, while every text reads empty.
    for (const QString name : {QString("klingon"), QString("../languages/english"), QString(".hidden")}) {
        lang.Load(folder(), name);
        EXPECT_EQ(lang.Name(), name);
        EXPECT_EQ(lang.Text("frmChangeAdding"), "") << name.toStdString();
    }
}

TEST_F(LanguageTest, FormatOfTextsThatFitAndThatDoNot)
{
    TLanguage lang;
    lang.Load(folder(), "english");
    EXPECT_EQ(lang.Format("PostErrorEmptyName", {QString("Name")}), "The field \"Name\" must not be empty.");
    // The hand-edited text wants an integer first: an explanation, no crash.
    const QString broken = lang.Format("Broken", {QString("Friends")});
    EXPECT_TRUE(broken.contains("Broken")) << broken.toStdString();
    EXPECT_TRUE(broken.contains("does not fit")) << broken.toStdString();
}

TEST_F(LanguageTest, JunkFileGivesEmptyTexts)
{
    QByteArray junk("[Strings]\n");
    // Every seventh byte is zero and the rest are arbitrary, so the file has no usable key lines.
    for (int i = 0; i < 100000; ++i)
        junk.append(char(i % 7 == 0 ? 0 : (i * 31) & 0xFF));
    dir.write("languages/junk.lng", junk);
    TLanguage lang;
    lang.Load(folder(), "junk");
    EXPECT_EQ(lang.Text("frmChangeAdding"), "");
}

} // namespace
