/*
 * Pastes a byte block into a data grid. RunImport reads the whole stream, saves the grid position
 * and pauses updates through PasteGuard, then readInto fixes the target columns from the selection
 * and drives the reader. Each reader's ReadPrefix checks the entire block and reads one item
 * ahead; after that, each ReadRecord call fills the current row through assignText or assignValue,
 * with positions counted from zero. assign maps a position through m_columns to a grid column,
 * opens the row for editing and asks the user what to do when a value fails. The text reader
 * splits UTF-8 at TABs and line ends; the interchange reader takes a fixed number of tagged binary
 * values per record.
 */
#include "export/GridImport.h"

#include "export/ExtractDigitRun.h"
#include "export/GridExportAsInterchange.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "settings/Language.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Returns to the saved position (when there is one) and resumes updates, however the
// paste ends.
class PasteGuard
{
public:
    // The position is saved before updates are disabled; when restore is false, m_position stays
    // default-constructed and is never read.
    PasteGuard(IDataGrid &grid, bool restore) : m_grid(grid), m_restore(restore)
    {
        if (m_restore)
            m_position = m_grid.position();
        m_grid.disableUpdates();
    }
    // A throw escaping a destructor ends the program (destructors are noexcept by default), so
    // setPosition's error is swallowed here.
    ~PasteGuard()
    {
        if (m_restore) {
            try {
                m_grid.setPosition(m_position);
            } catch (...) {
                // The paste's own error, if any, is the one the user sees.
            }
        }
        // Runs whether or not restoring the position failed, so updates resume on every way out.
        m_grid.enableUpdates();
    }

private:
    IDataGrid &m_grid;
    bool m_restore;
    GridPosition m_position;
};

// Doubles keep 15 significant digits, so 0.1 gives "0.1" rather than its full binary expansion;
// byte arrays are read as UTF-8, and an invalid variant gives an empty string.
QString valueAsText(const QVariant &v)
{
    if (!v.isValid())
        return {};
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

} // namespace

TGridImport::TGridImport(IDataGrid &grid, const TLanguage &language, IPrompt &prompt)
    : m_grid(grid), m_language(language), m_prompt(prompt)
{}

TGridImport::~TGridImport() = default;

// A row only leaves Browse when some assignment opened it for editing, so a row whose cells were
// all skipped is not posted.
void TGridImport::finishRow()
{
    if (m_grid.editState() != GridEditState::Browse)
        m_grid.post();
}

// Every record gets a fresh row. When rows are not appended at the end, the current row moves one
// down after each post, so the next insert lands below the row just filled and the pasted order is
// kept. The loop ends when the reader sets m_eof.
void TGridImport::insertRows(bool atEnd)
{
    while (!m_eof) {
        if (atEnd)
            m_grid.appendRow();
        else
            m_grid.insertRow();
        ReadRecord();
        m_grid.post();
        if (!atEnd)
            m_grid.setCurrentRow(m_grid.currentRow() + 1);
    }
}

void TGridImport::RunImport(QIODevice &stream)
{
    // The state is reset before ReadPrefix, which relies on m_pos starting at 0 and on m_columns
    // being empty so that readInto can append to it.
    m_data = stream.readAll();
    m_pos = 0;
    m_eof = false;
    m_ignoreAll = false;
    m_columns.clear();

    const bool inserting = m_grid.editState() == GridEditState::Insert;
    // In insert mode, atEnd selects appendRow over insertRow for every pasted record.
    const bool atEnd = inserting && m_grid.newRowAtEnd();
    const GridSelection sel = m_grid.selection();
    // The guard lives outside the try, so the catch's cancel runs before the guard's destructor
    // moves back to the saved position.
    PasteGuard guard(m_grid, !inserting);
    try {
        readInto(sel, inserting, atEnd);
    } catch (...) {
        // The row being read when the paste ends early is dropped: moving back to the saved
        // position would otherwise post it half-read (or ask again why it cannot be posted).
        if (m_grid.editState() != GridEditState::Browse) {
            try {
                // An error from cancel is dropped so that the paste's own exception is the one
                // rethrown.
                m_grid.cancel();
            } catch (...) {
            }
        }
        throw;
    }
}

// Every case first fixes m_columns from the selection, then calls ReadPrefix, then either inserts
// new rows (insert mode, whatever the selection) or overwrites the existing rows of that
// selection.
void TGridImport::readInto(const GridSelection &sel, bool inserting, bool atEnd)
{
    // Rows are visited in list order; the first row at or past rowCount stops the loop, as does
    // the end of the data.
    auto readRows = [&](const QList<int> &rows) {
        for (int r : rows) {
            if (m_eof || r >= m_grid.rowCount())
                break;
            m_grid.setCurrentRow(r);
            ReadRecord();
            finishRow();
        }
    };
    // Inclusive, with the start clamped at 0: range(-2, 1) gives 0, 1, and from greater than to
    // gives an empty list.
    auto range = [](int from, int to) {
        QList<int> rows;
        for (int r = std::max(from, 0); r <= to; ++r)
            rows.append(r);
        return rows;
    };

    switch (sel.kind) {
    case GridSelectionKind::None: {
        // Columns from the current one rightward in visible order: visible 0, 2, 3, 5 with current
        // column 3 give 3, 5.
        const int current = m_grid.currentColumn();
        for (int c : m_grid.visibleColumns())
            if (c >= current)
                m_columns.append(c);
        ReadPrefix();
        if (inserting) {
            insertRows(atEnd);
            break;
        }
        readRows(range(m_grid.currentRow(), m_grid.rowCount() - 1));
        // The rest of the data becomes new rows at the end.
        while (!m_eof && m_grid.allowsAppend()) {
            m_grid.appendRow();
            ReadRecord();
            m_grid.post();
        }
        break;
    }
    case GridSelectionKind::Rows: {
        m_columns = m_grid.visibleColumns();
        ReadPrefix();
        if (inserting) {
            insertRows(atEnd);
            break;
        }
        // Sorted, deduplicated and stripped of negatives: 4, 1, 4, -1 becomes 1, 4. Sorting also
        // lets readRows stop at the first row past the end, since every later row lies past it
        // too.
        QList<int> rows = sel.rows;
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        rows.removeIf([](int r) { return r < 0; });
        readRows(rows);
        break;
    }
    case GridSelectionKind::Rectangle: {
        // The rectangle is normalised whatever the drag direction: left 5 and right 2 give columns
        // 2 to 5.
        const int left = std::min(sel.left, sel.right), right = std::max(sel.left, sel.right);
        for (int c : m_grid.visibleColumns())
            if (c >= left && c <= right)
                m_columns.append(c);
        ReadPrefix();
        if (inserting) {
            insertRows(atEnd);
            break;
        }
        readRows(range(std::min(sel.top, sel.bottom), std::max(sel.top, sel.bottom)));
        break;
    }
    case GridSelectionKind::Columns:
    case GridSelectionKind::All:
        if (sel.kind == GridSelectionKind::Columns) {
            // Selected columns keep the selection's order and are only bounds-checked; they are
            // not filtered by visibility.
            for (int c : sel.columns)
                if (c >= 0 && c < m_grid.columnCount())
                    m_columns.append(c);
        } else {
            m_columns = m_grid.visibleColumns();
        }
        ReadPrefix();
        if (inserting) {
            insertRows(atEnd);
            break;
        }
        readRows(range(0, m_grid.rowCount() - 1));
        break;
    }
}

void TGridImport::assignText(int position, const QString &text)
{
    assign(position, text, true);
}

void TGridImport::assignValue(int position, const QVariant &value)
{
    assign(position, value, false);
}

// A position past m_columns (a record with more cells than target columns) is dropped. A missing
// field, a read-only column or field, or a grid that cannot be modified skips the value without a
// prompt.
void TGridImport::assign(int position, const QVariant &value, bool asText)
{
    if (position < 0 || position >= m_columns.size())
        return;
    const int index = m_columns[position];
    IGridField *field = m_grid.columnField(index);
    if (!field || m_grid.column(index).readOnly || field->readOnly() || !m_grid.canModify())
        return;
    try {
        if (m_grid.editState() == GridEditState::Browse)
            m_grid.edit();
        const QString mask = field->editMask();
        // An edit mask takes precedence for texts and typed values alike: the value is turned into
        // text and reduced by ExtractDigitRun before it is set.
        if (!mask.isEmpty()) {
            field->setText(ExtractDigitRun(mask, valueAsText(value)));
        } else if (asText) {
            field->setText(value.toString());
        } else if (field->kind() == IGridField::Kind::DateTime && value.metaType().id() == QMetaType::Double) {
            // A date travels as its day count.
            const QDateTime dt = TGridExportAsInterchange::fromDayCount(value.toDouble());
            if (!dt.isValid())
                throw QvError(QStringLiteral("'%1' is not a valid date and time").arg(valueAsText(value)));
            field->setValue(dt);
        } else {
            field->setValue(value);
        }
    } catch (const QvError &e) {
        // Once All has been chosen, every later failing value in this paste is skipped without a
        // prompt; RunImport clears the flag for each run.
        if (m_ignoreAll)
            return;
        const QString text = m_language.Text(QStringLiteral("ErrorDuringInsertValue")) + u'\n' + e.message()
                             + QStringLiteral("\n\n") + m_language.Text(QStringLiteral("IgnoreError"));
        // Yes skips this value and All skips every later one as well. Any other answer throws
        // QvSilentAbort, which RunImport's catch answers by cancelling the open row. Only QvError
        // is caught here.
        switch (m_prompt.yesNoAll(text)) {
        case IPrompt::Answer::Yes:
            return;
        case IPrompt::Answer::All:
            m_ignoreAll = true;
            return;
        default:
            throw QvSilentAbort();
        }
    }
}

// --- Plain text ----------------------------------------------------------------------------

namespace {

// Declared noreturn, so callers such as readChar need no value after the call.
[[noreturn]] void textFormatError(const TLanguage &language)
{
    throw QvError(QStringLiteral("TGridImportAsText.CheckState: ")
                  + language.Text(QStringLiteral("InvalidTextFormat")));
}

} // namespace

// Classifies the next byte into m_char and m_class, which act as ReadRecord's lookahead. A CR LF
// pair is consumed as one line end, with m_char left at CR. At the end of the block m_eof is set
// as well.
void TGridImportAsText::readChar()
{
    // The block carries its length: every byte is text, the last one included.
    if (m_pos >= m_data.size()) {
        m_class = CharClass::EndOfData;
        m_eof = true;
        return;
    }
    // Bytes are gathered one at a time and decoded only once per cell, so a multi-byte UTF-8
    // character is never split.
    m_char = m_data[m_pos++];
    if (m_char == '\t') {
        m_class = CharClass::EndOfCell;
    } else if (m_char == '\r') {
        if (m_pos >= m_data.size() || m_data[m_pos] != '\n')
            textFormatError(language());
        ++m_pos;
        m_class = CharClass::EndOfLine;
    } else if (m_char == '\n') {
        m_class = CharClass::EndOfLine;
    } else {
        m_class = CharClass::Data;
    }
}

// "a\tb\r\nc" gives 2: the CR LF pair is counted once, at its LF, and the final "c" without a line
// end adds one; "a\n" gives 1 and an empty block gives 0.
qsizetype TGridImportAsText::CheckText(const QByteArray &text, const TLanguage &language)
{
    qsizetype lines = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n')
                textFormatError(language);
            // Steps onto the LF so the check below counts the pair as one line.
            ++i;
        }
        if (text[i] == '\n')
            ++lines;
    }
    // A last line without its line end is a record too.
    if (!text.isEmpty() && text.back() != '\n')
        ++lines;
    return lines;
}

void TGridImportAsText::ReadPrefix()
{
    // A wrong line end anywhere refuses the paste before the first row changes.
    CheckText(m_data, language());
    // Loads the first character as lookahead; an empty block sets EndOfData and m_eof here, so no
    // record is read.
    readChar();
}

// Cells gather bytes until a TAB (assign, move to the next position) or a line end (assign the
// last cell, consume the end). "x\ty\n" puts "x" at 0 and "y" at 1. Reading past the final LF
// reaches EndOfData and sets m_eof, so the callers' loops stop without an empty record.
void TGridImportAsText::ReadRecord()
{
    if (m_class == CharClass::EndOfData)
        return;
    int position = 0;
    m_cell.clear();
    for (;;) {
        switch (m_class) {
        case CharClass::Data:
            m_cell += m_char;
            readChar();
            continue;
        case CharClass::EndOfCell:
            assignText(position++, QString::fromUtf8(m_cell));
            m_cell.clear();
            readChar();
            continue;
        case CharClass::EndOfLine:
            assignText(position, QString::fromUtf8(m_cell));
            readChar();
            return;
        case CharClass::EndOfData:
            // A last line without a line end still has its final cell assigned.
            assignText(position, QString::fromUtf8(m_cell));
            return;
        }
    }
}

// --- Interchange stream --------------------------------------------------------------------

namespace {

[[noreturn]] void vcldbifHeaderError(const TLanguage &language)
{
    // The header error is worded from the language texts, while the value error below has fixed
    // wording.
    throw QvError(QStringLiteral("TGridImportAsVCLDBIF.ReadPrefix: ")
                  + language.Text(QStringLiteral("InvalidVCLDBIFFormat")));
}

[[noreturn]] void vcldbifValueError()
{
    throw QvError(QStringLiteral("TGridImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format"));
}

} // namespace

void TGridImportAsInterchange::headerError() const
{
    vcldbifHeaderError(language());
}

void TGridImportAsInterchange::valueError() const
{
    vcldbifValueError();
}

// Layout as walked here: at least 12 bytes starting with "VCLDBIF", a little-endian 32-bit column
// count at offset 8, then per column one flag byte and zero-terminated bytes, then tagged values
// up to End. The count is rounded up: 3 columns and 7 values give (7 + 2) / 3 = 3 records.
qsizetype TGridImportAsInterchange::CheckStream(const QByteArray &data, const TLanguage &language)
{
    const qsizetype size = data.size();
    if (size < 12 || !data.startsWith("VCLDBIF"))
        vcldbifHeaderError(language);
    const qint32 columns = qFromLittleEndian<qint32>(data.constData() + 8);
    if (columns < 0)
        vcldbifHeaderError(language);
    qsizetype pos = 12;
    for (qint32 i = 0; i < columns; ++i) {
        // No byte is left for this column's flag.
        if (pos >= size)
            vcldbifHeaderError(language);
        const qsizetype zero = data.indexOf('\0', pos + 1); // after the visible flag
        if (zero < 0)
            vcldbifHeaderError(language);
        pos = zero + 1;
    }
    // Compared as n > size - pos so that a large n cannot overflow pos + n; a negative length read
    // from a String or Binary value is refused too.
    auto need = [&](qsizetype n) {
        if (n < 0 || n > size - pos)
            vcldbifValueError();
    };
    qsizetype values = 0;
    for (;;) {
        need(1);
        const quint8 tag = quint8(data[pos++]);
        if (tag == TGridExportAsInterchange::End)
            break;
        switch (tag) {
        // These tags carry no payload bytes.
        case TGridExportAsInterchange::Unassigned:
        case TGridExportAsInterchange::Null:
            break;
        case TGridExportAsInterchange::Integer:
            need(4);
            pos += 4;
            break;
        case TGridExportAsInterchange::Float:
            need(8);
            pos += 8;
            break;
        case TGridExportAsInterchange::String:
        // A 4-byte little-endian length, then that many bytes.
        case TGridExportAsInterchange::Binary: {
            need(4);
            const qint32 n = qFromLittleEndian<qint32>(data.constData() + pos);
            pos += 4;
            need(n);
            pos += n;
            break;
        }
        default:
            vcldbifValueError();
        }
        ++values;
    }
    // Without columns a record reads nothing, so values after the header could never be used up.
    if (columns == 0) {
        if (values > 0)
            vcldbifValueError();
        return 0;
    }
    return (values + columns - 1) / columns;
}

// The same bounds rule as need in CheckStream; header only picks which error text is thrown. The
// bytes are returned and m_pos moves past them.
QByteArray TGridImportAsInterchange::take(qsizetype count, bool header)
{
    if (count < 0 || count > m_data.size() - m_pos) {
        if (header)
            headerError();
        valueError();
    }
    QByteArray out = m_data.mid(m_pos, count);
    m_pos += count;
    return out;
}

void TGridImportAsInterchange::ReadPrefix()
{
    // Damage anywhere refuses the paste before the first row changes.
    CheckStream(m_data, language());
    const QByteArray head = take(12, true);
    // The stream's column count can differ from importColumnCount: extra positions are dropped by
    // assign, and with fewer, the remaining target columns are left as they are.
    m_columnCount = qFromLittleEndian<qint32>(head.constData() + 8);
    for (qint32 i = 0; i < m_columnCount; ++i) {
        take(1, true); // visible flag
        // The search starts after the flag byte already taken, matching CheckStream's pos + 1.
        const qsizetype zero = m_data.indexOf('\0', m_pos);
        if (zero < 0)
            headerError();
        m_pos = zero + 1;
    }
    readValue();
}

// Reads one value ahead into m_value. End sets m_eof and marks the lookahead unassigned so that it
// is never assigned. Unassigned leaves the cell untouched, while Null assigns an invalid QVariant.
// Integers are widened to qint64, and a Float's bits are copied into a double.
void TGridImportAsInterchange::readValue()
{
    const quint8 tag = quint8(take(1, false).at(0));
    m_unassigned = false;
    m_value = QVariant();
    switch (tag) {
    case TGridExportAsInterchange::End:
        m_eof = true;
        m_unassigned = true;
        return;
    case TGridExportAsInterchange::Unassigned:
        m_unassigned = true;
        return;
    case TGridExportAsInterchange::Null:
        return;
    case TGridExportAsInterchange::Integer:
        m_value = qint64(qFromLittleEndian<qint32>(take(4, false).constData()));
        return;
    case TGridExportAsInterchange::Float: {
        const quint64 bits = qFromLittleEndian<quint64>(take(8, false).constData());
        double d;
        std::memcpy(&d, &bits, 8);
        m_value = d;
        return;
    }
    case TGridExportAsInterchange::String:
    case TGridExportAsInterchange::Binary: {
        const qint32 n = qFromLittleEndian<qint32>(take(4, false).constData());
        const QByteArray bytes = take(n, false);
        m_value = tag == TGridExportAsInterchange::String ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
        return;
    }
    default:
        valueError();
    }
}

// A record is m_columnCount consecutive values, each assigned from the lookahead before the next
// is read. With 2 columns and v1 v2 v3 End, record one gets v1 and v2, and record two gets v3
// before End sets m_eof, so a last record can be short.
void TGridImportAsInterchange::ReadRecord()
{
    for (qint32 p = 0; p < m_columnCount && !m_eof; ++p) {
        if (!m_unassigned)
            assignValue(p, m_value);
        readValue();
    }
}
