/*
 * Keeps a window rectangle on screen. It picks the available area that the framed window overlaps
 * most, then shrinks the client rectangle into that area minus the frame and shifts it inside.
 * AvailableScreenAreas lists the primary screen first, so the primary wins when nothing overlaps.
 */
#include "app/shell/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QRect FitWindowToScreens(const QRect &wanted, const QList<QRect> &availableAreas, const QMargins &frame)
{
    if (availableAreas.isEmpty() || !wanted.isValid())
        return wanted;
    const QRect outer = wanted.marginsAdded(frame);
    QRect screen = availableAreas.first();
    qint64 best = 0;
    for (const QRect &area : availableAreas) {
        const QRect common = area.intersected(outer);
        const qint64 overlap = common.isValid() ? qint64(common.width()) * common.height() : 0;
        // Because the comparison is strict, ties keep the earlier area, and zero overlap
        // everywhere keeps the first one.
        if (overlap > best) {
            best = overlap;
            screen = area;
        }
    }
    const QRect inner = screen.marginsRemoved(frame);
    QRect fitted = wanted;
    // For example, a wanted width of 2400 in an inner width of 1900 becomes 1900. max(1, ...)
    // keeps the size positive when the frame is larger than the screen.
    fitted.setWidth(std::min(wanted.width(), std::max(1, inner.width())));
    fitted.setHeight(std::min(wanted.height(), std::max(1, inner.height())));
    // Raising the upper bound to at least the lower one keeps std::clamp's requirement that lo is
    // no greater than hi.
    fitted.moveLeft(
        std::clamp(fitted.left(), inner.left(), std::max(inner.left(), inner.right() - fitted.width() + 1)));
    fitted.moveTop(std::clamp(fitted.top(), inner.top(), std::max(inner.top(), inner.bottom() - fitted.height() + 1)));
    return fitted;
}

QList<QRect> AvailableScreenAreas()
{
    QList<QRect> areas;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}
