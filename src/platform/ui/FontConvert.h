#pragma once

#include "platform/FontSpec.h"

#include <QColor>
#include <QFont>

// Between the stored font description and Qt's font. A negative height is a pixel size,
// a positive one a cell height in pixels (taken as the pixel size too: close enough).
QFont toQFont(const FontSpec &spec);
FontSpec toFontSpec(const QFont &font, const FontSpec &base = {});
// The colour of a stored colour value (system colours from the palette).
QColor toQColor(uint32_t color);
uint32_t fromQColor(const QColor &color);
