/*
 * Presents a Query as a Qt table model, with its fields as columns and its records as rows, and
 * writes edits back through it. An observer on the query turns its Reset, CurrentChanged,
 * RowChanged and StateChanged events into model signals, keeping the counted rows and the current
 * row in step. While a row is being inserted or removed, sourceRow maps each row the views still
 * count onto the query. Edits pass from setData to storeText or writeFlag, then to writeCell,
 * which moves the query to the row and puts it in edit mode with m_writing set. Titles, flag texts
 * and value histories are kept by lowercased field name.
 */
#include "contact/ContactDataModel.h"

#include "book/SchemaNames.h"
#include "platform/Error.h"
#include "settings/ValueHistory.h"

namespace {

// The flag a value column marks active when a value is typed into its empty cell.
QString flagOfValue(const QString &field)
{
    // The field name is lowercased before the lookup. A field without an entry gives an empty
    // string, which storeText takes as no flag to set.
    static const QHash<QString, QString> flags = {{BookColumn::Phone, BookColumn::PActive},
                                                  {BookColumn::Address, BookColumn::AActive},
                                                  {BookColumn::EMail, BookColumn::EActive},
                                                  {BookColumn::Url, BookColumn::UActive}};
    return flags.value(field.toLower());
}

} // namespace

ContactDataModel::ContactDataModel(QObject *parent) : QAbstractTableModel(parent)
{}

ContactDataModel::~ContactDataModel()
{
    // Removing the observer keeps the query from calling back into a model that no longer exists.
    if (m_query && m_observer >= 0)
        m_query->removeObserver(m_observer);
}

void ContactDataModel::setDataSet(Query *dataSet)
{
    // Setting the same query again does nothing. Before another query is taken, the old observer
    // is removed; -1 marks that no observer is registered.
    if (dataSet == m_query)
        return;
    if (m_query && m_observer >= 0)
        m_query->removeObserver(m_observer);
    m_query = dataSet;
    m_observer = m_query ? m_query->addObserver([this](DataEvent e) { dataSetEvent(e); }) : -1;
    resetAll();
}

void ContactDataModel::resetAll()
{
    beginResetModel();
    m_fields.clear();
    if (m_query && m_query->isOpen())
        for (int i = 0; i < m_query->fieldCount(); ++i)
            m_fields.append(m_query->field(i).name());
    m_rows = m_query && m_query->isOpen() ? m_query->recordCount() : 0;
    m_current = currentRow();
    endResetModel();
    emit currentRowChanged(m_current);
}

int ContactDataModel::currentRow() const
{
    // recNo counts from 1 and the model from 0, so record 3 is row 2; the result is -1 when there
    // is no current record.
    return m_query && m_query->isOpen() && !m_query->isEmpty() ? m_query->recNo() - 1 : -1;
}

void ContactDataModel::dataSetEvent(DataEvent event)
{
    // The views follow the dataset while they hear of its change; none moves it meanwhile.
    const bool was = m_notifying;
    // A nested event finds m_notifying already set and restores it unchanged. Only the outermost
    // call emits currentRowChanged here, and never for RowChanged or StateChanged.
    m_notifying = true;
    handleDataSetEvent(event);
    m_notifying = was;
    if (!was && event != DataEvent::RowChanged && event != DataEvent::StateChanged)
        emit currentRowChanged(m_current);
}

void ContactDataModel::handleDataSetEvent(DataEvent event)
{
    switch (event) {
    case DataEvent::Reset: {
        QStringList fields;
        if (m_query->isOpen())
            for (int i = 0; i < m_query->fieldCount(); ++i)
                fields.append(m_query->field(i).name());
        const int rows = m_query->isOpen() ? m_query->recordCount() : 0;
        const int now = currentRow();
        // A change of columns, or no columns at all, needs a full reset; only changes in the row
        // count are followed step by step.
        if (fields != m_fields || fields.isEmpty()) {
            resetAll();
            return;
        }
        // The dataset has changed already; while the views hear about it, the rows they
        // still count are read where they are now.
        if (rows == m_rows + 1 && m_query->state() == DataSetState::Insert && now >= 0) {
            // A new row (insert before the current one, or append) is the current one.
            m_shiftFrom = now;
            // While beginInsertRows runs, the views still count the old rows, so m_shift makes
            // rows from now onward read one record further on. With 5 rows and now at 2, view row
            // 2 reads query row 3.
            m_shift = 1;
            beginInsertRows({}, now, now);
            m_rows = rows;
            m_shift = 0;
            endInsertRows();
        } else if (rows == m_rows - 1 && m_current >= 0 && m_current < m_rows) {
            // A cancelled new row or a deleted one: either was the current row.
            m_shiftFrom = m_current;
            // For a removal, the departing row reads as nothing and the rows after it read one
            // record back. Removing row 2 of 6 makes view row 3 read query row 2.
            m_shift = -1;
            beginRemoveRows({}, m_current, m_current);
            m_rows = rows;
            m_shift = 0;
            endRemoveRows();
        } else if (rows != m_rows) {
            // Any other change of count has no single row to point at, so the whole model is
            // reset.
            resetAll();
            return;
        }
        // Values in any row may have changed with the reset, so every cell is marked as changed.
        if (m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, int(m_fields.size()) - 1));
        m_current = now;
        emit currentRowChanged(now);
        break;
    }
    case DataEvent::CurrentChanged: {
        // Both the row just left and the new current row are redrawn; -1 and rows past the end are
        // skipped.
        const int previous = m_current;
        m_current = currentRow();
        // The current row is drawn apart in every grid.
        for (int row : {previous, m_current})
            if (row >= 0 && row < m_rows)
                emit dataChanged(index(row, 0), index(row, int(m_fields.size()) - 1));
        emit currentRowChanged(m_current);
        break;
    }
    case DataEvent::RowChanged:
        // A value typed into a cell editor is on the screen already.
        if (m_writing)
            break;
        if (m_current >= 0 && m_current < m_rows)
            emit dataChanged(index(m_current, 0), index(m_current, int(m_fields.size()) - 1));
        break;
    case DataEvent::StateChanged:
        emit editStateChanged();
        break;
    }
}

int ContactDataModel::columnOfField(const QString &field) const
{
    // Names are compared without case; the result is -1 when no column has the name.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ContactDataModel::fieldName(int column) const
{
    return m_fields.value(column);
}

bool ContactDataModel::isFlagColumn(int column) const
{
    // A flag column is any Boolean field, read from the query itself rather than from the cached
    // names.
    return m_query && column >= 0 && column < m_query->fieldCount()
           && m_query->field(column).type() == FieldType::Boolean;
}

void ContactDataModel::setFlagTexts(const QString &field, const QString &trueText, const QString &falseText)
{
    // Keys are lowercased here as in every lookup, so the case a caller uses does not matter.
    m_flagTexts.insert(field.toLower(), {trueText, falseText});
}

void ContactDataModel::setFieldTitle(const QString &field, const QString &caption, const QIcon &picture,
                                     const QString &hint)
{
    m_titles.insert(field.toLower(), {caption, picture, hint});
    // A title set before its field exists is kept and is used once the column appears.
    if (const int column = columnOfField(field); column >= 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

QVariant ContactDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_fields.size())
        return {};
    const auto title = m_titles.find(m_fields[section].toLower());
    // A field without a title shows its own name as text and has no picture or hint.
    if (title == m_titles.end())
        return role == Qt::DisplayRole ? QVariant(m_fields[section]) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return title->caption;
    case Qt::DecorationRole:
        return title->picture.isNull() ? QVariant() : QVariant(title->picture);
    case Qt::ToolTipRole:
        return title->hint.isEmpty() ? QVariant() : QVariant(title->hint);
    default:
        return {};
    }
}

void ContactDataModel::setHistory(const QString &field, TValueHistory *history)
{
    m_histories.insert(field.toLower(), history);
}

TValueHistory *ContactDataModel::history(int column) const
{
    return m_histories.value(fieldName(column).toLower());
}

int ContactDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ContactDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QString ContactDataModel::cellText(int row, int column) const
{
    if (!m_query || row < 0 || row >= m_query->recordCount() || column < 0 || column >= m_fields.size())
        return {};
    const QVariant v = m_query->value(row, column);
    // A flag with no value shows nothing, and one with texts shows its true or false text. Any
    // other value uses the field's own display text.
    if (isFlagColumn(column)) {
        if (!v.isValid())
            return {};
        const auto texts = m_flagTexts.find(m_fields[column].toLower());
        if (texts != m_flagTexts.end())
            return v.toBool() ? texts->first : texts->second;
    }
    return m_query->field(column).displayText(v);
}

int ContactDataModel::sourceRow(int row) const
{
    // m_shift is non-zero only during a row insert or removal; see the Reset case of
    // handleDataSetEvent.
    if (m_shift > 0 && row >= m_shiftFrom)
        return row + 1;
    if (m_shift < 0 && row >= m_shiftFrom)
        return row == m_shiftFrom ? -1 : row - 1; // the row going has nothing left to show
    return row;
}

QVariant ContactDataModel::data(const QModelIndex &index, int role) const
{
    // Rows past m_rows are refused even if the query already has them, because the views have not
    // yet been told of those rows.
    if (!index.isValid() || !m_query || index.row() >= m_rows)
        return {};
    const int row = sourceRow(index.row());
    if (row < 0 || row >= m_query->recordCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A flag shows only its check box unless it has texts of its own.
        if (isFlagColumn(index.column()) && !m_flagTexts.contains(m_fields[index.column()].toLower()))
            return {};
        return cellText(row, index.column());
    case Qt::ToolTipRole:
        return cellText(row, index.column());
    case Qt::EditRole:
        return isFlagColumn(index.column()) ? m_query->value(row, index.column())
                                            : QVariant(cellText(row, index.column()));
    case Qt::CheckStateRole:
        if (!isFlagColumn(index.column()))
            return {};
        return m_query->value(row, index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
    case CurrentRowRole:
        return index.row() == m_current;
    default:
        return {};
    }
}

Qt::ItemFlags ContactDataModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !m_query)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Read-only fields get neither flag. Writable flag fields get a check box, and other writable
    // fields get an editor.
    if (!m_query->field(index.column()).isReadOnly())
        f |= isFlagColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool ContactDataModel::atCurrent(int row) const
{
    return m_query && m_query->isOpen() && row >= 0 && row < m_rows && m_query->recNo() == row + 1;
}

bool ContactDataModel::beginWrite(int row)
{
    // setRecNo counts from 1. The check is repeated because the move may leave the query on
    // another record, and then nothing is written.
    if (!atCurrent(row))
        m_query->setRecNo(row + 1);
    if (!atCurrent(row))
        return false;
    if (!m_query->isEditing())
        m_query->edit();
    return true;
}

bool ContactDataModel::writeCell(int row, int column, const std::function<void(Field &)> &write)
{
    m_writing = true;
    bool ok = false;
    // A QvSilentAbort is dropped without a report, and a QvError goes to onError with the field
    // name. Both leave ok false, and m_writing is cleared after either.
    try {
        if (beginWrite(row)) {
            write(m_query->field(column));
            ok = true;
        }
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        if (onError)
            onError(e.message(), m_fields[column]);
    }
    m_writing = false;
    return ok;
}

bool ContactDataModel::writeText(int row, int column, const QString &text)
{
    if (m_writing || !m_query || column < 0 || column >= m_fields.size())
        return false;
    return writeCell(row, column, [&text](Field &field) {
        // With an edit mask, the typed text is turned into its stored form before it is written.
        const QString stored = field.editMask().isEmpty() ? text : field.editMask().storedText(text);
        // An emptied cell is no value at all.
        if (stored.isEmpty())
            field.setNull();
        else
            field.setText(stored);
    });
}

bool ContactDataModel::storeText(int row, int column, const QString &text, const QString &before)
{
    if (!m_query || column < 0 || column >= m_fields.size())
        return false;
    const Field &field = m_query->field(column);
    // If the stored form equals the old value, the call reports success with nothing written and
    // no history entry added.
    const QString stored = field.editMask().isEmpty() ? text : field.editMask().storedText(text);
    if (stored == before)
        return true;
    if (!writeText(row, column, text))
        return false;
    const QString flag = flagOfValue(m_fields[column]);
    // Typing a value into an empty cell also switches on its flag column when that column exists.
    // For example, a phone number typed into an empty phone cell sets PActive.
    if (before.isEmpty() && !flag.isEmpty()) {
        if (const int flagColumn = columnOfField(flag); flagColumn >= 0)
            writeFlag(row, flagColumn, true);
    }
    // The history receives the text as typed, not its stored form.
    if (TValueHistory *list = history(column))
        list->add(text);
    return true;
}

bool ContactDataModel::writeFlag(int row, int column, bool on)
{
    if (m_writing || !m_query || !isFlagColumn(column))
        return false;
    if (!writeCell(row, column, [on](Field &field) { field.setValue(on); }))
        return false;
    // The row's own change notices are held back while a cell is written (the text typed
    // is on the screen already); a flag is not typed, its check box must be drawn anew,
    // also when a value typed beside it set it.
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell);
    return true;
}

bool ContactDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    if (role == Qt::CheckStateRole)
        return writeFlag(index.row(), index.column(), value.toInt() == Qt::Checked);
    // The old value is read straight from the query at the view's row, as text.
    if (role == Qt::EditRole && !isFlagColumn(index.column()))
        return storeText(index.row(), index.column(), value.toString(),
                         m_query->value(index.row(), index.column()).toString());
    return false;
}
