/*
 * Builds the dark palette and applies, at start-up, the style and palette chosen by an environment
 * variable. ApplyColorScheme acts only on "dark" or "light", read trimmed and lower-cased, so "
 * Dark " counts as dark. Any other value, or none at all, leaves the desktop's look in place.
 */
#include "app/shell/ColorScheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

QPalette DarkPalette()
{
    // These few colours serve several roles: text is used for window, base, button and tooltip
    // text, and window doubles as the alternate row colour.
    const QColor window(0x2b, 0x2d, 0x30);
    const QColor base(0x1f, 0x20, 0x22);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor highlight(0x3d, 0x8e, 0xc9);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3d, 0x41));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x37, 0x3b));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    // The bevel colours: lighter and darker than the window, as on a light palette, so
    // frames and lines drawn with them stay visible.
    p.setColor(QPalette::Light, QColor(0x4a, 0x4d, 0x52));
    p.setColor(QPalette::Midlight, QColor(0x3e, 0x41, 0x45));
    p.setColor(QPalette::Mid, QColor(0x5c, 0x60, 0x66));
    p.setColor(QPalette::Dark, QColor(0x80, 0x84, 0x8a));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xee));
    p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xe6));
    // The two-argument setColor calls above set every colour group. These calls override only the
    // Disabled group, so they must come after them.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x53, 0x58));
    return p;
}

void ApplyColorScheme(QApplication &app)
{
    const QByteArray scheme = qgetenv("QVPHONEBOOK_PALETTE").trimmed().toLower();
    if (scheme != "dark" && scheme != "light")
        return;
    // If the Fusion style cannot be created, the current style stays; for "light", that style's
    // standard palette is then used.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // "light" takes its palette from the style just set, so this line has to follow setStyle.
    app.setPalette(scheme == "dark" ? DarkPalette() : app.style()->standardPalette());
}
