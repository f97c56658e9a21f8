#include "JetConvert.h"

#include "JetDate.h"

#include <mdbtools.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- names --------------------------------------------------------------------------------

// libmdb's name buffers are fixed arrays; never trust them to end in a NUL.
template <size_t N>
std::string nameOf(const char (&buffer)[N])
{
    return std::string(buffer, strnlen(buffer, N));
}

// An identifier for SQL built here: names come from the file, so they are always quoted.
std::string quoted(std::string_view name)
{
    std::string s = "\"";
    for (char c : name) {
        if (c == '"')
            s += '"';
        s += c;
    }
    return s + '"';
}

// A name as a message shows it.
std::string shown(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Jet and SQLite both compare identifiers without regard to case (SQLite for ASCII only).
std::string foldedName(std::string_view name)
{
    std::string s(name);
    std::transform(s.begin(), s.end(), s.begin(), asciiLower);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    return foldedName(a) == foldedName(b);
}

bool startsWithName(std::string_view name, std::string_view prefix)
{
    return name.size() >= prefix.size() && sameName(name.substr(0, prefix.size()), prefix);
}

// ---- the Jet side ---------------------------------------------------------------------------

std::string typeName(int type)
{
    switch (type) {
    case MDB_BOOL: return "Yes/No";
    case MDB_BYTE: return "Byte";
    case MDB_INT: return "Integer";
    case MDB_LONGINT: return "Long Integer";
    case MDB_MONEY: return "Currency";
    case MDB_FLOAT: return "Single";
    case MDB_DOUBLE: return "Double";
    case MDB_DATETIME: return "Date/Time";
    case MDB_BINARY: return "Binary";
    case MDB_TEXT: return "Text";
    case MDB_OLE: return "OLE Object";
    case MDB_MEMO: return "Memo";
    case MDB_REPID: return "Replication ID";
    case MDB_NUMERIC: return "Decimal";
    }
    char s[32];
    std::snprintf(s, sizeof s, "of type 0x%02x", unsigned(type) & 0xffu);
    return s;
}

bool knownType(int type)
{
    return (type >= MDB_BOOL && type <= MDB_MEMO) || type == MDB_REPID || type == MDB_NUMERIC;
}

bool isInteger(int type)
{
    return type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT;
}

bool isText(int type)
{
    return type == MDB_TEXT || type == MDB_MEMO;
}

struct Column
{
    MdbColumn *mdb;
    std::string name;
    int type;
};

struct Index
{
    std::string name;
    bool unique = false;
    bool primary = false;
    std::vector<std::pair<size_t, bool>> keys; // column position, descending
};

struct TableDefFree
{
    void operator()(MdbTableDef *t) const { mdb_free_tabledef(t); }
};

struct Table
{
    std::unique_ptr<MdbTableDef, TableDefFree> def;
    std::string name;
    std::vector<Column> columns;
    std::vector<Index> indexes;
};

struct HandleClose
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleClose>;

// libmdb opens nearly anything (an empty file included) and crashes on a cut file, so the
// first page and the size are looked at before libmdb sees the file. Returns the size.
uint64_t checkJetFile(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::string reason = std::strerror(errno);
        reason[0] = asciiLower(reason[0]);
        throw Refusal("the database file cannot be opened: " + reason);
    }
    struct stat st = {};
    unsigned char head[0x20] = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t got = regular ? ::read(fd, head, sizeof head) : -1;
    ::close(fd);
    if (!regular)
        throw Refusal("the database is not a regular file");

    static const unsigned char jet[] = "\0\1\0\0Standard Jet DB";
    static const unsigned char ace[] = "\0\1\0\0Standard ACE DB";
    if (got == ssize_t(sizeof head) && std::memcmp(head, ace, sizeof ace - 1) == 0)
        throw Refusal("the database is in the Access 2007 format or later, not Jet 3 or 4");
    if (got != ssize_t(sizeof head) || std::memcmp(head, jet, sizeof jet - 1) != 0)
        throw Refusal("the file is not a Jet (Access 97 or 2000) database");
    const unsigned version = head[0x14];
    if (version > MDB_VER_JET4)
        throw Refusal("the database is in a Jet format later than Jet 4");

    const uint64_t pageSize = version == MDB_VER_JET3 ? 2048 : 4096;
    const uint64_t size = uint64_t(st.st_size);
    if (size < 3 * pageSize) // the catalogue's table definition is page 2
        throw Refusal("the database file is too short to hold a database");
    if (size % pageSize != 0)
        throw Refusal("the database file is incomplete: its size is not a whole number of pages");
    return size;
}

// The key columns of an index, or none when the index names a column the table lacks.
std::vector<std::pair<size_t, bool>> indexKeys(const MdbIndex &idx, const std::vector<Column> &columns)
{
    std::vector<std::pair<size_t, bool>> keys;
    for (unsigned k = 0; k < idx.num_keys && k < MDB_MAX_IDX_COLS; ++k) {
        const int colNum = idx.key_col_num[k] - 1; // libmdb counts index columns from 1
        auto it = std::find_if(columns.begin(), columns.end(),
                               [&](const Column &c) { return c.mdb->col_num == colNum; });
        if (it == columns.end())
            return {};
        keys.emplace_back(size_t(it - columns.begin()), idx.key_col_order[k] == MDB_DESC);
    }
    return keys;
}

Table readTable(MdbCatalogEntry *entry, const std::string &name)
{
    Table t;
    t.name = name;
    t.def.reset(mdb_read_table(entry));
    if (!t.def)
        throw Refusal("libmdb cannot read the table " + shown(name));
    MdbTableDef *def = t.def.get();
    GPtrArray *columns = mdb_read_columns(def);
    if (!columns || columns->len != def->num_cols)
        throw Refusal("libmdb cannot read the columns of table " + shown(name));
    for (guint i = 0; i < columns->len; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(columns, i));
        Column c{col, nameOf(col->name), col->col_type};
        if (!knownType(c.type))
            throw Refusal("the column " + shown(c.name) + " of table " + shown(name) + " is "
                          + typeName(c.type) + ", which the converter does not know");
        t.columns.push_back(std::move(c));
    }

    mdb_read_indices(def);
    const guint indexCount = def->indices ? def->indices->len : 0;
    for (guint i = 0; i < indexCount; ++i) {
        const auto *idx = static_cast<const MdbIndex *>(g_ptr_array_index(def->indices, i));
        if (idx->index_type == 2) // a relationship's index: SQLite's indexes stand alone
            continue;
        Index index;
        index.name = nameOf(idx->name);
        index.unique = idx->flags & MDB_IDX_UNIQUE;
        index.primary = idx->index_type == 1;
        index.keys = indexKeys(*idx, t.columns);
        // libmdb lists some indexes without columns (a relationship's index sharing another's
        // keys); they, and indexes naming a column the table lacks, have nothing to carry over.
        if (!index.keys.empty())
            t.indexes.push_back(std::move(index));
    }
    return t;
}

std::vector<Table> readTables(MdbHandle *mdb)
{
    GPtrArray *catalog = mdb_read_catalog(mdb, MDB_TABLE);
    if (!catalog)
        throw Refusal("libmdb cannot read the table catalogue");
    std::vector<Table> tables;
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        const std::string name = nameOf(entry->object_name);
        if (startsWithName(name, "MSys"))
            continue;
        if (startsWithName(name, "sqlite_"))
            throw Refusal("the database has a table " + shown(name)
                          + ", a name SQLite keeps for its own tables");
        tables.push_back(readTable(entry, name));
    }
    return tables;
}

// ---- what a book needs ----------------------------------------------------------------------

enum class Kind { Integer, Text, YesNo, DateTime };

struct Required
{
    const char *table;
    const char *column;
    Kind kind;
    bool optional = false;
};

const Required kRequired[] = {
    {"subscribers", "subscriber_id", Kind::Integer},
    {"subscribers", "name", Kind::Text},
    {"subscribers", "note", Kind::Text},
    {"subscribers", "group_id", Kind::Integer},
    {"subscribers", "expand_value", Kind::Integer},
    {"subscribers", "datefield", Kind::DateTime, true},
    {"data", "datarec_id", Kind::Integer},
    {"data", "subscriber_id", Kind::Integer},
    {"data", "phone", Kind::Text},
    {"data", "pNote", Kind::Text},
    {"data", "pActive", Kind::YesNo},
    {"data", "address", Kind::Text},
    {"data", "aNote", Kind::Text},
    {"data", "aActive", Kind::YesNo},
    {"data", "e_mail", Kind::Text},
    {"data", "eNote", Kind::Text},
    {"data", "eActive", Kind::YesNo},
    {"data", "url", Kind::Text},
    {"data", "uNote", Kind::Text},
    {"data", "uActive", Kind::YesNo},
    {"data", "icq", Kind::Text, true},
    {"data", "isMain", Kind::YesNo},
    {"groups", "group_id", Kind::Integer},
    {"groups", "isExpanded", Kind::YesNo},
};

bool hasKind(int type, Kind kind)
{
    switch (kind) {
    case Kind::Integer: return isInteger(type);
    case Kind::Text: return isText(type);
    case Kind::YesNo: return type == MDB_BOOL;
    case Kind::DateTime: return type == MDB_DATETIME;
    }
    return false;
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Integer: return "Byte, Integer or Long Integer";
    case Kind::Text: return "Text or Memo";
    case Kind::YesNo: return "Yes/No";
    case Kind::DateTime: return "Date/Time";
    }
    return "";
}

void checkBookLayout(const std::vector<Table> &tables)
{
    for (const Required &r : kRequired) {
        auto table = std::find_if(tables.begin(), tables.end(),
                                  [&](const Table &t) { return sameName(t.name, r.table); });
        if (table == tables.end())
            throw Refusal("the database has no table " + shown(r.table));
        auto column = std::find_if(table->columns.begin(), table->columns.end(),
                                   [&](const Column &c) { return sameName(c.name, r.column); });
        if (column == table->columns.end()) {
            if (r.optional)
                continue;
            throw Refusal("the table " + shown(r.table) + " has no column " + shown(r.column));
        }
        if (!hasKind(column->type, r.kind))
            throw Refusal("the column " + shown(r.column) + " of table " + shown(r.table) + " is "
                          + typeName(column->type) + " where " + kindName(r.kind) + " is expected");
    }
}

// ---- the SQLite side ------------------------------------------------------------------------

struct StatementFinalize
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

struct DatabaseClose
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseClose>;

void exec(sqlite3 *db, const std::string &sql, const std::string &what)
{
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Refusal(what + ": " + sqlite3_errmsg(db));
}

std::string declaredType(const Column &c, bool jet3)
{
    switch (c.type) {
    case MDB_BOOL: return "BIT";
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: return "INTEGER";
    case MDB_MONEY: return "CURRENCY";
    case MDB_FLOAT: return "SINGLE";
    case MDB_DOUBLE: return "DOUBLE";
    case MDB_DATETIME: return "DATETIME";
    // Jet 4 keeps text lengths in bytes of UTF-16.
    case MDB_TEXT: return "VARCHAR(" + std::to_string(jet3 ? c.mdb->col_size : c.mdb->col_size / 2) + ")";
    case MDB_MEMO: return "LONGTEXT";
    case MDB_REPID: return "VARCHAR(38)";
    case MDB_NUMERIC: return "NUMERIC";
    default: return "LONGBINARY"; // Binary and OLE Object; readTable let no other type through
    }
}

std::string createTableSql(const Table &t, bool jet3)
{
    auto primary = std::find_if(t.indexes.begin(), t.indexes.end(), [](const Index &i) { return i.primary; });
    // A single integer key becomes SQLite's rowid; any other key stays a key.
    const bool rowidKey = primary != t.indexes.end() && primary->keys.size() == 1
                          && isInteger(t.columns[primary->keys[0].first].type);
    std::string sql = "CREATE TABLE " + quoted(t.name) + " (";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const Column &c = t.columns[i];
        sql += (i ? ", " : "") + quoted(c.name) + " " + declaredType(c, jet3);
        if (rowidKey && primary->keys[0].first == i)
            sql += c.mdb->is_long_auto ? " PRIMARY KEY AUTOINCREMENT" : " PRIMARY KEY";
    }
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
    std::set<std::string> used;
    for (const Table &t : tables)
        used.insert(foldedName(t.name));
    for (const Table &t : tables) {
        for (const Index &index : t.indexes) {
            if (index.primary)
                continue;
            std::string name = index.name;
            if (used.count(foldedName(name)) || startsWithName(name, "sqlite_"))
                name = t.name + "_" + index.name;
            for (int n = 2; used.count(foldedName(name)); ++n)
                name = t.name + "_" + index.name + "_" + std::to_string(n);
            used.insert(foldedName(name));

            std::string sql = std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ")
                              + quoted(name) + " ON " + quoted(t.name) + " (";
            for (size_t k = 0; k < index.keys.size(); ++k)
                sql += (k ? ", " : "") + quoted(t.columns[index.keys[k].first].name)
                       + (index.keys[k].second ? " DESC" : " ASC");
            exec(db, sql + ")", "the index " + shown(index.name) + " of table " + shown(t.name) + " cannot be made");
        }
    }
}

// ---- rows -----------------------------------------------------------------------------------

class Progress
{
public:
    Progress(std::FILE *out, uint64_t total)
        : m_out(out), m_total(total), m_step(std::max<uint64_t>(total / 100, 2000)) {}

    void advance()
    {
        if (++m_done - m_shown >= m_step)
            show();
    }

    void show()
    {
        m_total = std::max(m_total, m_done);
        std::fprintf(m_out, "progress %llu %llu\n", (unsigned long long)m_done, (unsigned long long)m_total);
        std::fflush(m_out);
        m_shown = m_done;
    }

private:
    std::FILE *m_out;
    uint64_t m_total;
    uint64_t m_step;
    uint64_t m_done = 0;
    uint64_t m_shown = 0;
};

// Bound text comes back cut to the handle's bind size: rows start with room for any Text
// column and are read again with more when a Memo fills it.
constexpr size_t kFirstBindSize = 4096;
constexpr size_t kLastBindSize = 64u << 20;

uint64_t littleEndian(const unsigned char *p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

class RowCopier
{
public:
    RowCopier(MdbHandle *mdb, Table &table, sqlite3 *db)
        : m_mdb(mdb), m_table(table), m_db(db), m_values(table.columns.size()),
          m_lengths(table.columns.size())
    {
        std::string sql = "INSERT INTO " + quoted(table.name) + " (";
        std::string params;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            sql += (i ? ", " : "") + quoted(table.columns[i].name);
            params += i ? ", ?" : "?";
        }
        sql += ") VALUES (" + params + ")";
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw Refusal("the rows of table " + shown(table.name) + " cannot be written: " + sqlite3_errmsg(db));
        m_insert.reset(st);
        bind(kFirstBindSize);
    }

    ~RowCopier()
    {
        for (size_t i = 0; i < m_values.size(); ++i)
            mdb_bind_column(m_table.def.get(), int(i + 1), nullptr, nullptr);
    }

    void copy(Progress &progress)
    {
        MdbTableDef *def = m_table.def.get();
        mdb_rewind_table(def);
        uint64_t rows = 0;
        while (mdb_fetch_row(def)) {
            while (textCutShort()) {
                if (m_bindSize >= kLastBindSize)
                    throw Refusal("a value of table " + shown(m_table.name) + " is longer than "
                                  + std::to_string(kLastBindSize >> 20) + " MiB");
                bind(m_bindSize * 4);
                if (!mdb_read_row(def, def->cur_row - 1))
                    throw Refusal("libmdb cannot read a row of table " + shown(m_table.name) + " again");
            }
            sqlite3_stmt *st = m_insert.get();
            for (size_t i = 0; i < m_values.size(); ++i)
                bindValue(st, int(i + 1), i);
            if (sqlite3_step(st) != SQLITE_DONE)
                throw Refusal("a row of table " + shown(m_table.name) + " cannot be written: " + sqlite3_errmsg(m_db));
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            ++rows;
            progress.advance();
        }
        // libmdb ends a table quietly at the first page it cannot read.
        if (rows < def->num_rows)
            throw Refusal("libmdb read only " + std::to_string(rows) + " of the " + std::to_string(def->num_rows)
                          + " rows of table " + shown(m_table.name) + ": the file is damaged or cut short");
    }

private:
    void bind(size_t size)
    {
        // New buffers first: libmdb keeps writing to the old ones until rebound.
        std::vector<std::unique_ptr<char[]>> values(m_values.size());
        for (auto &v : values) {
            v.reset(new char[size]);
            v[0] = '\0';
        }
        mdb_set_bind_size(m_mdb, size);
        // Numbers and dates are read from their stored bytes: libmdb would only format them.
        for (size_t i = 0; i < values.size(); ++i)
            if (!readFromStoredBytes(m_table.columns[i].type))
                mdb_bind_column(m_table.def.get(), int(i + 1), values[i].get(), &m_lengths[i]);
        m_values.swap(values);
        m_bindSize = size;
    }

    static bool readFromStoredBytes(int type)
    {
        switch (type) {
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_MONEY:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_DATETIME:
            return true;
        default:
            return false;
        }
    }

    // libmdb marks Null (and, for Text, the empty string) by a value of no place and no length.
    bool isNull(size_t i) const
    {
        const MdbColumn *col = m_table.columns[i].mdb;
        return col->cur_value_start == 0 && col->cur_value_len == 0;
    }

    bool textCutShort()
    {
        for (size_t i = 0; i < m_values.size(); ++i) {
            // iconv stops short of a whole character (at most 4 bytes) at the end of the buffer.
            if (isText(m_table.columns[i].type) && !isNull(i)
                && std::strlen(text(i)) + 4 >= m_bindSize)
                return true;
        }
        return false;
    }

    const char *text(size_t i)
    {
        m_values[i][m_bindSize - 1] = '\0';
        return m_values[i].get();
    }

    // The stored bytes of a fixed-size value, inside the page libmdb read the row from.
    const unsigned char *raw(size_t i, int size) const
    {
        const MdbColumn *col = m_table.columns[i].mdb;
        const long pageSize = std::min<long>(m_mdb->fmt->pg_size, sizeof m_mdb->pg_buf);
        if (col->cur_value_len != size || col->cur_value_start < 0 || col->cur_value_start + long(size) > pageSize)
            throw Refusal("a value in column " + shown(m_table.columns[i].name) + " of table "
                          + shown(m_table.name) + " is damaged");
        return m_mdb->pg_buf + col->cur_value_start;
    }

    // What the 12-byte head of a memo in its row says the text's stored bytes are (the text
    // itself follows the head in the row, or lies on pages of its own).
    uint64_t memoStoredSize(size_t i) const
    {
        const MdbColumn *col = m_table.columns[i].mdb;
        const long pageSize = std::min<long>(m_mdb->fmt->pg_size, sizeof m_mdb->pg_buf);
        if (col->cur_value_len < 12 || col->cur_value_start < 0 || col->cur_value_start + 12L > pageSize)
            throw Refusal("a value in column " + shown(m_table.columns[i].name) + " of table "
                          + shown(m_table.name) + " is damaged");
        return littleEndian(m_mdb->pg_buf + col->cur_value_start, 4) & 0x3fffffff;
    }

    void bindValue(sqlite3_stmt *st, int param, size_t i)
    {
        const Column &c = m_table.columns[i];
        if (c.type == MDB_BOOL) { // a Yes/No lives in the null mask and is never Null
            sqlite3_bind_int(st, param, std::strcmp(text(i), m_mdb->boolean_true_value) == 0);
            return;
        }
        if (isNull(i))
            return; // cleared bindings are Null

        switch (c.type) {
        case MDB_BYTE:
            sqlite3_bind_int(st, param, *raw(i, 1));
            break;
        case MDB_INT:
            sqlite3_bind_int(st, param, int16_t(littleEndian(raw(i, 2), 2)));
            break;
        case MDB_LONGINT:
            sqlite3_bind_int(st, param, int32_t(littleEndian(raw(i, 4), 4)));
            break;
        case MDB_MONEY: // in ten-thousandths
            sqlite3_bind_double(st, param, double(int64_t(littleEndian(raw(i, 8), 8))) / 10000.0);
            break;
        case MDB_FLOAT: {
            const uint32_t bits = uint32_t(littleEndian(raw(i, 4), 4));
            float f;
            std::memcpy(&f, &bits, sizeof f);
            // Through the shortest decimal, so that a Single 0.1 stays 0.1 rather than 0.100000001.
            char s[32];
            double d = f;
            const auto end = std::to_chars(s, s + sizeof s, f).ptr;
            std::from_chars(s, end, d);
            sqlite3_bind_double(st, param, d);
            break;
        }
        case MDB_DOUBLE: {
            const uint64_t bits = littleEndian(raw(i, 8), 8);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            sqlite3_bind_double(st, param, d);
            break;
        }
        case MDB_DATETIME: {
            const uint64_t bits = littleEndian(raw(i, 8), 8);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            const auto date = jetDateText(d);
            if (!date)
                throw Refusal("a date in column " + shown(c.name) + " of table " + shown(m_table.name)
                              + " lies outside the years 100 to 9999");
            sqlite3_bind_text(st, param, date->data(), int(date->size()), SQLITE_TRANSIENT);
            break;
        }
        case MDB_REPID: {
            const unsigned char *g = raw(i, 16);
            char s[40];
            std::snprintf(s, sizeof s, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                          unsigned(littleEndian(g, 4)), unsigned(littleEndian(g + 4, 2)),
                          unsigned(littleEndian(g + 6, 2)), g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
            sqlite3_bind_text(st, param, s, 38, SQLITE_TRANSIENT);
            break;
        }
        case MDB_BINARY: {
            const int size = m_table.columns[i].mdb->cur_value_len;
            sqlite3_bind_blob(st, param, raw(i, size), size, SQLITE_TRANSIENT);
            break;
        }
        case MDB_OLE: {
            size_t size = 0;
            void *data = mdb_ole_read_full(m_mdb, c.mdb, &size);
            if (!data)
                throw Refusal("libmdb cannot read a value in column " + shown(c.name) + " of table "
                              + shown(m_table.name));
            const int rc = size > size_t(INT32_MAX) ? SQLITE_TOOBIG
                                                    : sqlite3_bind_blob(st, param, data, int(size), SQLITE_TRANSIENT);
            std::free(data);
            if (rc != SQLITE_OK)
                throw Refusal("a value in column " + shown(c.name) + " of table " + shown(m_table.name)
                              + " cannot be written: " + sqlite3_errstr(rc));
            break;
        }
        default: { // Text, Memo and Decimal, as libmdb writes them
            const char *s = text(i);
            const size_t length = std::strlen(s);
            // The row holds a memo's stored size; where its pages are not where the row says,
            // libmdb gives less or nothing without a word. Stored as UTF-16 or compressed, a
            // text of n characters takes at most 2n + 2 bytes and at least n in UTF-8.
            if (c.type == MDB_MEMO && 2 * length + 2 < memoStoredSize(i))
                throw Refusal("the long text in column " + shown(c.name) + " of table " + shown(m_table.name)
                              + " cannot be read: the file is damaged");
            // The buffer stays as it is until the row is written and the bindings cleared.
            sqlite3_bind_text(st, param, s, int(length), SQLITE_STATIC);
            break;
        }
        }
    }

    MdbHandle *m_mdb;
    Table &m_table;
    sqlite3 *m_db;
    Statement m_insert;
    size_t m_bindSize = 0;
    std::vector<std::unique_ptr<char[]>> m_values;
    std::vector<int> m_lengths;
};

} // namespace

void convertJet(const char *jetPath, const char *sqlitePath, std::FILE *progressOut)
{
    const uint64_t fileSize = checkJetFile(jetPath);
    Handle mdb(mdb_open(jetPath, MDB_NOFLAGS));
    if (!mdb)
        throw Refusal("libmdb cannot open the database");
    mdb_set_boolean_fmt_numbers(mdb.get());
    const bool jet3 = mdb->f->jet_version == MDB_VER_JET3;

    std::vector<Table> tables = readTables(mdb.get());
    checkBookLayout(tables);

    sqlite3 *opened = nullptr;
    const int rc = sqlite3_open_v2(sqlitePath, &opened, SQLITE_OPEN_READWRITE, nullptr);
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
    Progress progress(progressOut, std::min(total, fileSize / 4));
    progress.show();
    for (Table &t : tables)
        RowCopier(mdb.get(), t, db.get()).copy(progress);
    createIndexes(db.get(), tables);

    exec(db.get(), "COMMIT; PRAGMA journal_mode=DELETE", "the SQLite database cannot be written");
    if (sqlite3_close(db.release()) != SQLITE_OK)
        throw Refusal("the SQLite database cannot be closed");
    progress.show();
}
