/*
 * Carries out the dataset's changes to its rows and writes them back to the tables its fields came
 * from. edit snapshots the current row's slots into m_original; insert and append add a Null row
 * to the store and place it in m_order. post checks text lengths, then runs writeInsert or
 * writeUpdate inside a savepoint, and cancel puts the row back from the snapshot or drops the new
 * row. m_assigned, reset to all false by edit and insert, picks the columns that are written and
 * checked. remove deletes by key and renumbers m_order and m_readOrder to match the moved store
 * rows.
 */
#include "book/Query.h"

#include "book/Connection.h"
#include "book/JetSql.h"
#include "book/QueryCells.h"
#include "platform/Error.h"

#include <numeric>

#include <sqlite3.h>

// The dataset's changes: edit, insert, post, cancel and delete, written to the tables
// the fields came from.

using QueryCells::bindValue;
using QueryCells::readCell;

namespace {

// Undoes a savepoint's work when a write fails part-way.
class Savepoint
{
public:
    // The savepoint is opened before any statement of the write, so every statement of it can be
    // undone together.
    explicit Savepoint(Connection &c) : m_db(c.handle())
    {
        if (sqlite3_exec(m_db, "SAVEPOINT qv_post", nullptr, nullptr, nullptr) != SQLITE_OK)
            c.fail();
    }
    ~Savepoint()
    {
        // ROLLBACK TO leaves the savepoint on SQLite's stack, so RELEASE follows to close it.
        if (!m_released)
            sqlite3_exec(m_db, "ROLLBACK TO qv_post; RELEASE qv_post", nullptr, nullptr, nullptr);
    }
    void release(Connection &c)
    {
        if (sqlite3_exec(m_db, "RELEASE qv_post", nullptr, nullptr, nullptr) != SQLITE_OK)
            c.fail();
        // If c.fail throws, this is not reached and the destructor still rolls back.
        m_released = true;
    }

private:
    sqlite3 *m_db;
    bool m_released = false;
};

// A one-off statement for writing a row; finalized in every case.
class RowStatement
{
public:
    RowStatement(Connection &c, const QString &sql) : m_c(c)
    {
        if (sqlite3_prepare_v2(c.handle(), sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            c.fail();
    }
    ~RowStatement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt *get() const { return m_stmt; }
    // True only when a row came back; SQLITE_DONE gives false, and any other code goes to fail.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            m_c.fail();
        return rc == SQLITE_ROW;
    }

private:
    Connection &m_c;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace

// --- Changes -------------------------------------------------------------------------------

bool Query::canModify() const
{
    // Modifiable only when the dataset and its connection are open and at least one field is
    // writable.
    if (!isOpen() || !m_connection || !m_connection->isOpen())
        return false;
    for (const auto &f : m_fields)
        if (!f->isReadOnly())
            return true;
    return false;
}

void Query::edit()
{
    requireOpen();
    if (isEditing())
        return;
    // An empty dataset has no row to edit, so editing starts a new row instead.
    if (m_order.empty()) {
        insert();
        return;
    }
    if (!canModify())
        throw QvError(QStringLiteral("Cannot modify a read-only dataset"));
    const size_t n = m_fields.size();
    // Kept for cancel, and for writeUpdate, which finds the row by its key as it was read.
    m_original = m_store.rowSlots(currentRow());
    m_assigned.assign(n, false);
    m_modified = false;
    m_state = DataSetState::Edit;
    notify(DataEvent::StateChanged);
    if (afterEdit)
        afterEdit(*this);
}

void Query::insert()
{
    requireOpen();
    checkBrowseMode();
    // Any pending edit is posted or cancelled first; the new row goes at the current position, or
    // at 0 when there are no rows.
    placeNewRow(m_order.empty() ? 0 : m_pos);
}

void Query::append()
{
    requireOpen();
    checkBrowseMode();
    placeNewRow(int(m_order.size()));
}

void Query::placeNewRow(int at)
{
    if (!canModify())
        throw QvError(QStringLiteral("Cannot modify a read-only dataset"));
    // The new row's place in m_order is decided here, after settleOrder.
    settleOrder(); // a new row takes no part in the statement's order
    // cancel returns to this stored row if it is still in the order.
    m_rowBeforeInsert = currentRow();
    const int row = m_store.addRow();
    // The new stored row is always the last one, while its place in the order is at; e.g. m_order
    // {2,0,1} with at 1 becomes {2,3,0,1}, and m_pos is 1.
    m_order.insert(m_order.begin() + at, row);
    m_pos = at;
    m_bof = m_eof = false;
    m_assigned.assign(m_fields.size(), false);
    m_state = DataSetState::Insert;
    notify(DataEvent::Reset);
    if (onNewRecord) {
        // The state is Insert by now, so cancel here drops the new row before the error goes on.
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    // Cleared after the handler, so whatever m_modified the handler left does not decide post or
    // cancel in checkBrowseMode.
    m_modified = false;
}

void Query::cancel()
{
    if (!isEditing())
        return;
    if (m_state == DataSetState::Insert) {
        // The new row is always the last stored one.
        m_order.erase(m_order.begin() + m_pos);
        // Works only because the new row was added last and no row was added since.
        m_store.truncate(m_store.rows() - 1);
        const auto back = std::find(m_order.begin(), m_order.end(), m_rowBeforeInsert);
        // When the earlier row is no longer in the order, the position is clamped; an empty order
        // gives -1.
        m_pos = back != m_order.end() ? int(back - m_order.begin()) : std::min(m_pos, int(m_order.size()) - 1);
        m_bof = m_eof = m_order.empty();
    } else {
        // The snapshot's texts and side values still exist, since the store frees nothing before
        // it is cleared.
        m_store.setRowSlots(currentRow(), m_original);
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    notify(DataEvent::Reset);
    if (afterCancel)
        afterCancel(*this);
}

void Query::post()
{
    if (!isEditing())
        return;
    if (beforePost)
        beforePost(*this);
    // Checked before anything is written, so a text that is too long writes nothing.
    checkSizes();
    if (m_state == DataSetState::Insert)
        writeInsert();
    else
        writeUpdate();
    // Reached only when the write succeeded; a throw from it leaves the state unchanged, and the
    // savepoint undoes any partial write.
    m_state = DataSetState::Browse;
    m_modified = false;
    notify(DataEvent::RowChanged);
    notify(DataEvent::StateChanged);
    if (afterPost)
        afterPost(*this);
}

void Query::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

namespace {

// The writable fields of one table among those to write, one per base column.
QList<const Field *> columnsOf(const std::vector<std::unique_ptr<Field>> &fields, const QString &table,
                               const std::vector<bool> &wanted)
{
    // Skips other tables, read-only or unwanted fields, and a second field showing an origin
    // already taken (compared without case), so each column is written once, by the first field
    // showing it.
    QList<const Field *> out;
    QStringList origins;
    for (const auto &f : fields) {
        if (f->tableName() != table || f->isReadOnly() || !wanted[size_t(f->index())]
            || origins.contains(f->originName(), Qt::CaseInsensitive))
            continue;
        origins.append(f->originName());
        out.append(f.get());
    }
    return out;
}

QStringList tablesOf(const std::vector<std::unique_ptr<Field>> &fields)
{
    // In the order the tables' first writable fields come.
    QStringList tables;
    for (const auto &f : fields)
        if (!f->isReadOnly() && !tables.contains(f->tableName()))
            tables.append(f->tableName());
    return tables;
}

} // namespace

// A new row goes to every table that was given a value, in the order the tables' columns
// come in the result (the contact before its data row); each inserted row is read back.
void Query::writeInsert()
{
    Connection &c = requireConnection();
    const size_t n = m_fields.size();
    const int row = currentRow();
    // Values are collected apart from the store, which is changed only after the savepoint is
    // released.
    std::vector<QVariant> values(n);
    for (size_t i = 0; i < n; ++i)
        values[i] = m_store.value(row, int(i));
    std::vector<bool> readBack(n, false);
    const QStringList tables = tablesOf(m_fields);
    auto hasValue = [&](const QList<const Field *> &columns) {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const Field *f) { return values[size_t(f->index())].isValid(); });
    };
    // True when any assigned writable field of any table holds a non-null value.
    bool anyValue = false;
    for (const QString &table : tables)
        anyValue = anyValue || hasValue(columnsOf(m_fields, table, m_assigned));
    Savepoint savepoint(c);
    for (qsizetype t = 0; t < tables.size(); ++t) {
        // With values, only tables given one get a row; without, only the first table does, e.g.
        // tables {A, B} with nothing set give just INSERT INTO A DEFAULT VALUES.
        const QList<const Field *> columns = columnsOf(m_fields, tables[t], m_assigned);
        // A row given no value at all still becomes a row of the first table.
        if (anyValue ? !hasValue(columns) : t > 0)
            continue;
        QStringList names, marks;
        for (const Field *f : columns) {
            names.append(JetSql::quote(f->originName()));
            marks.append(QStringLiteral("?"));
        }
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(JetSql::quote(tables[t]))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(JetSql::quote(tables[t]), names.join(u','), marks.join(u','));
        RowStatement stmt(c, sql);
        for (qsizetype i = 0; i < columns.size(); ++i)
            bindValue(stmt.get(), int(i) + 1, values[size_t(columns[i]->index())]);
        stmt.step();
        // The rowid of the row just inserted, used to read that row back.
        const qint64 rowid = sqlite3_last_insert_rowid(c.handle());

        // Read the row back: keys the database assigned, column defaults.
        const QList<const Field *> all = columnsOf(m_fields, tables[t], std::vector<bool>(n, true));
        QStringList cols;
        for (const Field *f : all)
            cols.append(JetSql::quote(f->originName()));
        // Every writable column of the table is read back, not only those written, so
        // database-assigned keys and defaults reach the row.
        RowStatement back(
            c, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(u','), JetSql::quote(tables[t])));
        sqlite3_bind_int64(back.get(), 1, rowid);
        // When no row is found, nothing is read back and the values as given stay.
        if (back.step())
            for (qsizetype i = 0; i < all.size(); ++i)
                for (const auto &f : m_fields) // every field showing that column
                    if (f->tableName() == tables[t]
                        && f->originName().compare(all[i]->originName(), Qt::CaseInsensitive) == 0) {
                        values[size_t(f->index())] = readCell(back.get(), int(i), f->type());
                        readBack[size_t(f->index())] = true;
                    }
    }
    // The store is updated only after the savepoint is released, so a failed write leaves the row
    // as the user entered it.
    savepoint.release(c);
    for (size_t i = 0; i < n; ++i)
        if (readBack[i])
            m_store.setValue(row, int(i), values[i]);
}

// Changed columns go to their tables by key; the key is taken from the row as it was read.
void Query::writeUpdate()
{
    Connection &c = requireConnection();
    const int row = currentRow();
    Savepoint savepoint(c);
    for (const QString &table : tablesOf(m_fields)) {
        const QList<const Field *> columns = columnsOf(m_fields, table, m_assigned);
        // Tables with no assigned column are not touched.
        if (columns.isEmpty())
            continue;
        QList<const Field *> keys;
        for (const auto &f : m_fields)
            if (f->tableName() == table && f->isKey())
                keys.append(f.get());
        if (keys.isEmpty())
            throw QvError(
                QStringLiteral("The query holds no key of table '%1', so its row cannot be updated.").arg(table));
        QStringList sets, where;
        for (const Field *f : columns)
            sets.append(JetSql::quote(f->originName()) + QStringLiteral(" = ?"));
        for (const Field *f : keys)
            where.append(JetSql::quote(f->originName()) + QStringLiteral(" = ?"));
        RowStatement stmt(
            c, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                   .arg(JetSql::quote(table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))));
        int i = 1;
        for (const Field *f : columns)
            bindValue(stmt.get(), i++, m_store.view(row, f->index()));
        // Keys come from m_original, so a changed key still finds its row; e.g. SET a = ?, k = ?
        // WHERE k = ? binds the new a, the new k, then the old k.
        for (const Field *f : keys)
            bindValue(stmt.get(), i++, m_store.view(m_original[size_t(f->index())]));
        stmt.step();
        // No row changed means the key no longer matches; the throw rolls back tables already
        // updated.
        if (sqlite3_changes(c.handle()) == 0)
            throw QvError(QStringLiteral("Row cannot be located for updating. Some values may have been changed "
                                         "since it was last read."));
    }
    savepoint.release(c);
}

// The database keeps text of any length, whatever a column declares; a text longer than
// its column allows is refused here, as the book's own engine always refused it, so no
// book holds what its columns do not.
void Query::checkSizes() const
{
    const int row = currentRow();
    for (const auto &f : m_fields) {
        // A size of 0 or less sets no limit; only fields given a value in this edit are checked.
        if (f->size() <= 0 || !m_assigned[size_t(f->index())])
            continue;
        const CellView v = m_store.view(row, f->index());
        if (v.kind != CellKind::Text)
            continue;
        // A one-byte text has one character per byte; in UTF-16 each surrogate pair is counted
        // once by leaving out its low half, e.g. three units holding one pair make two characters.
        const QStringView text = v.text.isWide() ? v.text.utf16() : QStringView();
        const qsizetype length =
            v.text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
        if (length > f->size())
            throw QvError(QStringLiteral("The text for the field \"%1\" is %2 characters long, but the field holds at "
                                         "most %3 characters. Please shorten it.")
                              .arg(f->name())
                              .arg(length)
                              .arg(f->size()));
    }
}

void Query::remove()
{
    requireOpen();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_order.empty())
        throw QvError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // An edit is undone first, so the keys below are those read from the database.
    cancel(); // pending changes of the row go with it
    const QStringList tables = tablesOf(m_fields);
    // Only a query whose writable fields all come from one table can delete.
    if (tables.size() != 1)
        throw QvError(QStringLiteral("A row of a query over several tables cannot be deleted."));
    QList<const Field *> keys;
    for (const auto &f : m_fields)
        if (f->tableName() == tables.first() && f->isKey())
            keys.append(f.get());
    if (keys.isEmpty())
        throw QvError(
            QStringLiteral("The query holds no key of table '%1', so its row cannot be deleted.").arg(tables.first()));

    Connection &c = requireConnection();
    const int row = currentRow();
    QStringList where;
    for (const Field *f : keys)
        where.append(JetSql::quote(f->originName()) + QStringLiteral(" = ?"));
    {
        RowStatement stmt(c, QStringLiteral("DELETE FROM %1 WHERE %2")
                                 .arg(JetSql::quote(tables.first()), where.join(QStringLiteral(" AND "))));
        int i = 1;
        for (const Field *f : keys)
            bindValue(stmt.get(), i++, m_store.view(row, f->index()));
        stmt.step();
        if (sqlite3_changes(c.handle()) == 0)
            throw QvError(QStringLiteral("Row cannot be located for deleting. Some values may have been changed "
                                         "since it was last read."));
    }

    // The row leaves the result; stored rows after it move up one place.
    m_store.removeRow(row);
    if (row < m_readRows) {
        // An empty m_readOrder stands for reading order; it is filled with 0, 1, 2… before a row
        // is taken out.
        if (m_readOrder.empty()) {
            m_readOrder.resize(size_t(m_readRows));
            std::iota(m_readOrder.begin(), m_readOrder.end(), 0);
        }
        // The read numbers stay those of the rows still held, one after another.
        const int gone = m_readOrder[size_t(row)];
        // E.g. {2,0,1} with row 0 removed: gone is 2, leaving {0,1}.
        m_readOrder.erase(m_readOrder.begin() + row);
        for (int &n : m_readOrder)
            if (n > gone)
                --n;
        --m_readRows;
    }
    m_order.erase(m_order.begin() + m_pos);
    // Stored rows after the removed one moved up one place, so the numbers in the order that point
    // at them move down by one.
    for (int &r : m_order)
        if (r > row)
            --r;
    ++m_run; // bookmarks name stored rows, which have moved
    // When the last row in the order was removed, the position moves to the new last row, or to -1
    // when none remain.
    if (m_pos >= int(m_order.size()))
        m_pos = int(m_order.size()) - 1;
    m_bof = m_eof = m_order.empty();
    notify(DataEvent::Reset);
}
