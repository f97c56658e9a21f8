#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

// Where a window stored by an earlier run may come back. The stored place was taken on
// another screen set-up or scale (a 2x scale turns a 1100-pixel window into 2200 logical
// ones), so it is fitted to the available area of one screen: the screen it overlaps most
// (the first when it overlaps none), the size shrunk to that area and the window moved
// inside it. frame: what the window manager adds around the window (title bar, borders),
// kept on the screen as well.
QRect FitWindowToScreens(const QRect &wanted, const QList<QRect> &availableAreas, const QMargins &frame = {});

// The available areas of the screens the application has now.
QList<QRect> AvailableScreenAreas();
