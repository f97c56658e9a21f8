/*
 * Checks VCardWriter output by reading it back with VCardReader. Each test builds one card with
 * beginCard, property and endCard, checks the bytes with expectFolded, then reads them and
 * compares text, version, group and parameters. Parameter quoting is also checked directly through
 * the static paramValue.
 */
#include "support/QtPrinters.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include <gtest/gtest.h>

namespace {

// Every physical line within 75 octets; continuations begin with one blank and never
// with the middle of a UTF-8 character.
void expectFolded(const QByteArray &bytes)
{
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Removing the final CRLF before splitting on LF avoids an empty last piece; every other piece
    // must then end in CR.
    const QList<QByteArray> lines = bytes.chopped(2).split('\n');
    for (const QByteArray &raw : lines) {
        // The address comparison picks out the last piece, the only one whose CR went with the
        // final CRLF.
        ASSERT_TRUE(raw.endsWith('\r') || &raw == &lines.last()) << raw.toStdString();
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        EXPECT_LE(line.size(), 75) << line.toStdString();
        // UTF-8 continuation bytes have the top bits 10 (0x80 to 0xBF). For é, encoded C3 A9, a
        // fold between the two bytes would start the next line with " " and A9, which this check
        // rejects.
        if (line.startsWith(' ') && line.size() > 1) {
            EXPECT_NE(uchar(line[1]) & 0xC0, 0x80) << "a continuation starts inside a character";
        }
    }
}

TEST(VCardWriter, FoldsAt75OctetsWithoutSplittingCharacters)
{
    // é takes 2 octets, € 3 and 😀 4, so a fold at exactly 75 octets would land inside a character
    // unless the writer moves it back. 300 x's need several folds, and "short" needs none.
    const QString texts[] = {QString(300, u'x'), QString(200, QChar(0x00E9)),
                             QString(90, QChar(0x20AC)) + QStringLiteral("ab"), QStringLiteral("😀").repeated(60),
                             QStringLiteral("short")};
    for (const QString &text : texts) {
        for (VCardVersion version : {VCardVersion::V4_0, VCardVersion::V3_0}) {
            VCardWriter w(version);
            w.beginCard();
            w.property(QStringLiteral("FN"), VCardText::escape(text));
            w.endCard();
            expectFolded(w.bytes());
            const VCardReadResult r = VCardReader::read(w.bytes());
            ASSERT_EQ(r.cards.size(), 1);
            EXPECT_EQ(r.cards[0].version,
                      version == VCardVersion::V4_0 ? QStringLiteral("4.0") : QStringLiteral("3.0"));
            EXPECT_EQ(r.cards[0].displayName(), text);
        }
    }
}

TEST(VCardWriter, EscapedValuesAndParametersComeBackWhole)
{
    // The texts cover characters that need escaping in values or parameters, CR LF, a null string,
    // blanks at both ends, and a literal "^n" that must not turn into a break.
    const QStringList texts = {QStringLiteral("a,b;c\\d"),
                               QStringLiteral("line\nbreak\r\nand CR LF"),
                               QStringLiteral("\"quoted\" ^caret^ x:y"),
                               QString(),
                               QStringLiteral(" blanks around "),
                               QStringLiteral("^n is no break")};
    for (const QString &text : texts) {
        VCardWriter w;
        w.beginCard();
        w.property(QStringLiteral("g1"), QStringLiteral("NOTE"), {{QStringLiteral("X-P"), {text}}},
                   VCardText::escape(text));
        w.endCard();
        expectFolded(w.bytes());
        const VCardReadResult r = VCardReader::read(w.bytes());
        ASSERT_EQ(r.cards.size(), 1) << w.bytes().toStdString();
        const VCardProperty *p = r.cards[0].find(QStringLiteral("NOTE"));
        ASSERT_TRUE(p);
        QString expected = text;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // line breaks are written as one
        EXPECT_EQ(p->text(), expected);
        EXPECT_EQ(p->group, QStringLiteral("G1")); // groups are compared without case
        // Joining with commas lets the check pass whether the reader keeps "a,b;c\\d" as one value
        // or splits it at the comma.
        EXPECT_EQ(p->param(QStringLiteral("X-P")).join(u','), expected) << w.bytes().toStdString();
    }
}

TEST(VCardWriter, QuotesParameterValuesOnlyWhereNeeded)
{
    EXPECT_EQ(VCardWriter::paramValue(QStringLiteral("work")), QStringLiteral("work"));
    EXPECT_EQ(VCardWriter::paramValue(QStringLiteral("a,b")), QStringLiteral("\"a,b\""));
    // A double quote becomes ^', a line break ^n and ^ itself ^^. The value has no comma, so it
    // gets no surrounding quotes, unlike "a,b".
    EXPECT_EQ(VCardWriter::paramValue(QStringLiteral("say \"hi\"\n^")), QStringLiteral("say ^'hi^'^n^^"));
}

} // namespace
