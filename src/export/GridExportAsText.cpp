/*
 * Writes tab-separated text and, through the CSV subclass, quoted text with ";" between cells.
 * NextLine writes CR LF before every line but the first, NextCell the separator before every cell
 * but the first of a row, and writeText the encoded text. CSV overrides only NextCell, writeText
 * and the title separator. RunExport resets firstLine, so a writer used twice starts its second
 * export without a leading break.
 */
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

void TGridExportAsText::writeText(const QString &text)
{
    write(text.toUtf8());
}

void TGridExportAsText::EmitTitles(const QList<TExportColumn> &columns)
{
    NextLine();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        writeText(columns[i].info.titleCaption);
        if (i + 1 < columns.size())
            write(titleSeparator());
    }
}

void TGridExportAsText::EmitRow(const QList<TExportColumn> &columns)
{
    NextLine();
    // Reset before the base class fills the row, so the row's first cell gets no separator.
    firstCell = true;
    TGridExport::EmitRow(columns);
}

void TGridExportAsText::EmitCell(const TExportColumn &, const TCellParams &params)
{
    NextCell();
    writeText(params.text);
}

void TGridExportAsCSV::NextCell()
{
    if (firstCell)
        firstCell = false;
    else
        write(separator);
}

void TGridExportAsCSV::writeText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    write('"');
    qsizetype from = 0;
    // Each quote is written with everything before it and then written once more: a"b becomes
    // "a""b".
    for (qsizetype quote = bytes.indexOf('"'); quote >= 0; quote = bytes.indexOf('"', from)) {
        write(bytes.sliced(from, quote + 1 - from)); // up to and including the quote...
        write('"');                                  // ...which is doubled
        from = quote + 1;
    }
    // With no quote in the text, the whole text is written in one piece.
    write(from == 0 ? bytes : bytes.sliced(from));
    write('"');
}
