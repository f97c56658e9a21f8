#pragma once

#include "export/GridExport.h"

// One HTML 3.2 table keeping the grid's look: widths, alignments, colours, fonts and the
// multi-level title with merged cells. UTF-8, declared in the head so browsers and office
// programs do not guess an 8-bit code page.
class TGridExportAsHTML : public TGridExport
{
public:
    using TGridExport::TGridExport;

    void EmitPrologue() override;
    void EmitEpilogue() override;
    void EmitTitles(const QList<TExportColumn> &columns) override;
    void EmitRow(const QList<TExportColumn> &columns) override;
    void EmitCell(const TExportColumn &column, const TCellParams &params) override;

    // RRGGBB of a colour, system colours resolved; "no colour" is "000000".
    static QByteArray colorText(uint32_t color);
    // The text inside the wrapper of the font, entities written without semicolons.
    static QByteArray fontWrapped(const QString &text, const FontSpec &font, int pixelsPerInch);
};
