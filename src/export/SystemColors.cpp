/*
 * Turns a stored colour number into RGB. Values with FF in the top byte name a system colour by
 * their low byte, answered first by the process-wide provider and otherwise by a built-in table.
 * Any other nonzero top byte gives black, and the rest is read as 00BBGGRR.
 */
#include "export/SystemColors.h"

#include <array>

namespace SystemColors {
namespace {

// The default system colours of Windows 10, index by index (RRGGBB).
constexpr std::array<uint32_t, 31> kDefaults = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

std::function<int64_t(int)> &provider()
{
    // A single function-local instance shared by every resolve call; setProvider replaces it.
    static std::function<int64_t(int)> p;
    return p;
}

Rgb fromBgr(uint32_t c)
{
    // Red is the low byte: 0x000000FF gives red 255, green 0 and blue 0.
    return Rgb{int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
}

} // namespace

Rgb resolve(uint32_t color)
{
    if ((color & 0xFF000000u) == 0xFF000000u) {
        // Only the low byte is the index; 0xFF00000D gives index 13.
        const int index = int(color & 0xFFu);
        if (provider()) {
            const int64_t c = provider()(index);
            // A negative answer, or no provider, falls back to the table; an index past the table
            // gives black.
            if (c >= 0)
                return fromBgr(uint32_t(c));
        }
        if (size_t(index) < kDefaults.size()) {
            const uint32_t rgb = kDefaults[size_t(index)];
            // The table holds RRGGBB, the opposite byte order from fromBgr.
            return Rgb{int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
        }
        return {};
    }
    if (color & 0xFF000000u) // "no colour", "default" and other special values
        return {};
    return fromBgr(color);
}

void setProvider(std::function<int64_t(int index)> p)
{
    provider() = std::move(p);
}

} // namespace SystemColors
