/*
 * Hands the pictures read from the settings' files to the grid: the title images first, then each
 * flag list's images by its index.
 */
#include "app/grid/GridAppearance.h"

#include "app/grid/ContactGrid.h"
#include "settings/Settings.h"

void LoadGridPictures(TContactGrid &grid, const TSettings &settings)
{
    const GridPictures pictures = ReadGridPictures(settings.Files);
    grid.setTitleImages(pictures.titles);
    for (int list = 0; list < GridPictures::kFlagLists; ++list)
        grid.setFlagImages(IContactGrid::PictureList(list), pictures.flags[list]);
}
