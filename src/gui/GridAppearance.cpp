/*
 * Loads and stores the grid's fonts in per-user files, and gathers the grid's look from the
 * settings and the image lists. A font file that is missing or cannot be read leaves the given
 * font in place. Failed writes are dropped without a message.
 */
#include "gui/GridAppearance.h"

#include "platform/Error.h"
#include "settings/Settings.h"
#include "streams/FontStream.h"

#include <QFileInfo>

namespace {

const QString kGridFontFile = QStringLiteral("gridfont.settings");
const QString kGridTitleFontFile = QStringLiteral("gridtitlefont.settings");

FontSpec readFontFile(const QString &path, const FontSpec &fallback)
{
    // A missing file is not an error: the caller's font is kept without attempting a read.
    if (!QFileInfo::exists(path))
        return fallback;
    try {
        return FontStream::ReadFontFile(path, fallback);
    } catch (const QvError &) {
        return fallback;
    }
}

} // namespace

GridFonts ReadGridFonts(const TSettings &settings, GridFonts fonts)
{
    fonts.title = readFontFile(settings.Files.userFile(kGridTitleFontFile), fonts.title);
    fonts.grid = readFontFile(settings.Files.userFile(kGridFontFile), fonts.grid);
    return fonts;
}

void WriteGridFonts(const TSettings &settings, const GridFonts &fonts)
{
    // The grid font is written first; if it fails, the title font is not written either.
    try {
        FontStream::WriteFontFile(settings.Files.userFile(kGridFontFile), fonts.grid);
        FontStream::WriteFontFile(settings.Files.userFile(kGridTitleFontFile), fonts.title);
    } catch (const QvError &) {
    }
}

QPixmap GridPictures::flag(int list, bool value) const
{
    // A list number outside 0 to kFlagLists - 1 gives a null pixmap; true takes picture 0 and
    // false picture 1.
    return list >= 0 && list < kFlagLists ? flags[list].pixmap(value ? 0 : 1) : QPixmap();
}

GridPictures ReadGridPictures(const Paths::Locations &files)
{
    GridPictures p;
    p.titles = ImageList::load(files, QStringLiteral("ilImages32"));
    // Each name's position in this array is the list number that flag() takes.
    const QString lists[GridPictures::kFlagLists] = {QStringLiteral("ilPhones"), QStringLiteral("ilAddress"),
                                                     QStringLiteral("ilE_mail"), QStringLiteral("ilWeb")};
    for (int i = 0; i < GridPictures::kFlagLists; ++i)
        p.flags[i] = ImageList::load(files, lists[i]);
    return p;
}

GridAppearance ReadGridAppearance(const TSettings &settings)
{
    GridAppearance a;
    // Starts from the default GridFonts, so each font whose file is missing or unreadable keeps
    // its default.
    a.fonts = ReadGridFonts(settings);
    const TAppearance &s = settings.Appearance;
    a.titleShown = s.GridShowTitle;
    a.indicatorShown = s.GridShowIndicator;
    a.verticalLines = s.GridShowVertLines;
    a.horizontalLines = s.GridShowHorLines;
    a.multiTitles = s.GridMultiTitles;
    a.pictures = ReadGridPictures(settings.Files);
    return a;
}
