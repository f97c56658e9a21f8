/*
 * Reads a Jet file's tables through libmdb and checks them before any conversion. checkJetFile
 * examines the raw header and size. readTables turns the catalogue into Table values with columns
 * and usable indexes, and checkBookLayout compares these with the columns a phone book reads. The
 * name helpers quote identifiers for SQL and for messages, and fold ASCII case so comparisons
 * match case-insensitive names. Every failure is thrown as a Refusal with a one-line reason.
 */
#include "JetTables.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

// ---- names --------------------------------------------------------------------------------

// libmdb's name buffers are fixed arrays; never trust them to end in a NUL.
template <size_t N>
std::string nameOf(const char (&buffer)[N])
{
    // strnlen stops at N when no NUL is found, so a buffer filled to its end yields all N
    // characters.
    return std::string(buffer, strnlen(buffer, N));
}

// Each embedded double quote is doubled: a"b becomes "a""b", so a name can never end the
// identifier early.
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

// Unlike quoted, inner quotes are not doubled, so the result is only fit for messages.
std::string shown(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

char asciiLower(char c)
{
    // Only A to Z are folded; bytes of UTF-8 letters stay as they are, so É and é still differ.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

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

// Case-insensitive prefix test: MSysObjects matches "MSys", and SQLITE_x matches "sqlite_".
bool startsWithName(std::string_view name, std::string_view prefix)
{
    return name.size() >= prefix.size() && sameName(name.substr(0, prefix.size()), prefix);
}

// ---- the Jet side ---------------------------------------------------------------------------

std::string typeName(int type)
{
    switch (type) {
    case MDB_BOOL:
        return "Yes/No";
    case MDB_BYTE:
        return "Byte";
    case MDB_INT:
        return "Integer";
    case MDB_LONGINT:
        return "Long Integer";
    case MDB_MONEY:
        return "Currency";
    case MDB_FLOAT:
        return "Single";
    case MDB_DOUBLE:
        return "Double";
    case MDB_DATETIME:
        return "Date/Time";
    case MDB_BINARY:
        return "Binary";
    case MDB_TEXT:
        return "Text";
    case MDB_OLE:
        return "OLE Object";
    case MDB_MEMO:
        return "Memo";
    case MDB_REPID:
        return "Replication ID";
    case MDB_NUMERIC:
        return "Decimal";
    }
    // An unknown type shows its low byte in hex; type 300 gives "of type 0x2c", which fits after
    // "is" in readTable's message.
    char s[32];
    std::snprintf(s, sizeof s, "of type 0x%02x", unsigned(type) & 0xffu);
    return s;
}

bool knownType(int type)
{
    // Accepts the run of libmdb codes from MDB_BOOL through MDB_MEMO, plus Replication ID and
    // Decimal. readTable refuses any other type.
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

uint64_t checkJetFile(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::string reason = std::strerror(errno);
        // The first letter is lowered to fit the message: "No such file or directory" becomes "no
        // such file or directory".
        reason[0] = asciiLower(reason[0]);
        throw Refusal("the database file cannot be opened: " + reason);
    }
    struct stat st = {};
    unsigned char head[0x20] = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Only a regular file is read; a directory or device is refused just below.
    const ssize_t got = regular ? ::read(fd, head, sizeof head) : -1;
    ::close(fd);
    if (!regular)
        throw Refusal("the database is not a regular file");

    // The literal adds a terminating NUL, so only sizeof - 1 bytes are compared against the
    // header.
    static const unsigned char jet[] = "\0\1\0\0Standard Jet DB";
    static const unsigned char ace[] = "\0\1\0\0Standard ACE DB";
    // ACE is tested first so newer files get their own reason. A short read fails both tests and
    // gets the generic one.
    if (got == ssize_t(sizeof head) && std::memcmp(head, ace, sizeof ace - 1) == 0)
        throw Refusal("the database is in the Access 2007 format or later, not Jet 3 or 4");
    if (got != ssize_t(sizeof head) || std::memcmp(head, jet, sizeof jet - 1) != 0)
        throw Refusal("the file is not a Jet (Access 97 or 2000) database");
    // The byte at offset 0x14 is read as the format version. Values up to MDB_VER_JET4 pass, and
    // only MDB_VER_JET3 selects 2048-byte pages.
    const unsigned version = head[0x14];
    if (version > MDB_VER_JET4)
        throw Refusal("the database is in a Jet format later than Jet 4");

    const uint64_t pageSize = version == MDB_VER_JET3 ? 2048 : 4096;
    const uint64_t size = uint64_t(st.st_size);
    // Example: a Jet 4 file needs at least 12,288 bytes, which is three 4096-byte pages.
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
    // The loop also stops at MDB_MAX_IDX_COLS, whatever num_keys claims.
    for (unsigned k = 0; k < idx.num_keys && k < MDB_MAX_IDX_COLS; ++k) {
        const int colNum = idx.key_col_num[k] - 1; // libmdb counts index columns from 1
        auto it =
            std::find_if(columns.begin(), columns.end(), [&](const Column &c) { return c.mdb->col_num == colNum; });
        // A single unmatched column drops the whole index rather than leaving a shorter key.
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
    // The Table owns the definition from here, so a later Refusal frees it.
    t.def.reset(mdb_read_table(entry));
    if (!t.def)
        throw Refusal("libmdb cannot read the table " + shown(name));
    MdbTableDef *def = t.def.get();
    GPtrArray *columns = mdb_read_columns(def);
    // A column count that disagrees with the table definition is refused.
    if (!columns || columns->len != def->num_cols)
        throw Refusal("libmdb cannot read the columns of table " + shown(name));
    for (guint i = 0; i < columns->len; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(columns, i));
        Column c{col, nameOf(col->name), col->col_type};
        if (!knownType(c.type))
            throw Refusal("the column " + shown(c.name) + " of table " + shown(name) + " is " + typeName(c.type)
                          + ", which the converter does not know");
        t.columns.push_back(std::move(c));
    }

    mdb_read_indices(def);
    // def->indices is checked for null; a table without one simply has no indexes.
    const guint indexCount = def->indices ? def->indices->len : 0;
    for (guint i = 0; i < indexCount; ++i) {
        const auto *idx = static_cast<const MdbIndex *>(g_ptr_array_index(def->indices, i));
        if (idx->index_type == 2) // a relationship's index: SQLite's indexes stand alone
            continue;
        Index index;
        index.name = nameOf(idx->name);
        index.unique = idx->flags & MDB_IDX_UNIQUE;
        // createTableSql uses the first index marked as primary as the key.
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
        // Non-table entries and entries libmdb does not report as user tables are skipped.
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        const std::string name = nameOf(entry->object_name);
        if (startsWithName(name, "MSys"))
            continue;
        // A clashing table name is refused, because a table cannot be renamed without breaking the
        // book; clashing index names are renamed in createIndexes instead.
        if (startsWithName(name, "sqlite_"))
            throw Refusal("the database has a table " + shown(name) + ", a name SQLite keeps for its own tables");
        tables.push_back(readTable(entry, name));
    }
    return tables;
}

// ---- what a book needs ----------------------------------------------------------------------

enum class Kind { Integer, Text, YesNo, DateTime };

// One column the book reads. Names are matched without case, and an optional column may be missing
// but must have the right kind when present.
struct Required
{
    const char *table;
    const char *column;
    Kind kind;
    bool optional = false;
};

// Only the listed columns are checked; extra tables and columns pass and are still copied.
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
    case Kind::Integer:
        return isInteger(type);
    case Kind::Text:
        return isText(type);
    case Kind::YesNo:
        return type == MDB_BOOL;
    case Kind::DateTime:
        return type == MDB_DATETIME;
    }
    // Reached only for a value outside the enum's four kinds.
    return false;
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Integer:
        return "Byte, Integer or Long Integer";
    case Kind::Text:
        return "Text or Memo";
    case Kind::YesNo:
        return "Yes/No";
    case Kind::DateTime:
        return "Date/Time";
    }
    return "";
}

void checkBookLayout(const std::vector<Table> &tables)
{
    // Entries are checked in list order and the first problem throws, so a message names one
    // missing or mistyped item.
    for (const Required &r : kRequired) {
        // If several tables match without case, the first in catalogue order is checked.
        auto table =
            std::find_if(tables.begin(), tables.end(), [&](const Table &t) { return sameName(t.name, r.table); });
        if (table == tables.end())
            throw Refusal("the database has no table " + shown(r.table));
        auto column = std::find_if(table->columns.begin(), table->columns.end(),
                                   [&](const Column &c) { return sameName(c.name, r.column); });
        if (column == table->columns.end()) {
            if (r.optional)
                continue;
            throw Refusal("the table " + shown(r.table) + " has no column " + shown(r.column));
        }
        // This also refuses an optional column that is present but of the wrong kind.
        if (!hasKind(column->type, r.kind))
            throw Refusal("the column " + shown(r.column) + " of table " + shown(r.table) + " is "
                          + typeName(column->type) + " where " + kindName(r.kind) + " is expected");
    }
}

} // namespace jet
