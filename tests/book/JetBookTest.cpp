// Books whose database is Jet, as written by an independent Jet writer (tests/data/jet/,
// with a TSV of every row each holds and the ids deleted afterwards): what the user gets
// when opening, editing and saving them, and what happens when the converter fails.
#include "BookFakes.h"

#include "book/BookArchive.h"
#include "book/BookError.h"
#include "book/JetConversion.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

namespace {

const QString kJetData = QStringLiteral(QV_DATA_SOURCE_DIR "/../tests/data/jet/");

// The rows the writer wrote, in its order, as TSV lines, without the deleted contacts.
QStringList expectedRows(int version)
{
    const QByteArray tsv = TestDir::read(kJetData + QStringLiteral("v%1.tsv").arg(version));
    QSet<QString> deleted;
    for (const QByteArray &id : TestDir::read(kJetData + QStringLiteral("v%1.deleted").arg(version)).split('\n'))
        if (!id.trimmed().isEmpty())
            deleted.insert(QString::fromUtf8(id.trimmed()));
    QStringList rows;
    const QList<QByteArray> lines = tsv.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first is the header
        const QString line = QString::fromUtf8(lines[i]);
        if (line.isEmpty() || deleted.contains(line.section(u'\t', 0, 0)))
            continue;
        QStringList cells = line.split(u'\t');
        // Column 5 is the phone: the upgrade to format 4 keeps the digits of its first 20
        // characters (version 3 stored the mask's literals with them).
        QString digits;
        for (QChar c : cells[5].left(20))
            if (c >= u'0' && c <= u'9')
                digits += c;
        cells[5] = digits;
        rows.append(cells.join(u'\t'));
    }
    return rows;
}

QString tsvCell(const Field &f)
{
    if (f.isNull())
        return {};
    QString text = f.asString();
    if (f.type() == FieldType::Boolean)
        return f.asBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    if (f.type() == FieldType::DateTime)
        return f.asDateTime().date().toString(Qt::ISODate);
    return text.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\t', QStringLiteral("\\t"));
}

// The same columns read from the open book, in the order the rows were written.
QStringList storedRows(Connection &c, bool hasDate)
{
    Query q(&c);
    q.setSql(QStringLiteral("select s.subscriber_id, s.name, s.group_id, s.[note], %1, d.phone, d.pNote, d.pActive, "
                            "d.address, d.e_mail, d.url, d.icq, d.isMain from subscribers s, data d "
                            "where s.subscriber_id = d.subscriber_id order by d.datarec_id")
                 .arg(hasDate ? QStringLiteral("s.datefield") : QStringLiteral("null")));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells.append(tsvCell(q.field(i)));
        rows.append(cells.join(u'\t'));
    }
    return rows;
}

QString copyOf(const TestDir &dir, const QString &name)
{
    const QString path = dir.file(name);
    QFile::copy(kJetData + name, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QStringList workingFolders(const TSettings &settings)
{
    return QDir(settings.TempFolder).entryList({WorkFolder::kPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Opening each book converts it: every contact of the TSV in its group with its rows, the
// deleted ones gone, the user told once where the original is kept, and the book rewritten
// in our format with the original kept byte for byte.
TEST(JetBookTest, EachBookOpensWithEveryContactOfItsListInItsGroup)
{
    for (int version : {3, 4, 5}) {
        SCOPED_TRACE(version);
        BookWorld w;
        const QString book = copyOf(w.dir, QStringLiteral("jet%1.book").arg(version));
        const QByteArray original = TestDir::read(book);

        ASSERT_TRUE(w.profile.Open(book)) << w.prompt.shown().join(u'\n').toStdString();
        EXPECT_TRUE(w.prompt.errors.isEmpty()) << w.prompt.details.join(u'\n').toStdString();
        ASSERT_EQ(w.prompt.messages.size(), 1);
        EXPECT_EQ(w.prompt.messages[0],
                  w.settings.Language.Format(QStringLiteral("JetBookConverted"),
                                             {book, QStringLiteral("\n"), book + QStringLiteral(".backup")}));
        EXPECT_EQ(TestDir::read(book + QStringLiteral(".backup")), original);
        // Rewritten and opened again: now one of ours, clean.
        EXPECT_EQ(w.profile.Database, DatabaseKind::SQLite);
        EXPECT_EQ(w.profile.Version, 5);
        EXPECT_EQ(w.profile.State(), bsClean);
        EXPECT_NE(TestDir::read(book), original);

        EXPECT_EQ(storedRows(w.storage.connection(), version >= 4), expectedRows(version));
        // Deleting a contact deletes its data rows, as in every book of ours: a new contact
        // that gets the id of a deleted one must not show the deleted one's rows.
        w.storage.connection().execute(QStringLiteral("delete from subscribers where subscriber_id = 0"));
        Query orphans(&w.storage.connection());
        orphans.setSql(QStringLiteral("select count(*) from data where subscriber_id = 0"));
        orphans.open();
        EXPECT_EQ(orphans.field(0).asInteger(), 0);
        orphans.close();
        // The tree the book carries: 1 Family > 2 Cousins; 3 Work > 4 Team A, 5 Team B; 6 Clubs.
        QStringList groups;
        for (const GroupNode *g : w.tree.groupsInTreeOrder())
            groups.append(QStringLiteral("%1 %2").arg(g->id()).arg(g->parent() ? g->parent()->id() : 0));
        EXPECT_EQ(groups.join(u','), QStringLiteral("1 0,2 1,3 0,4 3,5 3,6 0"));
        // The shown group lists its contacts.
        EXPECT_GT(w.storage.contacts().recordCount(), 0);
        if (version < 4) {
            EXPECT_EQ(w.settings.PhoneMask, QStringLiteral("!\\(999\\)000-0000;0;"));
        }
    }
}

// An edit is kept through save and reopen; the backup stays the original Jet book, and a
// book saved once in our format gets no second backup.
TEST(JetBookTest, AnEditSurvivesSaveAndReopenAndTheBackupStaysTheOriginal)
{
    TestDir dir;
    const QString book = copyOf(dir, QStringLiteral("jet5.book"));
    const QString backup = book + QStringLiteral(".backup");
    const QByteArray original = TestDir::read(book);
    {
        BookWorld w;
        ASSERT_TRUE(w.profile.Open(book));
        w.storage.connection().execute(
            QStringLiteral("update subscribers set name = 'Edited, Анна' where subscriber_id = 1"));
        w.profile.DataChanged();
        ASSERT_TRUE(w.profile.Save(book));
        ASSERT_TRUE(w.profile.Close());
    }
    EXPECT_EQ(TestDir::read(backup), original);
    ASSERT_TRUE(QFile::remove(backup));
    {
        BookWorld w;
        ASSERT_TRUE(w.profile.Open(book));
        EXPECT_TRUE(w.prompt.messages.isEmpty()) << "told once only";
        EXPECT_TRUE(w.storedNames().contains(QStringLiteral("Edited, Анна")));
        w.profile.DataChanged();
        ASSERT_TRUE(w.profile.Save(book));
    }
    EXPECT_FALSE(QFileInfo::exists(backup));
}

// A Jet book whose backup cannot be written opens converted and is not rewritten: the
// user saves it where they choose.
TEST(JetBookTest, WithoutRoomForTheBackupTheOriginalStaysAsItIs)
{
    BookWorld w;
    const QString book = copyOf(w.dir, QStringLiteral("jet4.book"));
    const QByteArray original = TestDir::read(book);
    // A folder where the backup would go: no file can be written there, not even by root.
    ASSERT_TRUE(QDir().mkpath(book + QStringLiteral(".backup")));
    ASSERT_TRUE(w.profile.Open(book));
    ASSERT_EQ(w.prompt.errors.size(), 1);
    EXPECT_EQ(w.prompt.errors[0],
              w.settings.Language.Format(QStringLiteral("JetBookNoBackup"),
                                         {book, QStringLiteral("\n"), book + QStringLiteral(".backup")}));
    EXPECT_EQ(w.profile.State(), bsModified);
    EXPECT_EQ(w.profile.Database, DatabaseKind::Jet);
    EXPECT_EQ(TestDir::read(book), original);
    EXPECT_EQ(w.storedNames().size(), 118);
}

// Whatever happens to the converter, the user gets a plain error naming the book and
// nothing is left: a refusal, a crash, a hang, a child that writes without end or asks
// for more memory than it may have. Stand-in converters show each.
TEST(JetConversionTest, EveryWayTheConverterCanFailIsAPlainErrorAndLeavesNothing)
{
    TestDir dir;
    const QString jet = dir.write(QStringLiteral("in.jet"), QByteArray("\0\1\0\0Standard Jet DB\0", 20));
    const QString out = dir.file(QStringLiteral("out.db"));
    struct Case
    {
        const char *name;
        const char *script; // $1 the Jet file, $2 the output
        const char *reason;
        int wallSeconds = 60; // the others end long before: a loaded machine must not decide
    };
    const Case cases[] = {
        {"refusal", "echo 'half a row' > \"$2\"; echo 'the table \"data\" is odd.' >&2; exit 2",
         "the table \"data\" is odd."},
        {"crash", "echo x > \"$2\"; kill -SEGV $$", "Segmentation fault"},
        {"endless work", "while :; do :; done", "processor time"},
        {"waiting for ever", "exec sleep 60", "longer than 2 seconds", 2},
        {"writing without end", "exec head -c 5000000 /dev/zero > \"$2\"", "wrote more than 1 MB"},
        {"more memory than allowed", "python3 -c 'bytearray(1 << 30)' 2>&1 | tail -n 1 >&2; exit 3",
         "code 3: MemoryError"},
        {"no output at all", "exit 0", "the converter ended with the code 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = dir.write(QStringLiteral("convert.sh"), QByteArray("#!/bin/sh\n") + c.script + '\n');
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        JetConversion::setProgram(script);
        JetConversion::Limits small;
        small.memoryBytes = qint64(256) << 20;
        small.cpuSeconds = 1;
        small.outputBytes = qint64(1) << 20;
        small.wallSeconds = c.wallSeconds;
        try {
            JetConversion::Convert(jet, out, QStringLiteral("/books/x.book"), {}, small);
            ADD_FAILURE() << "no error";
        } catch (const BookError &e) {
            EXPECT_EQ(e.kind(), BookError::ConversionFailed);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("/books/x.book: the Jet database cannot be converted: ")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    JetConversion::setProgram(QStringLiteral(QV_BUILD_DIR "/qvphonebook-convert-jet"));
}

// ---- Jet files broken as a damaged or hostile file is -------------------------------------

QByteArray utf16(const char *ascii)
{
    QByteArray out;
    for (const char *c = ascii; *c; ++c)
        out.append(*c).append('\0');
    return out;
}

// Where a name is stored (Jet 4 keeps names in UTF-16): one place only.
qsizetype storedAt(const QByteArray &jet, const char *name)
{
    const qsizetype at = jet.indexOf(utf16(name));
    EXPECT_GE(at, 0) << name;
    EXPECT_EQ(jet.indexOf(utf16(name), at + 1), -1) << name << " is stored twice";
    return std::max<qsizetype>(at, 0);
}

constexpr qsizetype kPage = 4096;

// The page that defines the table holding a column of that name.
qsizetype definitionPageOf(const QByteArray &jet, const char *column)
{
    const qsizetype page = storedAt(jet, column) / kPage * kPage;
    EXPECT_EQ(jet[page], 2) << "not a table definition page";
    return page;
}

bool isLongValuePage(const QByteArray &jet, qint64 page)
{
    return page > 0 && (page + 1) * kPage <= jet.size() && jet[page * kPage] == 1
           && jet.mid(page * kPage + 4, 4) == "LVAL";
}

// The book around a Jet database: jet5.book's header, group tree and archive, with the
// database given.
QByteArray bookWith(const QByteArray &jet)
{
    const QByteArray book = TestDir::read(kJetData + QStringLiteral("jet5.book"));
    const QByteArray member = BookArchive::Extract(book.mid(BookFile::kHeaderSize), BookFile::kMember);
    const qsizetype at = member.indexOf(QByteArray("\0\1\0\0Standard Jet DB\0", 20));
    EXPECT_GT(at, 0);
    return book.left(BookFile::kHeaderSize) + BookArchive::Create(BookFile::kMember, member.left(at) + jet);
}

TEST(JetBookTest, BrokenJetDatabasesAreRefusedWithAPlainErrorAndLeaveTheBookAlone)
{
    const QByteArray good = TestDir::read(kJetData + QStringLiteral("v5.mdb"));
    ASSERT_EQ(good.size() % kPage, 0);

    QByteArray outOfRange = good; // every data page of table data names a table page beyond the file
    const qint32 dataPage = qint32(definitionPageOf(good, "isMain") / kPage);
    for (qsizetype p = 0; p < good.size(); p += kPage)
        if (good[p] == 1 && qFromLittleEndian<qint32>(good.constData() + p + 4) == dataPage)
            qToLittleEndian<qint32>(0x00FFFFFF, outOfRange.data() + p + 4);
    QByteArray missingTable = good;
    missingTable.replace(storedAt(good, "groups"), 12, utf16("groupz"));
    QByteArray wrongType = good; // the names of a Yes/No and a Text column swapped
    const qsizetype yesNo = storedAt(good, "aActive"), text = storedAt(good, "address");
    wrongType.replace(yesNo, 14, utf16("address"));
    wrongType.replace(text, 14, utf16("aActive"));
    QByteArray hugeCount = good; // the row count in the definition of table subscribers
    qToLittleEndian<qint32>(0x7FFFFFFF, hugeCount.data() + definitionPageOf(good, "expand_value") + 16);
    // A memo on pages of its own (6,014 characters, 12,028 bytes): its row's pointer to them
    // sent past the end of the file.
    QByteArray memoOutside = good;
    qsizetype memo = -1;
    for (qsizetype at = good.indexOf(QByteArray("\xfc\x2e\0\0", 4)); at >= 0 && memo < 0;
         at = good.indexOf(QByteArray("\xfc\x2e\0\0", 4), at + 1))
        if (isLongValuePage(good, qFromLittleEndian<quint32>(good.constData() + at + 4) >> 8))
            memo = at;
    ASSERT_GT(memo, 0);
    qToLittleEndian<quint32>(0xFFFFFF00u, memoOutside.data() + memo + 4);

    struct Case
    {
        const char *name;
        QByteArray jet;
        const char *reason; // a piece of the detail
    };
    const QList<Case> cases = {
        {"cut short inside a page", good.left(good.size() / 2 + 100), "incomplete"},
        {"cut short at a page", good.left(40 * kPage), "cannot be converted"},
        {"page numbers out of range", outOfRange, "damaged"},
        {"a table missing", missingTable, "no table \"groups\""},
        {"a column of the wrong type", wrongType, "is Yes/No where Text or Memo is expected"},
        {"a huge declared row count", hugeCount, "of the 2147483647 rows"},
        {"a memo pointing outside the file", memoOutside, "the long text in column \"note\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookWorld w;
        const QByteArray bytes = bookWith(c.jet);
        const QString path = w.dir.write(QStringLiteral("broken.book"), bytes);
        EXPECT_FALSE(w.profile.Open(path));
        ASSERT_EQ(w.prompt.errors.size(), 1) << w.prompt.shown().join(u'\n').toStdString();
        EXPECT_EQ(w.prompt.errors[0], BookErrorText(w.settings.Language, BookError(BookError::ConversionFailed, {}),
                                                    path, w.settings.TempFolder));
        EXPECT_TRUE(w.prompt.details[0].startsWith(path + QStringLiteral(": the Jet database cannot be converted: ")))
            << w.prompt.details[0].toStdString();
        EXPECT_TRUE(w.prompt.details[0].contains(QLatin1String(c.reason))) << w.prompt.details[0].toStdString();
        EXPECT_TRUE(w.prompt.messages.isEmpty());
        EXPECT_FALSE(w.profile.IsOpen);
        EXPECT_TRUE(w.tree.isEmpty());
        EXPECT_TRUE(workingFolders(w.settings).isEmpty());
        EXPECT_EQ(TestDir::read(path), bytes);
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".backup")));
    }
}

} // namespace
