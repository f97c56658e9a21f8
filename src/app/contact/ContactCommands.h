#pragma once

#include "app/shell/WindowFeature.h"

class TfrmChange;

// The contact commands: new and edit (the contact form) and the form's value histories.
// The form is made once, with the window, and shown for every add and edit.
class ContactCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;
    void connectWindow() override;
    void translate() override;

    TfrmChange *form() const { return m_form; }

private:
    void newContact();
    void editContact();

    TfrmChange *m_form = nullptr;
};
