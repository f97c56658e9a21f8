#pragma once

#include "gui/ImageList.h"
#include "platform/FontSpec.h"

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
struct GridPictures
{
    static constexpr int kFlagLists = 4;

    ImageList titles;            // ilImages32
    ImageList flags[kFlagLists]; // by IContactGrid::PictureList: ilPhones, ilAddress, ilE_mail, ilWeb

    // Picture 0 of a flag list stands for True, 1 for False. Null for a list or picture
    // that is not there.
    QPixmap flag(int list, bool value) const;
    QPixmap title(int picture) const { return picture >= 0 ? titles.pixmap(picture) : QPixmap(); }
};

GridPictures ReadGridPictures(const Paths::Locations &files);

// The contact grid's look as the window keeps it between runs: the fonts, the grid
// options of the settings and the pictures. Whatever shows the contacts the way the
// window does (the grid itself, a printout made without a window) starts from it.
struct GridAppearance
{
    GridFonts fonts;
    bool titleShown = true;
    bool indicatorShown = true;
    bool verticalLines = true;
    bool horizontalLines = true;
    bool multiTitles = true;
    GridPictures pictures;
};

GridAppearance ReadGridAppearance(const TSettings &settings);
