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
    // Shows the file, or the text when there is no such file.
    void showFile(const QString &file, const QString &missingText);
};

// Opens the help file in the user's browser; when none can be started, shows it in the
// program's own help window (one window, reused). Parent: the window the help is for;
// missingText: what the window says when the file is not there.
void OpenHelp(const QString &file, QWidget *parent, const QString &missingText);

// The help window, when one has been opened (for tests).
HelpViewer *OpenHelpViewer();
