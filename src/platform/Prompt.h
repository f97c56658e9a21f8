#pragma once

#include "platform/FontSpec.h"

#include <QString>
#include <QStringList>
#include <optional>

// Every modal question and file dialog goes through this interface. The GUI implements
// it with real dialogs; tests script the answers, so no test ever blocks on a window.
class IPrompt
{
public:
    enum class Answer { Ok, Cancel, Yes, No, All };

    virtual ~IPrompt() = default;

    // A plain message box with an OK button.
    virtual void message(const QString &text) = 0;
    // An error message box; the detail (the technical reason) is shown on request.
    virtual void error(const QString &text, const QString &detail = {}) = 0;
    // Ok or Cancel.
    virtual Answer okCancel(const QString &text) = 0;
    // Yes, No or Cancel.
    virtual Answer yesNoCancel(const QString &text) = 0;
    // Yes or No.
    virtual Answer yesNo(const QString &text) = 0;
    // Yes, No or All (a failed value while pasting).
    virtual Answer yesNoAll(const QString &text) = 0;

    // A question with buttons of the caller's own: the index of the button pressed, or
    // escapeIndex when the box is closed without one.
    virtual int choose(const QString &text, const QStringList &buttons, int escapeIndex) = 0;

    // File dialogs: an empty result means the user cancelled. Filters read
    // "Description (*.ext *.other)". filterIndex is 1-based, in and out, as the save-as
    // commands use it.
    virtual QString openFileName(const QString &title, const QStringList &filters, const QString &folder) = 0;
    virtual QString saveFileName(const QString &title, const QStringList &filters, const QString &folder,
                                 const QString &defaultExtension, int *filterIndex) = 0;
    virtual std::optional<FontSpec> chooseFont(const FontSpec &initial) = 0;
};

// For callers without a user (scripts, batch runs): every question gets the cautious
// answer (Cancel, No, the escape button, no file, no font); messages are theirs to show.
class DecliningPrompt : public IPrompt
{
public:
    Answer okCancel(const QString &) override { return Answer::Cancel; }
    Answer yesNoCancel(const QString &) override { return Answer::Cancel; }
    Answer yesNo(const QString &) override { return Answer::No; }
    Answer yesNoAll(const QString &) override { return Answer::No; }
    int choose(const QString &, const QStringList &, int escapeIndex) override { return escapeIndex; }
    QString openFileName(const QString &, const QStringList &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QStringList &, const QString &, const QString &, int *) override
    {
        return {};
    }
    std::optional<FontSpec> chooseFont(const FontSpec &) override { return std::nullopt; }
};
