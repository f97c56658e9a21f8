// The window as the book object sees it (captions, enabling, the selected group) and the
// state the commands' rules ask for.
#include "app/shell/MainWindow.h"

#include "app/grid/ContactGrid.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/EmptyState.h"
#include "app/shell/PaneFocus.h"
#include "app/shell/StatusInfo.h"
#include "book/Book.h"
#include "book/DataStorage.h"
#include "book/SchemaNames.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

// --- IBookView ----------------------------------------------------------------

void MainWindow::setWindowCaption(const QString &caption)
{
    // The unsaved mark goes in front of the caption while closing would ask.
    m_statusInfo->setCaption(caption);
    if (m_emptyState)
        updateEmptyState();
}

void MainWindow::setTreeCaption(const QString &caption)
{
    m_gbGroups->setTitle(caption);
}

void MainWindow::setGridCaption(const QString &caption)
{
    m_gbGrid->setTitle(caption);
}

void MainWindow::setTreeEnabled(bool enabled)
{
    m_treeWidget->setEnabled(enabled);
    if (enabled)
        m_treeWidget->applyExpandedFlags();
}

void MainWindow::setGridEnabled(bool enabled)
{
    m_grid->setEnabled(enabled);
    if (m_emptyState)
        updateEmptyState();
}

void MainWindow::selectGroup(GroupNode *group)
{
    m_treeWidget->applyExpandedFlags();
    m_treeWidget->selectGroup(group);
}

void MainWindow::applyGroupsSmallImages()
{
    TCommand *command = m_commands[CommandId::GroupsSmallImages];
    command->setChecked(!m_settings.Appearance.GroupsSmallImages);
    command->execute();
}

void MainWindow::focusGrid()
{
    if (isVisible() && m_grid->isEnabled())
        m_grid->setFocus();
}

void MainWindow::conversionProgress(const QString &book, qint64 done, qint64 total)
{
    if (!m_conversion) {
        m_conversion = std::make_unique<QProgressDialog>(this);
        m_conversion->setWindowTitle(Book::ApplicationTitle);
        m_conversion->setLabelText(
            m_settings.Language.Format(QStringLiteral("ConvertingJetBook"), {QFileInfo(book).fileName()}));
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

void MainWindow::conversionFinished()
{
    m_conversion.reset();
}

// --- State ------------------------------------------------------------------------

bool MainWindow::bookOpen() const
{
    return m_book && m_book->IsOpen;
}

bool MainWindow::hasRows() const
{
    return m_storage.hasContacts();
}

QString MainWindow::currentContactName() const
{
    const Query &contacts = m_storage.contacts();
    const Field *name = contacts.isOpen() && contacts.recNo() > 0 ? contacts.findField(BookColumn::Name) : nullptr;
    return name ? name->asString().trimmed() : QString();
}

bool MainWindow::browse() const
{
    return !m_storage.contacts().isEditing();
}

bool MainWindow::inserting() const
{
    return m_storage.contacts().state() == DataSetState::Insert;
}

bool MainWindow::cellEditor() const
{
    return m_grid->isEditorOpen();
}
