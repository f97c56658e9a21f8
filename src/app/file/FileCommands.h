#pragma once

#include "app/shell/WindowFeature.h"

#include <QList>

class QAction;

// The book commands (new, open, save, save as, close, exit) and the recent books of the
// File menu.
class FileCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;
    // The recent list exists: show its entries in the File menu and follow its changes.
    void attachRecentList();

private:
    void fileNew();
    void fileOpen();
    void fileSave();
    void fileSaveAs();
    void rebuildRecentEntries();
    QString dialogFolder() const;
    // The status bar's message while a book is opened or saved (key: its language text).
    QString busyText(const char *key, const QString &path) const;
    QString dialogTitle(CommandId id) const;

    QAction *m_recentSeparator = nullptr;
    QList<QAction *> m_recentEntries;
};
