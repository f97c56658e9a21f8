#include "app/grid/GridAppearance.h"

#include "app/grid/ContactGrid.h"
#include "platform/Error.h"
#include "settings/Settings.h"
#include "streams/FontStream.h"

#include <QFileInfo>

namespace {

const QString kGridFontFile = QStringLiteral("gridfont.settings");
const QString kGridTitleFontFile = QStringLiteral("gridtitlefont.settings");

FontSpec readFontFile(const QString &path, const FontSpec &fallback)
{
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
    try {
        FontStream::WriteFontFile(settings.Files.userFile(kGridFontFile), fonts.grid);
        FontStream::WriteFontFile(settings.Files.userFile(kGridTitleFontFile), fonts.title);
    } catch (const QvError &) {
    }
}

void LoadGridPictures(TContactGrid &grid, const TSettings &settings)
{
    const Paths::Locations &files = settings.Files;
    grid.setTitleImages(ImageList::load(files, QStringLiteral("ilImages32")));
    grid.setFlagImages(IContactGrid::PictureList::Phones, ImageList::load(files, QStringLiteral("ilPhones")));
    grid.setFlagImages(IContactGrid::PictureList::Address, ImageList::load(files, QStringLiteral("ilAddress")));
    grid.setFlagImages(IContactGrid::PictureList::E_mail, ImageList::load(files, QStringLiteral("ilE_mail")));
    grid.setFlagImages(IContactGrid::PictureList::Web, ImageList::load(files, QStringLiteral("ilWeb")));
}
