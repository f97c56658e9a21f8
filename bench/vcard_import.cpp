// Importing a large vCard file beside opening a book of the same size. See README.md.
#include "BenchFakes.h"
#include "book/Book.h"
#include "book/BookFile.h"
#include "book/BookView.h"
#include "book/Connection.h"
#include "book/DataStorage.h"
#include "book/Schema.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "vcard/BookContacts.h"
#include "vcard/LocalDates.h"
#include "vcard/VCardExport.h"
#include "vcard/VCardImport.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using BenchFakes::HeadlessView;
using BenchFakes::QuietPrompt;

// The program's book objects over a private program and temporary folder.
struct World
{
    QTemporaryDir temp;
    TSettings settings;
    GroupTree tree;
    QuietPrompt prompt;
    // Members are built in the order they are declared, and each later one is handed the earlier
    // ones: storage takes settings, tree and prompt, view takes tree and storage, and profile
    // takes all of them. Moving a field above one it is given would pass it an unbuilt object.
    TDataStorage storage{settings, tree, prompt};
    HeadlessView view{tree, storage};
    Book profile{settings, storage, tree, prompt, view};

    World()
    {
        // The tmp folder is made before LoadSettings, which is given its path along with the
        // temporary folder's own.
        QDir(temp.path()).mkpath(QStringLiteral("tmp"));
        settings.LoadSettings({temp.path(), temp.filePath(QStringLiteral("tmp")), 1280});
    }
};

// Processor time of the process: the machine is shared, and wall time there measures the
// neighbours as much as the program.
class CpuTimer
{
public:
    // start and restart do the same thing; both names are kept so a timer can be reused between
    // phases.
    void start() { m_start = now(); }
    void restart() { m_start = now(); }
    double elapsed() const { return now() - m_start; }

private:
    // Processor seconds for the whole process, so elapsed() measures work done by any code in the
    // process since the last start, not only the calling thread's.
    static double now() { return BenchFakes::processorSeconds(); }
    double m_start = 0;
};

double seconds(const CpuTimer &t)
{
    return t.elapsed();
}

// The list is taken by value so the caller's order is left alone. For an even count this returns
// the upper of the two middle values: with 4 runs it returns index 2.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString emptyBook(const QString &folder)
{
    // A fresh book with one group and no contacts, for the import to fill.
    const QString db = folder + QStringLiteral("/empty.mdb");
    {
        // The inner block ends the Connection's lifetime before the database file is packed into
        // the book.
        Connection c;
        c.open(ConnectionString::forFile(db), Connection::OpenMode::Create);
        Schema::create(c);
        // Group id 1 here matches the id given to the Inbox node of the tree below, so the packed
        // tree and the groups table agree.
        c.execute(QStringLiteral("insert into groups (group_id, isExpanded) values (1, False)"));
    }
    GroupTree tree;
    tree.addGroup(nullptr, QStringLiteral("Inbox"), 1);
    const QString path = folder + QStringLiteral("/empty.book");
    BookFile::Write(path, BookFile::PackArchive(tree, db));
    return path;
}

// The stored form of one value, made before the clock starts: what SQLite alone is given.
struct RawValue
{
    // Values are converted to what SQLite stores before any timing starts, so floorStore measures
    // only binding and storing.
    enum Kind { Null, Integer, Text } kind = Null;
    qint64 integer = 0;
    QByteArray text;
};

RawValue raw(const QVariant &v)
{
    // An invalid QVariant becomes NULL. A valid QVariant holding a null string takes the default
    // branch instead and is stored as empty text, because bindRaw binds a null QByteArray as ""
    // with length 0.
    if (!v.isValid())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        // Booleans are stored as 0 or 1.
        return {RawValue::Integer, v.toBool() ? 1 : 0, {}};
    case QMetaType::Int:
    case QMetaType::LongLong:
        return {RawValue::Integer, v.toLongLong(), {}};
    case QMetaType::QDateTime:
        // Dates go through the writer's own text form so the stored bytes match what the import
        // stores.
        return {RawValue::Text, 0, ContactWriter::dateText(v.toDateTime()).toUtf8()};
    default:
        return {RawValue::Text, 0, v.toString().toUtf8()};
    }
}

// The rows of the two tables as SQLite is given them: the statements' parameters in order.
struct RawRows
{
    QList<QList<RawValue>> contacts, data;
};

RawRows rawRows(const QList<ContactRecord> &mapped)
{
    // Contact ids are numbered from 0 in list order. The data rows follow their contact in the
    // same order, so their ids never decrease, which floorStore's slicing depends on.
    RawRows out;
    qint64 id = 0;
    for (const ContactRecord &c : mapped) {
        // The order here must match contactColumns in floorStore: id, name, note, group, expand,
        // date.
        out.contacts.append({{RawValue::Integer, id, {}},
                             raw(c.name),
                             raw(c.note),
                             {RawValue::Integer, c.groupId, {}},
                             raw(c.expand),
                             raw(c.date)});
        for (const ContactRow &row : c.rows) {
            // A data row's parameters are its contact id, then text, note and active for each
            // item, then icq and isMain. The data statement has 15 columns, so only rows with four
            // items fill it exactly: 1 + 4×3 + 2 = 15.
            QList<RawValue> values{{RawValue::Integer, id, {}}};
            for (const ContactItem &item : row.items)
                values << raw(item.text) << raw(item.note) << raw(item.active);
            values << raw(row.icq) << raw(row.isMain);
            out.data.append(values);
        }
        ++id;
    }
    return out;
}

void bindRaw(sqlite3_stmt *stmt, int first, const QList<RawValue> &values)
{
    // `first` is the 1-based SQLite parameter index of the first value, so a row placed r-th in a
    // multi-row statement starts at 1 + r × columns.
    for (int i = 0; i < values.size(); ++i) {
        const RawValue &v = values[i];
        // SQLITE_STATIC means SQLite keeps pointers into the QByteArrays without copying. The
        // RawRows must therefore outlive each step, which holds because floorStore owns them by
        // reference for its whole run.
        if (v.kind == RawValue::Null)
            sqlite3_bind_null(stmt, first + i);
        else if (v.kind == RawValue::Integer)
            sqlite3_bind_int64(stmt, first + i, v.integer);
        else
            sqlite3_bind_text(stmt, first + i, v.text.isNull() ? "" : v.text.constData(), int(v.text.size()),
                              SQLITE_STATIC);
    }
}

void step(sqlite3 *db, sqlite3_stmt *stmt)
{
    // Any result but SQLITE_DONE ends the whole process with SQLite's message, since an insert
    // returns no rows.
    if (sqlite3_step(stmt) != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    // Resetting lets the statement be stepped again. The bindings are kept across a reset and are
    // overwritten by the next bindRaw.
    sqlite3_reset(stmt);
}

// "insert into TABLE (COLUMNS) values (?, ...), ..." for `rows` rows.
sqlite3_stmt *prepareInsert(sqlite3 *db, const char *table, const char *columns, int count, int rows)
{
    // For count 2 and rows 2 this builds "insert into T (C) values (?,?),(?,?)".
    QByteArray sql = QByteArray("insert into ") + table + " (" + columns + ") values ";
    for (int r = 0; r < rows; ++r) {
        sql += r ? ",(" : "(";
        for (int i = 0; i < count; ++i)
            sql += i ? ",?" : "?";
        sql += ')';
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    return stmt;
}

// Stores the rows `batch` to a statement (the rest one by one), in the given order.
void insertRows(sqlite3 *db, sqlite3_stmt *one, sqlite3_stmt *many, int batch, const QList<QList<RawValue>> &rows,
                qsizetype from, qsizetype to)
{
    // With batch 8 and rows 0 to 21, two statements store rows 0–7 and 8–15, and the loop below
    // stores 16–20 one by one. With batch 1 or less, `many` is never used and may be null.
    qsizetype i = from;
    if (batch > 1)
        for (; i + batch <= to; i += batch) {
            for (int r = 0; r < batch; ++r)
                bindRaw(many, 1 + r * int(rows[i + r].size()), rows[i + r]);
            step(db, many);
        }
    for (; i < to; ++i) {
        bindRaw(one, 1, rows[i]);
        step(db, one);
    }
}

// SQLite alone storing the import's rows: the same schema and transaction as the import,
// the values ready as UTF-8 and bound without a copy; `batch` rows to a statement.
// Returns processor time.
double floorStore(const RawRows &rows, const char *pragma, int batch = 1, bool rebuildIndexes = false)
{
    // Each call stores into a new temporary database, so runs and variants do not share pages or
    // indexes.
    QTemporaryDir folder;
    Connection c;
    c.open(ConnectionString::forFile(folder.filePath(QStringLiteral("f.mdb"))), Connection::OpenMode::Create);
    Schema::create(c);
    sqlite3 *db = c.handle();
    if (pragma)
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    // The clock covers preparing the statements, the transaction, and any index drop and rebuild.
    CpuTimer t;
    t.start();
    const char *contactColumns = "subscriber_id, name, [note], group_id, expand_value, datefield";
    const char *dataColumns = "subscriber_id, phone, pNote, pActive, address, aNote, aActive, e_mail, eNote, eActive, "
                              "url, uNote, uActive, icq, isMain";
    sqlite3_stmt *contact = prepareInsert(db, "subscribers", contactColumns, 6, 1);
    sqlite3_stmt *data = prepareInsert(db, "data", dataColumns, 15, 1);
    sqlite3_stmt *contacts = batch > 1 ? prepareInsert(db, "subscribers", contactColumns, 6, batch) : nullptr;
    sqlite3_stmt *datas = batch > 1 ? prepareInsert(db, "data", dataColumns, 15, batch) : nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    static const char *const kIndexes[][2] = {{"name_index", "subscribers (name ASC)"},
                                              {"date_index", "subscribers (datefield ASC)"},
                                              {"group_index", "subscribers (group_id)"},
                                              {"data_subscriber_index", "data (subscriber_id)"}};
    // Indexes are dropped inside the transaction and made again before COMMIT, so the rebuild is
    // part of the measured time.
    if (rebuildIndexes)
        for (const auto &index : kIndexes)
            sqlite3_exec(db, (QByteArray("DROP INDEX ") + index[0]).constData(), nullptr, nullptr, nullptr);
    // A slice of contacts, then their rows: the order the import stores them in.
    const qsizetype slice = std::max(batch, 1);
    qsizetype d = 0;
    for (qsizetype from = 0; from < rows.contacts.size(); from += slice) {
        const qsizetype to = std::min(from + slice, rows.contacts.size());
        insertRows(db, contact, contacts, batch, rows.contacts, from, to);
        qsizetype end = d;
        // This takes the data rows whose contact id is at most the slice's last id. It relies on
        // rawRows giving ids in ascending order. Example: with batch 8, contacts 0–7 are stored
        // first, then every data row of contacts 0–7.
        while (end < rows.data.size() && rows.data[end][0].integer <= rows.contacts[to - 1][0].integer)
            ++end;
        insertRows(db, data, datas, batch, rows.data, d, end);
        d = end;
    }
    if (rebuildIndexes)
        for (const auto &index : kIndexes)
            sqlite3_exec(db, (QByteArray("CREATE INDEX ") + index[0] + " ON " + index[1]).constData(), nullptr, nullptr,
                         nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The batch statements are null when batch ≤ 1; sqlite3_finalize does nothing for a null
    // pointer.
    for (sqlite3_stmt *s : {contact, data, contacts, datas})
        sqlite3_finalize(s);
    return t.elapsed();
}

// The import's contacts get group ids as it gives them: one per distinct group path.
void placeInGroups(QList<ContactRecord> &mapped, const QList<QStringList> &paths)
{
    // Each distinct group path gets the next id, starting at 2 so none takes 1, the Inbox id that
    // emptyBook uses. Paths [A], [B], [A] get 2, 3, 2.
    QHash<QStringList, qint32> ids;
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        auto it = ids.find(paths[i]);
        if (it == ids.end())
            it = ids.insert(paths[i], qint32(ids.size() + 2));
        mapped[i].groupId = *it;
    }
}

// The cards made contacts as the import makes them, in the groups it would give them.
QList<ContactRecord> contactsOf(const VCardReadResult &read)
{
    QList<ContactRecord> mapped;
    // paths is kept parallel to mapped, by index, for placeInGroups.
    QList<QStringList> paths;
    // One LocalDates is shared by every card.
    const LocalDates dates;
    for (const VCard &card : read.cards) {
        VCardMapping::Imported imported = VCardMapping::read(card, &dates);
        mapped.append(std::move(imported.contact));
        paths.append(imported.groupPath);
    }
    placeInGroups(mapped, paths);
    return mapped;
}

int run(const QString &book, int runs)
{
    QList<double> opens, exports, imports, openWalls, importWalls;
    QByteArray cards;
    int contacts = 0;
    // Each run opens the book in a new World. The cards and the contact count kept are those of
    // the last run, and every later phase uses them.
    for (int i = 0; i < runs; ++i) {
        World w;
        CpuTimer t;
        QElapsedTimer wall;
        t.start();
        wall.start();
        if (!w.profile.Open(book))
            return 1;
        opens.append(seconds(t));
        openWalls.append(double(wall.nsecsElapsed()) / 1e9);

        QList<qint32> all;
        for (const GroupNode *g : w.tree.groupsInTreeOrder())
            all.append(g->id());
        const QList<qint64> ids = BookContacts::IdsInGroups(w.storage.connection(), all);
        // Restarting here leaves the group walk and id lookup out of the export time.
        t.restart();
        cards = VCardExport::toBytes(w.storage.connection(), w.tree, ids);
        exports.append(seconds(t));
        contacts = int(ids.size());
    }
    // The import's parts alone: reading the cards, turning them into contacts, storing them;
    // and SQLite alone storing the same rows.
    QList<double> reads, maps, stores, floors;
    for (int i = 0; i < runs; ++i) {
        CpuTimer t;
        t.start();
        // As the import reads: each card handed on as it ends, none kept.
        VCardReader::read(cards, nullptr, [](VCard &&, int) {});
        reads.append(seconds(t));
        const VCardReadResult read = VCardReader::read(cards);
        t.restart();
        QList<ContactRecord> mapped = contactsOf(read);
        maps.append(seconds(t));

        QTemporaryDir folder;
        Connection c;
        c.open(ConnectionString::forFile(folder.filePath(QStringLiteral("s.mdb"))), Connection::OpenMode::Create);
        Schema::create(c);
        t.restart();
        c.beginTransaction();
        ContactWriter writer(c);
        // Ids continue from the writer's next id in the fresh schema.
        qint64 id = writer.nextId();
        for (const ContactRecord &contact : mapped)
            writer.insert(id++, contact);
        c.commitTransaction();
        stores.append(seconds(t));

        // The raw rows are made outside any timer; floorStore times only storing them.
        const RawRows rows = rawRows(mapped);
        floors.append(floorStore(rows, nullptr));
    }
    for (int i = 0; i < runs; ++i) {
        World w;
        QTemporaryDir folder;
        if (!w.profile.Open(emptyBook(folder.path())))
            return 1;
        VCardImport import(w.storage, w.tree);
        CpuTimer t;
        QElapsedTimer wall;
        t.start();
        wall.start();
        // The timed import starts from an empty book that was opened untimed.
        const VCardImportResult r = import.importBytes(cards, {1, true});
        imports.append(seconds(t));
        importWalls.append(double(wall.nsecsElapsed()) / 1e9);
        // A run counts only if every exported contact was imported without problems. Otherwise it
        // stops with status 1, so no timings are printed from a partial import.
        if (r.imported() != contacts || !r.problems.isEmpty()) {
            std::fprintf(stderr, "imported %d of %d cards\n", r.imported(), contacts);
            return 1;
        }
    }
    std::printf("contacts %d, vCard file %.1f MiB, %d runs (median processor time)\n", contacts,
                double(cards.size()) / 1048576.0, runs);
    std::printf("Book::Open of the book      %8.3f s\n", median(opens));
    std::printf("vCard export of every contact   %8.3f s\n", median(exports));
    std::printf("vCard import by categories      %8.3f s\n", median(imports));
    std::printf("  of which reading the cards    %8.3f s\n", median(reads));
    std::printf("  and making them contacts      %8.3f s\n", median(maps));
    std::printf("  and storing them              %8.3f s\n", median(stores));
    std::printf("SQLite alone storing the rows   %8.3f s\n", median(floors));
    // A ratio of medians, not the median of per-run ratios.
    std::printf("import / open                   %8.2f\n", median(imports) / median(opens));
    std::printf("wall time: open %.3f s, import %.3f s\n", median(openWalls), median(importWalls));
    return 0;
}

// Writes the cards `run` imports to a file, for `parts` and for profiling.
int exportCards(const QString &book, const QString &path)
{
    World w;
    if (!w.profile.Open(book))
        return 1;
    QList<qint32> all;
    for (const GroupNode *g : w.tree.groupsInTreeOrder())
        all.append(g->id());
    const QByteArray cards =
        VCardExport::toBytes(w.storage.connection(), w.tree, BookContacts::IdsInGroups(w.storage.connection(), all));
    QFile file(path);
    // Succeeds only if the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(cards) == cards.size() ? 0 : 1;
}

// SQLite alone storing the rows the import stores from a vCard file (the cards read and
// made contacts before the clock starts), beside variants of the same work; the variants
// take turns so that a busy machine weighs on each alike.
int floorMode(const QString &path, int runs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray cards = file.readAll();
    // Reading, mapping and raw conversion all happen once, before any variant is timed.
    const QList<ContactRecord> mapped = contactsOf(VCardReader::read(cards));
    const RawRows rows = rawRows(mapped);
    struct Variant
    {
        const char *label;
        const char *pragma;
        int batch;
        bool rebuildIndexes;
        QList<double> times;
    };
    // A negative cache_size is in KiB in SQLite, so -65536 is 64 MiB.
    QList<Variant> variants = {{"one row a statement (the import's way)", nullptr, 1, false, {}},
                               {"the same, 64 MiB page cache", "PRAGMA cache_size=-65536", 1, false, {}},
                               {"8 rows a statement", nullptr, 8, false, {}},
                               {"32 rows a statement", nullptr, 32, false, {}},
                               {"indexes dropped, made again after", nullptr, 1, true, {}}};
    for (int r = 0; r < runs; ++r)
        for (qsizetype v = 0; v < variants.size(); ++v) {
            // Each run starts one variant later. With 5 variants, run 0 goes 0,1,2,3,4, and run 1
            // goes 1,2,3,4,0.
            Variant &variant = variants[(v + r) % variants.size()];
            variant.times.append(floorStore(rows, variant.pragma, variant.batch, variant.rebuildIndexes));
        }
    std::printf("%lld contacts, %lld data rows: SQLite alone storing them, %d runs (median processor time)\n",
                qint64(rows.contacts.size()), qint64(rows.data.size()), runs);
    for (const Variant &v : variants)
        std::printf("  %-40s %8.3f s\n", v.label, median(v.times));
    return 0;
}

// Reads and maps a vCard file without a book, for profiling the two.
int parts(const QString &path, int runs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray cards = file.readAll();
    QList<double> reads, maps;
    qsizetype count = 0;
    for (int i = 0; i < runs; ++i) {
        CpuTimer t;
        t.start();
        VCardReader::read(cards, nullptr, [](VCard &&, int) {});
        reads.append(seconds(t));
        const VCardReadResult read = VCardReader::read(cards);
        t.restart();
        // Mapping here skips group placement and discards the results, unlike contactsOf.
        const LocalDates dates;
        for (const VCard &card : read.cards)
            VCardMapping::read(card, &dates);
        maps.append(seconds(t));
        count = read.cards.size();
    }
    std::printf("%lld cards: reading %.3f s, making contacts %.3f s (median processor time)\n", qint64(count),
                median(reads), median(maps));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // RUNS defaults to 5 when it is not given.
    if (args.size() >= 3 && args[1] == QLatin1String("run"))
        return run(args[2], args.size() > 3 ? args[3].toInt() : 5);
    if (args.size() >= 4 && args[1] == QLatin1String("export"))
        return exportCards(args[2], args[3]);
    if (args.size() >= 3 && args[1] == QLatin1String("floor"))
        return floorMode(args[2], args.size() > 3 ? args[3].toInt() : 5);
    if (args.size() >= 3 && args[1] == QLatin1String("parts"))
        return parts(args[2], args.size() > 3 ? args[3].toInt() : 5);
    std::fprintf(stderr,
                 "usage: %s run BOOK [RUNS]   (a book from bench_book_profile generate)\n"
                 "       %s export BOOK FILE.vcf   (the cards run imports)\n"
                 "       %s parts FILE.vcf [RUNS]\n"
                 "       %s floor FILE.vcf [RUNS]       (SQLite alone storing the same rows)\n",
                 argv[0], argv[0], argv[0], argv[0]);
    // Status 2 marks a usage error, apart from the 1 that the modes return on failure.
    return 2;
}
