#pragma once

#include <QString>
#include <QTextBrowser>

class QWidget;

// The help inside the program, for a desktop where no browser can be started: the help
// page in a window of its own, its links followed in place.
class HelpViewer : public QTextBrowser
{
    Q_OBJECT

public:
    explicit HelpViewer(QWidget *parent = nullptr);
    void showFile(const QString &file);
};

// Opens the help file in the user's browser; when none can be started, shows it in the
// program's own help window (one window, reused). Parent: the window the help is for.
void OpenHelp(const QString &file, QWidget *parent);

// The help window, when one has been opened (for tests).
HelpViewer *OpenHelpViewer();
