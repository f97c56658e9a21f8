#pragma once

// The grid's fonts and pictures are read where a printout made without a window reads
// them too (gui/); here they are given to the grid widget.
#include "gui/GridAppearance.h"

class TContactGrid;
class TSettings;

// The pictures of the active-flag columns and of their titles, from the settings' files.
void LoadGridPictures(TContactGrid &grid, const TSettings &settings);
