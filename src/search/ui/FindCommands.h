#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class IFindHost;
class QWidget;
class TGridFindDlg;

// What the Search commands SearchFind (Ctrl+F) and SearchFindNext (F3) do; the window
// registers them with the rule "the grid is enabled" and calls these. The find dialog is
// made at the first use and kept.
class TFindCommands
{
public:
    // window: the dialog's parent (the main window).
    TFindCommands(IFindHost &host, QWidget *window);
    ~TFindCommands();
    TFindCommands(const TFindCommands &) = delete;
    TFindCommands &operator=(const TFindCommands &) = delete;

    // Ends the grid's incremental search, then opens the dialog modally on the grid with an
    // empty search text.
    void SearchFind();
    // Find next with the settings last used, without showing the dialog; before the first
    // search, and after one that found nothing, the dialog opens instead.
    void SearchFindNext();

    // Null before the first use.
    TGridFindDlg *dialog() const { return m_dialog; }

    // Handed to the dialog when it is made (see TGridFindDlg).
    std::function<int(QDialog &)> runModal;
    std::function<bool()> ctrlHeld;

private:
    TGridFindDlg &ensureDialog();

    IFindHost &m_host;
    QWidget *m_window;
    QPointer<TGridFindDlg> m_dialog; // owned by the window
};
