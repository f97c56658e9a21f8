/*
 * Runs the group tree's commands and reacts to the tree's signals. registerCommands pairs each
 * command with an enablement check and a handler. connectWindow installs the tree's groupChanging
 * and acceptsContacts hooks and wires its signals to the handlers here. While the tree's context
 * menu is open, m_treePopupActive and m_clickedNode make the commands act on the right-clicked
 * group instead of the current one. Each storage change runs inside w.guarded with its own failure
 * kind.
 */
#include "app/groups/GroupCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/MainWindow.h"
#include "book/Book.h"
#include "book/DataStorage.h"
#include "gui/WaitCursor.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "streams/GroupTree.h"

#include <QMenu>

void GroupCommands::registerCommands(CommandRegistry &c)
{
    // Rename and Delete need the tree focused and a group to act on: the right-clicked one while
    // the menu is open, otherwise the current one. A right-click on empty space therefore leaves
    // them disabled.
    auto designated = [this] { return w.tree()->hasFocus() && designatedGroup() != nullptr; };
    auto treeSelected = [this] { return w.tree()->hasFocus() && w.tree()->currentGroup() != nullptr; };
    c.add({CommandId::GroupsSmallImages, -1, {}, [this] { smallImages(); }, true});
    c.add({CommandId::GroupsAddNew, 13, [this] { return w.tree()->hasFocus(); }, [this] { addNew(false); }});
    c.add({CommandId::GroupsRename, 12, designated, [this] { rename(); }});
    c.add({CommandId::GroupsDelete, 7, designated, [this] { remove(); }});
    c.add({CommandId::GroupsCollapseAll, 14, treeSelected, [this] { collapseAll(); }});
    c.add({CommandId::GroupsExpandAll, 15, treeSelected, [this] { w.tree()->setAllExpanded(true); }});
}

void GroupCommands::connectWindow()
{
    TGroupTreeWidget *tree = w.tree();
    tree->groupChanging = [this] { return groupChanging(); };
    // Contacts may be dropped onto the tree only while the grid has rows.
    tree->acceptsContacts = [this] { return w.hasRows(); };
    connect(tree, &TGroupTreeWidget::groupChanged, this, &GroupCommands::groupChange);
    connect(tree, &TGroupTreeWidget::groupEdited, this, [this](GroupNode *node) {
        w.setGridCaption(w.settings().Language.Format(QStringLiteral("ContentsCaption"), {node->name()}));
    });
    // The in-place editor wrote the new name into the tree; it is part of the book.
    connect(tree, &TGroupTreeWidget::groupRenamed, this, [this] { w.book().DataChanged(); });
    connect(tree, &TGroupTreeWidget::rightPressed, this, &GroupCommands::rightPressed);
    connect(tree, &TGroupTreeWidget::released, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers mods) {
        // After a refused group change, or an Alt+left click, the release hands the focus to the
        // grid, where the unfinished row is. The flag is cleared only when the grid is enabled.
        if ((m_groupChangeRefused || (button == Qt::LeftButton && (mods & Qt::AltModifier))) && w.grid()->isEnabled()) {
            w.grid()->setFocus();
            m_groupChangeRefused = false;
        }
    });
    connect(tree, &TGroupTreeWidget::groupDropped, this, &GroupCommands::dropGroup);
    // The drop brings the dragged contacts' ids (and whether the whole grid went).
    connect(tree, &TGroupTreeWidget::contactsDropped, this, &GroupCommands::dropContacts);
}

void GroupCommands::showSelectedGroup()
{
    if (w.tree()->isEnabled() && w.tree()->currentGroup())
        groupChange(w.tree()->currentGroup());
}

bool GroupCommands::groupChanging()
{
    Query &q = w.storage().contacts();
    // Nothing is pending when the contacts are closed or not being edited, so the change may go
    // ahead.
    if (!q.isOpen() || !q.isEditing())
        return true;
    // The name is read before the edit is ended, so a failure message names the contact that was
    // being edited.
    const QString contact = w.currentContactName();
    try {
        // checkBrowseMode tries to end the edit. A silent abort is swallowed without a message and
        // any other error is reported; either way the edit state is tested again below.
        q.checkBrowseMode();
    } catch (const QvSilentAbort &) {
    } catch (const QvError &) {
        w.reportFailure(Failures::ContactNotSaved, {contact});
    }
    if (q.isEditing()) {
        // Refused: the tree puts the old group back, and the flag makes the next release in the
        // tree move the focus to the grid.
        m_groupChangeRefused = true;
        return false;
    }
    return true;
}

void GroupCommands::groupChange(GroupNode *node)
{
    if (!w.tree()->isEnabled() || !node)
        return;
    // The caption is set before the load, so it names the group even when showing its contacts
    // fails.
    w.setGridCaption(w.settings().Language.Format(QStringLiteral("ContentsCaption"), {node->name()}));
    w.guarded(Failures::GroupNotShown, {node->name()}, [&] {
        WaitCursor wait;
        w.storage().ShowGroups(w.groups().SelectedGroupIds(w.settings().ShowUnderlying));
    });
    w.book().ViewChanged();
}

GroupNode *GroupCommands::designatedGroup() const
{
    return m_treePopupActive ? m_clickedNode : w.tree()->currentGroup();
}

void GroupCommands::rightPressed(const QPoint &globalPos, GroupNode *node)
{
    m_treePopupActive = true;
    m_clickedNode = node;
    // Re-evaluates every command's enablement now that they act on the clicked group.
    w.commands().updateAll();
    // The first entry runs the new-group step directly, so it knows the menu called it.
    QAction *addNew = w.commands()[CommandId::GroupsAddNew]->action();
    // With the action's signals blocked, choosing the new-group entry does not run the registered
    // handler, which would use the current group as parent. The step runs below with the clicked
    // group instead, and the earlier block state is restored.
    const bool blocked = addNew->blockSignals(true);
    QAction *chosen = w.groupsMenu()->exec(globalPos);
    addNew->blockSignals(blocked);
    if (chosen == addNew)
        this->addNew(true);
    // Cleared only after exec returns, so commands checked while the menu is open use
    // m_clickedNode.
    m_treePopupActive = false;
}

void GroupCommands::addNew(bool fromContextMenu)
{
    w.guarded(Failures::GroupNotAdded, [&] {
        TGroupTreeWidget *tree = w.tree();
        GroupNode *parent = fromContextMenu ? m_clickedNode : tree->currentGroup();
        GroupNode *node = w.storage().AddGroup(parent, w.settings().Language.Text(QStringLiteral("NewGroup")));
        // The parent is expanded so the new group is in view before it is selected and its name is
        // opened for editing.
        if (parent)
            tree->expand(tree->viewIndexOf(parent));
        tree->selectGroup(node);
        tree->editGroupName(node);
        // The grid is disabled while no group exists (see remove), so it is enabled again here.
        w.setGridEnabled(true);
    });
}

void GroupCommands::rename()
{
    // The in-place editor marks the book when the name really changes (groupRenamed).
    if (GroupNode *node = w.tree()->currentGroup())
        w.tree()->editGroupName(node);
}

void GroupCommands::remove()
{
    TGroupTreeWidget *tree = w.tree();
    GroupNode *node = tree->currentGroup();
    if (!node)
        return;
    const QString question =
        w.settings().Language.Format(QStringLiteral("DeleteGroupDialogPrompt"), {node->name(), QStringLiteral("\n")});
    if (w.prompt().okCancel(question) != IPrompt::Answer::Ok)
        return;
    w.guarded(Failures::GroupNotDeleted, {node->name()}, [&] {
        w.storage().DeleteGroup(node);
        // After the last group goes, the grid is refreshed with no group shown and stays disabled
        // until a group is added.
        if (w.groups().isEmpty()) {
            w.setGridCaption(w.settings().Language.Text(QStringLiteral("NoGroups")));
            w.storage().RefreshContacts();
            w.setGridEnabled(false);
        } else if (GroupNode *now = tree->currentGroup()) {
            tree->selectGroup(now);
        } else {
            tree->selectGroup(w.groups().groupAtPosition(0));
        }
    });
}

void GroupCommands::collapseAll()
{
    TGroupTreeWidget *tree = w.tree();
    GroupNode *node = tree->currentGroup();
    tree->setAllExpanded(false);
    if (!node)
        return;
    // With every group collapsed only the top level is in view: a selected sub-group
    // gives way to its top-level group, which then shows its contacts.
    GroupNode *visible = node;
    while (visible->parent())
        visible = visible->parent();
    tree->selectGroup(visible);
}

void GroupCommands::smallImages()
{
    const bool small = w.commands().isChecked(CommandId::GroupsSmallImages);
    // Small pictures are 16 pixels and large ones 32; the choice is also kept in the groups view
    // and the settings.
    w.tree()->setImages(w.images(small ? 16 : 32));
    w.groups().view().smallImages = small;
    w.settings().Appearance.GroupsSmallImages = small;
    if (w.bookOpen())
        w.book().ViewChanged();
}

void GroupCommands::dropGroup(GroupNode *dragged, GroupNode *target)
{
    if (!dragged)
        return;
    w.guarded(Failures::GroupNotMoved, {dragged->name()}, [&] {
        w.storage().MoveGroup(dragged, target);
        if (target)
            w.tree()->expand(w.tree()->viewIndexOf(target));
        // Set silently, so no group change is emitted: startDrag always drags the current group,
        // which the grid is already showing.
        w.tree()->setCurrentGroupSilently(dragged);
    });
}

void GroupCommands::dropContacts(GroupNode *target, const QList<qint64> &ids, bool everything)
{
    if (!target)
        return;
    w.guarded(Failures::ContactsNotMoved, {target->name()}, [&] {
        WaitCursor wait;
        w.grid()->clearSelection();
        // A drop of the whole grid moves the group's own contacts, not those of the
        // sub-groups it may be showing.
        if (everything) {
            if (GroupNode *selected = w.tree()->currentGroup())
                w.storage().MoveGroupContacts(selected->id(), target->id());
        } else {
            w.storage().MoveContacts(ids, target->id());
        }
    });
}
