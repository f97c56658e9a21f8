#pragma once

#include "app/shell/WindowFeature.h"

// The contact commands: new and edit (the contact form) and the form's value histories.
class ContactCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;
};
