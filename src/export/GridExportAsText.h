#pragma once

#include "export/GridExport.h"

// Tab-separated text: the title line (when titles are shown) and one line per row, lines
// separated by CR LF with none after the last. Texts are written as UTF-8, unquoted.
class TGridExportAsText : public TGridExport
{
public:
    using TGridExport::TGridExport;

    void EmitTitles(const QList<TExportColumn> &columns) override;
    void EmitRow(const QList<TExportColumn> &columns) override;
    void EmitCell(const TExportColumn &column, const TCellParams &params) override;
    void RunExport(QIODevice &stream) override;

    virtual void NextLine();
    virtual void NextCell();

protected:
    // Writes a cell text or title caption as it goes into the file.
    virtual void writeText(const QString &text);
    // What follows every title caption but the last.
    virtual char titleSeparator() const { return '\t'; }

    bool firstLine = true;
    bool firstCell = true;
};

// CSV: every text in double quotes (a quote inside doubled), cells separated by ";"
// whatever the locale. A file starts with the UTF-8 byte-order mark.
class TGridExportAsCSV : public TGridExportAsText
{
public:
    using TGridExportAsText::TGridExportAsText;

    void NextCell() override;
    // A spreadsheet's text import (LibreOffice's that a double-click opens, Excel's) takes
    // the mark as the file's encoding; without it, it reads the bytes in the system's code
    // page. The clipboard's copy is known to be text and goes without it.
    QByteArray fileMark() const override { return QByteArrayLiteral("\xEF\xBB\xBF"); }

protected:
    void writeText(const QString &text) override;
    char titleSeparator() const override { return separator; }

    char separator = ';';
};
