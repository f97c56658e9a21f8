#include "vcard/VCardReader.h"

#include <gtest/gtest.h>

namespace {

// The reader takes each parameter section apart once and hands the same list to every
// later line that repeats it: the cards after the first must read exactly alike, and a
// section that is broken stays broken however often it comes.
TEST(VCardReaderSections, RepeatedParameterSectionsReadAlikeInEveryCard)
{
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n"
                            "TEL;TYPE=\"work,voice\";X-Q=\"a:b;c\":1\r\n"
                            "EMAIL;TYPE=INTERNET;type=home:a@example.org\r\n"
                            "NOTE;X-CARET=^'q^'^n^^:n\r\n"
                            "item1.TEL;type=cell:2\r\n"
                            "TEL;WORK;CELL:3\r\n"
                            "ADR;X-Y=a,b,c;;:;;street;;;;\r\n"
                            "END:VCARD\r\n";
    const QByteArray broken = "BEGIN:VCARD\r\nFN:Broken\r\nTEL;X=\"open:1\r\nEND:VCARD\r\n";
    const VCardReadResult r = VCardReader::read(card + broken + card + broken + card);
    ASSERT_EQ(r.cards.size(), 3);
    ASSERT_EQ(r.problems.size(), 2);
    for (const VCardProblem &p : r.problems)
        EXPECT_TRUE(p.text().contains(QStringLiteral("the value of the parameter X opens a quote that does not close")))
            << p.text().toStdString();

    struct Expect
    {
        int property;
        QString name, group, param;
        QStringList values;
    };
    const QList<Expect> expects = {
        {0, "TEL", "", "TYPE", {"work,voice"}},         {0, "TEL", "", "X-Q", {"a:b;c"}},
        {1, "EMAIL", "", "TYPE", {"INTERNET", "home"}}, {2, "NOTE", "", "X-CARET", {"\"q\"\n^"}},
        {3, "TEL", "ITEM1", "TYPE", {"cell"}},          {4, "TEL", "", "TYPE", {"WORK", "CELL"}},
        {5, "ADR", "", "X-Y", {"a", "b", "c"}},
    };
    for (const VCard &c : r.cards) {
        ASSERT_EQ(c.properties.size(), 7);
        for (const Expect &e : expects) {
            const VCardProperty &p = c.properties[e.property + 1];
            EXPECT_EQ(p.name, e.name);
            EXPECT_EQ(p.group, e.group);
            EXPECT_EQ(p.param(e.param), e.values) << e.name.toStdString() << ";" << e.param.toStdString();
        }
        EXPECT_EQ(c.properties[5].params.size(), 2); // two bare parameters, each a TYPE
        EXPECT_EQ(c.properties[6].params.size(), 1); // empty sections after X-Y add nothing
        EXPECT_EQ(c.properties[6].components().join(u'|'), QStringLiteral("||street||||"));
    }
}

} // namespace
