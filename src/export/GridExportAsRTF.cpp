/*
 * Builds an RTF table in two passes. RunExport resets the colour and font tables and seeds colour
 * 0 as black. It then points the output at bodyBuffer and runs the base walk, so titles, rows and
 * the closing brace collect in memory while textRun and cellDefinition add table entries. Only
 * then are the header with both tables, the body and a flush written to the stream. Every table
 * row is a \trowd with one cell definition per exported column, whose \cellx right edges add up
 * the column widths in twips, followed by one \cell paragraph per column and \row.
 */
#include "export/GridExportAsRTF.h"

#include "export/SystemColors.h"
#include "export/TitleLevels.h"

#include <QIODevice>

#include <cmath>

namespace {

// The body buffer grows in steps of this size instead of by each append.
constexpr qsizetype kBodyChunk = qsizetype(128) * 1024;

QByteArray alignmentWord(CellAlignment a)
{
    switch (a) {
    case CellAlignment::Right:
        return "\\qr";
    case CellAlignment::Center:
        return "\\qc";
    case CellAlignment::Left:
        break;
    }
    return "\\ql";
}

} // namespace

QByteArray TGridExportAsRTF::escaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == '\r' || u == '\n') {
            // RTF readers skip line breaks of the source; a cell's lines need \line (CR LF,
            // LF and CR alone are one break each).
            if (u == '\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += "\\line ";
        } else if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // A signed 16-bit number per UTF-16 unit, each followed by one fallback character.
            out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        }
    }
    return out;
}

void TGridExportAsRTF::reserveBody(qsizetype more)
{
    // Capacity is rounded up to a whole number of chunks. With size 200000 and 1000 more, need is
    // 201000; if that exceeds the capacity, 262144 is reserved.
    const qsizetype need = bodyBuffer.size() + more;
    if (need > bodyBuffer.capacity())
        bodyBuffer.reserve((need + kBodyChunk - 1) / kBodyChunk * kBodyChunk);
}

int TGridExportAsRTF::colorIndex(uint32_t color)
{
    const SystemColors::Rgb c = SystemColors::resolve(color);
    // Each channel is padded to three characters, so one colour always gives the same key and
    // RunExport can cut it apart again: (0, 128, 255) gives "  0128255".
    const QString key = QString::asprintf("%3d%3d%3d", c.red, c.green, c.blue);
    // The index is the colour's place in order of first use, which is its number in the \colortbl
    // written later.
    qsizetype i = colorTable.indexOf(key);
    if (i < 0) {
        colorTable.append(key);
        i = colorTable.size() - 1;
    }
    return int(i);
}

int TGridExportAsRTF::fontIndex(const QString &name)
{
    // Names differing only in case share one entry, which keeps the spelling seen first.
    for (qsizetype i = 0; i < fontTable.size(); ++i)
        if (fontTable[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    fontTable.append(name);
    return int(fontTable.size() - 1);
}

int TGridExportAsRTF::twips(int pixels) const
{
    const int ppi = look().pixelsPerInch > 0 ? look().pixelsPerInch : 96;
    // 1440 twips per inch; 100 pixels at 96 per inch give 1500. The 64-bit product keeps wide
    // columns from overflowing.
    return int(qint64(pixels) * 1440 / ppi);
}

QByteArray TGridExportAsRTF::textRun(const QString &text, const FontSpec &font, uint32_t background)
{
    // \fs counts half points, so a 10-point font gives \fs20. The style words are only switched
    // on; EmitCell wraps every run in braces, so they end with the cell.
    QByteArray out = "\\fs" + QByteArray::number(font.pointSize(look().pixelsPerInch) * 2);
    if (font.bold)
        out += "\\b";
    if (font.italic)
        out += "\\i";
    if (font.strikeOut)
        out += "\\strike";
    if (font.underline)
        out += "\\ul";
    out += "\\f" + QByteArray::number(fontIndex(font.name));
    out += "\\cf" + QByteArray::number(colorIndex(font.color));
    out += "\\cb" + QByteArray::number(colorIndex(background));
    // The space ends the last control word, so text starting with a letter or digit is not read as
    // part of it.
    out += ' ';
    out += escaped(text);
    return out;
}

QByteArray TGridExportAsRTF::cellDefinition(bool left, bool top, bool bottom, bool right, uint32_t shading,
                                            int rightEdge)
{
    QByteArray out;
    // \brdrcf0 is colour 0, the black that RunExport seeds first.
    if (left)
        out += "\\clbrdrl\\brdrs\\brdrcf0\r\n";
    if (top)
        out += "\\clbrdrt\\brdrs\\brdrcf0\r\n";
    if (bottom)
        out += "\\clbrdrb\\brdrs\\brdrcf0\r\n";
    if (right)
        out += "\\clbrdrr\\brdrs\\brdrcf0\r\n";
    // The shading as the cell's background colour: LibreOffice draws a full-strength
    // pattern (\clshdng10000 with \clcfpat) black whatever its colour.
    out += "\\clcbpat" + QByteArray::number(colorIndex(shading)) + "\\cellx" + QByteArray::number(rightEdge) + "\r\n";
    return out;
}

void TGridExportAsRTF::RunExport(QIODevice &stream)
{
    // The tables are member state, so each export starts them empty; seeding black, white and the
    // button face fixes them as colours 0, 1 and 2.
    bodyBuffer = QByteArray();
    colorTable.clear();
    fontTable.clear();
    colorIndex(kColorBlack);
    colorIndex(kColorWhite);
    colorIndex(kColorBtnFace);

    // On normal return and on an exception alike, the destructor frees the buffers and points
    // output back at the pending buffer. This keeps a failed walk from leaving later writes in
    // bodyBuffer.
    struct Release // the helpers live for one export, however it ends
    {
        TGridExportAsRTF &w;
        ~Release()
        {
            w.bodyBuffer = QByteArray();
            w.colorTable.clear();
            w.fontTable.clear();
            w.setSink(nullptr);
        }
    } release{*this};

    setSink(&bodyBuffer);
    TGridExport::RunExport(stream); // the walk fills the body; nothing reaches the stream yet
    // From here, writes go to the pending buffer that flush hands to the stream.
    setSink(nullptr);

    QByteArray head = "{\\rtf0\\ansi\r\n{\\colortbl";
    // "  0128255" becomes \red0\green128\blue255;. The entries stay in index order, matching the
    // \cf, \cb and \clcbpat numbers already in the body.
    for (const QString &key : colorTable)
        head += "\\red" + QByteArray::number(key.mid(0, 3).trimmed().toInt()) + "\\green"
                + QByteArray::number(key.mid(3, 3).trimmed().toInt()) + "\\blue"
                + QByteArray::number(key.mid(6, 3).trimmed().toInt()) + ';';
    head += "}\r\n{\\fonttbl";
    // Fonts are numbered by position, the numbers fontIndex handed out for \f.
    for (qsizetype i = 0; i < fontTable.size(); ++i)
        head += "\\f" + QByteArray::number(i) + "\\fnil " + escaped(fontTable[i]) + ';';
    head += "}\r\n";
    // The header goes first although it was built last: the tables are complete only after the
    // whole body has been written.
    write(head);
    write(bodyBuffer);
    flush();
}

void TGridExportAsRTF::EmitEpilogue()
{
    // Closes the group that "{\rtf0" opens in the header.
    write("}");
}

void TGridExportAsRTF::EmitRow(const QList<TExportColumn> &columns)
{
    // A rough 256 bytes per column, plus one, are reserved ahead of the row.
    reserveBody(256 * (columns.size() + 1));
    write("\\trowd\\trgaph40\r\n");
    // \cellx takes the absolute right edge, so widths accumulate: 64 and 100 pixels at 96 per inch
    // give 960, then 2460.
    int edge = 0;
    for (const TExportColumn &c : columns) {
        edge += twips(c.info.width);
        write(cellDefinition(true, true, true, true, c.info.color, edge));
    }
    // \trrh0 leaves the row height to its content.
    write("{\\trrh0\r\n");
    TGridExport::EmitRow(columns);
    write("\\pard\\intbl\\row}\r\n");
}

void TGridExportAsRTF::EmitCell(const TExportColumn &, const TCellParams &params)
{
    // 12 or 24 twips of space before and after each cell paragraph.
    const QByteArray spacing = look().flat ? "12" : "24";
    write("\\pard\\intbl{" + alignmentWord(params.alignment) + "\\sb" + spacing + "\\sa" + spacing
          + textRun(params.text, params.font, params.background) + "\\cell}\r\n");
}

void TGridExportAsRTF::EmitTitles(const QList<TExportColumn> &columns)
{
    if (columns.isEmpty())
        return;
    const GridTitleLayout layout = grid().titleLayout();
    TitleLevels levels(layout, gridIndexes(columns));
    const GridLook &g = look();
    const int ppi = g.pixelsPerInch > 0 ? g.pixelsPerInch : 96;
    // Half the title's vertical margin in twips, less 20, truncated and made positive. A margin of
    // 8 pixels at 96 per inch gives 60 - 20 = 40, and a margin of 2 gives 15 - 20, so 5.
    const QByteArray spacing =
        QByteArray::number(std::abs(int(std::trunc(double(g.titleVerticalMargin) / 2 / ppi * 1440 - 20))));

    // Sides left out, as (column, row) pairs: the borders inside a spanning title part.
    QSet<std::pair<int, int>> noLeft, noRight, noTop, noBottom;
    for (int r = levels.rowCount() - 1; r >= 0; --r) {
        write("\\trowd\\trgaph40\r\n");
        int edge = 0;
        for (int j = 0; j < levels.columnCount(); ++j) {
            // The sets accumulate over all levels. A part starting at (j, r) marks every position
            // it covers in this and lower levels, so those positions later lose their inner
            // borders. A part two columns wide at (0, r) leaves (0, r) without a right border and
            // (1, r) without a left one.
            const TitleLevels::Span span = levels.take(r, j);
            const int lastColumn = j + span.columns - 1;
            const int lowestRow = r - span.rows + 1;
            for (int a = j; a <= lastColumn; ++a) {
                for (int i = r; i >= lowestRow; --i) {
                    if (a != j)
                        noLeft.insert({a, i});
                    if (a != lastColumn)
                        noRight.insert({a, i});
                    if (i != r)
                        noTop.insert({a, i});
                    if (i != lowestRow)
                        noBottom.insert({a, i});
                }
            }
            // Every column position gets a definition, covered or not, so the counts of \cellx and
            // \cell match in each row.
            edge += twips(columns[j].info.width);
            const std::pair<int, int> at{j, r};
            write(cellDefinition(!noLeft.contains(at), !noTop.contains(at), !noBottom.contains(at),
                                 !noRight.contains(at), r > 0 ? g.fixedColor : columns[j].info.titleColor, edge));
        }
        write("{\\trrh0\r\n");
        // Covered positions still get an empty \cell in the same font and background, keeping the
        // paragraphs in step with the definitions.
        for (int j = 0; j < levels.columnCount(); ++j) {
            const FontSpec &font = r > 0 ? g.titleFont : columns[j].info.titleFont;
            const uint32_t background = r > 0 ? g.fixedColor : columns[j].info.titleColor;
            if (!levels.consumed(r, j))
                write("\\pard\\intbl{\\qc\\sb" + spacing + "\\sa" + spacing
                      + textRun(layout.nodes.value(levels.node(r, j)).text, font, background) + "\\cell}\r\n");
            else
                write("\\pard\\intbl{\\qc" + textRun(QString(), font, background) + "\\cell}\r\n");
        }
        write("\\pard\\intbl\\row}\r\n");
    }
}
