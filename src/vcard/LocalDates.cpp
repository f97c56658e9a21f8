#include "vcard/LocalDates.h"

#include <QDate>

#include <ctime>

namespace {

// Where QDateTime asks the C library about local time itself; outside it Qt applies
// rules of its own, which only the QDateTime way gives.
constexpr int kFirstYear = 1902;
constexpr int kLastYear = 2037;

int number(QStringView text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Fields
{
    int year, month, day, hour, minute, second;

    bool shownAt(time_t when, long &offset) const
    {
        tm t{};
        if (!localtime_r(&when, &t))
            return false;
        offset = t.tm_gmtoff;
        return t.tm_year + 1900 == year && t.tm_mon + 1 == month && t.tm_mday == day && t.tm_hour == hour
               && t.tm_min == minute && t.tm_sec == second;
    }
};

} // namespace

LocalDates::LocalDates()
{
    tzset();
}

LocalDates::Result LocalDates::stored(QStringView text) const
{
    const bool withMs = text.size() == 23;
    if (text.size() != 19 && !withMs)
        return {};
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':'
        || (withMs && text[19] != u'.'))
        return {};
    const Fields f{number(text, 0, 4),  number(text, 5, 2),  number(text, 8, 2),
                   number(text, 11, 2), number(text, 14, 2), number(text, 17, 2)};
    const int ms = withMs ? number(text, 20, 3) : 0;
    if (f.year < kFirstYear || f.year > kLastYear || f.month < 0 || f.day < 0 || f.hour < 0 || f.hour > 23
        || f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59 || ms < 0
        || !QDate::isValid(f.year, f.month, f.day))
        return {};

    // The local time exists when some moment shows it. That moment lies within a day of
    // the fields read as UTC, and its offset is one the zone has near them: the offsets
    // a day before and a day after, and the ones those lead to.
    const qint64 asUtc = daysFromCivil(f.year, f.month, f.day) * 86400 + qint64(f.hour) * 3600 + qint64(f.minute) * 60 + f.second;
    bool exists = false;
    for (const qint64 probe : {asUtc - 90000, asUtc + 90000}) {
        long offset = 0;
        f.shownAt(time_t(probe), offset);
        for (int step = 0; step < 2 && !exists; ++step) {
            long next = 0;
            exists = f.shownAt(time_t(asUtc - offset), next);
            offset = next;
        }
        if (exists)
            break;
    }
    Result r{true, {}};
    if (!exists)
        return r;
    r.stored = text.first(10).toString();
    r.stored.reserve(23);
    r.stored += u' ';
    r.stored += text.sliced(11, 8);
    if (ms)
        r.stored += text.sliced(19, 4);
    return r;
}
