/*
 * Writes the grid as one HTML 3.2 table. The prologue opens the document and a table whose border,
 * spacing, padding and background come from the grid's look. The titles become one table row per
 * title level, highest level first, with merged parts carried by COLSPAN and ROWSPAN. Each data
 * row is a TR whose cells the base class fills through EmitCell. Every piece of text, title or
 * cell, goes through fontWrapped, and every colour through colorText.
 */
#include "export/GridExportAsHTML.h"

#include "export/SystemColors.h"
#include "export/TitleLevels.h"

namespace {

// Left, and any value not listed in the switch, ends on LEFT.
QByteArray alignmentWord(CellAlignment a)
{
    switch (a) {
    case CellAlignment::Right:
        return "RIGHT";
    case CellAlignment::Center:
        return "CENTER";
    case CellAlignment::Left:
        break;
    }
    return "LEFT";
}

// A part covering a single column and a single level gets no attribute at all; a part three
// columns wide and one level high gives ` COLSPAN = "3"`.
QByteArray spanAttributes(const TitleLevels::Span &span)
{
    QByteArray out;
    if (span.columns > 1)
        out += " COLSPAN = \"" + QByteArray::number(span.columns) + '"';
    if (span.rows > 1)
        out += " ROWSPAN = \"" + QByteArray::number(span.rows) + '"';
    return out;
}

} // namespace

QByteArray TGridExportAsHTML::colorText(uint32_t color)
{
    const SystemColors::Rgb c = SystemColors::resolve(color);
    // The resolved channels are packed into one 24-bit number and written in uppercase hex, padded
    // on the left: red 0, green 128, blue 255 gives 0x80FF, "80FF", then "0080FF".
    return QByteArray::number((c.red << 16) | (c.green << 8) | c.blue, 16).toUpper().rightJustified(6, '0');
}

QByteArray TGridExportAsHTML::fontWrapped(const QString &text, const FontSpec &font, int pixelsPerInch)
{
    QByteArray out = "<FONT STYLE=\"font-family: " + font.name.toUtf8()
                     + "; font-size: " + QByteArray::number(font.pointSize(pixelsPerInch)) + "pt; color: #"
                     + colorText(font.color) + "\">";
    if (font.bold)
        out += "<B>";
    if (font.italic)
        out += "<I>";
    if (font.underline)
        out += "<U>";
    if (font.strikeOut)
        out += "<STRIKE>";
    if (text.isEmpty()) {
        // An empty cell still gets content, so the cell is not left empty.
        out += "&nbsp";
    } else {
        QByteArray t = text.toUtf8();
        // The ampersand is replaced first; done later, it would escape the ampersands of the
        // entities just written. The "\r\n" pair is replaced before the single characters, so CR
        // LF gives one <br> and not two.
        t.replace('&', "&amp").replace('<', "&lt").replace('>', "&gt").replace('"', "&quot");
        // A browser shows a line break of the source as a blank; the cell's lines need <br>.
        t.replace("\r\n", "<br>").replace('\r', "<br>").replace('\n', "<br>");
        out += t;
    }
    // Closed in the order they were opened, as the format has always been written.
    if (font.bold)
        out += "</B>";
    if (font.italic)
        out += "</I>";
    if (font.underline)
        out += "</U>";
    if (font.strikeOut)
        out += "</STRIKE>";
    out += "</FONT>";
    return out;
}

void TGridExportAsHTML::EmitPrologue()
{
    const GridLook &g = look();
    writeLine("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">");
    writeLine("<HTML>");
    writeLine("<HEAD>");
    writeLine("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">");
    writeLine("<TITLE>");
    writeLine(g.name.toUtf8());
    writeLine("</TITLE>");
    writeLine("</HEAD>");
    writeLine("<BODY>");
    QByteArray table = "<TABLE ";
    // With no grid lines the table has neither border nor spacing. With lines and the 3D look it
    // gets a one-pixel border. Otherwise one pixel of cell spacing lets the table's BGCOLOR, the
    // fixed colour, show between the cells as the lines.
    if (!g.verticalLines && !g.horizontalLines)
        table += "BORDER=0 CELLSPACING=0 CELLPADDING=";
    else if (g.ctl3D)
        table += "BORDER=1 CELLSPACING=0 CELLPADDING=";
    else
        table += "BORDER=0 CELLSPACING=1 CELLPADDING=";
    // Flat grids get padding 1, others 2.
    table += g.flat ? "1" : "2";
    table += " BGCOLOR=#" + colorText(g.fixedColor) + ">";
    writeLine(table);
    writeLine("");
}

void TGridExportAsHTML::EmitEpilogue()
{
    writeLine("</TABLE>");
    writeLine("</BODY>");
    writeLine("</HTML>");
}

void TGridExportAsHTML::EmitTitles(const QList<TExportColumn> &columns)
{
    if (columns.isEmpty())
        return;
    const GridTitleLayout layout = grid().titleLayout();
    TitleLevels levels(layout, gridIndexes(columns));
    const int ppi = look().pixelsPerInch;
    // Level 0 holds each column's own caption and is written last, as the bottom title row.
    for (int r = levels.rowCount() - 1; r >= 0; --r) {
        writeLine("<TR>");
        for (int j = 0; j < levels.columnCount(); ++j) {
            // A position that levels reports as consumed gets no TD; its space is taken by the
            // COLSPAN or ROWSPAN of a part written earlier.
            if (levels.consumed(r, j))
                continue;
            const TitleLevels::Span span = levels.take(r, j);
            const QString text = layout.nodes.value(levels.node(r, j)).text;
            QByteArray line = "  <TD ";
            // WIDTH is written only on level 0, with the width of column j.
            if (r == 0)
                line += "WIDTH=" + QByteArray::number(columns[j].info.width) + ' ';
            line += "ALIGN=\"CENTER\"" + spanAttributes(span) + '>';
            // Level 0 uses the column's own title font; the upper levels share the look's title
            // font.
            line += fontWrapped(text, r == 0 ? columns[j].info.titleFont : look().titleFont, ppi);
            line += "</TD>";
            writeLine(line);
        }
        writeLine("</TR>");
    }
}

void TGridExportAsHTML::EmitRow(const QList<TExportColumn> &columns)
{
    writeLine("<TR>");
    TGridExport::EmitRow(columns);
    writeLine("</TR>");
}

void TGridExportAsHTML::EmitCell(const TExportColumn &column, const TCellParams &params)
{
    // Every data cell repeats its column's width and carries its own alignment and background, so
    // cells of one column can differ in colour.
    writeLine("  <TD WIDTH=" + QByteArray::number(column.info.width) + " ALIGN=\"" + alignmentWord(params.alignment)
              + "\" BGCOLOR=#" + colorText(params.background) + '>'
              + fontWrapped(params.text, params.font, look().pixelsPerInch) + "</TD>");
}
