/*
 * Writes the grid's typed interchange stream. The prologue writes the "VCLDBIF" mark, the byte 1,
 * the column count as a little-endian 32-bit number, and for each column a visible flag and an
 * empty name. Each cell then becomes a tag byte with its payload, and the epilogue ends the stream
 * with the End tag. There is nothing between rows, so a reader splits the cells into rows by the
 * header's column count. Date-times are carried as day counts, converted both ways by toDayCount
 * and fromDayCount.
 */
#include "export/GridExportAsInterchange.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// The bytes come out little-endian whatever the host's byte order.
QByteArray int32le(qint32 v)
{
    const qint32 le = qToLittleEndian(v);
    return QByteArray(reinterpret_cast<const char *>(&le), 4);
}

} // namespace

double TGridExportAsInterchange::toDayCount(const QDateTime &dt)
{
    // 31 December 1899 at 18:00 gives 1 + 0.75 = 1.75. 29 December 1899 at 06:00 gives -1 - 0.25 =
    // -1.25.
    const double days = double(kEpoch.daysTo(dt.date()));
    const double fraction = dt.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the whole part counts back and the fraction still counts forward.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime TGridExportAsInterchange::fromDayCount(double days)
{
    // Values that are not finite, or lie beyond three million days, give an invalid QDateTime.
    if (!std::isfinite(days) || std::abs(days) > 3.0e6) // beyond any calendar a field holds
        return {};
    const double whole = std::trunc(days);
    // The fraction's absolute value is the time of day, mirroring toDayCount's sign rule. -1.25
    // gives whole -1 (29 December 1899) and 0.25 × 86400000 = 21600000 ms, which is 06:00.
    const int ms = int(std::llround(std::abs(days - whole) * kMsPerDay));
    QDateTime dt(kEpoch.addDays(qint64(whole)), QTime(0, 0));
    // Rounding a fraction just below 1 could give a full day of milliseconds; the cap keeps the
    // time at one millisecond before midnight instead of rolling into the next date.
    return dt.addMSecs(std::min(ms, int(kMsPerDay) - 1));
}

void TGridExportAsInterchange::EmitPrologue()
{
    const QList<TExportColumn> &columns = exportedColumns();
    QByteArray header = "VCLDBIF";
    header += char(1);
    header += int32le(qint32(columns.size()));
    for (const TExportColumn &c : columns) {
        header += char(c.info.visible ? 1 : 0);
        header += char(0); // no field name, then its terminator
    }
    write(header);
}

void TGridExportAsInterchange::EmitEpilogue()
{
    write(char(End));
}

void TGridExportAsInterchange::EmitCell(const TExportColumn &column, const TCellParams &)
{
    const IGridField *f = column.field;
    // A column without a field writes Unassigned; a field whose value is invalid writes Null.
    // Neither carries a payload.
    if (!f) {
        write(char(Unassigned));
        return;
    }
    const QVariant v = f->value();
    if (!v.isValid()) {
        write(char(Null));
        return;
    }
    // Tag byte, 32-bit little-endian byte count, then the bytes; text uses the String tag and raw
    // data the Binary tag.
    auto string = [&](const QByteArray &bytes, Tag tag) {
        QByteArray out(1, char(tag));
        out += int32le(qint32(bytes.size()));
        out += bytes;
        write(out);
    };
    switch (f->kind()) {
    case IGridField::Kind::Text:
    case IGridField::Kind::LongText:
        string(v.toString().toUtf8(), String);
        return;
    case IGridField::Kind::Boolean:
        string(v.toBool() ? "True" : "False", String);
        return;
    case IGridField::Kind::Integer: {
        const qint64 i = v.toLongLong();
        // 3000000000 does not fit, so it goes out as the String "3000000000".
        if (i < std::numeric_limits<qint32>::min() || i > std::numeric_limits<qint32>::max()) {
            string(QByteArray::number(i), String); // a large integer travels as text
            return;
        }
        QByteArray out(1, char(Integer));
        out += int32le(qint32(i));
        write(out);
        return;
    }
    case IGridField::Kind::Float:
    case IGridField::Kind::DateTime: {
        // A date-time leaves as its day count under the Float tag, so a reader sees a plain
        // double; the double's bytes are copied with memcpy and written little-endian.
        const double d = f->kind() == IGridField::Kind::Float ? v.toDouble() : toDayCount(v.toDateTime());
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        const quint64 le = qToLittleEndian(bits);
        QByteArray out(1, char(Float));
        out += QByteArray(reinterpret_cast<const char *>(&le), 8);
        write(out);
        return;
    }
    case IGridField::Kind::Binary:
        string(v.toByteArray(), Binary);
        return;
    case IGridField::Kind::Unknown:
        break;
    }
    // Unknown kinds fall through to Unassigned.
    write(char(Unassigned));
}
