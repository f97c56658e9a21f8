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
// whatever the locale.
class TGridExportAsCSV : public TGridExportAsText
{
public:
    using TGridExportAsText::TGridExportAsText;

    void NextCell() override;

protected:
    void writeText(const QString &text) override;
    char titleSeparator() const override { return separator; }

    char separator = ';';
};
