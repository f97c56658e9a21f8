#pragma once

#include "app/shell/WindowFeature.h"

// The options commands and the SMS commands of the grid's menu.
class OptionsCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;
};
