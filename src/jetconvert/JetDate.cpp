#include "JetDate.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr long long kMsPerDay = 86'400'000;
// 1899-12-30, Jet's day 0, counted from 1970-01-01.
constexpr long long kJetEpochUnixDays = -25'569;

struct CivilDate
{
    long long year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
CivilDate civilFromDays(long long z)
{
    z += 719'468;
    const long long era = (z >= 0 ? z : z - 146'096) / 146'097;
    const long long doe = z - era * 146'097;
    const long long yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const unsigned day = unsigned(doy - (153 * mp + 2) / 5 + 1);
    const unsigned month = unsigned(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2), month, day};
}

} // namespace

std::optional<std::string> jetDateText(double days)
{
    // Far wider than Jet's range, only so that the conversions below cannot overflow.
    if (!std::isfinite(days) || std::fabs(days) > 1e8)
        return std::nullopt;
    // Jet counts the integer part in days from 1899-12-30, backwards for earlier dates, while
    // the fraction is always the time of day counted forwards: -1.25 is 1899-12-29 06:00.
    const double whole = std::trunc(days);
    long long day = static_cast<long long>(whole);
    long long ms = std::llround(std::fabs(days - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) { // rounded up to midnight: the next calendar day
        ms -= kMsPerDay;
        ++day;
    }
    const CivilDate date = civilFromDays(day + kJetEpochUnixDays);
    if (date.year < 100 || date.year > 9999)
        return std::nullopt;

    char text[32];
    int n = std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld", date.year, date.month, date.day,
                          ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60);
    if (ms % 1000 != 0)
        n += std::snprintf(text + n, sizeof text - size_t(n), ".%03lld", ms % 1000);
    return std::string(text, size_t(n));
}
