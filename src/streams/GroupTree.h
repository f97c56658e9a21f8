#pragma once

#include "platform/FontSpec.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

// One group of the book: a node of the group tree.
class GroupNode
{
public:
    GroupNode() = default;
    GroupNode(const GroupNode &) = delete;
    GroupNode &operator=(const GroupNode &) = delete;
    // Frees the subtree without recursion: a stored tree may be very deep.
    ~GroupNode();

    const QString &name() const { return m_name; }
    qint32 id() const { return m_id; }
    qint32 imageIndex() const { return m_imageIndex; }
    qint32 selectedIndex() const { return m_selectedIndex; }
    qint32 stateIndex() const { return m_stateIndex; }
    qint32 overlayIndex() const { return m_overlayIndex; }
    // Open or closed in the tree; kept in the book's database, not in the tree block.
    bool isExpanded() const { return m_expanded; }
    // Stored as child count -1: no children, but the node shows an expand button.
    bool showsButtonWithoutChildren() const { return m_buttonWithoutChildren; }

    // Null for a top-level group (the tree has no visible root).
    GroupNode *parent() const;
    int childCount() const { return int(m_children.size()); }
    GroupNode *child(int row) const { return m_children[size_t(row)].get(); }
    // Position among its parent's children (or among the top-level groups).
    int row() const;
    // True when `other` lies in this node's subtree (the node itself excluded).
    bool isAncestorOf(const GroupNode *other) const;

private:
    friend class GroupTree;

    QString m_name;
    qint32 m_id = 0;
    qint32 m_imageIndex = 0;
    qint32 m_selectedIndex = 1;
    qint32 m_stateIndex = -1;
    qint32 m_overlayIndex = -1;
    bool m_expanded = false;
    bool m_buttonWithoutChildren = false;
    GroupNode *m_parent = nullptr; // the hidden root for top-level groups
    std::vector<std::unique_ptr<GroupNode>> m_children;
    mutable size_t m_rowHint = 0; // where row() found this node last
};

// The view properties the tree block carries beside the groups. The tree widget copies
// its own values in before a save; a load takes only the font from the block.
struct GroupTreeView
{
    int left = 2;
    int top = 24;
    int width = 181;
    int height = 378;
    bool enabled = true;
    bool smallImages = true; // ilImages16, else ilImages32
    FontSpec font = {QStringLiteral("Arial Narrow"), -19};
};

// The group tree of the open book, free of widgets. It is a Qt item model (one column,
// the group name), so the tree widget shows and edits this very tree instead of keeping
// a second one; every change goes through the model's insert/remove/move notifications.
class GroupTree : public QAbstractItemModel
{
public:
    enum Role {
        GroupIdRole = Qt::UserRole + 1,
        ImageIndexRole,
        SelectedIndexRole,
        ExpandedRole,
    };

    explicit GroupTree(QObject *parent = nullptr);
    ~GroupTree() override;

    // --- the groups ---------------------------------------------------------------
    int topLevelCount() const { return m_root.childCount(); }
    GroupNode *topLevel(int row) const { return m_root.child(row); }
    bool isEmpty() const { return m_root.childCount() == 0; }
    int groupCount() const;

    // Appends a group at the end of parent's children (null parent: a top-level group)
    // with picture 0 and selected picture 1, as every group the program creates.
    GroupNode *addGroup(GroupNode *parent, const QString &name, qint32 id);
    // The same with the id HighestGroupId() + 1.
    GroupNode *addNewGroup(GroupNode *parent, const QString &name);
    // Removes the group with its whole subtree. When the selected group was inside, no
    // group is selected afterwards; the view chooses another.
    void removeGroup(GroupNode *node);
    // Moves the group with its subtree to the end of newParent's children (null: last
    // top-level group) and expands the new parent. A move onto the group itself or into
    // its own subtree changes nothing and returns false.
    bool moveGroup(GroupNode *node, GroupNode *newParent);
    void setGroupName(GroupNode *node, const QString &name);
    void setExpanded(GroupNode *node, bool expanded);
    // Removes every group; the tag returns to -1 and no group is selected.
    void clear();

    GroupNode *selectedGroup() const { return m_selected; }
    void setSelectedGroup(GroupNode *node) { m_selected = node; }

    // Pre-order: a group, then its children, depth first. The first group is position 0.
    QList<GroupNode *> groupsInTreeOrder() const;
    int positionOf(const GroupNode *node) const;    // -1 for null
    GroupNode *groupAtPosition(int position) const; // null when out of range

    // --- the operations other parts of the program use ----------------------------
    GroupNode *FindGroupNode(qint32 id) const;
    static int SubtreeSize(const GroupNode *node);
    // The selected group's id first, then (with descendants) the ids of all groups
    // below it in tree order. Empty when no group is selected.
    QList<qint32> SelectedGroupIds(bool withDescendants) const;
    // The group's id, then the ids of every group below it, in tree order.
    static QList<qint32> SubtreeIds(const GroupNode *node);
    qint32 HighestGroupId() const;

    // --- the tree block -----------------------------------------------------------
    // The selected group's position stored at the last save or read at the last load.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // The group a book selects after a load: the one at position tag(), or the first
    // group when the tag is -1 or lies beyond the tree; null for an empty tree.
    GroupNode *groupAtTag() const;
    GroupTreeView &view() { return m_view; }
    const GroupTreeView &view() const { return m_view; }

    // Sets the tag to the selected group's position (-1 when none) and writes the block.
    QByteArray SaveGroupTree();
    // Throws QvError when the device refuses the bytes.
    void SaveGroupTree(QIODevice &out);
    // Empties the tree and reads a block from the start of data (with or without a
    // resource wrapper in front). Applies Tag, the Font. properties and the groups
    // (Items.NodeData or the older Items.Data); a NodeData version other than 01 gives
    // no groups. Returns the number of bytes the block took. Throws StreamError on a
    // damaged block; the tree is then left empty.
    qsizetype LoadGroupTree(QByteArrayView data, const QString &source = {});
    // The same from a device; leaves the device right after the block. The device must
    // be random-access (a file, a buffer).
    void LoadGroupTree(QIODevice &in, const QString &source = {});

    // --- QAbstractItemModel -------------------------------------------------------
    using QObject::parent;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QModelIndex indexOf(const GroupNode *node) const;
    GroupNode *nodeFromIndex(const QModelIndex &index) const;

private:
    GroupNode *parentOrRoot(GroupNode *parent) { return parent ? parent : &m_root; }
    void replaceGroups(std::vector<std::unique_ptr<GroupNode>> groups);
    static std::vector<std::unique_ptr<GroupNode>> parseNodeRecords(QByteArrayView block, bool wide,
                                                                    const QString &source);

    GroupNode m_root; // hidden: its children are the top-level groups
    GroupNode *m_selected = nullptr;
    int m_tag = -1;
    GroupTreeView m_view;
};
