/*
 * Keeps one replaceable width provider; width() returns the design width when none is installed or
 * it reports zero or less.
 */
#include "platform/Screen.h"

namespace Screen {

namespace {
std::function<int()> &provider()
{
    static std::function<int()> p;
    return p;
}
} // namespace

int width()
{
    const int w = provider() ? provider()() : kDesignWidth;
    // A provider returning 0 or -1 gives 1280, so callers never divide by or lay out for a width
    // of zero or less.
    return w > 0 ? w : kDesignWidth;
}

void setWidthProvider(std::function<int()> p)
{
    provider() = std::move(p);
}

} // namespace Screen
