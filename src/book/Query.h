#pragma once

#include "book/Field.h"
#include "book/QueryOrder.h"
#include "book/QueryStore.h"
#include "platform/LargeMemory.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class Connection;
struct sqlite3_stmt;
namespace QueryCells {
class RankGatherer;
}

enum class DataSetState { Inactive, Browse, Edit, Insert };

// What observers (the grid's model, a data source) hear. Reset: rows, fields or order
// changed as a whole (open, close, requery, sort, a row added or removed, the end of a
// suspended walk). CurrentChanged: the cursor moved. RowChanged: values of the current
// row changed. StateChanged: browse, edit or insert began.
enum class DataEvent { Reset, CurrentChanged, RowChanged, StateChanged };

// A row's identity within one run of the query; it survives sorting, not a re-run.
struct Bookmark
{
    quint64 run = 0;
    int row = -1;
    bool isValid() const { return row >= 0; }
    bool operator==(const Bookmark &) const = default;
};

// A query and its client-side static result: open runs the statement once and holds all
// rows in memory; the cursor, sorting, locate and lookup work on those rows; edits are
// posted to the base tables at once (an UPDATE by key; a new row of a join inserts one
// row per table that got a value, in the order the tables' columns come, and reads the
// row back so keys the database assigns and column defaults show). A text longer than its
// column's declared length is refused when the row is posted.
//
// The text is kept in lines. ":name" placeholders are set by name; a value survives a
// change of text while its name still occurs; a placeholder without a value is Null, and
// so matches nothing.
class Query
{
public:
    explicit Query(Connection *connection = nullptr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setConnection(Connection *connection);
    Connection *connection() const { return m_connection; }

    // --- Text and placeholders. Changing the text closes the query and unprepares it.
    QString sql() const { return m_lines.join(u'\n'); }
    const QStringList &sqlLines() const { return m_lines; }
    void setSql(const QString &sql);
    void setSqlLines(const QStringList &lines);
    // Adds empty lines as needed to reach the line; setting a line to its text changes nothing.
    void setSqlLine(int line, const QString &text);

    const QStringList &parameterNames() const { return m_paramNames; }
    bool hasParameter(const QString &name) const;
    // Names without the colon, case ignored; an unknown name throws QvError.
    void setParameter(const QString &name, const QVariant &value);
    QVariant parameter(const QString &name) const;

    void prepare();
    void unprepare();
    bool isPrepared() const { return m_stmt != nullptr; }

    // --- Running.
    void open();
    void close();
    bool isOpen() const { return m_state != DataSetState::Inactive; }
    // Finishes a pending row (checkBrowseMode), runs the statement again with the current
    // placeholder values, keeps the sort and goes to the first row.
    void requery();
    // Runs a statement that returns no rows (Jet dialect accepted); returns the rows changed.
    int execute();

    // --- Fields.
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index) const { return *m_fields.at(size_t(index)); }
    // Case ignored; throws QvError when there is no such field.
    Field &fieldByName(const QString &name) const;
    Field *findField(const QString &name) const;

    // --- Cursor. Rows count from 1; moving first finishes a pending row (checkBrowseMode).
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_order.empty(); }
    // Every row of the result, a pending new row included.
    int recordCount() const { return int(m_order.size()); }
    // 0 when there is no row.
    int recNo() const { return m_pos + 1; }
    // Clamped to the rows there are.
    void setRecNo(int recNo);
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark &bookmark) const;
    // Throws QvError for a bookmark of another run.
    void gotoBookmark(const Bookmark &bookmark);
    // Goes to the first row (in the current order) whose field equals the value exactly;
    // false and no move when none does.
    bool locate(const QString &fieldName, const QVariant &value);
    // The result field of the first row whose key field equals the key value; Null when
    // none does. The cursor does not move.
    QVariant lookup(const QString &keyField, const QVariant &keyValue, const QString &resultField) const;

    // --- Any row without moving the cursor (for views); row from 0, in the current order.
    QVariant value(int row, int field) const;
    // The cell as it is kept, without a copy (a date-time is its stored text "yyyy-MM-dd
    // HH:mm:ss", which value() parses): for long walks that compare values in place. Valid
    // until the rows change.
    CellView storedCell(int row, int field) const
    {
        settleOrder();
        return m_store.view(m_order[size_t(row)], field);
    }
    QString displayText(int row, int field) const;
    Bookmark bookmarkAt(int row) const;
    // Changes whenever the rows are read anew; views of cells taken before are then no
    // longer valid.
    quint64 rowsRead() const { return m_run; }

    // --- Changes.
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    // A value was set since edit or insert began (values set by onNewRecord do not count).
    bool isModified() const { return m_modified; }
    bool canModify() const;
    // Edit on an empty result inserts.
    void edit();
    // A new row before the current one / after the last one.
    void insert();
    void append();
    // Runs beforePost, which may refuse by throwing (QvSilentAbort or QvError); writes the
    // row; returns to browse and runs afterPost. A failure keeps the row in editing.
    void post();
    void cancel();
    // Deletes the current row from its table (by key) and from the result; the next row
    // becomes current. A pending new row is cancelled instead. Only for a query over one
    // table: which rows of a join to delete is not the dataset's to guess.
    void remove();
    // Posts a pending row that was modified, cancels an untouched one.
    void checkBrowseMode();

    // --- Sorting in memory: "name, phone DESC". Text by the user's locale, Null first
    // (last when descending); rows that compare equal keep the query's order. An empty
    // text restores the query's order. Kept across requery, dropped by close.
    void sort(const QString &spec);
    const QString &sortSpec() const { return m_sortSpec; }

    // --- Long walks: observers hear nothing until the last enableControls, which sends one
    // Reset when anything happened in between.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // --- Looking at every row as it is read: work that has to see each row of a large
    // result does it while the row is fresh in memory, rather than in a second walk over
    // rows spread across memory. The reader serves the next open or requery only.
    class IRowReader
    {
    public:
        virtual ~IRowReader() = default;
        // Before the first row, the fields laid out (a reader may set their display rules).
        virtual void fieldsReady(Query &query) = 0;
        // The row-th row read (from 0), before the statement's order is applied.
        virtual void rowRead(const CellStore &store, int row) = 0;
        // Every row read. Where each one went in the query's order, readNumber tells.
        virtual void rowsDone() = 0;
    };
    void readNextRowsWith(IRowReader *reader) { m_rowReader = reader; }
    // The number (from 0) the row now at this place in the current order had when it was
    // read; -1 for a row added since.
    int readNumber(int row) const;
    // Shows the rows held to a reader as though they were being read now (fieldsReady,
    // each row in the order read, rowsDone) without reading them again, while they are
    // still kept as they were read: no order applied to them yet, none added or removed.
    // False otherwise, and the reader hears nothing.
    bool showRowsAsRead(IRowReader &reader);

    // --- Ordering when first needed. The statement's own ORDER BY, when the dataset does
    // it, is applied as the rows are read. A caller that often looks at no row in order
    // (a search that reads every row to compare it as it comes, and finds nothing) can
    // have it applied when a row is first asked for instead: until then only the count of
    // rows and the cursor's place are known.
    void orderRowsWhenNeeded(bool whenNeeded) { m_orderWhenNeeded = whenNeeded; }

    // --- A join read as two scans. The caller declares what its statement's rows are: the
    // rows of `many` in their stored order, each with the row of `one` whose integer primary
    // key `oneKey` equals the row's `manyKey` (a row without such a row of `one` is left
    // out), the statement's columns being columns of these two tables. SQLite runs such a
    // join as a lookup of `one` per row of `many`, decoding the row of `one` again for each
    // of its rows; here each table is read once, and the cells of a row of `one` are kept
    // once for all its rows. Where the tables do not fit (a column of another table, a key
    // that is not an integer primary key, placeholders) the statement runs as it stands.
    struct KeyJoin
    {
        QString one, oneKey, many, manyKey;
    };
    void readAsKeyJoin(const KeyJoin &join);
    // Whether the rows now held were read so.
    bool readAsKeyJoin() const { return m_readAsKeyJoin; }

    int addObserver(std::function<void(DataEvent)> observer);
    void removeObserver(int id);

    // The program's handlers (one each). beforePost may throw to refuse the post.
    std::function<void(Query &)> afterOpen;
    std::function<void(Query &)> beforeClose;
    std::function<void(Query &)> afterEdit;
    std::function<void(Query &)> beforePost;
    std::function<void(Query &)> afterPost;
    std::function<void(Query &)> afterCancel;
    std::function<void(Query &)> onNewRecord;

private:
    friend class Field;
    friend class Connection;

    struct Param
    {
        QString name;
        QVariant value;
    };

    void textChanged(const QStringList &lines);
    int parameterIndex(const QString &name) const;
    void connectionClosing();
    Connection &requireConnection() const;
    bool compile(Connection &c, const QString &text, bool mustSucceed);
    bool orderInMemory(Connection &c, const QList<QueryOrder::Term> &terms);
    // Puts the rows in the statement's order; returns where each row came from.
    LargeVector<int> orderRows(CellStore &store, std::vector<QueryCells::RankGatherer> &ranks) const;
    // One gatherer per term of the statement's ORDER BY done here.
    std::vector<QueryCells::RankGatherer> statementRanks() const;
    void settleOrder() const
    {
        if (m_orderPending)
            applyPendingOrder();
    }
    void applyPendingOrder() const;
    void bindParameters();
    void load();
    // Reads the rows as the declared join (see readAsKeyJoin) into an empty store, calling
    // rowDone for each row; false, with the store untouched by rows, where it cannot.
    bool loadKeyJoin(Connection &c, CellStore &store, const std::vector<FieldType> &types,
                     const std::function<void(int)> &rowDone);
    void unprepareKeyJoin();
    void applySort();
    void placeNewRow(int at);
    void checkSizes() const;
    void writeInsert();
    void writeUpdate();
    void readBack(const QString &table, qint64 rowid);
    void goTo(int pos);
    void requireOpen() const;
    void notify(DataEvent event);

    int currentRow() const;
    QVariant currentValue(int field) const;
    void setCurrentValue(int field, const QVariant &cellValue);

    Connection *m_connection = nullptr;
    QStringList m_lines;
    QStringList m_paramNames;
    QList<Param> m_params;
    QHash<QString, int> m_paramIndex; // case-folded name -> index into m_params
    sqlite3_stmt *m_stmt = nullptr;
    bool m_numbered = false; // prepared with "?n" for the names (see JetSql::numberParameters)
    // The statement's ORDER BY when the dataset does it (result column, descending).
    std::vector<std::pair<int, bool>> m_memoryOrder;
    IRowReader *m_rowReader = nullptr;
    std::optional<KeyJoin> m_keyJoin;
    sqlite3_stmt *m_oneScan = nullptr;
    sqlite3_stmt *m_manyScan = nullptr;
    bool m_readAsKeyJoin = false;

    DataSetState m_state = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    CellStore m_store;        // the rows as read (storage rows), new rows after them
    LargeVector<int> m_order; // display order -> storage row
    // Storage row -> its number in the read (empty: the same number), for the rows read.
    LargeVector<int> m_readOrder;
    int m_readRows = 0;
    bool m_orderWhenNeeded = false;
    bool m_orderPending = false; // the rows are kept as read; the statement's order is due
    quint64 m_run = 0;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;

    bool m_modified = false;
    std::vector<bool> m_assigned;            // fields set since edit or insert began
    std::vector<CellStore::Slot> m_original; // the row before edit
    int m_rowBeforeInsert = -1;              // storage row current before insert/append

    QString m_sortSpec;
    int m_disabled = 0;
    bool m_pendingReset = false;
    int m_nextObserver = 0;
    QList<std::pair<int, std::function<void(DataEvent)>>> m_observers;
};
