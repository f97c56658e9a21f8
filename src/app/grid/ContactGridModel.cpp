/*
 * Adapts the contact Query to Qt's table model: a view row is the query's record number minus one,
 * and a column is an entry of the grid's column list, mapped to a field index by resolveFields.
 * setDataSet registers an observer on the query, and the destructor or the next setDataSet removes
 * it. dataSetEvent turns the dataset's events into model resets, row repaints and cursor or state
 * signals. Cells are read from the query on each call, and setData writes back through the query's
 * current record.
 */
#include "app/grid/ContactGridModel.h"

#include "book/Query.h"
#include "book/SchemaNames.h"
#include "platform/Error.h"

ContactGridModel::ContactGridModel(QObject *parent) : QAbstractTableModel(parent)
{}

ContactGridModel::~ContactGridModel()
{
    // An id of -1 means no observer was registered.
    if (m_query && m_observer >= 0)
        m_query->removeObserver(m_observer);
}

void ContactGridModel::setDataSet(Query *dataSet)
{
    // The same dataset again keeps the observer and the view as they are.
    if (dataSet == m_query)
        return;
    // The swap happens inside a reset, so the view never counts rows of one query against fields
    // of another.
    beginResetModel();
    if (m_query && m_observer >= 0)
        m_query->removeObserver(m_observer);
    m_query = dataSet;
    m_observer = m_query ? m_query->addObserver([this](DataEvent e) { dataSetEvent(e); }) : -1;
    resolveFields();
    endResetModel();
    emit columnsReset();
}

void ContactGridModel::resolveFields()
{
    // With a closed or missing query every field index becomes -1, so cells read as empty.
    const bool open = m_query && m_query->isOpen();
    for (ContactGridColumn &c : m_columns) {
        const Field *f = open ? m_query->findField(c.fieldName) : nullptr;
        c.fieldIndex = f ? f->index() : -1;
    }
    // The contact's id field, or else the subscriber id, groups neighbouring rows into one contact
    // for placeFromDataSet.
    const Field *id = open ? m_query->findField(BookJoin::ContactId) : nullptr;
    if (!id && open)
        id = m_query->findField(BookColumn::SubscriberId);
    const Field *expand = open ? m_query->findField(BookColumn::ExpandValue) : nullptr;
    m_idField = id ? id->index() : -1;
    m_expandField = expand ? expand->index() : -1;
}

void ContactGridModel::dataSetEvent(DataEvent event)
{
    switch (event) {
    case DataEvent::Reset:
        // The rows (and perhaps the fields) changed as a whole: the view asks again for
        // what it shows, which is only the rows on screen.
        beginResetModel();
        resolveFields();
        endResetModel();
        emit columnsReset();
        // recNo counts from 1 and view rows from 0: recNo 1 is row 0, and a closed query gives -1.
        emit currentRowChanged(m_query && m_query->isOpen() ? m_query->recNo() - 1 : -1);
        break;
    case DataEvent::CurrentChanged:
        emit currentRowChanged(m_query->recNo() - 1);
        break;
    case DataEvent::RowChanged:
        // Only the current record's row is repainted, across all columns; recNo 0 means no current
        // record.
        if (m_query->recNo() > 0 && !m_columns.isEmpty()) {
            const int row = m_query->recNo() - 1;
            if (row < rowCount())
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
        break;
    case DataEvent::StateChanged:
        emit editStateChanged();
        break;
    }
}

// --- Columns ---------------------------------------------------------------------------------

void ContactGridModel::resetColumns(const QStringList &fieldNames)
{
    beginResetModel();
    // Every width, marker and caption set before is dropped; each caption starts as its field
    // name.
    m_columns.clear();
    for (const QString &name : fieldNames) {
        ContactGridColumn c;
        c.fieldName = name;
        c.caption = name;
        m_columns.append(c);
    }
    resolveFields();
    // A first width from the field's kind (a stored layout replaces it); never measured
    // from the rows, which may be many.
    for (ContactGridColumn &c : m_columns) {
        // A column whose field the dataset lacks keeps the struct's default width.
        if (c.fieldIndex < 0)
            continue;
        switch (m_query->field(c.fieldIndex).type()) {
        case FieldType::Boolean:
            c.width = 40;
            break;
        case FieldType::Integer:
            c.width = 70;
            break;
        case FieldType::Float:
            c.width = 80;
            break;
        case FieldType::DateTime:
            c.width = 90;
            break;
        case FieldType::LongText:
            c.width = 150;
            break;
        default:
            c.width = 120;
            break;
        }
    }
    endResetModel();
    emit columnsReset();
}

void ContactGridModel::updateColumn(int index, const std::function<void(ContactGridColumn &)> &change)
{
    if (index < 0 || index >= m_columns.size())
        return;
    change(m_columns[index]);
    emit headerDataChanged(Qt::Horizontal, index, index);
}

void ContactGridModel::moveColumn(int from, int to)
{
    // Equal or out-of-range indexes change nothing and send no reset.
    if (from == to || from < 0 || to < 0 || from >= m_columns.size() || to >= m_columns.size())
        return;
    // A column move is rare; a reset keeps the header a plain picture of the column list.
    beginResetModel();
    m_columns.move(from, to);
    endResetModel();
    emit columnsReset();
}

int ContactGridModel::columnOfField(const QString &fieldName) const
{
    // The match ignores case, and the first matching column wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ContactGridModel::expandColumn() const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].expandColumn)
            return i;
    return -1;
}

// --- Rows ------------------------------------------------------------------------------------

RowPlace ContactGridModel::placeFromDataSet(int recNo) const
{
    // Without both the id and expand fields, or for a recNo outside 1..rowCount, a row has no
    // place.
    if (m_idField < 0 || m_expandField < 0 || recNo < 1 || recNo > rowCount())
        return RowPlace::None;
    // A row whose expand value is 0 is outside any grouping.
    if (m_query->value(recNo - 1, m_expandField).toLongLong() == 0)
        return RowPlace::None;
    const QVariant id = m_query->value(recNo - 1, m_idField);
    // value() counts from 0, so recNo - 2 is the previous row and recNo the next. For recNo 3,
    // rows 2 and 4 are compared with it.
    return PlaceAmongNeighbours(recNo > 1 && m_query->value(recNo - 2, m_idField) == id,
                                recNo < rowCount() && m_query->value(recNo, m_idField) == id);
}

RowPlace ContactGridModel::place(int row) const
{
    if (row < 0 || row >= rowCount())
        return RowPlace::None;
    // The data module's row map counts records from 1, like recNo.
    return m_places ? m_places->PlaceOfRow(row + 1) : placeFromDataSet(row + 1);
}

qint64 ContactGridModel::expandValue(int row) const
{
    if (m_expandField < 0 || row < 0 || row >= rowCount())
        return 0;
    return m_query->value(row, m_expandField).toLongLong();
}

QString ContactGridModel::fieldText(int row, int column) const
{
    // Only the row is checked here; the column must already be in range.
    const int field = m_columns.at(column).fieldIndex;
    if (field < 0 || row < 0 || row >= rowCount())
        return {};
    return m_query->displayText(row, field);
}

QString ContactGridModel::cellText(int row, int column) const
{
    const ContactGridColumn &c = m_columns.at(column);
    // Picture columns draw from FlagRole and show no text.
    if (c.showsPictures())
        return {};
    // With duplicates hidden, only the first or single row of a contact shows the text.
    if (c.hideDuplicates) {
        const RowPlace p = place(row);
        if (p == RowPlace::Middle || p == RowPlace::Last)
            return {};
    }
    return fieldText(row, column);
}

bool ContactGridModel::isEditable(int column) const
{
    if (column < 0 || column >= m_columns.size() || !m_query || !m_query->isOpen())
        return false;
    const ContactGridColumn &c = m_columns.at(column);
    if (c.fieldIndex < 0 || c.showsPictures())
        return false;
    // Both the field and the dataset must allow changes.
    return !m_query->field(c.fieldIndex).isReadOnly() && m_query->canModify();
}

// --- QAbstractTableModel ---------------------------------------------------------------------

int ContactGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_query || !m_query->isOpen())
        return 0;
    return m_query->recordCount();
}

int ContactGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ContactGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const ContactGridColumn &c = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::EditRole:
    case FieldTextRole:
        return fieldText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (c.showsPictures())
            return int(Qt::AlignCenter);
        if (c.fieldIndex >= 0) {
            const FieldType t = m_query->field(c.fieldIndex).type();
            if (t == FieldType::Integer || t == FieldType::Float)
                return int(Qt::AlignRight | Qt::AlignVCenter);
        }
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case PlaceRole:
        return int(place(index.row()));
    case ExpandValueRole:
        return expandValue(index.row());
    case FlagRole: {
        if (c.fieldIndex < 0)
            return {};
        const QVariant v = m_query->value(index.row(), c.fieldIndex);
        // A Null field stays an invalid variant, so picture columns can tell Null from False.
        return v.isValid() ? QVariant(v.toBool() ? 1 : 0) : QVariant();
    }
    default:
        return {};
    }
}

bool ContactGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // m_writing makes a setData call that arrives while another is still running return false.
    if (role != Qt::EditRole || !index.isValid() || !isEditable(index.column()) || m_writing)
        return false;
    const ContactGridColumn &c = m_columns.at(index.column());
    m_writing = true;
    try {
        // field() reads the current record, so the cursor is moved to the edited row first.
        if (m_query->recNo() != index.row() + 1)
            m_query->setRecNo(index.row() + 1);
        Field &field = m_query->field(c.fieldIndex);
        QString text = value.toString();
        // The editor shows the mask's layout; the field keeps what the mask stores.
        if (!field.editMask().isEmpty())
            text = field.editMask().storedText(text);
        if (!m_query->isEditing()) {
            // Nothing typed into an untouched cell: no edit begins.
            const QString before = field.editMask().isEmpty() ? field.displayText() : field.asString();
            // Unchanged text reports success without putting the record into edit.
            if (text == before) {
                m_writing = false;
                return true;
            }
            m_query->edit();
        }
        field.setText(text);
    } catch (const QvSilentAbort &) {
        m_writing = false;
        return false;
    } catch (const QvError &e) {
        m_writing = false;
        emit errorOccurred(e.message(), c.fieldName);
        return false;
    }
    m_writing = false;
    return true;
}

QVariant ContactGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows have no title: the indicator column draws its own marks.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    const ContactGridColumn &c = m_columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return c.caption;
    case Qt::ToolTipRole:
        return c.titleHint.isEmpty() ? QVariant() : QVariant(c.titleHint);
    default:
        return {};
    }
}

Qt::ItemFlags ContactGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell can be selected and dragged; editing depends on isEditable.
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    if (isEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}
