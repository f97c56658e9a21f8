#pragma once

#include "app/grid/GridAppearance.h"
#include "app/shell/WindowFeature.h"

// The look of the window: the font commands of the grid, its titles and the tree, and the
// stored appearance (window place, grid options, the two font files) applied at start and
// kept at exit.
class ViewCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;

    void applyStoredAppearance();
    void storeAppearance();
    // A small screen scales the grid's design fonts before the stored ones are read.
    void scaleFonts(double factor);

private:
    void chooseGridFont();
    void chooseTitleFont();
    void chooseTreeFont();

    GridFonts m_fonts;
};
