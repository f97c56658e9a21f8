#pragma once

#include "export/GridExport.h"

#include <cstdint>

// An Excel worksheet of plain records: BOF, one record per title caption and per cell
// (LABEL, NUMBER, RK or BLANK), EOF. Texts are UTF-8, which a CODEPAGE record after the
// BOF declares, so readers do not take them for the system's 8-bit code page.
class TGridExportAsXLS : public TGridExport
{
public:
    using TGridExport::TGridExport;

    // The format's counters are 16-bit: more rows end the export with an error; a text
    // longer than a LABEL holds is cut at a character boundary.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxLabelBytes = 65527;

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
