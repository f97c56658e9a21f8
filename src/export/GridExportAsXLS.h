#pragma once

#include "export/GridExport.h"

#include <cstdint>

// An Excel worksheet of plain records: BOF, one record per title caption and per cell
// (LABEL, NUMBER, RK or BLANK), EOF. Texts are Unicode: the BOF names the BIFF8 version
// and a CODEPAGE record (1200) follows it, and every LABEL holds its characters as a
// BIFF8 string (an options byte, then one byte per character when all are below 256,
// else UTF-16). An 8-bit LABEL would be read in the reader's own code page, and no
// reader takes UTF-8 there.
class TGridExportAsXLS : public TGridExport
{
public:
    using TGridExport::TGridExport;

    // The format's counters are 16-bit: more rows end the export with an error; a text
    // longer than a cell holds (32767 characters, fewer in UTF-16 so the record's length
    // fits its word) is cut, never inside a character.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxLabelChars = 32767;
    static constexpr int kMaxWideLabelChars = 32763;

    void EmitPrologue() override;
    void EmitEpilogue() override;
    void EmitTitles(const QList<TExportColumn> &columns) override;
    void EmitCell(const TExportColumn &column, const TCellParams &params) override;
    void RunExport(QIODevice &stream) override;

private:
    void words(std::initializer_list<uint16_t> values);
    void cellHeader(uint16_t id, uint16_t length);
    void label(const QString &text);
    void advance();

    int column = 0;
    int row = 0;
};
