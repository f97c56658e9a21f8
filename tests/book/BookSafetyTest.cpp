// Books never get lost or mixed: working files of crashed runs and of other running
// programs, predictable names in a shared temporary folder, files that are not books.
#include "BookFakes.h"
#include "BookMaker.h"

#include "book/BookError.h"
#include "platform/WorkFolder.h"

#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace BookMaker;

namespace {

const QList<Group> kOneGroup = {{1, 0, QStringLiteral("All")}};

// Contacts with long names, so their rows fill many database pages.
QList<Contact> contacts(int count, const QString &prefix)
{
    QList<Contact> out;
    for (int i = 0; i < count; ++i)
        out.append({i,
                    QStringLiteral("%1 %2 ").arg(prefix).arg(i, 4, 10, QLatin1Char('0')) + QString(150, u'x'),
                    1,
                    {QStringLiteral("555%1").arg(i)}});
    return out;
}

QStringList namesOf(const QList<Contact> &list)
{
    QStringList out;
    for (const Contact &c : list)
        out.append(c.name);
    out.sort();
    return out;
}

QString integrity(const QString &database)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    QStringList lines;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            lines.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
    else
        lines.append(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return lines.join(u'\n');
}

void makeOld(const QString &path)
{
    const struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimes(QFile::encodeName(path).constData(), old);
}

class BookSafetyTest : public ::testing::Test
{
protected:
    QString book(const QString &name, const QList<Contact> &list, BookWorld &world)
    {
        const QString path = world.dir.file(name);
        writeBook(path, world.dir.file(QStringLiteral("scratch.mdb")), kOneGroup, list);
        return path;
    }
    BookWorld w;
};

// A crash during a write leaves a rollback journal beside the working file. The next
// open must not let the engine roll it into the next book's working file.
TEST_F(BookSafetyTest, AJournalLeftByACrashIsNeverRolledIntoTheNextBook)
{
    const QList<Contact> a = contacts(2000, QStringLiteral("A")), b = contacts(2000, QStringLiteral("B"));
    const QString bookB = book(QStringLiteral("b.book"), b, w);

    // Book A's working file, as a run with a fixed working file name had it, in the middle
    // of a large write: the journal holds A's pages and is hot once the run is gone.
    const QString working = w.settings.TempFolder + Book::WorkingFileName;
    {
        Connection c;
        c.open(ConnectionString::forFile(working), Connection::OpenMode::Create);
        Schema::create(c);
        fillDatabase(c, kOneGroup, a);
    }
    QByteArray journal;
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(working).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA cache_size=1; BEGIN; UPDATE subscribers SET name = 'Z' || name; "
                               "UPDATE data SET phone = '0'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        journal = TestDir::read(working + QStringLiteral("-journal"));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_GT(journal.size(), 64 * 1024);
    QFile::remove(working);
    const QString staleJournal =
        w.dir.write(QStringLiteral("tmp/") + Book::WorkingFileName + QStringLiteral("-journal"), journal);

    // The journal is a real threat: beside a copy of B's database it damages it.
    {
        ASSERT_TRUE(w.profile.Open(bookB));
        const QString probe = w.dir.file(QStringLiteral("probe.mdb"));
        QFile::copy(w.profile.WorkingDatabase(), probe);
        w.dir.write(QStringLiteral("probe.mdb-journal"), journal);
        ASSERT_NE(integrity(probe), QStringLiteral("ok"));
        ASSERT_TRUE(w.profile.Close());
    }

    ASSERT_TRUE(w.profile.Open(bookB)) << w.prompt.shown().join(u'\n').toStdString();
    EXPECT_EQ(integrity(w.profile.WorkingDatabase()), QStringLiteral("ok"));
    EXPECT_EQ(w.storedNames(), namesOf(b));
    Query &q = w.storage.contacts();
    q.append();
    q.fieldByName(QStringLiteral("name")).setValue(QStringLiteral("B new"));
    q.post();
    ASSERT_TRUE(w.profile.Save(bookB));
    ASSERT_TRUE(w.profile.Close());
    EXPECT_EQ(namesInBook(bookB), namesOf(b + QList<Contact>{{2000, QStringLiteral("B new"), 1}}));
    EXPECT_EQ(TestDir::read(staleJournal), journal) << "another run's file is left alone";
    EXPECT_TRUE(w.prompt.errors.isEmpty()) << w.prompt.errors.join(u'\n').toStdString();
}

// Two programs of the same user with the same temporary folder (possible whenever the
// single-instance rule is defeated) each keep their own book.
TEST_F(BookSafetyTest, TwoProgramsWithOneTemporaryFolderKeepTheirBooksApart)
{
    BookWorld other;
    other.settings.TempFolder = w.settings.TempFolder;
    const QList<Contact> a = contacts(300, QStringLiteral("A")), b = contacts(8, QStringLiteral("B"));
    const QString bookA = book(QStringLiteral("a.book"), a, w);
    const QString bookB = book(QStringLiteral("b.book"), b, other);

    ASSERT_TRUE(w.profile.Open(bookA));
    ASSERT_TRUE(other.profile.Open(bookB));
    EXPECT_NE(w.profile.WorkingDatabase(), other.profile.WorkingDatabase());

    Query &q = w.storage.contacts();
    q.append();
    q.fieldByName(QStringLiteral("name")).setValue(QStringLiteral("A new"));
    q.post();
    ASSERT_TRUE(w.profile.Save(bookA));
    ASSERT_TRUE(other.profile.Close());
    ASSERT_TRUE(w.profile.Close());

    EXPECT_EQ(namesInBook(bookA), namesOf(a + QList<Contact>{{300, QStringLiteral("A new"), 1}}));
    EXPECT_EQ(namesInBook(bookB), namesOf(b));
}

// Another local user can create files, folders and links of any fixed name in a shared
// temporary folder before the program runs. None of them may stop an open or be written.
TEST_F(BookSafetyTest, WorkingFilesGoToAFreshPrivateFolderForEachOpen)
{
    const QString bookA = book(QStringLiteral("a.book"), contacts(3, QStringLiteral("A")), w);
    const QString temp = w.settings.TempFolder;
    const QString victim = w.dir.write(QStringLiteral("victim.txt"), "precious");
    ASSERT_TRUE(QFile::link(victim, temp + Book::WorkingFileName));
    ASSERT_TRUE(QDir(temp).mkpath(Book::WorkingFileName + QStringLiteral("-journal")));
    w.dir.write(QStringLiteral("tmp/") + WorkFolder::kPrefix + QString::number(::geteuid()), "planted");
    const QStringList planted = QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    QStringList folders;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(w.profile.Open(bookA)) << w.prompt.shown().join(u'\n').toStdString();
        const QString folder = w.profile.WorkingFolder();
        EXPECT_TRUE(folder.startsWith(temp + WorkFolder::kPrefix)) << folder.toStdString();
        EXPECT_EQ(w.profile.WorkingDatabase(), folder + Book::WorkingFileName);
        struct stat st
        {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_FALSE(folders.contains(folder)) << "never the folder of an earlier open";
        folders.append(folder);
        ASSERT_TRUE(w.profile.Close());
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    EXPECT_EQ(TestDir::read(victim), QByteArray("precious"));
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), planted);
}

TEST_F(BookSafetyTest, FoldersLeftByCrashedRunsGoUnlessInUseOrNotOurs)
{
    const QString temp = w.settings.TempFolder;
    auto folder = [&](const QString &name, mode_t mode, bool old) {
        const QString path = temp + WorkFolder::kPrefix + name;
        QDir().mkpath(path);
        w.dir.write(QStringLiteral("tmp/") + WorkFolder::kPrefix + name + QStringLiteral("/phonedata.mdb"), "a book");
        ::chmod(QFile::encodeName(path).constData(), mode);
        if (old)
            makeOld(path);
        return path;
    };
    const QString crashed = folder(QStringLiteral("Crash1"), 0700, true);
    const QString young = folder(QStringLiteral("Young1"), 0700, false);
    const QString open = folder(QStringLiteral("Other1"), 0755, true);
    const QString userFolder = folder(QStringLiteral("123456"), 0700, true); // an older version's, named by user id
    WorkFolder running(temp);
    makeOld(running.path());

    EXPECT_EQ(WorkFolder::removeStale(temp), 1);
    EXPECT_FALSE(QFileInfo::exists(crashed));
    EXPECT_TRUE(QFileInfo::exists(young)) << "may be a program that has just made it";
    EXPECT_TRUE(QFileInfo::exists(open)) << "not made by this program";
    EXPECT_TRUE(QFileInfo::exists(userFolder)) << "not made by this program";
    EXPECT_TRUE(QFileInfo::exists(running.path())) << "held by a running program";

    // The program clears them when it first opens a book.
    const QString crashed2 = folder(QStringLiteral("Crash2"), 0700, true);
    BookWorld next;
    next.settings.TempFolder = temp;
    ASSERT_TRUE(next.profile.Open(book(QStringLiteral("a.book"), contacts(1, QStringLiteral("A")), next)));
    EXPECT_FALSE(QFileInfo::exists(crashed2));
    EXPECT_TRUE(QFileInfo::exists(running.path()));
}

// Only regular files are read: a FIFO would block the open for ever, a link to a device
// would feed it endless bytes.
TEST_F(BookSafetyTest, WhatIsNotARegularFileIsRefusedAtOnce)
{
    const QString fifo = w.dir.file(QStringLiteral("pipe.book"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = w.dir.file(QStringLiteral("zero.book"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString folder = w.dir.file(QStringLiteral("folder.book"));
    QDir().mkpath(folder);
    for (const QString &path : {fifo, zero, folder}) {
        SCOPED_TRACE(path.toStdString());
        w.prompt.errors.clear();
        w.prompt.details.clear();
        EXPECT_FALSE(w.profile.Open(path));
        ASSERT_EQ(w.prompt.errors.size(), 1);
        EXPECT_EQ(w.prompt.errors[0], BookErrorText(w.settings.Language, BookError(BookError::NotABook, {}), path, {}));
        EXPECT_TRUE(w.prompt.details[0].contains(QStringLiteral("not a regular file")))
            << w.prompt.details[0].toStdString();
        EXPECT_FALSE(w.profile.IsOpen);
    }
}

// Only the stored form with a backslash (".\x.book") means the program folder; other
// relative names are relative to the current folder and stored absolute.
TEST_F(BookSafetyTest, RelativeBookNamesMeanTheCurrentFolder)
{
    const QString programFolder = w.settings.ProgramFolder;
    QDir().mkpath(w.dir.file(QStringLiteral("work/current")));
    book(QStringLiteral("x.book"), {{0, QStringLiteral("In the program folder"), 1}}, w);
    book(QStringLiteral("work/x.book"), {{0, QStringLiteral("In the parent"), 1}}, w);
    book(QStringLiteral("work/current/x.book"), {{0, QStringLiteral("In the current folder"), 1}}, w);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(w.dir.file(QStringLiteral("work/current"))));
    const QString current = QDir::currentPath();
    const QString parent = QFileInfo(current).path();
    const struct
    {
        QString name;
        QString opens;
        const char *shows;
    } cases[] = {
        {QStringLiteral("../x.book"), parent + QStringLiteral("/x.book"), "In the parent"},
        {QStringLiteral("./x.book"), current + QStringLiteral("/x.book"), "In the current folder"},
        {QStringLiteral("x.book"), current + QStringLiteral("/x.book"), "In the current folder"},
        {QStringLiteral(".\\x.book"), programFolder + QStringLiteral("x.book"), "In the program folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_TRUE(w.profile.Open(c.name)) << w.prompt.shown().join(u'\n').toStdString();
        EXPECT_EQ(w.profile.FileName, c.opens);
        EXPECT_EQ(w.settings.LastUsedProfile, c.opens);
        EXPECT_EQ(w.storedNames(), QStringList{QString::fromUtf8(c.shows)});
    }
    QDir::setCurrent(before);
}

} // namespace
