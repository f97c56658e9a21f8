#pragma once

#include "app/shell/WindowFeature.h"

// Copy, paste and export of the grid's rows.
class ClipboardCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;
};
