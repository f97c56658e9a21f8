/*
 * Exercises IniFile against files written into a TestDir. Lookups ignore the case of sections and
 * keys and trim spaces, and integers and booleans fall back to the given default. Writes keep the
 * file's order, comments and blank lines. A second IniFile on the same path sees another object's
 * writes without being reopened. A Batch keeps writes in memory until its scope ends and then
 * writes the file once; a failed write shows as false or in lastError.
 */
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// One sample holds a comment, a padded key and value, a non-integer value, a blank line and CRLF
// line ends in the second section, so each test meets the same odd cases.
const QByteArray kSample = "; a comment line\n"
                           "[Common]\n"
                           "  Alpha =  first value  \n"
                           "beta=2\n"
                           "Count=12abc\n"
                           "\n"
                           "[Second]\r\n"
                           "z=last\r\n"
                           "a=first\r\n"
                           "m=middle\r\n";

TEST(IniFile, LookupIgnoresCaseAndTrimsKeysAndValues)
{
    TestDir dir;
    IniFile ini(dir.write("s.ini", kSample));
    EXPECT_EQ(ini.readString("COMMON", "alpha"), "first value");
    EXPECT_EQ(ini.readString("common", "BETA"), "2");
    EXPECT_EQ(ini.readString("common", "missing", "dflt"), "dflt");
    EXPECT_EQ(ini.readString("nosuch", "alpha", "dflt"), "dflt");
}

TEST(IniFile, IntegersAndBooleansFallBackOnNonIntegers)
{
    TestDir dir;
    // In the appended section "word=yes" is not an integer, so readBool returns whichever default
    // it is given, while 5 reads as true and 0 as false.
    IniFile ini(dir.write("s.ini", kSample + "[n]\nneg=-7\nbig=99999999999\nempty=\nyes=5\nno=0\nword=yes\n"));
    EXPECT_EQ(ini.readInteger("common", "beta", 0), 2);
    EXPECT_EQ(ini.readInteger("common", "Count", 42), 42); // "12abc" is not an integer
    EXPECT_EQ(ini.readInteger("n", "neg", 0), -7);
    EXPECT_EQ(ini.readInteger("n", "big", 3), 3); // beyond 32 bits
    EXPECT_EQ(ini.readInteger("n", "empty", 4), 4);
    EXPECT_TRUE(ini.readBool("n", "yes", false));
    EXPECT_FALSE(ini.readBool("n", "no", true));
    EXPECT_TRUE(ini.readBool("n", "word", true));
    EXPECT_FALSE(ini.readBool("n", "word", false));
}

TEST(IniFile, SectionKeysAndValuesKeepFileOrder)
{
    TestDir dir;
    IniFile ini(dir.write("s.ini", kSample));
    EXPECT_EQ(ini.sectionKeys("second"), QStringList({"z", "a", "m"}));
    const auto values = ini.sectionValues("SECOND");
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[2], IniFile::KeyValue("m", "middle"));
    EXPECT_EQ(ini.sections(), QStringList({"Common", "Second"}));
}

TEST(IniFile, WriteCreatesFileAndKeepsOrderAndOtherLines)
{
    TestDir dir;
    // dir.file only names a path, so the first write creates the file.
    const QString path = dir.file("new.ini");
    {
        IniFile ini(path);
        ASSERT_TRUE(ini.writeString("common", "Language", "english"));
        ASSERT_TRUE(ini.writeInteger("common", "RecentListCount", 5));
        ASSERT_TRUE(ini.writeBool("profiles", "PhoneMasked", true));
        ASSERT_TRUE(ini.writeString("COMMON", "language", "german")); // replaces in place
    }
    // The section keeps the case of its first write, and Language keeps its place though it was
    // written again.
    EXPECT_EQ(TestDir::read(path), "[common]\nLanguage=german\nRecentListCount=5\n[profiles]\nPhoneMasked=1\n");

    IniFile ini(dir.write("s.ini", kSample));
    ASSERT_TRUE(ini.writeString("common", "gamma", "3"));
    const QByteArray text = TestDir::read(ini.path());
    // The new key goes after the section's last key, before the blank line; the comment stays.
    EXPECT_TRUE(text.startsWith("; a comment line\n[Common]\n"));
    // The rewritten file ends [Second] with a plain newline where the sample had CRLF.
    EXPECT_TRUE(text.contains("Count=12abc\ngamma=3\n\n[Second]\n"));
}

TEST(IniFile, EraseSectionAndDeleteKey)
{
    TestDir dir;
    IniFile ini(dir.write("s.ini", kSample));
    ASSERT_TRUE(ini.eraseSection("common"));
    EXPECT_FALSE(ini.sectionExists("Common"));
    EXPECT_EQ(ini.readString("second", "z"), "last");
    ASSERT_TRUE(ini.deleteKey("second", "A"));
    EXPECT_EQ(ini.sectionKeys("second"), QStringList({"z", "m"}));
    // Erasing a section that is not there still succeeds.
    EXPECT_TRUE(ini.eraseSection("never there"));
}

TEST(IniFile, SeesChangesMadeByAnotherWriter)
{
    TestDir dir;
    const QString path = dir.write("s.ini", "[a]\nk=1\n");
    IniFile reader(path);
    EXPECT_EQ(reader.readString("a", "k"), "1");
    IniFile writer(path);
    ASSERT_TRUE(writer.writeString("a", "k", "22"));
    EXPECT_EQ(reader.readString("a", "k"), "22");
}

TEST(IniFile, JunkAndEndlessLinesReadWithoutHarm)
{
    TestDir dir;
    QByteArray junk;
    // Because 7919 is odd, each run of 256 bytes covers every byte value, NUL and newlines
    // included.
    for (int i = 0; i < 300000; ++i)
        junk.append(char((qint64(i) * 7919) % 256));
    IniFile binary(dir.write("junk.ini", junk));
    EXPECT_EQ(binary.readInteger("common", "RecentListCount", 5), 5);

    QByteArray endless = "[common]\nRecentListCount=";
    endless.append(QByteArray(10 * 1024 * 1024, '7'));
    IniFile longLine(dir.write("long.ini", endless));
    EXPECT_EQ(longLine.readInteger("common", "RecentListCount", 5), 5);
    // "RecentListCount=" is 16 characters, so a line cut at kMaxLineLength leaves a value of
    // kMaxLineLength - 16 sevens. That value is kept as text but is not read as an integer.
    EXPECT_EQ(longLine.readString("common", "RecentListCount").size(), IniFile::kMaxLineLength - 16);
}

TEST(IniFile, ABatchWritesTheFileOnceAtItsEnd)
{
    TestDir dir;
    const QString path = dir.write("s.ini", "[a]\nk=1\n");
    IniFile ini(path);
    {
        // Writes made while batch lives stay in memory and reach the file only when its scope
        // ends.
        IniFile::Batch batch(ini);
        ASSERT_TRUE(ini.writeString("a", "k", "2"));
        ASSERT_TRUE(ini.eraseSection("b"));
        ASSERT_TRUE(ini.writeString("b", "x", "3"));
        EXPECT_EQ(ini.readString("b", "x"), "3");     // the batch sees its own writes
        EXPECT_EQ(TestDir::read(path), "[a]\nk=1\n"); // the file does not, yet
    }
    EXPECT_EQ(TestDir::read(path), "[a]\nk=2\n[b]\nx=3\n");

    // In a folder that does not exist, writes inside a batch still return true; the failure shows
    // only in batch.done() and lastError.
    IniFile broken(dir.file("no/such/folder/s.ini"));
    IniFile::Batch batch(broken);
    EXPECT_TRUE(broken.writeString("a", "b", "c"));
    EXPECT_FALSE(batch.done());
    EXPECT_FALSE(broken.lastError().isEmpty());
}

TEST(IniFile, FailedWriteIsReported)
{
    TestDir dir;
    IniFile ini(dir.file("no/such/folder/s.ini"));
    // Without a batch, a write that cannot reach the file returns false at once.
    EXPECT_FALSE(ini.writeString("a", "b", "c"));
    EXPECT_FALSE(ini.lastError().isEmpty());
}

} // namespace
