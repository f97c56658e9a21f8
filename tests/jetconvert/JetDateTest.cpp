// Jet's date numbers as the converter writes them.
#include "JetDate.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Negative numbers keep the day in their integer part and count the fraction forward from that
// midnight, so -1.25 is day -1, 1899-12-29, at 06:00 rather than 18:00 of the day before.
TEST(JetDate, CountsDaysFrom1899AndTheTimeForwardFromMidnight)
{
    // One millisecond as a fraction of a day.
    const double ms = 1.0 / 86'400'000;
    // A fraction within half a millisecond of 1 carries into the next midnight on either side of
    // zero. One day past 0100-01-01 or past 9999-12-31, and any non-finite number, give no text.
    const std::vector<std::pair<double, std::optional<std::string>>> cases = {
        {0.0, "1899-12-30 00:00:00"},
        {1.5, "1899-12-31 12:00:00"},
        {36526.75, "2000-01-01 18:00:00"},
        {-1.25, "1899-12-29 06:00:00"},
        {-0.5, "1899-12-30 12:00:00"},
        {-36522.0, "1800-01-01 00:00:00"},
        {0.5 + 123 * ms, "1899-12-30 12:00:00.123"},
        {-2.0 - 999 * ms, "1899-12-28 00:00:00.999"},
        {1.0 - 0.4 * ms, "1899-12-31 00:00:00"}, // rounds up to the next midnight
        {-3.0 - (1.0 - 0.4 * ms), "1899-12-28 00:00:00"},
        {-657434.0, "0100-01-01 00:00:00"},
        {2958465.0 + 86399.0 / 86400, "9999-12-31 23:59:59"},
        {-657435.0, std::nullopt},
        {2958466.0, std::nullopt},
        {1e300, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto &[days, text] : cases)
        EXPECT_EQ(jetDateText(days), text) << days;
}

} // namespace
