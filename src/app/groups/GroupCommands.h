#pragma once

#include "app/shell/WindowFeature.h"

#include <QList>
#include <QPoint>

class GroupNode;

// The group tree's commands (new, rename, delete, collapse and expand all, picture size),
// the group change and the drops onto the tree.
class GroupCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;
    void connectWindow() override;

    // Shows the selected group's contacts again (a setting that changes which rows a
    // group shows).
    void showSelectedGroup();
    // The tree's context menu is showing (its commands act on the group clicked).
    bool treePopupActive() const { return m_treePopupActive; }

private:
    void groupChange(GroupNode *node);
    bool groupChanging();
    void addNew(bool fromContextMenu);
    void rename();
    void remove();
    void collapseAll();
    void smallImages();
    void dropGroup(GroupNode *dragged, GroupNode *target);
    void dropContacts(GroupNode *target, const QList<qint64> &ids, bool everything);
    void rightPressed(const QPoint &globalPos, GroupNode *node);
    GroupNode *designatedGroup() const;

    GroupNode *m_clickedNode = nullptr;
    bool m_treePopupActive = false;
    bool m_groupChangeRefused = false;
};
