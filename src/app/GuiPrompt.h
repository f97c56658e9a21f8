#pragma once

#include "platform/Prompt.h"

class QFileDialog;
class QMessageBox;
class QWidget;

// The prompt interface with real dialogs, parented to the main window.
class GuiPrompt : public IPrompt
{
public:
    explicit GuiPrompt(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void message(const QString &text) override;
    void error(const QString &text, const QString &detail = {}) override;
    int choose(const QString &text, const QStringList &buttons, int escapeIndex) override;
    Answer okCancel(const QString &text) override;
    Answer yesNoCancel(const QString &text) override;
    Answer yesNo(const QString &text) override;
    Answer yesNoAll(const QString &text) override;
    QString openFileName(const QString &title, const QStringList &filters, const QString &folder) override;
    QString saveFileName(const QString &title, const QStringList &filters, const QString &folder,
                         const QString &defaultExtension, int *filterIndex) override;
    std::optional<FontSpec> chooseFont(const FontSpec &initial) override;

    // How the file dialogs are set up: an open dialog takes only a file that exists; a
    // save dialog adds the default extension and asks before it overwrites a file.
    static void setUpOpenDialog(QFileDialog &dialog, const QStringList &filters);
    static void setUpSaveDialog(QFileDialog &dialog, const QStringList &filters, const QString &defaultExtension);

    // Makes the box wide enough for the window manager to show its whole title.
    static void fitTitle(QMessageBox &box);

private:
    QWidget *m_parent;
};
