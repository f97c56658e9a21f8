#pragma once

#include <functional>

// The width of the screen in pixels. The core cannot ask the window system, so the GUI
// installs a provider at start; without one the width is the design width, 1280.
namespace Screen {

constexpr int kDesignWidth = 1280;

int width();
void setWidthProvider(std::function<int()> provider);

} // namespace Screen
