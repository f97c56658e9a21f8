#pragma once

#include "export/DataGrid.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

// One exported column: its place in the grid, what it shows and its field (may be null).
struct TExportColumn
{
    int index = -1;
    GridColumn info;
    IGridField *field = nullptr;
};

// What a writer gets for one cell, filled afresh for every cell of a row.
struct TCellParams
{
    FontSpec font;
    uint32_t background = kColorWindow;
    CellAlignment alignment = CellAlignment::Left;
    QString text;
};

// The text a grid cell shows: empty for a column without a field and for the columns
// that draw their value as a picture; otherwise the field's display text, formatted by the
// column's display format when it has one.
QString GridCellText(const GridColumn &column, const IGridField *field);

// The export engine: walks the selected part of the grid and hands titles, rows and
// cells to the writer. A writer serves one export.
class TGridExport
{
public:
    explicit TGridExport(IDataGrid &grid);
    virtual ~TGridExport();
    TGridExport(const TGridExport &) = delete;
    TGridExport &operator=(const TGridExport &) = delete;

    virtual void EmitPrologue() {}
    virtual void EmitEpilogue() {}
    virtual void EmitTitles(const QList<TExportColumn> &columns);
    // Fills the cell parameters of every column in list order and calls EmitCell.
    virtual void EmitRow(const QList<TExportColumn> &columns);
    virtual void EmitCell(const TExportColumn &column, const TCellParams &params) = 0;

    // Walks the selection into the stream. The grid's position and screen updates are
    // restored also when an error ends the walk; what was written stays written.
    virtual void RunExport(QIODevice &stream);
    // Creates (or replaces) the file and exports into it, after the format's file mark. A
    // file that cannot be created throws QvError naming it and giving the system's reason.
    void RunExportToFile(const QString &fileName);
    // What a file of this format starts with, ahead of the export; a stream (the clipboard)
    // does not get it.
    virtual QByteArray fileMark() const { return {}; }

    IDataGrid &grid() const { return m_grid; }

protected:
    // The grid column numbers of the exported columns, in their order.
    static QList<int> gridIndexes(const QList<TExportColumn> &columns);
    // Output goes through a buffer that is handed to the stream in pieces; RTF points
    // it elsewhere while it collects its body.
    void write(const QByteArray &bytes) { m_sink->append(bytes); }
    void write(const char *text) { m_sink->append(text); }
    void write(char byte) { m_sink->append(byte); }
    void writeLine(const QByteArray &bytes)
    {
        m_sink->append(bytes);
        m_sink->append("\r\n", 2);
    }
    void setSink(QByteArray *sink) { m_sink = sink ? sink : &m_pending; }
    // Hands the pending output to the stream (a failed write throws QvError).
    void flush();
    // The walk itself, without the prologue's stream set-up: what RunExport runs.
    void walk();

    const GridLook &look() const { return m_look; }
    // The columns of the running export.
    const QList<TExportColumn> &exportedColumns() const { return m_columns; }
    QIODevice *stream() const { return m_stream; }

private:
    void emitRowAt(int row);

    IDataGrid &m_grid;
    QIODevice *m_stream = nullptr;
    QList<TExportColumn> m_columns;
    TCellParams m_cell;
    GridLook m_look;
    QByteArray m_pending;
    QByteArray *m_sink = &m_pending;
};

// The formats of the save-as command, numbered as its filter.
enum class ExportFormat { Text = 1, CSV = 2, HTML = 3, RTF = 4, XLS = 5 };

// One format of the save-as command: its filter entry, the extension the file gets and
// its writer. The table's order is the filter's order (index 1 first), so a new format is
// one more row.
struct GridExportFormat
{
    QString filter;    // "Description (*.ext *.EXT)"
    QString extension; // without the dot
    std::function<std::unique_ptr<TGridExport>(IDataGrid &)> create;
};
const QList<GridExportFormat> &GridExportFormats();

// The save dialog's filter, exactly as the command shows it.
extern const QStringList kGridSaveFilter;

// The writer of a format; null for an index outside the filter.
std::unique_ptr<TGridExport> CreateGridExport(int filterIndex, IDataGrid &grid);
// "txt", "csv", "htm", "rtf", "xls"; empty for an index outside the filter.
QString ExportExtension(int filterIndex);
// The file name with "." and the extension appended unless its last three characters
// already are the extension (case ignored).
QString ExportFileName(const QString &fileName, const QString &extension);
// The filter index of the format whose extension the name ends in ("." and the extension,
// case ignored); 0 when it ends in none of them.
int ExportFormatOfName(const QString &fileName);

// Creates a writer of the format for the grid, exports into the file and frees the
// writer, also when the export fails.
void ExportGridToFile(ExportFormat format, IDataGrid &grid, const QString &fileName);
