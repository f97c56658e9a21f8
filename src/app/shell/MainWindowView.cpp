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

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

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

void TfrmMainQVPhonebookWindow::conversionProgress(const QString &book, qint64 done, qint64 total)
{
    if (!m_conversion) {
        m_conversion = std::make_unique<QProgressDialog>(this);
        m_conversion->setWindowTitle(TProfile::ApplicationTitle);
        m_conversion->setLabelText(m_settings.Language.Format(QStringLiteral("ConvertingJetBook"), {QFileInfo(book).fileName()}));
        // The converter cannot be stopped half way with anything gained; it has limits.
        m_conversion->setCancelButton(nullptr);
        m_conversion->setWindowModality(Qt::WindowModal);
        m_conversion->setMinimumDuration(300);
        m_conversion->setAutoClose(false);
        m_conversion->setAutoReset(false);
        m_conversion->setRange(0, 0);
        m_conversion->setValue(0);
    }
    // Rows as thousands keep the bar's int range for any book.
    const int max = int(std::min<qint64>(total / 1000 + 1, INT_MAX));
    if (total > 0 && m_conversion->maximum() != max)
        m_conversion->setRange(0, max);
    if (total > 0)
        m_conversion->setValue(int(std::min<qint64>(done / 1000, max)));
    // The window paints and the progress window moves while the child works; user input
    // goes nowhere but the modal progress window.
    QCoreApplication::processEvents();
}

void TfrmMainQVPhonebookWindow::conversionFinished()
{
    m_conversion.reset();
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
