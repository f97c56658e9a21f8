// The tool's commands on books built here and on Jet books: new, info, tree, list, find,
// export and import, and how it reports what goes wrong.
#include "CliRunner.h"
#include "book/BookFakes.h"
#include "book/BookMaker.h"

#include <ctime>
#include <sys/time.h>

using namespace BookMaker;

namespace {

// Each test gets its own TestDir, and books are written into it through sample() or by hand.
class CliTest : public ::testing::Test
{
protected:
    // The groups are given as id, parent and name, so School (2) sits under Friends (1). The five
    // phones give the five data rows the info test expects, and Bob's -1 and Cid's 2 make Bob
    // collapsed and Cid expanded in the list and export tests.
    QString sample()
    {
        const QString path = dir.file(QStringLiteral("sample.book"));
        writeBook(path, dir.file(QStringLiteral("scratch.mdb")),
                  {{1, 0, QStringLiteral("Friends")}, {2, 1, QStringLiteral("School")}, {3, 0, QStringLiteral("Work")}},
                  {{0, QStringLiteral("Ann"), 1, {QStringLiteral("111")}},
                   {1, QStringLiteral("Bob"), 2, {QStringLiteral("222"), QStringLiteral("333")}, -1},
                   {2, QStringLiteral("Cid"), 2, {QStringLiteral("444"), QStringLiteral("555")}, 2}});
        return path;
    }
    TestDir dir;
};

TEST_F(CliTest, NewMakesABookTheProgramOpens)
{
    // A new book must open in the window with one group, id 1, and no contacts.
    const QString path = dir.file(QStringLiteral("new.book"));
    const CliRun r = runCli({QStringLiteral("new"), path});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    BookWorld w;
    ASSERT_TRUE(w.profile.Open(path)) << w.prompt.errors.join(u'\n').toStdString();
    ASSERT_EQ(w.tree.groupCount(), 1);
    const GroupNode *g = w.tree.topLevel(0);
    EXPECT_EQ(g->id(), 1);
    EXPECT_EQ(g->imageIndex(), 0);
    EXPECT_EQ(g->selectedIndex(), 1);
    EXPECT_EQ(w.storage.contacts().recordCount(), 0);
    ASSERT_TRUE(w.profile.Close());

    // A second new on the same path must fail with exit 1 and leave the file's bytes as they were.
    const QByteArray before = TestDir::read(path);
    const CliRun again = runCli({QStringLiteral("new"), path});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("already exists"))) << again.err.toStdString();
    EXPECT_EQ(TestDir::read(path), before);
}

TEST_F(CliTest, InfoAndTree)
{
    const QString path = sample();
    const CliRun info = runCli({QStringLiteral("info"), path});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    // Three groups, three contacts, and 1 + 2 + 2 = 5 data rows.
    EXPECT_EQ(info.out, QStringLiteral("format version\t5\ndatabase\tSQLite\ngroups\t3\ncontacts\t3\ndata rows\t5\n"));
    const CliRun tree = runCli({QStringLiteral("tree"), path});
    ASSERT_EQ(tree.code, 0) << tree.err.toStdString();
    // Each line is the group id and its name, and a sub-group's name is indented by two spaces.
    EXPECT_EQ(tree.out, QStringLiteral("1\tFriends\n2\t  School\n3\tWork\n"));
}

// Books with a Jet database, from an independent Jet writer: every reading command works
// on a converted copy and leaves the file as it is; import rewrites the book in our format
// after keeping the original as the backup.
TEST_F(CliTest, JetBooksAreReadFromAConvertedCopyAndImportKeepsTheOriginal)
{
    struct Case
    {
        int version;
        const char *info;                    // contacts and data rows: the writer's lists without the deleted ones
        const char *cyrillic, *cyrillicLine; // a search text and the line of its contact
        const char *chinese;                 // a name with Chinese characters
        const char *inTeamA;                 // a contact of group 4
        const char *deleted;                 // the name of the deleted contact 49
    };
    const Case cases[] = {
        {3, "format version\t3\ndatabase\tJet 4\ngroups\t6\ncontacts\t79\ndata rows\t158\n", "Татьяна 24",
         "\t23\tIvanova, Татьяна 24\tName\t", "Смирнова, 王芳", "Ivanova, Татьяна 24", "van der Berg, Юрий 50"},
        {4, "format version\t4\ndatabase\tJet 4\ngroups\t6\ncontacts\t118\ndata rows\t254\n", "кузнецов, ирина",
         "\t12\tКузнецов, Ирина\tName\t", "Кузнецов, 王芳", "O'Brien, Сергей", "García, Юрий 50"},
        {5, "format version\t5\ndatabase\tJet 4\ngroups\t6\ncontacts\t294\ndata rows\t589\n", "Schmidt, Ирина",
         "\t0\tSchmidt, Ирина\tName\t", "Petrov, 王芳", "García, Greta", "Ivanova, Татьяна 50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // The test works on a copy, so the source book stays as it is for the next run.
        const QString book = dir.file(QStringLiteral("jet%1.book").arg(c.version));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(QV_DATA_SOURCE_DIR "/../tests/data/jet/jet%1.book").arg(c.version), book));
        // QFile::copy keeps the source's permissions; owner read and write let the import replace
        // the copy.
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        // These bytes are the yardstick both for the reading commands, which must leave them
        // alone, and for the backup the import writes.
        const QByteArray original = TestDir::read(book);

        const CliRun info = runCli({QStringLiteral("info"), book});
        ASSERT_EQ(info.code, 0) << info.err.toStdString();
        EXPECT_EQ(info.out, QString::fromUtf8(c.info));
        const CliRun tree = runCli({QStringLiteral("tree"), book});
        EXPECT_EQ(tree.out, QStringLiteral("1\tFamily\n2\t  Cousins\n3\tWork\n4\t  Team A\n5\t  Team B\n6\tClubs\n"));
        // A Cyrillic and a Chinese name as the find dialog finds them (letter case by the
        // locale); the deleted contact is not found.
        const CliRun cyrillic = runCli({QStringLiteral("find"), book, QString::fromUtf8(c.cyrillic)});
        EXPECT_EQ(cyrillic.code, 0) << cyrillic.err.toStdString();
        EXPECT_TRUE(cyrillic.out.contains(QString::fromUtf8(c.cyrillicLine))) << cyrillic.out.toStdString();
        const CliRun chinese = runCli({QStringLiteral("find"), book, QString::fromUtf8(c.chinese)});
        EXPECT_EQ(chinese.code, 0) << chinese.err.toStdString();
        EXPECT_TRUE(chinese.out.contains(QString::fromUtf8(c.chinese))) << chinese.out.toStdString();
        // The deleted contact must not be found, and a find without a match exits with 1.
        EXPECT_EQ(runCli({QStringLiteral("find"), book, QString::fromUtf8(c.deleted)}).code, 1);
        const QString csv = dir.file(QStringLiteral("out.csv"));
        // The export covers group 4 only, and the CSV must hold that group's contact.
        const CliRun exported =
            runCli({QStringLiteral("export"), book, QStringLiteral("--format"), QStringLiteral("csv"),
                    QStringLiteral("--group"), QStringLiteral("4"), QStringLiteral("-o"), csv});
        ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(TestDir::read(csv)).contains(QString::fromUtf8(c.inTeamA)));
        // Neither the reading commands nor the export may change the Jet file or leave a backup.
        EXPECT_EQ(TestDir::read(book), original);
        EXPECT_FALSE(QFileInfo::exists(book + QStringLiteral(".backup")));

        // A one-contact vCard is imported into group 6; the command's success is what turns the
        // book into our format.
        const QString card = dir.write(QStringLiteral("new.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Neu Kontakt\r\n"
                                                                  "N:Kontakt;Neu;;;\r\nTEL:5551234\r\nEND:VCARD\r\n");
        const CliRun imported =
            runCli({QStringLiteral("import"), book, card, QStringLiteral("--group"), QStringLiteral("6")});
        ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
        // The backup must hold exactly the original Jet bytes, and the rewritten book must then
        // read as version 5 on SQLite.
        EXPECT_EQ(TestDir::read(book + QStringLiteral(".backup")), original);
        const CliRun after = runCli({QStringLiteral("info"), book});
        EXPECT_TRUE(after.out.startsWith(QStringLiteral("format version\t5\ndatabase\tSQLite\n")))
            << after.out.toStdString();
        EXPECT_EQ(runCli({QStringLiteral("find"), book, QStringLiteral("Neu Kontakt")}).code, 0);
    }
}

// The tool's working folders are the window's kind: what a killed run left behind goes
// with the next run, and a run leaves nothing.
TEST_F(CliTest, WorkingFoldersOfKilledRunsAreCleanedUp)
{
    const QString book = sample();
    const QString temp = dir.file(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // What a run killed in the middle of its work leaves: a private folder with a copy.
    const QString left = temp + QStringLiteral("/qvphonebook-Ab12Cd");
    ASSERT_TRUE(QDir().mkpath(left));
    QFile::setPermissions(left, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir.write(QStringLiteral("tmp/qvphonebook-Ab12Cd/phonedata.mdb"), QByteArray(4096, 'x'));
    // Its access and change times are both set an hour back, so the next run takes it for a
    // leftover of a killed run.
    const timeval old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(left).constData(), old), 0);

    // TMPDIR points the tool's working folders at temp, so the check below sees both the stale
    // folder and the run's own.
    const CliRun r = runCli({QStringLiteral("info"), book}, {.environment = {{QStringLiteral("TMPDIR"), temp}}});
    // -1 would mean a crash or the minute's limit, which should be reported apart from a wrong
    // exit code.
    ASSERT_NE(r.code, -1) << "the run did not end normally: " << r.err.toStdString();
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{})
        << "the stale folder and the run's own are gone";
}

TEST_F(CliTest, ListShowsTheGridsRowsOfAGroup)
{
    const QString path = sample();
    // The first output line holds the column titles; the lambda finds the "name" column there and
    // collects that column from every row, sorted so the order of rows does not matter.
    auto names = [](const QString &out) {
        QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        const int nameColumn = lines.takeFirst().split(u'\t').indexOf(QStringLiteral("name"));
        QStringList rows;
        for (const QString &l : lines)
            rows.append(l.split(u'\t').value(nameColumn));
        rows.sort();
        return rows;
    };
    // Without --underlying only group 1's own contacts are listed: Ann, but not School's contacts.
    const CliRun own = runCli({QStringLiteral("list"), path, QStringLiteral("--group"), QStringLiteral("1")});
    ASSERT_EQ(own.code, 0) << own.err.toStdString();
    EXPECT_EQ(names(own.out), QStringList{QStringLiteral("Ann")});
    // Bob is collapsed: his main row only; Cid is expanded: both rows.
    const CliRun under = runCli(
        {QStringLiteral("list"), path, QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--underlying")});
    ASSERT_EQ(under.code, 0) << under.err.toStdString();
    EXPECT_EQ(names(under.out), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cid"),
                                             QStringLiteral("Cid")}));
    // With --underlying the titles are the database's field names.
    EXPECT_TRUE(under.out.startsWith(QStringLiteral("subscriber_id\tname\t")));
}

TEST_F(CliTest, ErrorsGoToStandardErrorWithANonZeroExit)
{
    // Eighteen bytes: four leading bytes and then text that is no archive, so the tool must not
    // take the file for a book.
    const QString bad = dir.write(QStringLiteral("bad.book"), QByteArray("\x05\0\0\0not an archive", 18));
    const QString empty = dir.file(QStringLiteral("empty.book"));
    // A book with no groups and no contacts, for the commands that need a group.
    writeBook(empty, dir.file(QStringLiteral("scratch-empty.mdb")), {}, {});
    // The same four bytes, then the book signature padded to 36 bytes, then junk: the file looks
    // like a book, but its archive cannot be read.
    const QString damaged = dir.write(
        QStringLiteral("damaged.book"),
        QByteArray("\x05\0\0\0", 4) + QByteArray(BookFile::kSignature).leftJustified(36, '\0') + "not an archive");
    struct Case
    {
        QStringList args;
        int code;
        const char *says;
    };
    // Exit 2 is for how the tool was called (an unknown option, an unknown command, no command);
    // exit 1 is for what went wrong with the book.
    const QList<Case> cases = {
        {{QStringLiteral("info"), bad}, 1, "is not a phone book"},
        {{QStringLiteral("info"), damaged}, 1, "is damaged"},
        {{QStringLiteral("info"), dir.file(QStringLiteral("gone.book"))}, 1, "gone.book\" does not exist"},
        {{QStringLiteral("list"), sample(), QStringLiteral("--group"), QStringLiteral("99")},
         1,
         "no group with the id 99"},
        {{QStringLiteral("list"), sample(), QStringLiteral("--colour")}, 2, "unknown option"},
        {{QStringLiteral("list"), empty}, 1, "empty.book\" has no groups"},
        {{QStringLiteral("import"), empty,
          dir.write(QStringLiteral("one.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\n")},
         1,
         "empty.book\" has no groups"},
        {{QStringLiteral("frobnicate")}, 2, "unknown command"},
        {{}, 2, "Usage"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.code, c.code);
        // In every case the standard output stays empty, so the message goes only to the standard
        // error.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
}

TEST_F(CliTest, ExportWritesAGroupInEachFormat)
{
    const QString book = sample();
    const CliRun csv = runCli({QStringLiteral("export"), book, QStringLiteral("--format"), QStringLiteral("csv"),
                               QStringLiteral("--group"), QStringLiteral("2"), QStringLiteral("-o"),
                               dir.file(QStringLiteral("g.csv"))});
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    const QString text = QString::fromUtf8(TestDir::read(dir.file(QStringLiteral("g.csv"))));
    // The CSV's lines end in CR LF, so that is what they are split on.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Titles, Bob's main row (he is collapsed) and Cid's two rows; hidden fields stay out.
    ASSERT_EQ(lines.size(), 4) << text.toStdString();
    // Hidden fields such as datarec_id stay out of the titles.
    EXPECT_FALSE(lines[0].contains(QStringLiteral("datarec_id")));
    EXPECT_TRUE(text.contains(QStringLiteral("Bob")) && text.contains(QStringLiteral("Cid")));
    EXPECT_FALSE(text.contains(QStringLiteral("Ann")));

    // The other formats are checked only for a non-empty file, each on group 1 with --underlying.
    for (const QString &format :
         {QStringLiteral("txt"), QStringLiteral("htm"), QStringLiteral("rtf"), QStringLiteral("xls")}) {
        const QString out = dir.file(QStringLiteral("g.") + format);
        const CliRun r =
            runCli({QStringLiteral("export"), book, QStringLiteral("--format"), format, QStringLiteral("--group"),
                    QStringLiteral("1"), QStringLiteral("--underlying"), QStringLiteral("-o"), out});
        ASSERT_EQ(r.code, 0) << format.toStdString() << ": " << r.err.toStdString();
        EXPECT_GT(QFileInfo(out).size(), 0) << format.toStdString();
    }
    EXPECT_TRUE(TestDir::read(dir.file(QStringLiteral("g.htm"))).contains("Bob")); // group 1 with its sub-group 2
}

TEST_F(CliTest, ExportRefusesBadArguments)
{
    const QString book = sample();
    // An unknown format and a missing -o are errors in how the tool was called, so the exit is 2.
    EXPECT_EQ(runCli({QStringLiteral("export"), book, QStringLiteral("--format"), QStringLiteral("pdf"),
                      QStringLiteral("-o"), dir.file(QStringLiteral("x"))})
                  .code,
              2);
    EXPECT_EQ(runCli({QStringLiteral("export"), book, QStringLiteral("--format"), QStringLiteral("csv")}).code, 2);
    // An unknown group is a failure on the book, so the exit is 1, and the message must name the
    // id.
    const CliRun noGroup =
        runCli({QStringLiteral("export"), book, QStringLiteral("--format"), QStringLiteral("csv"),
                QStringLiteral("--group"), QStringLiteral("99"), QStringLiteral("-o"), dir.file(QStringLiteral("x"))});
    EXPECT_EQ(noGroup.code, 1);
    EXPECT_TRUE(noGroup.err.contains(QStringLiteral("99"))) << noGroup.err.toStdString();
}

} // namespace
