#include "BookFakes.h"
#include "BookMaker.h"

#include "book/BookArchive.h"
#include "platform/Error.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

using namespace BookMaker;

namespace {

const QList<Group> kGroups = {{1, 0, QStringLiteral("Friends")}, {2, 1, QStringLiteral("School")}};
const QList<Contact> kContacts = {{0, QStringLiteral("Ann"), 1, {QStringLiteral("111")}},
                                  {1, QStringLiteral("Bob"), 2, {QStringLiteral("222"), QStringLiteral("333")}}};

// Lets the first `allowed` bytes through to the file, then fails as a full disk does.
class FailDevice : public QIODevice
{
public:
    FailDevice(QIODevice &target, qint64 allowed) : m_target(target), m_allowed(allowed) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 n = std::min(size, m_allowed - m_written);
        if (n <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 done = m_target.write(data, n);
        m_written += done;
        return done;
    }

private:
    QIODevice &m_target;
    qint64 m_allowed;
    qint64 m_written = 0;
};

class BookFileTest : public ::testing::Test
{
protected:
    QString goodBook()
    {
        const QString path = w.dir.file(QStringLiteral("good.book"));
        if (!QFile::exists(path))
            writeBook(path, w.dir.file(QStringLiteral("scratch.mdb")), kGroups, kContacts);
        return path;
    }
    QByteArray member()
    {
        return BookArchive::Extract(TestDir::read(goodBook()).mid(BookFile::kHeaderSize), BookFile::kMember);
    }
    qsizetype treeSize()
    {
        GroupTree tree;
        return tree.LoadGroupTree(member());
    }
    QByteArray v5(const QByteArray &memberContent, const QString &memberName = BookFile::kMember)
    {
        QByteArray header(BookFile::kHeaderSize, '\0');
        qToLittleEndian<qint32>(5, header.data());
        return header + BookArchive::Create(memberName, memberContent);
    }

    BookWorld w;
};

TEST_F(BookFileTest, BrokenBooksAreRefusedWithAMessageAndLeftAlone)
{
    const QByteArray good = TestDir::read(goodBook());
    QByteArray flipped = good;
    flipped[BookFile::kHeaderSize + 30 + 4 + 40] = char(flipped[BookFile::kHeaderSize + 30 + 4 + 40] ^ 0x55);
    QByteArray badTree = member();
    badTree[12] = char(0xEE);
    badTree.truncate(20);
    QByteArray oldLying(4 + 22 + 8, '\0');
    qToLittleEndian<qint32>(3, oldLying.data());
    qToLittleEndian<qint64>(1LL << 40, oldLying.data() + 26);
    const QByteArray notADatabase = member().left(treeSize()) + QByteArray(4096, 'x');

    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *says; // a piece of the message
    };
    const QList<Case> cases = {
        {"truncated", good.left(good.size() / 2), "end record"},
        {"damaged archive", flipped, "damaged"},
        {"missing member", v5(member(), QStringLiteral("other")), "no member \"data\""},
        {"damaged tree block", v5(badTree), "member \"data\""},
        {"not a book", QByteArray("Hello, this is a letter.\n"), "1819043144"},
        {"old layout with a lying length", oldLying + "xyz", "group tree"},
        {"empty", QByteArray(), "too short"},
        {"database bytes not a database", v5(notADatabase), "not a database"},
        {"no database bytes at all", v5(member().left(treeSize())), "no table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(w.profile.Open(goodBook()));
        w.prompt.messages.clear();
        w.prompt.errors.clear();
        const QString path = w.dir.write(QStringLiteral("bad.book"), c.bytes);
        EXPECT_FALSE(w.profile.Open(path));
        const QString shown = (w.prompt.errors + w.prompt.messages).join(u'\n');
        EXPECT_EQ(w.prompt.errors.size() + w.prompt.messages.size(), 1) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(c.says))) << shown.toStdString();
        EXPECT_FALSE(w.profile.IsOpen);
        EXPECT_FALSE(w.storage.connection().isOpen());
        EXPECT_TRUE(w.tree.isEmpty());
        EXPECT_FALSE(QFile::exists(w.profile.WorkingDatabase()));
        EXPECT_EQ(TestDir::read(path), c.bytes);
        ASSERT_TRUE(w.profile.Open(goodBook())) << "the next open works";
        EXPECT_EQ(w.storage.contacts().recordCount(), 3);
        ASSERT_TRUE(w.profile.Close());
    }
}

TEST_F(BookFileTest, FailedWriteLeavesTheOldBookAndKeepsTheReason)
{
    const QString path = goodBook();
    const QByteArray before = TestDir::read(path);
    ASSERT_TRUE(w.profile.Open(path));
    w.storage.DeleteContacts({0});
    w.profile.DataChanged();
    for (const qint64 allowed : {qint64(0), qint64(3), qint64(40), qint64(41), qint64(before.size() / 2)}) {
        SCOPED_TRACE(allowed);
        w.prompt.errors.clear();
        w.profile.WriteFilter = [allowed](QIODevice &file) { return std::make_unique<FailDevice>(file, allowed); };
        EXPECT_FALSE(w.profile.Save(path));
        ASSERT_EQ(w.prompt.errors.size(), 1);
        EXPECT_TRUE(w.prompt.errors[0].startsWith(w.settings.Language.Format(QStringLiteral("CantSaveFile"), {QString()})));
        EXPECT_TRUE(w.prompt.errors[0].contains(QStringLiteral("No space left on device"))) << w.prompt.errors[0].toStdString();
        EXPECT_EQ(TestDir::read(path), before);
        EXPECT_EQ(w.profile.State(), bsModified);
        EXPECT_EQ(w.profile.FileName, path);
        EXPECT_EQ(QDir(w.dir.path()).entryList(QDir::Files).filter(QStringLiteral("good.book")), QStringList{QStringLiteral("good.book")})
            << "no half-written file left beside it";
    }
    w.profile.WriteFilter = nullptr;
    EXPECT_TRUE(w.profile.Save(path));
    EXPECT_NE(TestDir::read(path), before);
    EXPECT_EQ(w.profile.State(), bsClean);
}

// What we write is a plain ZIP archive behind 40 bytes, readable by standard tools.
TEST_F(BookFileTest, StandardToolsReadTheArchive)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (unzip.isEmpty() || python.isEmpty() || sqlite.isEmpty())
        GTEST_SKIP() << "unzip, python3 or sqlite3 missing";
    const QByteArray book = TestDir::read(goodBook());
    EXPECT_EQ(book.mid(4, 36), QByteArray("!Quorvel Software Phonebook Book") + QByteArray(4, '\0'));
    const QString zip = w.dir.write(QStringLiteral("cut.zip"), book.mid(BookFile::kHeaderSize));

    auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    };
    EXPECT_TRUE(run(unzip, {QStringLiteral("-t"), zip}).contains("No errors detected"));
    const QByteArray listed = run(python, {QStringLiteral("-c"),
                                           QStringLiteral("import sys, zipfile\n"
                                                          "z = zipfile.ZipFile(sys.argv[1])\n"
                                                          "i = z.infolist()\n"
                                                          "print(len(i), i[0].filename, i[0].compress_type, len(z.read('data')))"),
                                           zip});
    EXPECT_EQ(listed.trimmed(), QByteArray("1 data 8 ") + QByteArray::number(member().size()));
    const QString db = w.dir.write(QStringLiteral("member.db"), member().mid(treeSize()));
    EXPECT_EQ(run(sqlite, {db, QStringLiteral("select count(*) from subscribers; select count(*) from data;")}).trimmed(),
              QByteArray("2\n3"));
}

} // namespace
