#pragma once

#include "export/GridExport.h"

#include <QSet>
#include <QStringList>

// An RTF table: a row per title level and per data row, cell widths in twips, shading
// from the colours, fonts with sizes and styles; a title part spanning several columns or
// levels is a block of cells without its inner borders. The body is collected first
// because the colour and font tables fill while it is written. Characters beyond ASCII
// are written as \uN escapes, so the file reads the same in every code page.
class TGridExportAsRTF : public TGridExport
{
public:
    using TGridExport::TGridExport;

    void EmitEpilogue() override;
    void EmitTitles(const QList<TExportColumn> &columns) override;
    void EmitRow(const QList<TExportColumn> &columns) override;
    void EmitCell(const TExportColumn &column, const TCellParams &params) override;
    void RunExport(QIODevice &stream) override;

    // A text escaped for RTF: backslash and braces get a backslash, non-ASCII \uN?, each
    // line break \line.
    static QByteArray escaped(const QString &text);

private:
    int colorIndex(uint32_t color);
    int fontIndex(const QString &name);
    int twips(int pixels) const;
    QByteArray textRun(const QString &text, const FontSpec &font, uint32_t background);
    QByteArray cellDefinition(bool left, bool top, bool bottom, bool right, uint32_t shading, int rightEdge);
    void reserveBody(qsizetype more);

    QByteArray bodyBuffer;
    QStringList colorTable; // "%3d%3d%3d" keys, in order of first use
    QStringList fontTable;  // names, compared without case
};
