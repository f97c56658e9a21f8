/*
 * Lets TFindEngine walk two kinds of rows and read each searched cell as text. GridSearchRows
 * moves a grid's current row and reads its fields. QuerySearchRows reads a query's stored cells by
 * row and field index without moving the record until the walk ends. CellTextBuffer and
 * StoredCellTexts turn values into CellText views that point into a buffer, a held variant, a date
 * cache or the store itself. MatchingRowsReader receives the book query's rows as they are read
 * and records, per row, whether any searched column matches. Both row kinds bind field names to
 * slots in search-column order, and beginWalk and endWalk bracket each walk.
 */
#include "search/SearchRows.h"

#include "book/Query.h"
#include "book/SchemaNames.h"

#include <QDateTime>

#include <algorithm>

namespace {

const QString kContactField = BookJoin::ContactId;

bool isDate(int type)
{
    // Dates and date-times are treated alike: neither has an in-place text, so callers lay them
    // out with the field's display text.
    return type == QMetaType::QDateTime || type == QMetaType::QDate;
}

// Suspends a grid's screen updates for a scope.
struct SuspendedGrid
{
    // Updates come back on every exit from the scope, including the early return true in locate.
    explicit SuspendedGrid(IDataGrid &g) : grid(g) { grid.disableUpdates(); }
    ~SuspendedGrid() { grid.enableUpdates(); }
    IDataGrid &grid;
};

} // namespace

// --- CellTextBuffer -----------------------------------------------------------------------------

QStringView CellTextBuffer::integer(qint64 v)
{
    // Digits are written backwards from the end of m_digits: -305 writes '5', '0', '3', then '-',
    // giving the view "-305"; the next call overwrites it.
    const bool negative = v < 0;
    char16_t *end = m_digits + std::size(m_digits);
    char16_t *p = end;
    // The magnitude as unsigned, so the smallest integer does not overflow.
    quint64 u = negative ? quint64(0) - quint64(v) : quint64(v);
    // A do-while, so zero still writes the single digit "0".
    do {
        *--p = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        *--p = u'-';
    return QStringView(p, end - p);
}

QStringView CellTextBuffer::inPlace(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        // A view into the variant's own string, valid only while that variant lives; this is why
        // plain holds string variants in m_hold.
        return *static_cast<const QString *>(value.constData());
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return integer(value.toLongLong());
    case QMetaType::Bool:
        // Booleans compare as the fixed words True and False.
        return value.toBool() ? QStringView(u"True") : QStringView(u"False");
    case QMetaType::UnknownType:
        return {};
    default:
        if (isDate(value.metaType().id()))
            return {};
        // Any other type is converted with toString and kept by the buffer.
        return keep(value.toString());
    }
}

QStringView CellTextBuffer::plain(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString) {
        m_hold = value; // shares the text; the view points into it
        return inPlace(m_hold);
    }
    return inPlace(value);
}

// --- GridSearchRows --------------------------------------------------------------------------------

int GridSearchRows::rowCount() const
{
    return m_grid.rowCount();
}

int GridSearchRows::currentRow() const
{
    return m_grid.currentRow();
}

void GridSearchRows::bindFields(const QStringList &fieldNames)
{
    m_slots.clear();
    for (const QString &name : fieldNames)
        m_slots.append(name.isEmpty() ? nullptr : m_grid.fieldByName(name));
    // Bound apart from the slots for contactId; with no such field, contactId gives nullopt and
    // hide-duplicates never applies.
    m_contact = m_grid.fieldByName(kContactField);
}

void GridSearchRows::moveTo(int row)
{
    if (m_grid.currentRow() != row)
        m_grid.setCurrentRow(row);
}

CellText GridSearchRows::cellText(int row, int slot, bool formatted)
{
    IGridField *f = m_slots.value(slot);
    if (!f)
        return {};
    // Grid fields read the current row, so the row is made current first.
    moveTo(row);
    const QVariant v = f->value();
    const int type = v.metaType().id();
    if (!v.isValid())
        return {};
    // Dates always go through the field's display text; when formatted, so do doubles and strings
    // with an edit mask. Everything else is compared as its plain value.
    if (isDate(type)
        || (formatted && (type == QMetaType::Double || (type == QMetaType::QString && !f->editMask().isEmpty()))))
        return m_buffer.keep(f->displayText());
    return m_buffer.plain(v);
}

std::optional<qint64> GridSearchRows::contactId(int row)
{
    if (!m_contact)
        return std::nullopt;
    moveTo(row);
    const QVariant v = m_contact->value();
    // A null contact gives nullopt, so such a row is never skipped as a duplicate.
    return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}

void GridSearchRows::beginWalk()
{
    // Kept so that a miss puts the grid back where the walk began.
    m_start = m_grid.position();
    m_grid.disableUpdates();
}

// The last-row argument is ignored: on a miss the grid returns to its starting position, while
// query rows stay where the walk stopped.
void GridSearchRows::endWalk(int matchRow, int)
{
    // Ends the walk's suspension, also when going back fails.
    struct Resume
    {
        IDataGrid &grid;
        ~Resume() { grid.enableUpdates(); }
    } resume{m_grid};
    if (matchRow >= 0)
        moveTo(matchRow);
    else
        m_grid.setPosition(m_start);
}

bool GridSearchRows::locate(IDataGrid &grid, const QString &fieldName, qint64 value)
{
    IGridField *f = grid.fieldByName(fieldName);
    if (!f)
        return false;
    const GridPosition start = grid.position();
    SuspendedGrid suspended{grid};
    const int rows = grid.rowCount();
    // Scans from row 0 by moving the current row and compares the field as an integer; the first
    // hit stays current.
    for (int r = 0; r < rows; ++r) {
        if (grid.currentRow() != r)
            grid.setCurrentRow(r);
        const QVariant v = f->value();
        if (v.isValid() && v.toLongLong() == value)
            return true;
    }
    grid.setPosition(start);
    return false;
}

// --- StoredCellTexts -------------------------------------------------------------------------------

void StoredCellTexts::bind(const Query &query, const QStringList &fieldNames)
{
    m_slots.clear();
    m_dates.clear();
    for (const QString &name : fieldNames) {
        Slot slot;
        slot.field = name.isEmpty() ? nullptr : query.findField(name);
        if (slot.field) {
            slot.index = slot.field->index();
            slot.date = slot.field->type() == FieldType::DateTime;
        }
        m_slots.push_back(slot);
    }
}

size_t StoredCellTexts::TextHash::operator()(const CellText &text) const
{
    // By characters, so that equal texts hash alike however they are kept.
    size_t h = 14695981039346656037ull;
    for (qsizetype i = 0; i < text.size(); ++i)
        h = (h ^ text.at(i)) * 1099511628211ull;
    return h;
}

CellText StoredCellTexts::convertedText(const CellView &v, const Slot &s, bool formatted)
{
    if (!s.field)
        return {};
    switch (v.kind) {
    case CellKind::Null:
        return {};
    case CellKind::Text:
        // Each distinct stored date text is laid out once and then served from m_dates; the cache
        // is keyed by views into stored rows.
        if (s.date) {
            auto it = m_dates.find(v.text);
            if (it == m_dates.end())
                it = m_dates.emplace(v.text, s.field->displayText(s.field->fromCell(v.toVariant()))).first;
            return it->second;
        }
        if (formatted && !s.field->editMask().isEmpty()) {
            QStringView stored = v.text.isWide() ? v.text.utf16() : QStringView();
            // A narrow stored text is widened into m_widened one byte per UTF-16 unit, because the
            // mask formats a QStringView.
            if (!v.text.isWide()) {
                const auto *narrow = static_cast<const uchar *>(v.text.data());
                m_widened.assign(narrow, narrow + v.text.size());
                stored = QStringView(m_widened.data(), qsizetype(m_widened.size()));
            }
            return s.field->editMask().format(stored, m_masked);
        }
        // Unmasked text is returned as stored, without a copy.
        return v.text;
    case CellKind::Integer:
        return m_buffer.integer(v.integer);
    case CellKind::Boolean:
        return v.integer ? QStringView(u"True") : QStringView(u"False");
    case CellKind::Float:
        // Floats use the field's display text when formatted, otherwise QVariant's plain
        // conversion.
        return m_buffer.keep(formatted ? s.field->displayText(v.real) : QVariant(v.real).toString());
    case CellKind::Other:
        return m_buffer.inPlace(*v.other);
    }
    return {};
}

// --- MatchingRowsReader ----------------------------------------------------------------------------

void BookSearchSpec::setMasks(Query &query) const
{
    // Mask names the query lacks are skipped.
    for (auto it = masks.cbegin(); it != masks.cend(); ++it)
        if (Field *f = query.findField(it.key()))
            f->setEditMask(it.value());
}

bool BookSearchSpec::sameAs(const BookSearchSpec &other) const
{
    // Matchers compare by text, type and case rather than identity, so two specs built from the
    // same options compare equal.
    return fieldNames == other.fieldNames && matcher.text() == other.matcher.text()
           && matcher.type() == other.matcher.type() && matcher.matchCase() == other.matcher.matchCase()
           && formatted == other.formatted && masks == other.masks;
}

void MatchingRowsReader::fieldsReady(Query &query)
{
    // Masks go on before binding, so the editMask checks below and the later text conversion see
    // them.
    m_search.setMasks(query);
    m_texts.bind(query, m_search.fieldNames);
    // Laying a text out through its mask costs more than looking at its characters.
    m_ownCharactersOnly.assign(size_t(m_texts.slotCount()), false);
    if (!m_search.formatted)
        return;
    // A slot whose mask keeps case and adds only characters the matcher cannot start with can
    // reject a text cell by its stored characters alone.
    for (int slot = 0; slot < m_texts.slotCount(); ++slot) {
        const Field *f = m_texts.field(slot);
        if (!f || f->editMask().isEmpty() || f->editMask().changesCase())
            continue;
        const QString added = f->editMask().addedCharacters();
        m_ownCharactersOnly[size_t(slot)] = std::none_of(
            added.cbegin(), added.cend(), [&](QChar c) { return m_search.matcher.mayStartWith(c.unicode()); });
    }
}

void MatchingRowsReader::rowRead(const CellStore &store, int row)
{
    // m_above is sized, and reset, when the first row arrives or the slot count changes.
    if (m_above.size() != size_t(m_texts.slotCount()))
        m_above.assign(size_t(m_texts.slotCount()), Above{});
    bool found = false;
    // A row matches when any searched column does; the loop stops at the first match.
    for (int slot = 0; slot < m_texts.slotCount() && !found; ++slot) {
        const int index = m_texts.fieldIndex(slot);
        if (index < 0)
            continue;
        // A joined query repeats a contact's cells on each of its rows, kept once: a cell
        // kept as the one last compared in this column is, is that value.
        const CellStore::Slot kept = store.slot(row, index);
        Above &above = m_above[size_t(slot)];
        if (above.compared && kept == above.kept) {
            found = above.matched;
            continue;
        }
        const CellView cell = store.view(kept);
        // If the matcher cannot start anywhere in the stored text, the cell is a miss without
        // laying it out.
        if (cell.kind == CellKind::Text && m_ownCharactersOnly[size_t(slot)] && !m_search.matcher.mayStartIn(cell.text))
            found = false; // nor can its text laid out through the mask
        else
            found = m_search.matcher.matches(m_texts.text(cell, slot, m_search.formatted));
        above.kept = kept;
        above.compared = true;
        above.matched = found;
    }
    // One verdict per row in read order; any records whether some row matched.
    m_matching.byReadNumber.push_back(found);
    m_matching.any = m_matching.any || found;
}

void MatchingRowsReader::rowsDone()
{
    m_done = true;
    m_texts.forgetDates(); // keyed by views of rows this reader is done with
}

// --- QuerySearchRows -------------------------------------------------------------------------------

bool QuerySearchRows::isOpen() const
{
    return m_query.isOpen();
}

int QuerySearchRows::rowCount() const
{
    // A closed query has no rows and no current row; recNo counts from 1, hence the minus one.
    return m_query.isOpen() ? m_query.recordCount() : 0;
}

int QuerySearchRows::currentRow() const
{
    return m_query.isOpen() ? m_query.recNo() - 1 : -1;
}

void QuerySearchRows::bindFields(const QStringList &fieldNames)
{
    m_texts.bind(m_query, fieldNames);
    const Field *contact = m_query.findField(kContactField);
    m_contactField = contact ? contact->index() : -1;
}

CellText QuerySearchRows::cellText(int row, int slot, bool formatted)
{
    const int index = m_texts.fieldIndex(slot);
    if (index < 0)
        return {};
    // The date cache is keyed by views into stored rows, so it is dropped whenever the query has
    // read more rows since the last cell.
    if (m_datesRead != m_query.rowsRead()) {
        m_texts.forgetDates();
        m_datesRead = m_query.rowsRead();
    }
    return m_texts.text(m_query.storedCell(row, index), slot, formatted);
}

std::optional<qint64> QuerySearchRows::contactId(int row)
{
    if (m_contactField < 0)
        return std::nullopt;
    const CellView v = m_query.storedCell(row, m_contactField);
    if (v.isNull())
        return std::nullopt;
    // Integer cells are used directly; other kinds go through their variant.
    return v.kind == CellKind::Integer ? v.integer : v.toVariant().toLongLong();
}

void QuerySearchRows::beginWalk()
{
    // Controls stay off until endWalk, whose Resume guard turns them on again even when setRecNo
    // throws.
    m_query.disableControls();
}

void QuerySearchRows::endWalk(int matchRow, int lastRow)
{
    struct Resume
    {
        Query &q;
        ~Resume() { q.enableControls(); }
    } resume{m_query};
    // A match moves the query to its row, otherwise to the row where the walk stopped; recNo
    // counts from 1. An out-of-range row, as in an empty query, leaves the record unchanged.
    const int row = matchRow >= 0 ? matchRow : lastRow;
    if (row >= 0 && row < m_query.recordCount())
        m_query.setRecNo(row + 1);
}
