#include "export/GridExportAsText.h"

void TGridExportAsText::RunExport(QIODevice &stream)
{
    firstLine = true;
    TGridExport::RunExport(stream);
}

void TGridExportAsText::NextLine()
{
    if (firstLine)
        firstLine = false;
    else
        write("\r\n");
}

void TGridExportAsText::NextCell()
{
    if (firstCell)
        firstCell = false;
    else
        write('\t');
}

QByteArray TGridExportAsText::encode(const QString &text) const
{
    return text.toUtf8();
}

void TGridExportAsText::EmitTitles(const QList<TExportColumn> &columns)
{
    NextLine();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        write(encode(columns[i].info.titleCaption));
        if (i + 1 < columns.size())
            write(titleSeparator());
    }
}

void TGridExportAsText::EmitRow(const QList<TExportColumn> &columns)
{
    NextLine();
    firstCell = true;
    TGridExport::EmitRow(columns);
}

void TGridExportAsText::EmitCell(const TExportColumn &, const TCellParams &params)
{
    NextCell();
    write(encode(params.text));
}

void TGridExportAsCSV::NextCell()
{
    if (firstCell)
        firstCell = false;
    else
        write(separator);
}

QByteArray TGridExportAsCSV::encode(const QString &text) const
{
    QByteArray out = text.toUtf8();
    out.replace('"', "\"\"");
    out.prepend('"');
    out.append('"');
    return out;
}
