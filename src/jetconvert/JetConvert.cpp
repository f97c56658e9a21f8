/*
 * Converts a Jet database into an existing SQLite file in a fixed order. The Jet file is checked
 * and read through libmdb into Table values, and the book layout is verified. Then the SQLite
 * tables are created, rows are copied table by table, and the secondary indexes are built last.
 * All writing happens in one transaction with journaling off, committed only at the end. Any step
 * that fails throws a Refusal carrying its own reason.
 */
#include "JetConvert.h"

#include "JetTables.h"
#include "RowCopy.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace jet;

namespace {

// Lets Database close the connection on every exit, including a Refusal thrown midway.
struct DatabaseClose
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseClose>;

// Runs statements that return no rows. On failure the caller's description is joined with SQLite's
// error text, as in: the table "x" cannot be made: ...
void exec(sqlite3 *db, const std::string &sql, const std::string &what)
{
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Refusal(what + ": " + sqlite3_errmsg(db));
}

// Maps a Jet column type to the type name written in CREATE TABLE.
std::string declaredType(const Column &c, bool jet3)
{
    switch (c.type) {
    case MDB_BOOL:
        return "BIT";
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return "INTEGER";
    case MDB_MONEY:
        return "CURRENCY";
    case MDB_FLOAT:
        return "SINGLE";
    case MDB_DOUBLE:
        return "DOUBLE";
    case MDB_DATETIME:
        return "DATETIME";
    // Jet 4 keeps text lengths in bytes of UTF-16.
    case MDB_TEXT:
        // Example: a Jet 4 Text column with col_size 100 becomes VARCHAR(50), while a Jet 3
        // col_size is already in characters.
        return "VARCHAR(" + std::to_string(jet3 ? c.mdb->col_size : c.mdb->col_size / 2) + ")";
    case MDB_MEMO:
        return "LONGTEXT";
    case MDB_REPID:
        return "VARCHAR(38)";
    case MDB_NUMERIC:
        return "NUMERIC";
    default:
        return "LONGBINARY"; // Binary and OLE Object; readTable let no other type through
    }
}

// Builds CREATE TABLE with the columns in Jet order. The first index flagged primary decides the
// key.
std::string createTableSql(const Table &t, bool jet3)
{
    auto primary = std::find_if(t.indexes.begin(), t.indexes.end(), [](const Index &i) { return i.primary; });
    // A single integer key becomes SQLite's rowid; any other key stays a key.
    const bool rowidKey =
        primary != t.indexes.end() && primary->keys.size() == 1 && isInteger(t.columns[primary->keys[0].first].type);
    std::string sql = "CREATE TABLE " + quoted(t.name) + " (";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const Column &c = t.columns[i];
        sql += (i ? ", " : "") + quoted(c.name) + " " + declaredType(c, jet3);
        // Example: a lone Long Integer key with is_long_auto is written "id" INTEGER PRIMARY KEY
        // AUTOINCREMENT, so new rows are numbered above any id ever used.
        if (rowidKey && primary->keys[0].first == i)
            sql += c.mdb->is_long_auto ? " PRIMARY KEY AUTOINCREMENT" : " PRIMARY KEY";
    }
    // A key on several columns, or on one non-integer column, becomes a table constraint such as
    // PRIMARY KEY ("a", "b").
    if (primary != t.indexes.end() && !rowidKey) {
        sql += ", PRIMARY KEY (";
        for (size_t k = 0; k < primary->keys.size(); ++k)
            sql += (k ? ", " : "") + quoted(t.columns[primary->keys[k].first].name);
        sql += ")";
    }
    return sql + ")";
}

// Jet's index names belong to their table, SQLite's to the database (shared with tables, and
// without the names SQLite keeps for itself).
void createIndexes(sqlite3 *db, const std::vector<Table> &tables)
{
    // Table names are entered first so that no index can take one.
    std::set<std::string> used;
    for (const Table &t : tables)
        used.insert(foldedName(t.name));
    for (const Table &t : tables) {
        for (const Index &index : t.indexes) {
            if (index.primary)
                continue;
            std::string name = index.name;
            // Example: an index "name" on table "people" clashes, so it becomes "people_name". If
            // that is also taken, it becomes "people_name_2", then "_3", and so on.
            if (used.count(foldedName(name)) || startsWithName(name, "sqlite_"))
                name = t.name + "_" + index.name;
            for (int n = 2; used.count(foldedName(name)); ++n)
                name = t.name + "_" + index.name + "_" + std::to_string(n);
            used.insert(foldedName(name));

            std::string sql = std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + quoted(name)
                              + " ON " + quoted(t.name) + " (";
            for (size_t k = 0; k < index.keys.size(); ++k)
                sql += (k ? ", " : "") + quoted(t.columns[index.keys[k].first].name)
                       + (index.keys[k].second ? " DESC" : " ASC");
            // The message names the index as Jet calls it, not the renamed one.
            exec(db, sql + ")", "the index " + shown(index.name) + " of table " + shown(t.name) + " cannot be made");
        }
    }
}

} // namespace

void convertJet(const char *jetPath, const char *sqlitePath, std::FILE *progressOut)
{
    // The file is checked before mdb_open sees it, and its size also bounds the progress total
    // below.
    const uint64_t fileSize = checkJetFile(jetPath);
    Handle mdb(mdb_open(jetPath, MDB_NOFLAGS));
    if (!mdb)
        throw Refusal("libmdb cannot open the database");
    // A Yes/No is read by comparing libmdb's bound text with the handle's boolean_true_value.
    mdb_set_boolean_fmt_numbers(mdb.get());
    const bool jet3 = mdb->f->jet_version == MDB_VER_JET3;

    std::vector<Table> tables = readTables(mdb.get());
    // The layout is checked before the SQLite file is opened, so a database that is not a book is
    // refused without writing anything.
    checkBookLayout(tables);

    sqlite3 *opened = nullptr;
    // Without SQLITE_OPEN_CREATE, the file at sqlitePath must already exist.
    const int rc = sqlite3_open_v2(sqlitePath, &opened, SQLITE_OPEN_READWRITE, nullptr);
    // The handle is wrapped before rc is checked, because sqlite3_open_v2 can return a handle even
    // on failure and that handle still needs closing.
    Database db(opened);
    if (rc != SQLITE_OK)
        throw Refusal(std::string("the SQLite database cannot be opened: ") + sqlite3_errstr(rc));
    // The file is new and thrown away on failure, so nothing needs to survive a crash midway.
    exec(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", "the SQLite database cannot be written");
    for (const Table &t : tables)
        exec(db.get(), createTableSql(t, jet3), "the table " + shown(t.name) + " cannot be made");

    // A row takes at least four bytes of the file, whatever the table definitions claim.
    uint64_t total = 0;
    for (const Table &t : tables)
        total += t.def->num_rows;
    // Example: tables claiming 10 million rows in a 4 MiB file give a total of 1,048,576.
    Progress progress(progressOut, std::min(total, fileSize / 4));
    progress.show();
    for (Table &t : tables)
        copyRows(mdb.get(), t, db.get(), progress);
    // Indexes are built after all rows are in, so each one is filled once rather than on every
    // insert.
    createIndexes(db.get(), tables);

    exec(db.get(), "COMMIT; PRAGMA journal_mode=DELETE", "the SQLite database cannot be written");
    // The handle is released first so the close happens once here and its result can be checked.
    if (sqlite3_close(db.release()) != SQLITE_OK)
        throw Refusal("the SQLite database cannot be closed");
    progress.show();
}
