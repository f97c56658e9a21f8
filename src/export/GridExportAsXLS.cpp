/*
 * Writes a BIFF8 worksheet stream. The prologue writes BOF and CODEPAGE, each title caption
 * becomes a LABEL, each cell a RK, NUMBER, LABEL or BLANK record, and the epilogue writes EOF.
 * Positions come from the row and column counters, which every cell record advances, starting the
 * next row after the last exported column; this puts titles, when shown, on row 0. RunExport
 * resets the counters so each export starts at the first cell.
 */
#include "export/GridExportAsXLS.h"

#include "platform/Error.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kBof = 0x0809;
constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kCodePage = 0x0042;
constexpr uint16_t kLabel = 0x0204;
constexpr uint16_t kNumber = 0x0203;
constexpr uint16_t kRk = 0x027E;
constexpr uint16_t kBlank = 0x0201;
constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kUnicodeCodePage = 1200;

} // namespace

void TGridExportAsXLS::RunExport(QIODevice &stream)
{
    column = 0;
    row = 0;
    TGridExport::RunExport(stream);
}

void TGridExportAsXLS::words(std::initializer_list<uint16_t> values)
{
    // Each value is written as two bytes, little-endian.
    for (uint16_t v : values) {
        const uint16_t le = qToLittleEndian(v);
        write(QByteArray(reinterpret_cast<const char *>(&le), 2));
    }
}

void TGridExportAsXLS::cellHeader(uint16_t id, uint16_t length)
{
    // The check runs before anything is written, so no record carries a row beyond the last one a
    // 16-bit row number holds.
    if (row >= kMaxRows)
        throw QvError(
            QStringLiteral("An Excel worksheet holds at most %1 rows; the export stopped there.").arg(kMaxRows));
    words({id, length, uint16_t(row), uint16_t(column), 0});
}

void TGridExportAsXLS::advance()
{
    // After the last exported column the position moves to column 0 of the next row.
    if (column + 1 == exportedColumns().size()) {
        ++row;
        column = 0;
    } else {
        ++column;
    }
}

void TGridExportAsXLS::label(const QString &text)
{
    // A text with every character at or below 0xFF goes one byte per character as Latin-1; a
    // single character above that makes the whole text UTF-16.
    const bool wide = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
    qsizetype n = std::min<qsizetype>(text.size(), wide ? kMaxWideLabelChars : kMaxLabelChars);
    // When the cut would keep a high surrogate without its pair, that surrogate is dropped as
    // well.
    if (n < text.size() && n > 0 && text[n - 1].isHighSurrogate())
        --n;
    QByteArray chars;
    if (wide) {
        chars.resize(n * 2);
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = text[i].unicode();
            chars[2 * i] = char(u & 0xFF);
            chars[2 * i + 1] = char(u >> 8);
        }
    } else {
        chars = text.left(n).toLatin1();
    }
    // The record length is the 6 bytes of row, column and a 0 word, the 2-byte count, the options
    // byte, then the characters: "abc" gives 12. With 32763 wide characters, 65526 + 9 = 65535
    // just fits the length word.
    cellHeader(kLabel, uint16_t(chars.size() + 9));
    // The count is in characters, not bytes.
    words({uint16_t(n)});
    write(char(wide ? 1 : 0));
    write(chars);
    advance();
}

void TGridExportAsXLS::EmitPrologue()
{
    words({kBof, 8, kBiff8, 0x0010, 0, 0});
    words({kCodePage, 2, kUnicodeCodePage});
}

void TGridExportAsXLS::EmitEpilogue()
{
    words({kEof, 0});
}

void TGridExportAsXLS::EmitTitles(const QList<TExportColumn> &columns)
{
    for (const TExportColumn &c : columns)
        label(c.info.titleCaption);
}

void TGridExportAsXLS::EmitCell(const TExportColumn &c, const TCellParams &params)
{
    const IGridField *f = c.field;
    const QVariant value = f ? f->value() : QVariant();
    if (!f || !value.isValid()) {
        // BLANK carries only row, column and the 0 word: 6 bytes.
        cellHeader(kBlank, 6);
        advance();
        return;
    }
    switch (f->kind()) {
    case IGridField::Kind::Integer: {
        // The value times 4 plus the integer flag, in 32-bit arithmetic as the format has it.
        const uint32_t rk = uint32_t(value.toLongLong()) * 4u + 2u;
        cellHeader(kRk, 10);
        const uint32_t le = qToLittleEndian(rk);
        write(QByteArray(reinterpret_cast<const char *>(&le), 4));
        advance();
        return;
    }
    case IGridField::Kind::Float: {
        const double d = value.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        // 14 bytes: the 6 of row, column and the 0 word, then the 8-byte double.
        cellHeader(kNumber, 14);
        const quint64 le = qToLittleEndian(bits);
        write(QByteArray(reinterpret_cast<const char *>(&le), 8));
        advance();
        return;
    }
    default:
        // Every other kind, dates, booleans and text among them, goes as a LABEL of the cell's
        // display text.
        label(params.text);
        return;
    }
}
