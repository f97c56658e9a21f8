/*
 * Paints the toolbar and navigator icons with QPainter paths in a 24-unit square. Outlines use ink
 * from ButtonText, fills use accent from Highlight and paper from Base. render produces one pixmap
 * at a given size, device ratio and mode. DrawnPicture gathers those pixmaps into a QIcon, and
 * ToolPicture prefers a desktop theme icon whenever PictureThemeName gives a name the theme has.
 * The colours are fixed in the pixmaps when they are built, so a later palette change needs the
 * icons built again.
 */
#include "app/shell/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Drawn on a 24-unit square, scaled to the pixmap's size.
void draw(QPainter &p, Picture picture, const QPalette &palette, QIcon::Mode mode)
{
    // Disabled mode takes the palette's Disabled group; every other mode takes Active.
    const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
    const QColor ink = palette.color(group, QPalette::ButtonText);
    QColor accent = palette.color(group, QPalette::Highlight);
    // A disabled picture uses ink in place of the accent, so it comes out in a single tone.
    if (mode == QIcon::Disabled)
        accent = ink;
    const QColor paper = palette.color(group, QPalette::Base);
    // This is the base pen; the helpers that switch pens put it back before they return.
    QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    // The head is an 8-unit circle and the body a closed curve 16 units wide, both filled with
    // paper. For example, person(2, 3) puts the head at x 6..14, y 3..11, and the shoulders from
    // (2, 22) to (18, 22).
    auto person = [&](qreal x, qreal y) {
        p.setBrush(paper);
        p.drawEllipse(QRectF(x + 4, y, 8, 8));
        QPainterPath body;
        body.moveTo(x, y + 19);
        body.cubicTo(x, y + 10, x + 16, y + 10, x + 16, y + 19);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(Qt::NoBrush);
    };
    // The bar is 8 units wide, with a vertical stroke added only for plus. It is drawn in a
    // thicker accent pen, and the base pen is restored afterwards.
    auto sign = [&](qreal cx, qreal cy, bool plus) {
        p.setPen(QPen(accent, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx - 4, cy), QPointF(cx + 4, cy));
        if (plus)
            p.drawLine(QPointF(cx, cy - 4), QPointF(cx, cy + 4));
        p.setPen(pen);
    };
    // The sheet's top-right corner is cut from (14, 2) to (19, 7), and the polyline draws the fold
    // line.
    auto page = [&] {
        QPainterPath sheet;
        sheet.moveTo(5, 2);
        sheet.lineTo(14, 2);
        sheet.lineTo(19, 7);
        sheet.lineTo(19, 22);
        sheet.lineTo(5, 22);
        sheet.closeSubpath();
        p.setBrush(paper);
        p.drawPath(sheet);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(14, 2), QPointF(14, 7), QPointF(19, 7)}));
    };

    switch (picture) {
    case Picture::First:
    case Picture::Last: {
        const bool first = picture == Picture::First;
        // save and restore keep the mirroring from leaking into later drawing.
        p.save();
        if (!first) {
            // Last is First mirrored: translating by 24 and then scaling x by -1 maps x to 24 - x,
            // so the bar at x 5 moves to 19.
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        // The ink brush fills the triangle, while the bar is a plain stroke of the pen.
        p.setBrush(ink);
        p.drawLine(QPointF(5, 5), QPointF(5, 19));
        p.drawPolygon(QPolygonF({QPointF(19, 5), QPointF(8, 12), QPointF(19, 19)}));
        p.restore();
        break;
    }
    case Picture::NewContact:
        person(2, 3);
        sign(19, 6, true);
        break;
    case Picture::DeleteContact:
        person(2, 3);
        sign(19, 6, false);
        break;
    case Picture::EditContact: {
        // The person shifts 1 unit left to make room for the accent stroke from (13, 21) to (22,
        // 12).
        person(1, 3);
        p.setPen(QPen(accent, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13, 21), QPointF(22, 12));
        p.setPen(pen);
        break;
    }
    case Picture::Post:
        p.setPen(QPen(accent, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4, 13), QPointF(10, 19), QPointF(20, 6)}));
        break;
    case Picture::Cancel:
        p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Picture::NewBook:
        page();
        sign(12, 14, true);
        break;
    case Picture::OpenBook: {
        QPainterPath folder;
        folder.moveTo(2, 6);
        folder.lineTo(9, 6);
        folder.lineTo(11, 8);
        folder.lineTo(21, 8);
        folder.lineTo(21, 20);
        folder.lineTo(2, 20);
        folder.closeSubpath();
        p.setBrush(paper);
        p.drawPath(folder);
        // The slanted front flap is filled with accent over the paper-filled folder body.
        p.setBrush(accent);
        p.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(23, 12), QPointF(20, 20), QPointF(2, 20)}));
        break;
    }
    case Picture::SaveBook:
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        // The top label is filled with accent, and the lower rectangle is left as an outline only.
        p.setBrush(accent);
        p.drawRect(QRectF(7, 3, 10, 6));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7, 13, 10, 8));
        break;
    case Picture::Find:
        p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(paper);
        // The lens is filled with paper, and the handle gets a thicker accent pen.
        p.drawEllipse(QRectF(3, 3, 12, 12));
        p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 14), QPointF(21, 21));
        break;
    }
}

QPixmap render(Picture picture, const QPalette &palette, int size, qreal ratio, QIcon::Mode mode)
{
    // The pixmap has size*ratio device pixels, and its device pixel ratio makes its logical size
    // equal to size. For example, size 22 at ratio 2 gives 44x44 pixels.
    QPixmap pixmap(qRound(size * ratio), qRound(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    // The pixmap's contents are undefined until filled, so it is cleared to transparent before
    // drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling by size/24 maps the 24-unit drawing onto the logical size; at 16, one unit is about
    // 0.67 logical pixels.
    p.scale(size / 24.0, size / 24.0);
    draw(p, picture, palette, mode);
    return pixmap;
}

} // namespace

QString PictureThemeName(Picture picture)
{
    // Only five pictures have theme names. First, Last, DeleteContact, EditContact, Post and
    // Cancel return an empty name, so they are always drawn.
    switch (picture) {
    // The navigator's own marks are always drawn: a light theme's arrows vanish on a
    // dark palette, and they must match the drawn contact pictures beside them.
    case Picture::NewContact:
        return QStringLiteral("contact-new");
    case Picture::NewBook:
        return QStringLiteral("document-new");
    case Picture::OpenBook:
        return QStringLiteral("document-open");
    case Picture::SaveBook:
        return QStringLiteral("document-save");
    case Picture::Find:
        return QStringLiteral("edit-find");
    default:
        return {};
    }
}

QIcon DrawnPicture(Picture picture, const QPalette &palette)
{
    QIcon icon;
    // Four sizes times two ratios times two modes gives 16 pixmaps. QIcon picks the nearest size
    // and uses the supplied Disabled pixmap instead of greying one itself.
    for (int size : {16, 22, 24, 32})
        for (qreal ratio : {1.0, 2.0})
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                icon.addPixmap(render(picture, palette, size, ratio, mode), mode);
    return icon;
}

QIcon ToolPicture(Picture picture, const QPalette &palette)
{
    const QString name = PictureThemeName(picture);
    // An empty name skips the theme lookup altogether.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return DrawnPicture(picture, palette);
}
