#pragma once

#include "platform/FontSpec.h"

class TContactGrid;
class TSettings;

// The grid's fonts as the two font files keep them.
struct GridFonts
{
    FontSpec grid{QStringLiteral("Arial Narrow"), -17};
    FontSpec title{QStringLiteral("Arial Narrow"), -19};
};

// Reads the font files over the given fonts: a missing or damaged file keeps its font (a
// damaged one is rewritten at exit).
GridFonts ReadGridFonts(const TSettings &settings, GridFonts fonts = {});
// Writes both font files; a folder that cannot be written simply keeps no fonts.
void WriteGridFonts(const TSettings &settings, const GridFonts &fonts);
// The pictures of the active-flag columns and of their titles.
void LoadGridPictures(TContactGrid &grid, const TSettings &settings);
