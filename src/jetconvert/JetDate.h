#pragma once

#include <optional>
#include <string>

// The text of a Jet Date/Time value, "yyyy-MM-dd HH:mm:ss" with ".zzz" when there are
// milliseconds; nothing when the value lies outside the years 100 to 9999 Jet allows.
std::optional<std::string> jetDateText(double days);
