#pragma once

#include <cstdint>
#include <functional>

// Colours as the writers put them into files: system colours (FF0000xx) resolved to the
// RGB they currently stand for. The core cannot ask the window system, so the GUI may
// install a provider (from its palette); without one the Windows defaults apply.
namespace SystemColors {

struct Rgb
{
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb &) const = default;
};

// A colour 00BBGGRR or FF0000xx as RGB; "no colour" (and anything unknown) is black.
Rgb resolve(uint32_t color);

// The provider gets the system colour index and returns 00BBGGRR, or a negative number
// to fall back to the default. An empty function removes it.
void setProvider(std::function<int64_t(int index)> provider);

} // namespace SystemColors
