#pragma once

#include "app/shell/WindowFeature.h"

// The search commands: find, find next and the grid's incremental search.
class SearchCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;
};
