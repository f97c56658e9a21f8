#pragma once

#include "export/GridExport.h"

#include <QDateTime>

// The grid's own typed interchange stream (clipboard format "VCLDBIF"): a header with
// the column records, then one tagged value per cell, row after row, and an end byte.
class TGridExportAsInterchange : public TGridExport
{
public:
    enum Tag : quint8 { End = 0, Unassigned = 1, Null = 2, Integer = 3, Float = 4, String = 5, Binary = 6 };

    using TGridExport::TGridExport;

    void EmitPrologue() override;
    void EmitEpilogue() override;
    void EmitCell(const TExportColumn &column, const TCellParams &params) override;

    // Dates travel as days since 30 December 1899, the time as the fraction.
    static double toDayCount(const QDateTime &dt);
    static QDateTime fromDayCount(double days);
};
