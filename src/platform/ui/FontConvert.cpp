/*
 * Converts between the stored font and colour values and Qt's QFont and QColor in both directions.
 * A stored colour keeps red in the low byte, and a high byte of 0xFF marks a system colour, which
 * is taken from the application palette.
 */
#include "platform/ui/FontConvert.h"

#include <QApplication>
#include <QPalette>

QFont toQFont(const FontSpec &spec)
{
    QFont font(spec.name);
    if (spec.height != 0)
        font.setPixelSize(spec.height < 0 ? -spec.height : spec.height);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    // Only a fixed pitch is passed on; any other pitch leaves Qt's default.
    if (spec.pitch == FontSpec::fpFixed)
        font.setFixedPitch(true);
    return font;
}

FontSpec toFontSpec(const QFont &font, const FontSpec &base)
{
    FontSpec spec = base;
    spec.name = font.family();
    // A font given in points is turned into pixels at 96 per inch: 12 pt gives 16 px, stored as
    // height -16.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
    spec.height = -pixels;
    spec.bold = font.bold();
    spec.italic = font.italic();
    spec.underline = font.underline();
    spec.strikeOut = font.strikeOut();
    return spec;
}

QColor toQColor(uint32_t color)
{
    // The low byte picks the palette entry; any index not listed falls back to the window text
    // colour.
    if ((color & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (color & 0xFFu) {
        case 5:
            return palette.color(QPalette::Base); // window
        case 8:
            return palette.color(QPalette::Text); // window text
        case 15:
            return palette.color(QPalette::Button); // button face
        case 16:
            return palette.color(QPalette::Dark); // button shadow
        case 18:
            return palette.color(QPalette::ButtonText); // button text
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    // 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

uint32_t fromQColor(const QColor &color)
{
    // Alpha is dropped and the high byte stays zero, so a converted colour never reads back as a
    // system colour.
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}
