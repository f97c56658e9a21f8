#pragma once

#include "export/DataGrid.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IPrompt;
class QMimeData;
class TGridExport;
class TGridImport;
class TLanguage;

// The grid's clipboard contents: what the copy command puts there and what the paste
// command takes from there. Plain QMimeData (Qt Core), so it is built and read without a
// window.
namespace GridMime {
inline const QString Text = QStringLiteral("text/plain");
inline const QString Csv = QStringLiteral("text/csv");
inline const QString Rtf = QStringLiteral("text/rtf");
// Where other programs look for the same RTF: GTK and LibreOffice also ask for
// text/richtext, Windows programs for the registered format "Rich Text Format".
inline const QString RichText = QStringLiteral("text/richtext");
inline const QString WindowsRtf = QStringLiteral("application/x-qt-windows-mime;value=\"Rich Text Format\"");
// The grid's own typed rows.
inline const QString Interchange = QStringLiteral("application/x-vcldbif");
} // namespace GridMime

// One form the copy command puts on the clipboard: the writer that makes it and the names
// it goes under. A form marked asText goes in as the clipboard's text (Qt gives it to
// other programs as UTF-8 or UTF-16, as each asks). Copy writes the forms in this order;
// a new form is one more row.
struct GridClipboardFormat
{
    QStringList mimeTypes;
    std::function<std::unique_ptr<TGridExport>(IDataGrid &)> create;
    bool asText = false;
};
const QList<GridClipboardFormat> &GridClipboardFormats();

// Runs every writer of the table over the grid's selection, each into a buffer of its
// own, and puts the results into the data; no zero byte follows any of them (the
// clipboard carries each block's length).
void FillGridMimeData(QMimeData &data, IDataGrid &grid);

// The value of a field as text, as copying a single cell gives it: stored digits for a
// masked text, "True"/"False", numbers in full, dates as the field shows them; empty for
// Null.
QString GridFieldValueText(const IGridField *field);

// What a paste reads, copied out of the clipboard at once: the interchange stream when the
// clipboard has one, otherwise its text (from any program) as UTF-8, otherwise nothing.
struct GridPasteData
{
    enum class Kind { None, Interchange, Text };
    Kind kind = Kind::None;
    QByteArray bytes;
};
GridPasteData GridPasteSource(const QMimeData *data);
// Whether the clipboard holds something a paste reads.
bool GridCanPaste(const QMimeData *data);

// The reader of a paste's data; null for Kind::None.
std::unique_ptr<TGridImport> CreateGridImport(GridPasteData::Kind kind, IDataGrid &grid, const TLanguage &language,
                                              IPrompt &prompt);
// The records a paste's data holds; a damaged interchange stream or a text with a CR that
// ends no line throws QvError (the reader's own message), so it can be refused before
// anything changes.
qsizetype GridPasteRecords(const GridPasteData &data, const TLanguage &language);
