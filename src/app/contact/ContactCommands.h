#pragma once

#include "app/shell/WindowFeature.h"

class ContactForm;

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

    ContactForm *form() const { return m_form; }

private:
    void newContact();
    void editContact();

    ContactForm *m_form = nullptr;
};
