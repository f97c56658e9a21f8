/*
 * Tests how a book file is opened and saved. A book is a 40-byte header (a version, then a
 * signature) in front of a ZIP archive whose member "data" holds a group-tree block followed by
 * SQLite database bytes. The fixture builds one good book on demand and makes broken variants from
 * it by patching header fields, ZIP header fields or the member. Each broken book must be refused
 * with one error naming the file, leaving the file, the working folders and the next open
 * untouched. Failed saves are injected by a device wrapped around the output file and by a child
 * process that dies mid-write, and standard tools check the archive format.
 */
#include "BookFakes.h"
#include "BookMaker.h"

#include "book/BookArchive.h"
#include "book/BookError.h"
#include "book/Connection.h"
#include "platform/Error.h"
#include "platform/WorkFolder.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

using namespace BookMaker;

namespace {

// The second group is a child of the first. Ann has one phone and Bob two, so the good book holds
// two subscriber rows and three data rows.
const QList<Group> kGroups = {{1, 0, QStringLiteral("Friends")}, {2, 1, QStringLiteral("School")}};
const QList<Contact> kContacts = {{0, QStringLiteral("Ann"), 1, {QStringLiteral("111")}},
                                  {1, QStringLiteral("Bob"), 2, {QStringLiteral("222"), QStringLiteral("333")}}};

// Lets the first `allowed` bytes through to the file, then fails as a full disk does.
class FailDevice : public QIODevice
{
public:
    // Opens itself write-only at once, so writes reach writeData without the caller opening it.
    // The target must outlive this device.
    FailDevice(QIODevice &target, qint64 allowed) : m_target(target), m_allowed(allowed) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // Passes on at most what is left of the quota. With allowed 41 and 40 bytes already
        // written, a 10-byte write passes 1 byte and the next write fails.
        const qint64 n = std::min(size, m_allowed - m_written);
        // Once the quota is used up, or at the very first write when allowed is 0, returns -1 with
        // a disk-full message that the tests look for in the shown error.
        if (n <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        // Counts only what the target really took, so a short write by the target does not use up
        // quota.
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
    // Written on first use and reused, so every case starts from the same bytes. The scratch
    // database is only a work file for writeBook.
    QString goodBook()
    {
        const QString path = w.dir.file(QStringLiteral("good.book"));
        if (!QFile::exists(path))
            writeBook(path, w.dir.file(QStringLiteral("scratch.mdb")), kGroups, kContacts);
        return path;
    }
    QByteArray member()
    {
        // Drops the book header and extracts the member "data": the tree block directly followed
        // by the database bytes.
        return BookArchive::Extract(TestDir::read(goodBook()).mid(BookFile::kHeaderSize), BookFile::kMember);
    }
    qsizetype treeSize()
    {
        GroupTree tree;
        // The count LoadGroupTree returns serves as the tree block's length, so
        // member().left(treeSize()) is the tree and member().mid(treeSize()) the database.
        return tree.LoadGroupTree(member());
    }
    QByteArray v5(const QByteArray &memberContent, const QString &memberName = BookFile::kMember)
    {
        // A zero-filled header gets version 5, little-endian, in its first four bytes and the
        // signature from offset 4.
        QByteArray header(BookFile::kHeaderSize, '\0');
        qToLittleEndian<qint32>(5, header.data());
        std::memcpy(header.data() + 4, BookFile::kSignature, std::strlen(BookFile::kSignature));
        // One well-formed member, by default named "data", so only its content or name decides the
        // outcome.
        return header + BookArchive::Create(memberName, memberContent);
    }
    // The working folders under the temporary folder.
    QStringList workingFolders() const
    {
        return QDir(w.settings.TempFolder)
            .entryList({WorkFolder::kPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    BookWorld w;
};

// The member's declared size in the local header and the central directory, as a member
// that lies about it carries.
QByteArray withDeclaredSize(QByteArray book, quint32 size)
{
    // The first ZIP local file header and central directory header. The book has one member, so
    // these are its headers.
    const qsizetype local = book.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = book.indexOf(QByteArray("PK\x01\x02", 4));
    // The uncompressed size sits at offset 22 of the local header and at offset 24 of the central
    // header. Compressed size and data are left as they are.
    qToLittleEndian<quint32>(size, book.data() + local + 22);
    qToLittleEndian<quint32>(size, book.data() + central + 24);
    return book;
}

// Two members: "data" and one of the same name (written as "dat2", then renamed in both
// headers).
QByteArray twoMembersNamedData(const QByteArray &content)
{
    QTemporaryDir scratch;
    const QString zipPath = scratch.filePath(QStringLiteral("two.zip"));
    int error = 0;
    // With freep 0 the buffers stay owned by content, which lives until after zip_close.
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Both members get the same content; the second is added under a different name.
    for (const char *name : {"data", "dat2"})
        zip_file_add(z, name, zip_source_buffer(z, content.constData(), zip_uint64_t(content.size()), 0), 0);
    zip_close(z);
    QByteArray archive = TestDir::read(zipPath);
    // Setting the fourth character turns every "dat2", in the local and central headers, into
    // "data", leaving two entries with one name.
    for (qsizetype at = archive.indexOf("dat2"); at >= 0; at = archive.indexOf("dat2", at + 1))
        archive[at + 3] = 'a';
    QByteArray header(BookFile::kHeaderSize, '\0');
    qToLittleEndian<qint32>(5, header.data());
    std::memcpy(header.data() + 4, BookFile::kSignature, std::strlen(BookFile::kSignature));
    return header + archive;
}

// The member's checksum changed in the local header and the central directory alike: the
// data inflate fine, only the checksum tells.
QByteArray withWrongChecksum(QByteArray book)
{
    const qsizetype local = book.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = book.indexOf(QByteArray("PK\x01\x02", 4));
    // The CRC-32 sits at offset 14 of the local header and 16 of the central header. Flipping bits
    // of its first byte in both keeps the headers in agreement with each other but not with the
    // data.
    book[local + 14] = char(book[local + 14] ^ 0x5A);
    book[central + 16] = char(book[central + 16] ^ 0x5A);
    return book;
}

// Every failure to open names the book and says in plain words what is wrong; the
// technical reason is the detail. The file is never changed and the next open works.
TEST_F(BookFileTest, BrokenBooksAreRefusedWithAMessageNamingTheBookAndLeftAlone)
{
    const QByteArray good = TestDir::read(goodBook());
    QByteArray flipped = good;
    // With no extra field in the local header, this offset lies past the 40-byte header, the
    // 30-byte fixed local header and the four letters of "data", 40 bytes into the compressed
    // data.
    flipped[BookFile::kHeaderSize + 30 + 4 + 40] = char(flipped[BookFile::kHeaderSize + 30 + 4 + 40] ^ 0x55);
    QByteArray badTree = member();
    // Byte 12 overwritten and the member cut to 20 bytes: the tree block cannot be read and no
    // database follows.
    badTree[12] = char(0xEE);
    badTree.truncate(20);
    // The oldBook layout: version 3, then a 64-bit tree length at offset 26 claiming 1 << 40
    // bytes, while only "xyz" follows.
    QByteArray oldLying(4 + 22 + 8, '\0');
    qToLittleEndian<qint32>(3, oldLying.data());
    qToLittleEndian<qint64>(1LL << 40, oldLying.data() + 26);
    // A real tree block followed by 4096 bytes that form no database.
    const QByteArray notADatabase = member().left(treeSize()) + QByteArray(4096, 'x');
    QByteArray sixNoSignature = good;
    qToLittleEndian<qint32>(6, sixNoSignature.data());
    // Version 6, with the 36 signature bytes zeroed.
    sixNoSignature.replace(4, 36, QByteArray(36, '\0'));
    QByteArray fiveNoSignature = good;
    // Version 5 is kept, but the signature is overwritten with 'x'.
    fiveNoSignature.replace(4, 36, QByteArray(36, 'x'));
    QByteArray negative = good;
    // A negative version, which the detail must quote as "-2".
    qToLittleEndian<qint32>(-2, negative.data());
    // 40 MB of zeros behind the tree, declared as 1,000 bytes more than the tree.
    const QByteArray bomb =
        withDeclaredSize(v5(member().left(treeSize()) + QByteArray(40 << 20, '\0')), quint32(treeSize() + 1000));
    // Claims 0xF0000000 bytes (about 4 GB) uncompressed, while the real data stay small.
    const QByteArray tooLarge = withDeclaredSize(good, 0xF0000000u);
    // A tree block that cannot be read and is larger than the first bytes looked at.
    const QByteArray hugeBadTree = member().left(4) + QByteArray(3 << 20, char(0xEE)) + member().mid(treeSize());

    // A database of the book's tables with one column renamed.
    QByteArray noNameColumn;
    {
        // The database part of the good member is written out as a plain file, so a column can be
        // renamed with SQL.
        const QString db = w.dir.write(QStringLiteral("noname.mdb"), member().mid(treeSize()));
        Connection c;
        c.openFile(db);
        c.execute(QStringLiteral("ALTER TABLE subscribers RENAME COLUMN name TO nom"));
        c.close();
        // Put back behind the same tree block, so only the missing column can cause the refusal.
        noNameColumn = member().left(treeSize()) + TestDir::read(db);
    }

    using K = BookError::Kind;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        K kind;
        const char *reason; // a piece of the detail
    };
    // Each case pairs the bytes with the expected error kind and a piece of the technical detail.
    // The Jet and ACE cases put a 20-byte database header and zero padding behind the tree, 4096
    // bytes in all.
    const QList<Case> cases = {
        {"truncated", good.left(good.size() / 2), K::Damaged, "end record"},
        {"damaged archive", flipped, K::Damaged, "damaged"},
        {"missing member", v5(member(), QStringLiteral("other")), K::Damaged, "no member \"data\""},
        {"two members named data", twoMembersNamedData(member()), K::Damaged, "archive"},
        {"damaged tree block", v5(badTree), K::Damaged, "member \"data\""},
        {"a letter", QByteArray("Hello, this is a letter.\n"), K::NotABook, "1819043144"},
        {"version 6 without the signature", sixNoSignature, K::NotABook, "signature"},
        {"version 5 without the signature", fiveNoSignature, K::NotABook, "signature"},
        {"negative version", negative, K::NotABook, "-2"},
        {"old layout with a lying length", oldLying + "xyz", K::Damaged, "group tree"},
        {"empty", QByteArray(), K::NotABook, "too short"},
        {"database bytes not a database", v5(notADatabase), K::Damaged, "not a database"},
        {"no database bytes at all", v5(member().left(treeSize())), K::Damaged, "no database behind"},
        {"a table without a column the program reads", v5(noNameColumn), K::Damaged,
         "table \"subscribers\" has no column \"name\""},
        {"an Access 2007 database",
         v5(member().left(treeSize()) + QByteArray("\0\1\0\0Standard ACE DB\0", 20) + QByteArray(4076, '\0')),
         K::UnsupportedDatabase, "(ACE)"},
        {"a Jet database of one page",
         v5(member().left(treeSize()) + QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(4076, '\0')),
         K::ConversionFailed, "Jet database cannot be converted"},
        {"member inflating beyond its declared size", bomb, K::Damaged, "more than the"},
        {"member claiming more than a book holds", tooLarge, K::Damaged, "more than a book can hold"},
        {"checksum not matching the data", withWrongChecksum(good), K::Damaged, "member \"data\""},
        {"damaged tree block of megabytes", v5(hugeBadTree), K::Damaged, "member \"data\""},
    };
    // A good book is opened before each case, so the failed open must also leave that book closed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(w.profile.Open(goodBook()));
        // Cleared so the checks below count only what the bad open shows.
        w.prompt.messages.clear();
        w.prompt.errors.clear();
        w.prompt.details.clear();
        const QString path = w.dir.write(QStringLiteral("bad.book"), c.bytes);
        EXPECT_FALSE(w.profile.Open(path));
        ASSERT_EQ(w.prompt.errors.size(), 1) << w.prompt.shown().join(u'\n').toStdString();
        EXPECT_TRUE(w.prompt.messages.isEmpty());
        // The main message must equal the text built from the kind with an empty detail, so the
        // technical reason appears only in details[0].
        EXPECT_EQ(w.prompt.errors[0],
                  BookErrorText(w.settings.Language, BookError(c.kind, {}), path, w.settings.TempFolder));
        EXPECT_TRUE(w.prompt.errors[0].contains(path));
        EXPECT_TRUE(w.prompt.details[0].contains(QLatin1String(c.reason))) << w.prompt.details[0].toStdString();
        EXPECT_FALSE(w.profile.IsOpen);
        EXPECT_FALSE(w.storage.connection().isOpen());
        EXPECT_TRUE(w.tree.isEmpty());
        EXPECT_TRUE(w.profile.WorkingFolder().isEmpty());
        // Neither the profile's working folder nor any prefixed folder under the temporary folder
        // may survive the failure.
        EXPECT_TRUE(workingFolders().isEmpty()) << "nothing of the failed open is left";
        // Opening never changes the bad file: its bytes are still exactly those written.
        EXPECT_EQ(TestDir::read(path), c.bytes);
        ASSERT_TRUE(w.profile.Open(goodBook())) << "the next open works";
        // The good book comes back whole: kContacts makes three data rows, one per phone.
        EXPECT_EQ(w.storage.contacts().recordCount(), 3);
        ASSERT_TRUE(w.profile.Close());
    }
}

TEST_F(BookFileTest, TheKindsOfFailureSayWhatIsWrongInPlainWords)
{
    const QString book = QStringLiteral("/books/x.book");
    const QString temp = QStringLiteral("/tmp/");
    using K = BookError::Kind;
    // The expected text for each kind, with the book path and the temporary folder path filled in.
    const std::pair<K, const char *> cases[] = {
        {K::Unreadable, "The book \"/books/x.book\" cannot be read."},
        {K::NotABook, "The file \"/books/x.book\" is not a phone book."},
        {K::Damaged, "The book \"/books/x.book\" is damaged and cannot be opened. The file has not been changed."},
        {K::TempFolder, "The book \"/books/x.book\" cannot be opened: no working copy of it can be made in the "
                        "temporary folder \"/tmp/\"."},
        {K::TempFolderFull, "The book \"/books/x.book\" cannot be opened: the temporary folder \"/tmp/\" is full. Make "
                            "room there and try again."},
    };
    TLanguage none; // a language without the keys gives the built-in English texts
    for (const auto &[kind, text] : cases) {
        EXPECT_EQ(BookErrorText(w.settings.Language, BookError(kind, {}), book, temp), QString::fromUtf8(text));
        EXPECT_EQ(BookErrorText(none, BookError(kind, {}), book, temp), QString::fromUtf8(text));
    }
    // NewerVersion carries the version found, 7 here. The text is the language's
    // WrongProfileVersion entry filled with the path, that version, a line break and 5.
    EXPECT_EQ(BookErrorText(w.settings.Language, BookError(K::NewerVersion, {}, 7), book, temp),
              w.settings.Language.Format(QStringLiteral("WrongProfileVersion"),
                                         {book, qint64(7), QStringLiteral("\n"), qint64(5)}));
    // A full disk met while the database is worked on is a full temporary folder.
    try {
        throw QvDiskFull(QStringLiteral("database or disk is full"));
    } catch (...) {
        // fromCurrentException classifies the exception in flight, so it is called inside the
        // catch block. A disk-full error maps to TempFolderFull.
        EXPECT_EQ(BookError::fromCurrentException().kind(), K::TempFolderFull);
    }
    try {
        throw QvError(QStringLiteral("file is not a database"));
    } catch (...) {
        // A plain QvError with this message maps to Damaged.
        EXPECT_EQ(BookError::fromCurrentException().kind(), K::Damaged);
    }
}

TEST_F(BookFileTest, FailedWriteLeavesTheOldBookAndKeepsTheReason)
{
    const QString path = goodBook();
    const QByteArray before = TestDir::read(path);
    ASSERT_TRUE(w.profile.Open(path));
    // Deleting a contact and calling DataChanged leaves the book modified, so Save has something
    // to write and the state after a failure can be checked.
    w.storage.DeleteContacts({0});
    w.profile.DataChanged();
    // The quotas make the save fail at the first byte, inside the header, right after the 40-byte
    // header, one byte into the archive, and halfway through.
    for (const qint64 allowed : {qint64(0), qint64(3), qint64(40), qint64(41), qint64(before.size() / 2)}) {
        SCOPED_TRACE(allowed);
        w.prompt.errors.clear();
        // WriteFilter wraps the output device, so every byte of the save passes through
        // FailDevice.
        w.profile.WriteFilter = [allowed](QIODevice &file) { return std::make_unique<FailDevice>(file, allowed); };
        EXPECT_FALSE(w.profile.Save(path));
        ASSERT_EQ(w.prompt.errors.size(), 1);
        EXPECT_TRUE(
            w.prompt.errors[0].startsWith(w.settings.Language.Format(QStringLiteral("CantSaveFile"), {QString()})));
        EXPECT_TRUE(w.prompt.errors[0].contains(QStringLiteral("No space left on device")))
            << w.prompt.errors[0].toStdString();
        // After each failure the file keeps its old bytes, and the book stays modified under the
        // same name.
        EXPECT_EQ(TestDir::read(path), before);
        EXPECT_EQ(w.profile.State(), bsModified);
        EXPECT_EQ(w.profile.FileName, path);
        // filter() matches substrings, so any leftover whose name contains "good.book" would
        // appear beside the book itself.
        EXPECT_EQ(QDir(w.dir.path()).entryList(QDir::Files).filter(QStringLiteral("good.book")),
                  QStringList{QStringLiteral("good.book")})
            << "no half-written file left beside it";
    }
    // Without the filter the same save succeeds, changes the file and leaves the book clean.
    w.profile.WriteFilter = nullptr;
    EXPECT_TRUE(w.profile.Save(path));
    EXPECT_NE(TestDir::read(path), before);
    EXPECT_EQ(w.profile.State(), bsClean);
}

// A book far larger than the pieces it is read, inflated and deflated in, with a tree block
// larger than the first bytes looked at: saved and opened again, nothing is lost or moved.
TEST_F(BookFileTest, ALargeBookComesBackWhole)
{
    QList<Group> groups;
    // Ids 1 to 10 are top-level groups, and each later id hangs under (id - 1) / 10. For example,
    // 11 to 20 go under 1 and 21 to 30 under 2, so a group has at most ten children.
    for (qint32 id = 1; id <= 20000; ++id)
        groups.append({id, id > 10 ? (id - 1) / 10 : 0,
                       QStringLiteral("Group %1 with a name long enough to fill the tree").arg(id)});
    QList<Contact> contacts;
    // The fixed seed gives the same names and numbers on every run.
    QRandomGenerator rng(7);
    for (qint64 id = 0; id < 20000; ++id) {
        QString name;
        for (int i = 0; i < 40; ++i)
            name.append(QChar(u'a' + rng.bounded(26)));
        // 1 + id % 20000 puts one contact in each group: id 0 goes to group 1 and id 19999 to
        // group 20000.
        contacts.append({id, name, qint32(1 + id % 20000), {QString::number(rng.bounded(1000000000))}});
    }
    const QString scratch = w.dir.file(QStringLiteral("large.mdb"));
    {
        Connection db;
        db.open(ConnectionString::forFile(scratch), Connection::OpenMode::Create);
        Schema::create(db);
        fillDatabase(db, groups, contacts);
    }
    GroupTree tree;
    fillTree(tree, groups);
    // The sizes the test relies on: over 1 MiB of tree and over 3 MiB of database.
    ASSERT_GT(tree.SaveGroupTree().size(), 1 << 20);
    const QByteArray database = TestDir::read(scratch);
    ASSERT_GT(database.size(), 3 << 20);

    const QString path = w.dir.file(QStringLiteral("large.book"));
    // Save returns a stamp of the file it wrote, which must match one taken from the file
    // afterwards.
    const FileStamp stamp = BookFile::Save(path, tree, scratch, BookFile::kWhateverIsThere);
    EXPECT_EQ(stamp, FileStamp::of(path));

    GroupTree loaded;
    const QString unpacked = w.dir.file(QStringLiteral("unpacked.mdb"));
    EXPECT_EQ(BookFile::Load(path, loaded, unpacked), BookFile::kCurrentVersion);
    EXPECT_EQ(loaded.SaveGroupTree(), tree.SaveGroupTree());
    EXPECT_TRUE(TestDir::read(unpacked) == database) << "the database bytes come back unchanged";
    // The same archive as the one built in memory, and one libzip reads with its
    // consistency checks (the member's header written again once its checksum is known).
    const QByteArray book = TestDir::read(path);
    EXPECT_EQ(BookArchive::Extract(book, BookFile::kMember), tree.SaveGroupTree() + database);
    // The archive written to disk has the same length as the one PackArchive builds in memory.
    EXPECT_EQ(book.size() - BookFile::kHeaderSize, BookFile::PackArchive(tree, scratch).size());
}

// A save killed half-way leaves the book as it was and nothing beside it: the new file has
// no name until it is complete.
TEST_F(BookFileTest, ASaveKilledHalfWayLeavesNothingBesideTheBook)
{
    // O_TMPFILE creates a file with no name in the folder. If the file system refuses, the test is
    // skipped.
    const int probe = ::open(QFile::encodeName(w.dir.path()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        GTEST_SKIP() << "the file system has no unnamed files";
    ::close(probe);
    const QString path = goodBook();
    const QByteArray before = TestDir::read(path);
    const QString scratch = w.dir.file(QStringLiteral("kill.mdb"));
    GroupTree tree;
    fillTree(tree, kGroups);
    {
        Connection db;
        db.open(ConnectionString::forFile(scratch), Connection::OpenMode::Create);
        Schema::create(db);
        fillDatabase(db, kGroups, kContacts);
    }
    // Hidden files are included, so a dot-named leftover would also be noticed.
    const QStringList files = QDir(w.dir.path()).entryList(QDir::Files | QDir::Hidden);

    // The saver ends as a kill ends it: at once, with no clean-up of its own.
    class Dying : public QIODevice
    {
    public:
        explicit Dying(QIODevice &target) : m_target(target) { open(QIODevice::WriteOnly); }

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *data, qint64 size) override
        {
            // Writes pass until more than 100 bytes have gone; then the next write ends the
            // process. With writes of 40 and 70 bytes, the third write exits. _exit runs no
            // destructors or exit handlers.
            if (m_written > 100)
                ::_exit(3);
            m_written += size;
            return m_target.write(data, size);
        }

    private:
        QIODevice &m_target;
        qint64 m_written = 0;
    };
    // The save runs in a child so that its sudden end does not end the test process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        BookFile::Save(path, tree, scratch, BookFile::kWhateverIsThere,
                       [](QIODevice &file) { return std::make_unique<Dying>(file); });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 3 shows the child died inside writeData, rather than finishing the save and
    // exiting with 0.
    EXPECT_EQ(WEXITSTATUS(status), 3) << "killed while writing";
    EXPECT_EQ(TestDir::read(path), before);
    EXPECT_EQ(QDir(w.dir.path()).entryList(QDir::Files | QDir::Hidden), files);

    // A normal save afterwards must write the expected member and, like the killed save, leave no
    // extra file.
    BookFile::Save(path, tree, scratch, BookFile::kWhateverIsThere);
    EXPECT_EQ(BookArchive::Extract(TestDir::read(path), BookFile::kMember),
              tree.SaveGroupTree() + TestDir::read(scratch));
    EXPECT_EQ(QDir(w.dir.path()).entryList(QDir::Files | QDir::Hidden), files)
        << "a finished save leaves nothing either";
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
    // The 36 bytes after the version are the signature followed by four zero bytes.
    EXPECT_EQ(book.mid(4, 36), QByteArray("!Quorvel Software Phonebook Book") + QByteArray(4, '\0'));
    // Only what follows the 40-byte header is given to the tools, as a standalone .zip file.
    const QString zip = w.dir.write(QStringLiteral("cut.zip"), book.mid(BookFile::kHeaderSize));

    // Runs a tool for at most 30 seconds, expects a normal exit with code 0, and returns its
    // standard output.
    auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    };
    EXPECT_TRUE(run(unzip, {QStringLiteral("-t"), zip}).contains("No errors detected"));
    // Python's zipfile prints the member count, the first name, its compression method and the
    // unpacked length.
    const QByteArray listed =
        run(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "i = z.infolist()\n"
                                    "print(len(i), i[0].filename, i[0].compress_type, len(z.read('data')))"),
                     zip});
    // One member named "data", compressed with method 8 (deflate), at the member's full size.
    EXPECT_EQ(listed.trimmed(), QByteArray("1 data 8 ") + QByteArray::number(member().size()));
    const QString db = w.dir.write(QStringLiteral("member.db"), member().mid(treeSize()));
    // sqlite3 reads the database part directly: 2 subscriber rows and 3 data rows from kContacts.
    EXPECT_EQ(
        run(sqlite, {db, QStringLiteral("select count(*) from subscribers; select count(*) from data;")}).trimmed(),
        QByteArray("2\n3"));
}

} // namespace
