#include "search/BookQuery.h"

#include "book/Connection.h"
#include "book/SchemaNames.h"
#include "export/DataGrid.h"
#include <optional>

const QString TBookQuery::Text = QStringLiteral("SELECT * FROM %1 s, %2 d WHERE (%3 = %4) ORDER BY %5, %6")
                                     .arg(BookTable::Subscribers, BookTable::Data, BookJoin::ContactId,
                                          BookJoin::RowContactId, BookColumn::Name, BookColumn::IsMain);

TBookQuery::TBookQuery()
{
    qBook.setSql(Text);
    // The statement's rows are the data rows, each with its contact: read so, each
    // contact's cells are taken from the book once rather than once for each of its rows.
    qBook.readAsKeyJoin({BookTable::Subscribers, BookColumn::SubscriberId, BookTable::Data, BookColumn::SubscriberId});
    // A search compares the rows as they are read; one that finds nothing never needs
    // them in order.
    qBook.orderRowsWhenNeeded(true);
}

namespace {

const QStringList kMaskedFields = {BookColumn::Phone, BookColumn::Icq};

} // namespace

void TBookQuery::refresh(Connection &connection, const BookSearchSpec *search)
{
    qBook.setConnection(&connection);
    const bool open = qBook.isOpen();
    const qint64 now = connection.changeCount();
    if (open && now == m_readAt) {
        if (search) {
            search->setMasks(qBook);
            // Rows still kept as they were read are compared for a new search as cheaply
            // as when they were read, and one that finds nothing never puts them in order.
            if (!search->matcher.isEmpty() && !rowsThatMayMatch(*search)) {
                MatchingRowsReader comparer(*search);
                if (qBook.showRowsAsRead(comparer))
                    keepComparison(*search, comparer);
            }
        }
        return;
    }
    const int recNo = open ? qBook.recNo() : 0;
    const Field *rowId = open ? qBook.findField(BookColumn::DatarecId) : nullptr;
    const QVariant row = rowId && recNo > 0 ? rowId->value() : QVariant();

    m_compared = false;
    m_mayMatch = {};
    std::optional<MatchingRowsReader> comparer;
    if (search && !search->matcher.isEmpty())
        qBook.readNextRowsWith(&comparer.emplace(*search));
    // The reader serves this read only, also when the read fails before it starts.
    struct Forget
    {
        Query &q;
        ~Forget() { q.readNextRowsWith(nullptr); }
    } forget{qBook};
    if (open)
        qBook.requery();
    else
        qBook.open();
    m_readAt = now;
    if (comparer && comparer->done())
        keepComparison(*search, *comparer);
    if (search)
        search->setMasks(qBook); // also when the rows were read without comparing
    if (open && (!row.isValid() || !qBook.locate(BookColumn::DatarecId, row)))
        qBook.setRecNo(recNo);
}

void TBookQuery::keepComparison(const BookSearchSpec &search, MatchingRowsReader &comparer)
{
    m_comparedFor = search;
    m_mayMatch = comparer.take();
    m_comparedRun = qBook.rowsRead();
    m_compared = true;
}

const ReadRowsThatMatch *TBookQuery::rowsThatMayMatch(const BookSearchSpec &search) const
{
    // Rows added or removed since (the query keeps its run for a row added) void the flags.
    if (!m_compared || !qBook.isOpen() || qBook.rowsRead() != m_comparedRun || !m_comparedFor.sameAs(search)
        || size_t(qBook.recordCount()) != m_mayMatch.byReadNumber.size())
        return nullptr;
    return &m_mayMatch;
}

QHash<QString, QString> TBookQuery::masksOf(IDataGrid &grid)
{
    QHash<QString, QString> masks;
    for (const QString &name : kMaskedFields)
        if (IGridField *source = grid.fieldByName(name))
            masks.insert(name, source->editMask());
    return masks;
}

TBookQuery::Row TBookQuery::currentRow() const
{
    Row r;
    if (!qBook.isOpen() || qBook.recNo() < 1)
        return r;
    auto integer = [&](QLatin1StringView name, qint64 fallback) {
        const Field *f = qBook.findField(name);
        return f && !f->isNull() ? f->asInteger() : fallback;
    };
    r.contactId = integer(BookJoin::ContactId, -1);
    r.groupId = integer(BookColumn::GroupId, -1);
    r.datarecId = integer(BookColumn::DatarecId, -1);
    r.expandValue = integer(BookColumn::ExpandValue, 0);
    if (const Field *f = qBook.findField(BookColumn::IsMain))
        r.isMain = f->asBoolean();
    if (const Field *f = qBook.findField(BookColumn::Name))
        r.name = f->asString();
    return r;
}
