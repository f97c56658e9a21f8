#pragma once

#include "gui/ImageList.h"

#include <QIdentityProxyModel>
#include <QTreeView>
#include <functional>

class GroupNode;
class GroupTree;
class QMimeData;

// Adds the group pictures to the book's group tree for the view; holds no data of its own.
class GroupTreePictures : public QIdentityProxyModel
{
public:
    explicit GroupTreePictures(QObject *parent = nullptr) : QIdentityProxyModel(parent) {}
    void setImages(const ImageList &images);
    void setCurrent(const QModelIndex &sourceIndex);
    QVariant data(const QModelIndex &index, int role) const override;

private:
    ImageList m_images;
    QPersistentModelIndex m_current;
};

// The group tree "twGroups": a view over the book's GroupTree model (no second tree).
// It reports what the user does; the main window decides what it means for the book.
class TGroupTreeWidget : public QTreeView
{
    Q_OBJECT

public:
    static constexpr const char *kGroupMime = "application/x-qvphonebook-group";

    explicit TGroupTreeWidget(GroupTree &tree, QWidget *parent = nullptr);
    using QTreeView::edit;

    GroupTree &groups() const { return m_tree; }
    GroupNode *currentGroup() const;
    GroupNode *groupAt(const QPoint &viewportPos) const;
    // Selects the group; silent: no groupChanging/groupChanged.
    void setCurrentGroupSilently(GroupNode *node);
    void selectGroup(GroupNode *node);
    void editGroupName(GroupNode *node);
    void setImages(const ImageList &images);
    QModelIndex viewIndexOf(const GroupNode *node) const;
    // Expands or collapses every group, the view following the model's flags.
    void setAllExpanded(bool expanded);
    // The model's expanded flags onto the view (after a book was opened).
    void applyExpandedFlags();
    // Both stop at this depth: Qt lays out open groups recursively, and a book whose
    // groups nest tens of thousands deep, all open, would exhaust the stack. Deeper groups
    // keep their flags and open when the user opens them.
    static constexpr int kMaxOpenDepth = 2000;

    // Contacts the grid dragged, dropped on the group at this point: contactsDropped with
    // the ids the data carries. false (nothing emitted) without a group there or without a
    // readable list of contacts. Drops of contacts from other programs never get here.
    bool dropContactsAt(const QPoint &viewportPos, const QMimeData *mime);

    // Asked before the selection moves; false keeps the old group (the pending contact
    // row could not be finished).
    std::function<bool()> groupChanging;
    // Whether contacts may be dropped now (the grid has rows).
    std::function<bool()> acceptsContacts;

signals:
    void groupChanged(GroupNode *node);
    void groupEdited(GroupNode *node);
    // An in-place edit gave the group another name.
    void groupRenamed(GroupNode *node);
    void rightPressed(const QPoint &globalPos, GroupNode *node);
    void released(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void groupDropped(GroupNode *dragged, GroupNode *target);
    // Contacts dragged from the grid of this program were dropped on a group: their ids,
    // each once, and whether the whole grid was selected (then the selected group's own
    // contacts move, whatever the list shows).
    void contactsDropped(GroupNode *target, const QList<qint64> &ids, bool everything);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool acceptsDrag(const QDropEvent *event) const;
    // Every group down to kMaxOpenDepth, in tree order.
    void forEachShownGroup(const std::function<void(GroupNode *)> &f) const;
    void syncExpanded(const QModelIndex &index, bool expanded);

    GroupTree &m_tree;
    GroupTreePictures *m_pictures;
    bool m_silent = false;
    QString m_nameBeforeEdit;
};
