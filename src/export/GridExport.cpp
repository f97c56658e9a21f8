/*
 * Base writer that walks a grid's selection and turns it into bytes, plus the table of file
 * formats. Helpers map filter indexes, extensions and file names onto those formats. RunExport
 * sets the stream, and walk collects the export columns. It then calls EmitPrologue, EmitTitles
 * when titles show, EmitRow for each row after making that row current, and EmitEpilogue;
 * subclasses fill these hooks and EmitCell. Output gathers in m_pending and reaches the stream
 * through flush, mid-walk once 64 KiB pile up and again at the end. Filter indexes start at 1 and
 * follow the table's order.
 */
#include "export/GridExport.h"

#include "export/GridExportAsHTML.h"
#include "export/GridExportAsRTF.h"
#include "export/GridExportAsText.h"
#include "export/GridExportAsXLS.h"
#include "platform/Error.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>

namespace {

// Pending output is handed to the stream in pieces of about this size.
constexpr qsizetype kFlushSize = qsizetype(64) * 1024;

} // namespace

QString GridCellText(const GridColumn &column, const IGridField *field)
{
    // Picture columns and columns without a field export as empty text.
    if (!field || column.showsPictures)
        return {};
    return field->displayText(column.displayFormat);
}

TGridExport::TGridExport(IDataGrid &grid) : m_grid(grid)
{}

TGridExport::~TGridExport() = default;

void TGridExport::EmitTitles(const QList<TExportColumn> &)
{}

void TGridExport::EmitRow(const QList<TExportColumn> &columns)
{
    // m_cell is reused for every cell; its font, background, alignment and text are set anew for
    // each one.
    for (const TExportColumn &c : columns) {
        m_cell.font = c.info.font;
        m_cell.background = c.info.color;
        m_cell.alignment = c.info.alignment;
        m_cell.text = GridCellText(c.info, c.field);
        EmitCell(c, m_cell);
    }
}

void TGridExport::flush()
{
    // With nothing pending or no stream set, the call does nothing.
    if (m_pending.isEmpty() || !m_stream)
        return;
    const qint64 written = m_stream->write(m_pending);
    if (written != m_pending.size()) {
        const QString reason = m_stream->errorString();
        // The pending bytes are dropped before throwing, so the flush in RunExport's catch does
        // not write them a second time.
        m_pending.clear();
        throw QvError(QStringLiteral("Cannot write the export: %1").arg(reason));
    }
    m_pending.clear();
}

void TGridExport::emitRowAt(int row)
{
    m_grid.setCurrentRow(row);
    EmitRow(m_columns);
    // Only a writer whose sink is m_pending is flushed mid-walk. For example, a row that takes
    // pending from 65,000 to 66,000 bytes, past 65,536, triggers a write.
    if (m_sink == &m_pending && m_pending.size() >= kFlushSize)
        flush();
}

void TGridExport::walk()
{
    m_look = m_grid.look();
    m_columns.clear();
    // The selection is read once, before any row moves.
    const GridSelection sel = m_grid.selection();
    auto addColumn = [&](int index) {
        m_columns.append(TExportColumn{index, m_grid.column(index), m_grid.columnField(index)});
    };
    auto begin = [&] {
        EmitPrologue();
        if (m_look.titleShown)
            EmitTitles(m_columns);
    };

    {
        // The guard lives only for the column and row loops; the epilogue is emitted after it is
        // gone.
        GridWalkGuard guard(m_grid);
        switch (sel.kind) {
        // No selection gives no columns, prologue or titles, but the epilogue is still emitted.
        case GridSelectionKind::None:
            break;
        case GridSelectionKind::Rows: {
            for (int c : m_grid.visibleColumns())
                addColumn(c);
            begin();
            QList<int> rows = sel.rows;
            std::sort(rows.begin(), rows.end());
            // Rows are sorted and duplicates dropped, so {5, 2, 5} exports rows 2 and 5; rows
            // outside the grid are skipped.
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            for (int r : rows)
                if (r >= 0 && r < m_grid.rowCount())
                    emitRowAt(r);
            break;
        }
        case GridSelectionKind::Rectangle: {
            // The corners may come in either order: left 4 and right 1 give columns 1 to 4,
            // clipped to the grid, with hidden columns dropped.
            const int left = std::min(sel.left, sel.right), right = std::max(sel.left, sel.right);
            for (int c = std::max(left, 0); c <= right && c < m_grid.columnCount(); ++c)
                if (m_grid.column(c).visible)
                    addColumn(c);
            begin();
            // The top is clipped to 0, and the loop stops at the grid's last row.
            const int top = std::max(std::min(sel.top, sel.bottom), 0);
            const int bottom = std::max(sel.top, sel.bottom);
            for (int r = top; r <= bottom && r < m_grid.rowCount(); ++r)
                emitRowAt(r);
            break;
        }
        case GridSelectionKind::Columns:
            // A column selection keeps its given order and any repeats, and it does not check
            // visibility.
            for (int c : sel.columns)
                if (c >= 0 && c < m_grid.columnCount())
                    addColumn(c);
            begin();
            for (int r = 0; r < m_grid.rowCount(); ++r)
                emitRowAt(r);
            break;
        case GridSelectionKind::All:
            for (int c : m_grid.visibleColumns())
                addColumn(c);
            begin();
            for (int r = 0; r < m_grid.rowCount(); ++r)
                emitRowAt(r);
            break;
        }
    }
    EmitEpilogue();
}

void TGridExport::RunExport(QIODevice &stream)
{
    m_stream = &stream;
    // Leftovers from an earlier run are dropped. On failure the pending bytes are still written,
    // and the first exception is rethrown while a failure of that flush is swallowed.
    m_pending.clear();
    try {
        walk();
    } catch (...) {
        try {
            flush(); // the file keeps what was written so far
        } catch (...) {
        }
        throw;
    }
    flush();
}

void TGridExport::RunExportToFile(const QString &fileName)
{
    QFile file(fileName);
    // An existing file is emptied.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw QvError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray mark = fileMark();
    // The file mark is written straight to the file ahead of the walk, so only file exports carry
    // it and clipboard exports do not.
    if (!mark.isEmpty() && file.write(mark) != mark.size())
        throw QvError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
    RunExport(file);
    if (!file.flush())
        throw QvError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

const QList<GridExportFormat> &GridExportFormats()
{
    static const QList<GridExportFormat> formats = {
        {QStringLiteral("Text files (*.txt *.TXT)"), QStringLiteral("txt"),
         [](IDataGrid &g) { return std::unique_ptr<TGridExport>(new TGridExportAsText(g)); }},
        {QStringLiteral("Comma separated values (*.csv *.CSV)"), QStringLiteral("csv"),
         [](IDataGrid &g) { return std::unique_ptr<TGridExport>(new TGridExportAsCSV(g)); }},
        {QStringLiteral("HTML file (*.htm *.HTM)"), QStringLiteral("htm"),
         [](IDataGrid &g) { return std::unique_ptr<TGridExport>(new TGridExportAsHTML(g)); }},
        {QStringLiteral("Rich Text Format (*.rtf *.RTF)"), QStringLiteral("rtf"),
         [](IDataGrid &g) { return std::unique_ptr<TGridExport>(new TGridExportAsRTF(g)); }},
        {QStringLiteral("Microsoft Excel Workbook (*.xls *.XLS)"), QStringLiteral("xls"),
         [](IDataGrid &g) { return std::unique_ptr<TGridExport>(new TGridExportAsXLS(g)); }},
    };
    return formats;
}

// Built from GridExportFormats, so the filter at position i pairs with filter index i + 1.
const QStringList kGridSaveFilter = [] {
    QStringList filters;
    for (const GridExportFormat &f : GridExportFormats())
        filters.append(f.filter);
    return filters;
}();

std::unique_ptr<TGridExport> CreateGridExport(int filterIndex, IDataGrid &grid)
{
    const QList<GridExportFormat> &formats = GridExportFormats();
    // Index 0, or an index past the table, gives no writer.
    if (filterIndex < 1 || filterIndex > formats.size())
        return nullptr;
    return formats[filterIndex - 1].create(grid);
}

QString ExportExtension(int filterIndex)
{
    const QList<GridExportFormat> &formats = GridExportFormats();
    return filterIndex >= 1 && filterIndex <= formats.size() ? formats[filterIndex - 1].extension : QString();
}

QString ExportFileName(const QString &fileName, const QString &extension)
{
    // Compares the last three characters case-insensitively: ("report", "csv") gives "report.csv",
    // while "report.CSV" stays as it is.
    if (fileName.right(3).toUpper() != extension.toUpper())
        return fileName + u'.' + extension;
    return fileName;
}

int ExportFormatOfName(const QString &fileName)
{
    const QList<GridExportFormat> &formats = GridExportFormats();
    // The first format whose dotted extension ends the name, ignoring case, wins; "data.XLS" gives
    // 5, and an unmatched name gives 0.
    for (qsizetype i = 0; i < formats.size(); ++i)
        if (fileName.endsWith(u'.' + formats[i].extension, Qt::CaseInsensitive))
            return int(i + 1);
    return 0;
}

void ExportGridToFile(ExportFormat format, IDataGrid &grid, const QString &fileName)
{
    // The enum's value is used as the 1-based filter index, and a value with no format throws.
    const std::unique_ptr<TGridExport> writer = CreateGridExport(int(format), grid);
    if (!writer)
        throw QvError(QStringLiteral("There is no export format %1.").arg(int(format)));
    writer->RunExportToFile(fileName);
}

// The grid column index of each export column, kept in export order.
QList<int> TGridExport::gridIndexes(const QList<TExportColumn> &columns)
{
    QList<int> indexes;
    indexes.reserve(columns.size());
    for (const TExportColumn &c : columns)
        indexes.append(c.index);
    return indexes;
}
