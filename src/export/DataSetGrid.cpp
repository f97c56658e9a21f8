/*
 * Presents a Query dataset to the grid interface. Rows map onto the query's 1-based record
 * numbers, and the edit commands pass straight to the query. Fields reach the grid through
 * FieldAdapter objects that hold references to the query's Field objects, not copies. setColumns
 * keeps one adapter slot per column, and fieldByName caches the adapters it hands out. Columns,
 * selection and look are stored values that only setDefaultColumns derives from the query.
 */
#include "export/DataSetGrid.h"

#include "book/Query.h"

// The IGridField view of one Field; every call reads the referenced Field again, so the adapter
// never holds a value of its own.
class TDataSetGrid::FieldAdapter : public IGridField
{
public:
    explicit FieldAdapter(Field &field) : m_field(field) {}

    Kind kind() const override { return TDataSetGrid::kindOf(m_field); }
    QVariant value() const override { return m_field.value(); }
    QString displayText(const QString &displayFormat) const override
    {
        // A display format is used only for date-time values; with an empty format, or any other
        // value type, the field's own display text is returned.
        if (!displayFormat.isEmpty()) {
            const QVariant v = m_field.value();
            if (v.metaType().id() == QMetaType::QDateTime)
                return v.toDateTime().toString(displayFormat);
        }
        return m_field.displayText();
    }
    QString editMask() const override { return m_field.editMask().text(); }
    bool readOnly() const override { return m_field.isReadOnly(); }
    void setText(const QString &text) override { m_field.setText(text); }
    void setValue(const QVariant &value) override { m_field.setValue(value); }
    const Field *field() const { return &m_field; }

private:
    Field &m_field;
};

TDataSetGrid::TDataSetGrid(Query &dataSet) : m_query(dataSet)
{}

TDataSetGrid::~TDataSetGrid() = default;

// Each listed field type maps to the kind of the same name; Unknown falls through to
// Kind::Unknown, and no field type gives Kind::Binary.
IGridField::Kind TDataSetGrid::kindOf(const Field &field)
{
    switch (field.type()) {
    case FieldType::Integer:
        return IGridField::Kind::Integer;
    case FieldType::Float:
        return IGridField::Kind::Float;
    case FieldType::Boolean:
        return IGridField::Kind::Boolean;
    case FieldType::Text:
        return IGridField::Kind::Text;
    case FieldType::LongText:
        return IGridField::Kind::LongText;
    case FieldType::DateTime:
        return IGridField::Kind::DateTime;
    case FieldType::Unknown:
        break;
    }
    return IGridField::Kind::Unknown;
}

void TDataSetGrid::setDefaultColumns()
{
    QList<GridColumn> columns;
    for (int i = 0; i < m_query.fieldCount(); ++i) {
        const Field &f = m_query.field(i);
        // Hidden fields are skipped, so a column index need not equal its field index.
        if (!f.isVisible())
            continue;
        GridColumn c;
        c.fieldName = f.name();
        c.titleCaption = f.name();
        const Field *field = &f;
        if (field->type() == FieldType::Integer || field->type() == FieldType::Float)
            c.alignment = CellAlignment::Right;
        columns.append(c);
    }
    setColumns(columns);
}

void TDataSetGrid::setColumns(const QList<GridColumn> &columns)
{
    // m_fields runs in step with m_columns. A column with an empty field name, or a name the query
    // does not find, gets a null slot, and columnField returns that null.
    m_columns = columns;
    m_fields.clear();
    // Clearing m_named also ends every adapter pointer that fieldByName handed out earlier.
    m_named.clear();
    for (const GridColumn &c : m_columns) {
        Field *f = c.fieldName.isEmpty() ? nullptr : m_query.findField(c.fieldName);
        m_fields.push_back(f ? std::make_unique<FieldAdapter>(*f) : nullptr);
    }
}

IGridField *TDataSetGrid::columnField(int index)
{
    // An out-of-range index gives null here, whereas column() goes through at().
    return index >= 0 && size_t(index) < m_fields.size() ? m_fields[size_t(index)].get() : nullptr;
}

IGridField *TDataSetGrid::fieldByName(const QString &name)
{
    Field *f = m_query.isOpen() ? m_query.findField(name) : nullptr;
    if (!f)
        return nullptr;
    // A linear search reuses the adapter already made for the same Field, so asking twice returns
    // the same pointer and the list grows by at most one per distinct field.
    for (const auto &adapter : m_named)
        if (adapter->field() == f)
            return adapter.get();
    m_named.push_back(std::make_unique<FieldAdapter>(*f));
    return m_named.back().get();
}

int TDataSetGrid::rowCount() const
{
    return m_query.isOpen() ? m_query.recordCount() : 0;
}

int TDataSetGrid::currentRow() const
{
    // Record numbers start at 1, so record 1 is row 0; a closed query gives -1 here and 0 rows.
    return m_query.isOpen() ? m_query.recNo() - 1 : -1;
}

void TDataSetGrid::setCurrentRow(int row)
{
    m_query.setRecNo(row + 1);
}

GridPosition TDataSetGrid::position() const
{
    GridPosition p;
    p.row = currentRow();
    const Bookmark b = m_query.isOpen() ? m_query.bookmark() : Bookmark{};
    if (b.isValid())
        p.token = QVariantList{QVariant::fromValue(b.run), b.row};
    return p;
}

void TDataSetGrid::setPosition(const GridPosition &position)
{
    if (!m_query.isOpen())
        return;
    const QVariantList t = position.token.toList();
    // A bookmark the query still accepts wins; otherwise the stored row is used. For example, a
    // stale token with row 3 gives setRecNo(4), while a row of -1 leaves the position unchanged.
    if (t.size() == 2) {
        const Bookmark b{t[0].toULongLong(), t[1].toInt()};
        if (m_query.bookmarkValid(b)) {
            m_query.gotoBookmark(b);
            return;
        }
    }
    if (position.row >= 0)
        m_query.setRecNo(position.row + 1);
}

void TDataSetGrid::disableUpdates()
{
    m_query.disableControls();
}

void TDataSetGrid::enableUpdates()
{
    m_query.enableControls();
}

GridEditState TDataSetGrid::editState() const
{
    switch (m_query.state()) {
    case DataSetState::Edit:
        return GridEditState::Edit;
    case DataSetState::Insert:
        return GridEditState::Insert;
    // Every other query state is reported as Browse.
    default:
        return GridEditState::Browse;
    }
}

bool TDataSetGrid::newRowAtEnd() const
{
    // True only while inserting with the current record number equal to the record count.
    return m_query.state() == DataSetState::Insert && m_query.recNo() == m_query.recordCount();
}

bool TDataSetGrid::canModify() const
{
    return m_query.canModify();
}

void TDataSetGrid::edit()
{
    m_query.edit();
}

void TDataSetGrid::insertRow()
{
    m_query.insert();
}

void TDataSetGrid::appendRow()
{
    m_query.append();
}

void TDataSetGrid::post()
{
    m_query.post();
}

void TDataSetGrid::cancel()
{
    m_query.cancel();
}
