// The window as the book object sees it (captions, enabling, the selected group) and the
// state the commands' rules ask for.
#include "app/shell/MainWindow.h"

#include "app/grid/ContactGrid.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/EmptyState.h"
#include "app/shell/PaneFocus.h"
#include "app/shell/StatusInfo.h"
#include "book/DataStorage.h"
#include "book/Profile.h"
#include "settings/Settings.h"

#include <QGroupBox>

// --- IProfileView ----------------------------------------------------------------

void TfrmMainQVPhonebookWindow::setWindowCaption(const QString &caption)
{
    // The unsaved mark goes in front of the caption while closing would ask.
    m_statusInfo->setCaption(caption);
    if (m_emptyState)
        updateEmptyState();
}

void TfrmMainQVPhonebookWindow::setTreeCaption(const QString &caption)
{
    m_gbGroups->setTitle(caption);
}

void TfrmMainQVPhonebookWindow::setGridCaption(const QString &caption)
{
    m_gbGrid->setTitle(caption);
}

void TfrmMainQVPhonebookWindow::setTreeEnabled(bool enabled)
{
    m_treeWidget->setEnabled(enabled);
    if (enabled)
        m_treeWidget->applyExpandedFlags();
}

void TfrmMainQVPhonebookWindow::setGridEnabled(bool enabled)
{
    m_grid->setEnabled(enabled);
    if (m_emptyState)
        updateEmptyState();
}

void TfrmMainQVPhonebookWindow::selectGroup(GroupNode *group)
{
    m_treeWidget->applyExpandedFlags();
    m_treeWidget->selectGroup(group);
}

void TfrmMainQVPhonebookWindow::applyGroupsSmallImages()
{
    TCommand *command = m_commands[CommandId::GroupsSmallImages];
    command->setChecked(!m_settings.Appearance.GroupsSmallImages);
    command->execute();
}

void TfrmMainQVPhonebookWindow::focusGrid()
{
    if (isVisible() && m_grid->isEnabled())
        m_grid->setFocus();
}

// --- State ------------------------------------------------------------------------

bool TfrmMainQVPhonebookWindow::bookOpen() const
{
    return m_profile && m_profile->IsOpen;
}

bool TfrmMainQVPhonebookWindow::hasRows() const
{
    return m_storage.hasContacts();
}

QString TfrmMainQVPhonebookWindow::currentContactName() const
{
    const Query &contacts = m_storage.contacts();
    const Field *name = contacts.isOpen() && contacts.recNo() > 0 ? contacts.findField(QStringLiteral("name")) : nullptr;
    return name ? name->asString().trimmed() : QString();
}

bool TfrmMainQVPhonebookWindow::browse() const
{
    return !m_storage.contacts().isEditing();
}

bool TfrmMainQVPhonebookWindow::inserting() const
{
    return m_storage.contacts().state() == DataSetState::Insert;
}

bool TfrmMainQVPhonebookWindow::cellEditor() const
{
    return m_grid->isEditorOpen();
}
