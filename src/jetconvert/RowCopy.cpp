#include "RowCopy.h"

#include "JetDate.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace jet {

namespace {

struct StatementFinalize
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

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

// A Double (and a date, which Jet keeps as one) as stored: eight bytes, little-endian.
double littleEndianDouble(const unsigned char *p)
{
    const uint64_t bits = littleEndian(p, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

class RowCopier
{
public:
    RowCopier(MdbHandle *mdb, Table &table, sqlite3 *db)
        : m_mdb(mdb), m_table(table), m_db(db), m_values(table.columns.size()), m_lengths(table.columns.size())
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
            if (isText(m_table.columns[i].type) && !isNull(i) && std::strlen(text(i)) + 4 >= m_bindSize)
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
            throw Refusal("a value in column " + shown(m_table.columns[i].name) + " of table " + shown(m_table.name)
                          + " is damaged");
        return m_mdb->pg_buf + col->cur_value_start;
    }

    // What the 12-byte head of a memo in its row says the text's stored bytes are (the text
    // itself follows the head in the row, or lies on pages of its own).
    uint64_t memoStoredSize(size_t i) const
    {
        const MdbColumn *col = m_table.columns[i].mdb;
        const long pageSize = std::min<long>(m_mdb->fmt->pg_size, sizeof m_mdb->pg_buf);
        if (col->cur_value_len < 12 || col->cur_value_start < 0 || col->cur_value_start + 12L > pageSize)
            throw Refusal("a value in column " + shown(m_table.columns[i].name) + " of table " + shown(m_table.name)
                          + " is damaged");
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
        case MDB_DOUBLE:
            sqlite3_bind_double(st, param, littleEndianDouble(raw(i, 8)));
            break;
        case MDB_DATETIME: {
            const auto date = jetDateText(littleEndianDouble(raw(i, 8)));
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

void copyRows(MdbHandle *mdb, Table &table, sqlite3 *db, Progress &progress)
{
    RowCopier(mdb, table, db).copy(progress);
}

} // namespace jet
