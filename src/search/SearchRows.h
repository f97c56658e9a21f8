#pragma once

#include "book/Query.h"
#include "book/QueryStore.h"
#include "export/DataGrid.h"
#include "search/TextMatcher.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <unordered_map>
#include <vector>

class Field;
class Query;

// The text a cell is compared by, made where the value allows without building a string:
// a text value is viewed where it is kept, an integer is written into a small buffer, a
// Boolean is "True" or "False". Each view lasts until the next call.
class CellTextBuffer
{
public:
    // A value as its plain text; a date-time gives nothing here (the caller asks the
    // field, whose display rules apply). The value is kept while the view is used.
    QStringView plain(const QVariant &value);
    // The same for a value that outlives the view (a text is viewed where it is).
    QStringView inPlace(const QVariant &value);
    QStringView keep(QString text)
    {
        m_string = std::move(text);
        return m_string;
    }
    QStringView integer(qint64 value);

private:
    QVariant m_hold;
    QString m_string;
    char16_t m_digits[24] = {};
};

// The texts the cells of one query's fields are compared by (see ISearchRows::cellText),
// taken from cells as the query keeps them.
class StoredCellTexts
{
public:
    // One slot per name in order; a name the query lacks gives empty texts.
    void bind(const Query &query, const QStringList &fieldNames);
    // The cell's place among the query's fields for a slot; -1 when there is none.
    int fieldIndex(int slot) const { return m_slots[size_t(slot)].index; }
    const Field *field(int slot) const { return m_slots[size_t(slot)].field; }
    int slotCount() const { return int(m_slots.size()); }
    // A cell of the slot's field: its display text when formatted, else its plain value as
    // text. Valid until the next call, and while the cell's rows are kept.
    CellText text(const CellView &cell, int slot, bool formatted)
    {
        // Most cells a search compares are texts shown as kept: viewed where they are.
        const Slot &s = m_slots[size_t(slot)];
        if (cell.kind == CellKind::Text && s.field && !s.date && !(formatted && !s.field->editMask().isEmpty()))
            return cell.text;
        return convertedText(cell, s, formatted);
    }
    // Display texts of dates are remembered by their stored text, which is a view of the
    // rows: forget them before the rows go.
    void forgetDates() { m_dates.clear(); }

private:
    struct Slot
    {
        const Field *field = nullptr;
        int index = -1;
        bool date = false;
    };
    CellText convertedText(const CellView &cell, const Slot &s, bool formatted);

    std::vector<Slot> m_slots;
    // A book repeats few dates many times, and each one shown is a parse and a format.
    struct TextHash
    {
        size_t operator()(const CellText &text) const;
    };
    std::unordered_map<CellText, QString, TextHash> m_dates;
    CellTextBuffer m_buffer;
    std::vector<char16_t> m_masked, m_widened;
};

// What a book search compares: which fields, with what text, formatted or plain, and the
// edit masks the formatted texts go through (by field name). When the book query has to
// be read for a search, the rows are compared while they are read, and the walk that
// follows visits only the rows that hold a match.
struct BookSearchSpec
{
    QStringList fieldNames;
    TextMatcher matcher;
    bool formatted = true;
    QHash<QString, QString> masks;

    bool sameAs(const BookSearchSpec &other) const;
    // Sets the masks on the query's fields of those names.
    void setMasks(Query &query) const;
};

// The rows of a query that hold a match, as found while the query read them: one flag per
// row in the order they were read (Query::readNumber finds a row's), and whether any is set.
// When none is, a search needs the rows in no order at all.
struct ReadRowsThatMatch
{
    std::vector<bool> byReadNumber;
    bool any = false;
};

// Compares each row of a query with a search as the query reads it (see
// Query::readNextRowsWith): which rows hold a cell that matches, by the texts the
// search's walk compares. The search's edit masks are set on the fields first.
class MatchingRowsReader : public Query::IRowReader
{
public:
    explicit MatchingRowsReader(BookSearchSpec search) : m_search(std::move(search)) {}

    void fieldsReady(Query &query) override;
    void rowRead(const CellStore &store, int row) override;
    void rowsDone() override;

    // Whether the query's rows were all read.
    bool done() const { return m_done; }
    // Which rows hold a cell that matches.
    ReadRowsThatMatch take() { return std::move(m_matching); }

private:
    BookSearchSpec m_search;
    StoredCellTexts m_texts;
    // The cell last compared in each slot, as it is kept, and whether it matched.
    struct Above
    {
        CellStore::Slot kept;
        bool compared = false;
        bool matched = false;
    };
    std::vector<Above> m_above;
    // Slots whose texts are shown through an edit mask that adds no character a match can
    // begin with: a text there holds a match only if one of its own characters can begin it.
    std::vector<bool> m_ownCharactersOnly;
    ReadRowsThatMatch m_matching;
    bool m_done = false;
};

// The rows a search walks: the grid's own rows (the selected group) or the book query.
// Rows count from 0 in the data set's current order.
class ISearchRows
{
public:
    virtual ~ISearchRows() = default;

    virtual bool isOpen() const = 0;
    virtual int rowCount() const = 0;
    // -1 when there is no row.
    virtual int currentRow() const = 0;

    // The fields the walk reads, one slot per name in order; a name the rows do not have
    // gives empty texts.
    virtual void bindFields(const QStringList &fieldNames) = 0;
    // A bound field's text on a row: its display text (edit mask, date format) when
    // formatted, else its plain value as text. Valid until the next call.
    virtual CellText cellText(int row, int slot, bool formatted) = 0;
    // The contact (s.subscriber_id) of a row; none when the rows do not carry it.
    virtual std::optional<qint64> contactId(int row) = 0;
    // False when no cell of the row can match the search running (known beforehand for
    // some rows): the walk passes over the row without reading it.
    virtual bool rowMayMatch(int) const { return true; }

    // Around one walk: screen updates are suspended and the starting place noted; at the
    // end the matching row becomes current, or (matchRow -1) the rows go back to where
    // they stood or stay where the walk ran off (lastRow), as each kind does.
    virtual void beginWalk() = 0;
    virtual void endWalk(int matchRow, int lastRow) = 0;
};

// The grid's own data set through the grid interface: reading a row makes it the grid's
// current row (with screen updates suspended), and a search that finds nothing puts the
// grid back on its row and scroll position.
class GridSearchRows : public ISearchRows
{
public:
    explicit GridSearchRows(IDataGrid &grid) : m_grid(grid) {}

    bool isOpen() const override { return true; }
    int rowCount() const override;
    int currentRow() const override;
    void bindFields(const QStringList &fieldNames) override;
    CellText cellText(int row, int slot, bool formatted) override;
    std::optional<qint64> contactId(int row) override;
    void beginWalk() override;
    void endWalk(int matchRow, int lastRow) override;

    // Makes the first row whose field equals the value the grid's current row; false (and
    // the grid where it was) when none does. Screen updates are suspended meanwhile.
    static bool locate(IDataGrid &grid, const QString &fieldName, qint64 value);

private:
    void moveTo(int row);

    IDataGrid &m_grid;
    QList<IGridField *> m_slots;
    IGridField *m_contact = nullptr;
    GridPosition m_start;
    CellTextBuffer m_buffer;
};

// An open query read in place: cells are taken from the loaded rows without moving the
// cursor; the cursor is set once at the end of the walk (on the match, or on the row the
// walk ran off at).
class QuerySearchRows : public ISearchRows
{
public:
    explicit QuerySearchRows(Query &query) : m_query(query) {}

    bool isOpen() const override;
    int rowCount() const override;
    int currentRow() const override;
    void bindFields(const QStringList &fieldNames) override;
    CellText cellText(int row, int slot, bool formatted) override;
    std::optional<qint64> contactId(int row) override;
    void beginWalk() override;
    void endWalk(int matchRow, int lastRow) override;

    // The rows that can match this search, where they are known (they were found while
    // the rows were read); null: any row may.
    void limitTo(const ReadRowsThatMatch *mayMatch) { m_mayMatch = mayMatch; }
    bool rowMayMatch(int row) const override
    {
        if (!m_mayMatch)
            return true;
        if (!m_mayMatch->any)
            return false; // asks nothing of the rows, so they need not be put in order
        const int read = m_query.readNumber(row);
        return read < 0 || m_mayMatch->byReadNumber[size_t(read)];
    }

private:
    Query &m_query;
    StoredCellTexts m_texts;
    int m_contactField = -1;
    quint64 m_datesRead = ~quint64(0);
    const ReadRowsThatMatch *m_mayMatch = nullptr;
};
