// The tool's vCard import and export.
#include "CliRunner.h"
#include "vcard/VCardBooks.h"

#include "vcard/VCardReader.h"

namespace {

using namespace VCardBooks;

// CRLF line ends. Only Ann has CATEGORIES, so the --categories import files her and Bob in
// different ways.
const QByteArray kCards = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nTEL:1\r\nCATEGORIES:Family\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nTEL:2\r\nEND:VCARD\r\n";

TEST(VCardCli, ImportRewritesTheBookAndExportWritesCards)
{
    TestDir dir;
    // The group tree below shows these groups: 1 Friends, 2 School/Old, "best" under it, and 3
    // Work.
    const QString book = makeBook(dir, QStringLiteral("b"), trickyGroups(), {});
    const QString cards = dir.write(QStringLiteral("in.vcf"), kCards);

    // Into a group by id, then by categories (Bob has none: the book's first group).
    CliRun r = runCli({QStringLiteral("import"), book, cards, QStringLiteral("--group"), QStringLiteral("3")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("2 of 2 cards imported into \"%1\".\n").arg(book));
    // This second import adds both cards again: Ann goes into a new Family group, which gets id 4,
    // and Bob into the first group, Friends.
    r = runCli({QStringLiteral("import"), book, cards, QStringLiteral("--categories")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = runCli({QStringLiteral("tree"), book});
    // A child group is indented by two spaces after the tab, and the name with its slash, comma
    // and quotes prints as it is.
    EXPECT_EQ(r.out, QStringLiteral("1\tFriends\n2\t  School/Old, \"best\"\n3\tWork\n4\tFamily\n"));
    {
        BookWorld w;
        ASSERT_TRUE(w.profile.Open(book)) << w.prompt.errors.join(u'\n').toStdString();
        QStringList names;
        for (const ContactRecord &c : allContacts(w))
            names.append(c.name.toString() + u'@' + c.groupPath.join(u'/'));
        // Two imports of two cards each give four contacts: the first pair in Work, then Ann in
        // Family and Bob in Friends.
        EXPECT_EQ(names, (QStringList{"Ann@Work", "Bob@Work", "Ann@Family", "Bob@Friends"}));
        EXPECT_EQ(w.tree.selectedGroup(), w.tree.FindGroupNode(1)); // still opens on its first group
    }

    const QString out = dir.file(QStringLiteral("out.vcf"));
    r = runCli({QStringLiteral("export"), book, QStringLiteral("--format"), QStringLiteral("vcf"),
                QStringLiteral("--group"), QStringLiteral("3"), QStringLiteral("--vcard-version"),
                QStringLiteral("3.0"), QStringLiteral("-o"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The exported file is read back through the same vCard reader, so the check covers only the
    // group-3 cards, in book order.
    const VCardReadResult read = VCardReader::read(TestDir::read(out));
    ASSERT_EQ(read.cards.size(), 2);
    EXPECT_EQ(read.cards[0].displayName(), QStringLiteral("Ann"));
    EXPECT_EQ(read.cards[0].version, QStringLiteral("3.0"));
    EXPECT_EQ(read.cards[1].displayName(), QStringLiteral("Bob"));
}

TEST(VCardCli, SkippedCardsAndFailuresSaySo)
{
    TestDir dir;
    const QString book = makeBook(dir, QStringLiteral("b"), trickyGroups(), {});
    const QByteArray before = TestDir::read(book);

    CliRun r = runCli({QStringLiteral("import"), book,
                       dir.write(QStringLiteral("bad.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:X\nbroken\nEND:VCARD\n")});
    // Exit code 3: the tool ran, but a card was skipped.
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, QStringLiteral("0 of 1 cards imported into \"%1\".\n").arg(book));
    EXPECT_EQ(r.err, QStringLiteral("card 1 (\"X\"), line 4: the line has no \":\" between a name and a value\n"));
    EXPECT_EQ(TestDir::read(book), before); // nothing imported: the book is not rewritten

    r = runCli({QStringLiteral("import"), book, dir.file(QStringLiteral("missing.vcf"))});
    // Exit code 1: the tool stopped, here because the card file is missing and below because the
    // group id does not exist.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("missing.vcf"))) << r.err.toStdString();
    r = runCli({QStringLiteral("import"), book, dir.write(QStringLiteral("ok.vcf"), kCards), QStringLiteral("--group"),
                QStringLiteral("9")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("no group with the id 9"))) << r.err.toStdString();
    r = runCli({QStringLiteral("import"), book});
    // Exit code 2: arguments refused, here because there is no card file and below because vCard
    // version 2.1 is not accepted.
    EXPECT_EQ(r.code, 2);
    r = runCli({QStringLiteral("export"), book, QStringLiteral("--format"), QStringLiteral("vcf"),
                QStringLiteral("--vcard-version"), QStringLiteral("2.1"), QStringLiteral("-o"),
                dir.file(QStringLiteral("x.vcf"))});
    EXPECT_EQ(r.code, 2);
    // None of the failing runs touched the book.
    EXPECT_EQ(TestDir::read(book), before);
}

// Scripts pipe their cards in: the tool reads them from its standard input as from a file.
TEST(VCardCli, ImportReadsCardsPipedIntoIt)
{
    TestDir dir;
    const QString book = makeBook(dir, QStringLiteral("b"), trickyGroups(), {});
    // The path /dev/stdin with stdinBytes makes the tool read the same bytes a file would give it.
    const CliRun r = runCli(
        {QStringLiteral("import"), book, QStringLiteral("/dev/stdin"), QStringLiteral("--group"), QStringLiteral("3")},
        {.stdinBytes = kCards});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("2 of 2 cards imported into \"%1\".\n").arg(book));
    EXPECT_EQ(namesInBook(book), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob")}));
}

} // namespace
