/*
 * Makes the find dialog on first use, hands it the runModal and ctrlHeld hooks, and sends Ctrl+F
 * and F3 to it. F3 reopens the dialog when there is no dialog yet or its engine has to start a new
 * search.
 */
#include "search/ui/FindCommands.h"

#include "search/FindHost.h"
#include "search/ui/GridFindDlg.h"

TFindCommands::TFindCommands(IFindHost &host, QWidget *window) : m_host(host), m_window(window)
{}

TFindCommands::~TFindCommands()
{
    // Without a window the dialog is ours.
    if (!m_window)
        delete m_dialog.data();
}

TGridFindDlg &TFindCommands::ensureDialog()
{
    if (!m_dialog) {
        m_dialog = new TGridFindDlg(m_host, m_window);
        if (runModal)
            m_dialog->runModal = runModal;
        if (ctrlHeld)
            m_dialog->ctrlHeld = ctrlHeld;
    }
    return *m_dialog;
}

void TFindCommands::SearchFind()
{
    m_host.endIncrementalSearch();
    ensureDialog().OpenFindDialog(m_host.findGrid(), QString(), QString(), {}, true);
}

void TFindCommands::SearchFindNext()
{
    // newSearch() is true after opening or after a failed search, and then a fresh dialog is shown
    // instead of a silent search.
    if (!m_dialog || m_dialog->newSearch()) {
        SearchFind();
        return;
    }
    m_dialog->btnFindClick();
}
