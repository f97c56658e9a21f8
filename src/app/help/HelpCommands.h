#pragma once

#include "app/shell/WindowFeature.h"

// The help commands: the help pages and the about box.
class HelpCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;
    void translate() override;

private:
    QString helpFile() const;
};
