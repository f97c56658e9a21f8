#pragma once

#include "app/shell/WindowFeature.h"

// Printing the grid.
class PrintCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;
};
