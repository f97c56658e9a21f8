/*
 * Builds and reads the grid's clipboard data. Copy runs each writer listed in GridClipboardFormats
 * into its own buffer and stores the bytes under that form's MIME names. Paste first picks one
 * source from the mime data, preferring the interchange stream over text. It then uses that
 * source's kind both to count the records through the reader's checker and to create the reader.
 * GridFieldValueText gives a single cell's value as text.
 */
#include "export/GridClipboard.h"

#include "export/GridExportAsInterchange.h"
#include "export/GridExportAsRTF.h"
#include "export/GridExportAsText.h"
#include "export/GridImport.h"

#include <QBuffer>
#include <QDateTime>
#include <QMimeData>

const QList<GridClipboardFormat> &GridClipboardFormats()
{
    // A function-local static, built once on the first call; only the plain-text row is marked
    // asText.
    static const QList<GridClipboardFormat> formats = {
        {{GridMime::Text}, [](IDataGrid &g) { return std::unique_ptr<TGridExport>(new TGridExportAsText(g)); }, true},
        {{GridMime::Csv}, [](IDataGrid &g) { return std::unique_ptr<TGridExport>(new TGridExportAsCSV(g)); }},
        {{GridMime::Rtf, GridMime::RichText, GridMime::WindowsRtf},
         [](IDataGrid &g) { return std::unique_ptr<TGridExport>(new TGridExportAsRTF(g)); }},
        {{GridMime::Interchange},
         [](IDataGrid &g) { return std::unique_ptr<TGridExport>(new TGridExportAsInterchange(g)); }},
    };
    return formats;
}

void FillGridMimeData(QMimeData &data, IDataGrid &grid)
{
    for (const GridClipboardFormat &format : GridClipboardFormats()) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        // Each form gets a fresh buffer and a fresh writer. An exception from a writer stops the
        // loop, and the forms stored before it stay in the data.
        format.create(grid)->RunExport(buffer);
        if (format.asText) {
            // setText takes a QString, so the writer's bytes are decoded as UTF-8.
            data.setText(QString::fromUtf8(buffer.data()));
            continue;
        }
        // The same bytes go under every name of the form; the RTF form, for example, is stored
        // three times.
        for (const QString &mime : format.mimeTypes)
            data.setData(mime, buffer.data());
    }
}

QString GridFieldValueText(const IGridField *field)
{
    if (!field)
        return {};
    const QVariant v = field->value();
    // An invalid variant, as for Null, gives empty text before the kind is looked at.
    if (!v.isValid())
        return {};
    switch (field->kind()) {
    case IGridField::Kind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case IGridField::Kind::Float:
        // Up to 15 significant digits in 'g' form: 2.5 gives "2.5", 1e20 gives "1e+20".
        return QString::number(v.toDouble(), 'g', 15);
    case IGridField::Kind::DateTime:
        return field->displayText();
    case IGridField::Kind::Binary:
        return QString::fromUtf8(v.toByteArray());
    default:
        // Integer, Text, LongText and Unknown fall through to QVariant::toString.
        return v.toString();
    }
}

GridPasteData GridPasteSource(const QMimeData *data)
{
    GridPasteData out;
    if (!data)
        return out;
    // Copy stores both forms, so pasting the grid's own copy reads the typed rows rather than the
    // text.
    if (data->hasFormat(GridMime::Interchange)) {
        out.kind = GridPasteData::Kind::Interchange;
        out.bytes = data->data(GridMime::Interchange);
    } else if (data->hasText()) {
        out.kind = GridPasteData::Kind::Text;
        // Whatever encoding the source program used, the text is held as UTF-8 bytes for the
        // reader.
        out.bytes = data->text().toUtf8();
    }
    return out;
}

bool GridCanPaste(const QMimeData *data)
{
    return data && (data->hasFormat(GridMime::Interchange) || data->hasText());
}

std::unique_ptr<TGridImport> CreateGridImport(GridPasteData::Kind kind, IDataGrid &grid, const TLanguage &language,
                                              IPrompt &prompt)
{
    switch (kind) {
    case GridPasteData::Kind::Interchange:
        return std::make_unique<TGridImportAsInterchange>(grid, language, prompt);
    case GridPasteData::Kind::Text:
        return std::make_unique<TGridImportAsText>(grid, language, prompt);
    case GridPasteData::Kind::None:
        break;
    }
    // Kind::None has no reader, so the caller gets null.
    return nullptr;
}

qsizetype GridPasteRecords(const GridPasteData &data, const TLanguage &language)
{
    switch (data.kind) {
    case GridPasteData::Kind::Interchange:
        return TGridImportAsInterchange::CheckStream(data.bytes, language);
    case GridPasteData::Kind::Text:
        return TGridImportAsText::CheckText(data.bytes, language);
    case GridPasteData::Kind::None:
        break;
    }
    // Kind::None counts as zero records.
    return 0;
}
