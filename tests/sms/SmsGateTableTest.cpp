/*
 * Tests the table of SMS gateways kept in the SMSGates section of settings.ini, where each gateway
 * code is a key. Its value packs URL, copy flag, prefix, first and last digit position as fields,
 * each ended by a semicolon. GateValueOf and GateEntryOf turn an entry into that value and back,
 * CheckGateCode and IsStorableGateField decide what can be stored, and WriteSMSGates replaces the
 * whole section in one write. BadGatePositions finds position fields that are not numbers, and
 * BadGatePositionsMessage turns them into language texts, one line per bad field plus a closing
 * line.
 */
#include "sms/SmsGateTable.h"
#include "platform/IniFile.h"
#include "settings/Language.h"
#include "sms/SmsGates.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds an entry from Latin-1 text with positions 1 to 99 unless given; copy flag and prefix keep
// the entry's own defaults, which the written values show as 1 and empty.
TSMSGateEntry gate(const char *code, const char *url, const char *from = "1", const char *to = "99")
{
    TSMSGateEntry e;
    e.Code = QString::fromLatin1(code);
    e.URL = QString::fromLatin1(url);
    e.DigitsFrom = QString::fromLatin1(from);
    e.DigitsTo = QString::fromLatin1(to);
    return e;
}

TEST(SmsGateTable, StoredValueRoundTripsAndPositionsReadInDecimal)
{
    TSMSGateEntry e = gate("888", "http://sms.example.org/send?a=1", "4", "10");
    e.Prefix = QStringLiteral("+7");
    e.CopyFlag = QStringLiteral("0");
    // The fields come in the order URL, copy flag, prefix, first, last, each followed by a
    // semicolon, so an empty prefix still keeps its place.
    EXPECT_EQ(GateValueOf(e), "http://sms.example.org/send?a=1;0;+7;4;10;");
    EXPECT_EQ(GateEntryOf(e.Code, GateValueOf(e)), e);

    // A hand-edited value: any copy flag but "1" reads as "0", numbers in decimal, and a
    // position that is no number stays as it is, to be corrected.
    const TSMSGateEntry odd = GateEntryOf(QStringLiteral("8"), QStringLiteral("x;yes;;+04; ten ;"));
    EXPECT_EQ(odd.CopyFlag, "0");
    // "+04" reads as the decimal 4.
    EXPECT_EQ(odd.DigitsFrom, "4");
    EXPECT_EQ(odd.DigitsTo, " ten ");
    EXPECT_EQ(BadGatePositions(odd), QList<int>{5});
    // An empty position is not a number either, so both fields 4 and 5 are reported.
    EXPECT_EQ(BadGatePositions(GateEntryOf(QStringLiteral("8"), QStringLiteral("x;1;;;"))), (QList<int>{4, 5}));
    EXPECT_TRUE(BadGatePositions(e).isEmpty());
}

TEST(SmsGateTable, CodesThatCannotBeSettingsKeysAreRefused)
{
    // A code becomes a settings key, so it may not be empty, hold =, [, ] or ;, or begin or end
    // with a blank; blanks inside it and a plus sign are allowed.
    const struct
    {
        const char *code;
        GateCodeProblem problem;
    } cases[] = {
        {"888", GateCodeProblem::None},   {"8 8", GateCodeProblem::None},   {"+49", GateCodeProblem::None},
        {"", GateCodeProblem::Empty},     {"8=8", GateCodeProblem::Syntax}, {"[8", GateCodeProblem::Syntax},
        {"8]", GateCodeProblem::Syntax},  {";8", GateCodeProblem::Syntax},  {" 88", GateCodeProblem::Blanks},
        {"88 ", GateCodeProblem::Blanks}, {" ", GateCodeProblem::Blanks},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckGateCode(QString::fromLatin1(c.code)), c.problem) << '"' << c.code << '"';
    EXPECT_TRUE(IsStorableGateField(QStringLiteral("http://x.example/?a=1&b=[2]")));
    // A semicolon would split the stored value into extra fields, so a field holding one is
    // refused; brackets and = are fine inside a value.
    EXPECT_FALSE(IsStorableGateField(QStringLiteral("http://x.example/;jsessionid=1")));
}

TEST(SmsGateTable, SampleNumberFillsTheMaskAfterTheCode)
{
    const QString mask = QStringLiteral("!\\(999\\)000-0000;0;"); // 11 digit characters
    // The code fills the first digit places of the mask, and the rest count up from 1: "999"
    // followed by "1234567".
    EXPECT_EQ(SampleGateNumber(QStringLiteral("999"), mask), "9991234567");
    EXPECT_EQ(SampleGateNumber(QStringLiteral("8"), mask), "8123456789");
    EXPECT_EQ(SampleGateNumber(QStringLiteral("12345678901"), mask), "12345678901") << "no room: the code alone";
    // After 9 the count goes on with 0: this mask has 15 digit places, which leaves 14 digits
    // after the code "7".
    EXPECT_EQ(SampleGateNumber(QStringLiteral("7"), QStringLiteral("0000 000 0000 0000;0;_")), "712345678901234");
    // The preview of the example: code 999, positions 1 to 99, no prefix.
    EXPECT_EQ(ParseGateLine(GateValueOf(gate("999", "")), SampleGateNumber(QStringLiteral("999"), mask)).ClipboardText,
              "9991234567");
}

TEST(SmsGateTable, WritingReplacesTheSectionInOneWriteAndEqualCodesEndAsOneKey)
{
    TestDir dir;
    const QString path = dir.file(QStringLiteral("settings.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[common]\nLanguage=english\n[SMSGates]\n777=old;1;;1;9;\n[profiles]\nPhoneMasked=1\n");
    }
    IniFile ini(path);
    // Two entries share the code 88; the later one, c.example, is the one that ends up in the
    // file.
    const QList<TSMSGateEntry> entries = {gate("8", "a.example"), gate("88", "b.example"), gate("88", "c.example"),
                                          gate("9", "d.example")};
    QString error;
    // The old key 777 goes away with the section, while the common and profiles sections stay.
    ASSERT_TRUE(WriteSMSGates(ini, entries, &error)) << error.toStdString();

    const TSMSGateTable expected = {
        {"8", "a.example;1;;1;99;"}, {"88", "c.example;1;;1;99;"}, {"9", "d.example;1;;1;99;"}};
    EXPECT_EQ(IniFile(path).sectionValues(QStringLiteral("SMSGates")), expected);
    // GateTableOf builds in memory the same table that the file ends up with.
    EXPECT_EQ(GateTableOf(entries), expected) << "the same table without the file";
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("profiles"), QStringLiteral("PhoneMasked")), "1");
    // IndexOfNamePrefix returns the first key that begins the number, so 8 wins over 88 because it
    // comes first.
    EXPECT_EQ(IndexOfNamePrefix(expected, QStringLiteral("8881234567")), 0) << "8 comes first";

    // Writing an empty list leaves the section empty.
    ASSERT_TRUE(WriteSMSGates(ini, {}, &error));
    EXPECT_TRUE(IniFile(path).sectionValues(QStringLiteral("SMSGates")).isEmpty());
}

TEST(SmsGateTable, AFailedWriteLeavesTheFileAndSaysWhy)
{
    TestDir dir;
    // The folder does not exist, so the write cannot create the file.
    const QString path = dir.file(QStringLiteral("missing-folder/settings.ini"));
    IniFile ini(path);
    QString error;
    EXPECT_FALSE(WriteSMSGates(ini, {gate("8", "a.example")}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SmsGateTable, BadPositionsAreNamedByGatewayAndField)
{
    TestDir dir;
    QFile lng(dir.file(QStringLiteral("languages/test.lng")));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("languages"))));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    // A small language holding the three texts the message uses, where each %s takes the next
    // argument in turn.
    lng.write("[Strings]\nSMSGateBadFirstPosition=first of %s is %s\nSMSGateBadLastPosition=last of %s is %s\n"
              "SMSGateCorrectPositions=fix it\n");
    lng.close();
    TLanguage language;
    language.Load(dir.path() + u'/', QStringLiteral("test"));

    // When every position is a number there is no message.
    EXPECT_TRUE(BadGatePositionsMessage(language, {gate("8", "a"), gate("9", "b", "2", "3")}).isEmpty());
    // There is one line per bad field, naming the gateway code and the bad text even when that
    // text is empty, followed by the closing text.
    EXPECT_EQ(BadGatePositionsMessage(language, {gate("8", "a", "x", "2"), gate("88", "b", "1", "")}),
              "first of 8 is x\nlast of 88 is \nfix it");
}

} // namespace

namespace {

// The gateway messages of every shipped language take their arguments as the program
// passes them.
TEST(SmsGateTable, EveryLanguageHasTheGatewayMessages)
{
    // The folder comes from the QV_DATA_SOURCE_DIR macro, and its languages subfolder holds the
    // .lng files that are checked.
    const QString folder = QStringLiteral(QV_DATA_SOURCE_DIR "/");
    const QStringList files =
        QDir(folder + QStringLiteral("languages")).entryList({QStringLiteral("*.lng")}, QDir::Files);
    ASSERT_GE(files.size(), 2);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        TLanguage language;
        // chopped(4) removes ".lng" to give the language name that Load expects.
        language.Load(folder, file.chopped(4));
        const QString bad = BadGatePositionsMessage(language, {gate("<code>", "a", "<first>", "<last>")});
        const QStringList lines = bad.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << bad.toStdString();
        // The quotes come from the language texts themselves, since the test language above adds
        // none, so each shipped text must quote both the code and the value.
        EXPECT_TRUE(lines[0].contains(QStringLiteral("\"<code>\"")) && lines[0].contains(QStringLiteral("\"<first>\"")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("\"<code>\"")) && lines[1].contains(QStringLiteral("\"<last>\"")))
            << lines[1].toStdString();
        EXPECT_FALSE(lines[2].isEmpty());
        // These two texts take one argument, which must appear in the result.
        for (const char *key : {"SMSGateCodeRefused", "SMSGatesNotSaved"}) {
            const QString text = language.Format(QString::fromLatin1(key), {QStringLiteral("<argument>")});
            EXPECT_TRUE(text.contains(QStringLiteral("<argument>"))) << key << ": " << text.toStdString();
        }
    }
}

} // namespace
