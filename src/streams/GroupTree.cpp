/*
 * Keeps the group tree as a one-column item model. Each GroupNode owns its children through
 * unique_ptr, and a hidden root, m_root, holds the top-level groups. Every change goes through
 * GroupTree, which wraps it in the matching begin/end calls or a dataChanged signal so that
 * attached views stay in step. Nodes remember their row as a hint that row() checks and repairs,
 * and every index is created from row(). The model also holds the selected node m_selected and
 * m_tag, a position in tree order that groupAtTag resolves.
 */
#include "streams/GroupTree.h"

#include "streams/FontStream.h"
#include "streams/GroupTreeWalk.h"
#include "streams/ObjectStream.h"
#include "streams/ResourceWrapper.h"

#include <algorithm>

using GroupTreeWalk::walkSubtree;

// ---------------------------------------------------------------------------------------
// GroupNode

GroupNode::~GroupNode()
{
    // Children are torn down with an explicit stack rather than by destructors recursing, so a
    // very deep chain of groups cannot exhaust the call stack. Each popped node has its children
    // moved out before it dies, so its own destructor starts with an empty list.
    std::vector<std::unique_ptr<GroupNode>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<GroupNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto &c : n->m_children)
            pending.push_back(std::move(c));
        n->m_children.clear();
    }
}

GroupNode *GroupNode::parent() const
{
    // Top-level groups report no parent, because their m_parent is the root, which has no parent
    // itself; the root also reports none.
    return m_parent && m_parent->m_parent ? m_parent : nullptr;
}

int GroupNode::row() const
{
    if (!m_parent)
        return 0;
    // The view asks for the row of every index it touches; a search among 200,000
    // siblings each time froze the window. The remembered row is right unless siblings
    // were added or removed before this one since.
    const auto &siblings = m_parent->m_children;
    if (m_rowHint < siblings.size() && siblings[m_rowHint].get() == this)
        return int(m_rowHint);
    // After one earlier sibling is removed, each later node sits one below its hint; this check
    // finds it in one step and moves the hint to the new place.
    if (m_rowHint > 0 && m_rowHint - 1 < siblings.size() && siblings[m_rowHint - 1].get() == this)
        return int(--m_rowHint); // a sibling before it was removed
    // Otherwise a full scan runs; -1 comes back only when this node is not among its parent's
    // children.
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) {
            m_rowHint = i;
            return int(i);
        }
    return -1;
}

bool GroupNode::isAncestorOf(const GroupNode *other) const
{
    // The walk starts at other's parent, so a node is not its own ancestor, and a null other gives
    // false.
    for (const GroupNode *p = other ? other->m_parent : nullptr; p; p = p->m_parent)
        if (p == this)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// GroupTree: groups and operations

GroupTree::GroupTree(QObject *parent) : QAbstractItemModel(parent)
{}

GroupTree::~GroupTree() = default;

int GroupTree::groupCount() const
{
    int count = 0;
    // Counts the groups below the root; SubtreeSize, by contrast, passes true and also counts its
    // start node.
    walkSubtree(&m_root, false, [&count](const GroupNode *) { ++count; });
    return count;
}

GroupNode *GroupTree::addGroup(GroupNode *parent, const QString &name, qint32 id)
{
    GroupNode *p = parentOrRoot(parent);
    auto node = std::make_unique<GroupNode>();
    node->m_name = name;
    node->m_id = id;
    node->m_parent = p;
    GroupNode *raw = node.get();
    // The new node goes last, so its row is the child count before insertion and its hint is exact
    // from the start. beginInsertRows gets the index of the caller's parent, which is invalid for
    // null and so means the root.
    const int row = p->childCount();
    node->m_rowHint = size_t(row);
    beginInsertRows(indexOf(parent), row, row);
    p->m_children.push_back(std::move(node));
    endInsertRows();
    return raw;
}

GroupNode *GroupTree::addNewGroup(GroupNode *parent, const QString &name)
{
    // A new id is one above the highest in the tree: 1 in an empty tree, 8 when the highest is 7.
    return addGroup(parent, name, HighestGroupId() + 1);
}

void GroupTree::removeGroup(GroupNode *node)
{
    if (!node || node == &m_root)
        return;
    GroupNode *p = node->m_parent;
    // The row is taken before anything is erased. The selection is cleared if it lies in the
    // removed subtree, so m_selected never points at a destroyed node.
    const int row = node->row();
    if (m_selected == node || node->isAncestorOf(m_selected))
        m_selected = nullptr;
    beginRemoveRows(indexOf(node->parent()), row, row);
    // Erasing destroys the node and its subtree; later siblings keep hints one too high, which
    // row() repairs.
    p->m_children.erase(p->m_children.begin() + row);
    if (p->m_children.empty())
        p->m_buttonWithoutChildren = false;
    endRemoveRows();
}

bool GroupTree::moveGroup(GroupNode *node, GroupNode *newParent)
{
    // Moving a node into itself or into one of its descendants would cut the subtree off the tree,
    // so it is refused.
    if (!node || node == newParent || node->isAncestorOf(newParent))
        return false;
    GroupNode *from = node->m_parent;
    GroupNode *to = parentOrRoot(newParent);
    const int fromRow = node->row();
    const int toRow = to->childCount();
    // A node that is already last under the same parent stays put. For a parent with 3 children,
    // moving row 2 there gives toRow 3, which beginMoveRows would reject as no move, and the call
    // still returns true.
    if (!(from == to && fromRow == toRow - 1)) {
        if (!beginMoveRows(indexOf(node->parent()), fromRow, fromRow, indexOf(newParent), toRow))
            return false;
        std::unique_ptr<GroupNode> owned = std::move(from->m_children[size_t(fromRow)]);
        from->m_children.erase(from->m_children.begin() + fromRow);
        owned->m_parent = to;
        // The node goes last, at the child count after the erase, so its hint is exact.
        owned->m_rowHint = to->m_children.size();
        to->m_children.push_back(std::move(owned));
        if (from->m_children.empty())
            from->m_buttonWithoutChildren = false;
        endMoveRows();
    }
    // The target group is expanded even when nothing moved, so the node shows under it.
    if (newParent)
        setExpanded(newParent, true);
    return true;
}

void GroupTree::setGroupName(GroupNode *node, const QString &name)
{
    // An unchanged value emits nothing, here and in setExpanded.
    if (!node || node->m_name == name)
        return;
    node->m_name = name;
    const QModelIndex i = indexOf(node);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void GroupTree::setExpanded(GroupNode *node, bool expanded)
{
    if (!node || node->m_expanded == expanded)
        return;
    node->m_expanded = expanded;
    const QModelIndex i = indexOf(node);
    emit dataChanged(i, i, {ExpandedRole});
}

void GroupTree::clear()
{
    beginResetModel();
    m_root.m_children.clear();
    m_selected = nullptr;
    // -1 makes groupAtTag fall back to the first top-level group.
    m_tag = -1;
    endResetModel();
}

void GroupTree::replaceGroups(std::vector<std::unique_ptr<GroupNode>> groups)
{
    beginResetModel();
    m_root.m_children = std::move(groups);
    // The new groups' parent pointers must point at this model's root before any row() or parent()
    // call.
    for (auto &g : m_root.m_children)
        g->m_parent = &m_root;
    // Every hint is set to its real row, so row() answers without a scan after a bulk load. m_tag
    // is kept.
    walkSubtree(&m_root, true, [](const GroupNode *n) {
        for (size_t i = 0; i < n->m_children.size(); ++i)
            n->m_children[i]->m_rowHint = i;
    });
    m_selected = nullptr;
    endResetModel();
}

QList<GroupNode *> GroupTree::groupsInTreeOrder() const
{
    QList<GroupNode *> order;
    walkSubtree(&m_root, false, [&order](const GroupNode *n) { order.append(const_cast<GroupNode *>(n)); });
    return order;
}

int GroupTree::positionOf(const GroupNode *node) const
{
    if (!node)
        return -1;
    int position = 0;
    int found = -1;
    // The position counts nodes in walk order, starting at 0 for the first group; the result is -1
    // when the node is absent.
    walkSubtree(&m_root, false, [&](const GroupNode *n) {
        if (n == node && found < 0)
            found = position;
        ++position;
    });
    return found;
}

GroupNode *GroupTree::groupAtPosition(int position) const
{
    if (position < 0)
        return nullptr;
    // Builds the whole order list on each call, so the cost grows with the size of the tree.
    const QList<GroupNode *> order = groupsInTreeOrder();
    return position < order.size() ? order[position] : nullptr;
}

GroupNode *GroupTree::groupAtTag() const
{
    // A tag outside the tree, -1 included, falls back to the first top-level group, or to null in
    // an empty tree.
    if (GroupNode *node = groupAtPosition(m_tag))
        return node;
    return isEmpty() ? nullptr : topLevel(0);
}

GroupNode *GroupTree::FindGroupNode(qint32 id) const
{
    const GroupNode *found = nullptr;
    walkSubtree(&m_root, false, [&](const GroupNode *n) {
        if (!found && n->m_id == id)
            found = n;
    });
    return const_cast<GroupNode *>(found);
}

int GroupTree::SubtreeSize(const GroupNode *node)
{
    if (!node)
        return 0;
    int size = 0;
    walkSubtree(node, true, [&size](const GroupNode *) { ++size; });
    return size;
}

QList<qint32> GroupTree::SelectedGroupIds(bool withDescendants) const
{
    QList<qint32> ids;
    if (!m_selected)
        return ids;
    // The selected node comes first, followed by its descendants in walk order.
    ids.append(m_selected->m_id);
    if (withDescendants)
        walkSubtree(m_selected, false, [&ids](const GroupNode *n) { ids.append(n->m_id); });
    return ids;
}

QList<qint32> GroupTree::SubtreeIds(const GroupNode *node)
{
    QList<qint32> ids;
    if (node)
        walkSubtree(node, true, [&ids](const GroupNode *n) { ids.append(n->m_id); });
    return ids;
}

qint32 GroupTree::HighestGroupId() const
{
    bool any = false;
    qint32 highest = 0;
    // The first id visited starts the maximum, so all-negative ids give the largest of them, not
    // 0; an empty tree gives 0.
    walkSubtree(&m_root, false, [&](const GroupNode *n) {
        highest = any ? std::max(highest, n->m_id) : n->m_id;
        any = true;
    });
    return highest;
}

// ---------------------------------------------------------------------------------------
// QAbstractItemModel

QModelIndex GroupTree::indexOf(const GroupNode *node) const
{
    // The hidden root maps to the invalid index, which Qt uses for the top level.
    if (!node || node == &m_root)
        return {};
    return createIndex(node->row(), 0, const_cast<GroupNode *>(node));
}

GroupNode *GroupTree::nodeFromIndex(const QModelIndex &index) const
{
    // An index from another model is refused before its internal pointer is cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<GroupNode *>(index.internalPointer());
}

QModelIndex GroupTree::index(int row, int column, const QModelIndex &parent) const
{
    const GroupNode *p = parent.isValid() ? nodeFromIndex(parent) : &m_root;
    // Only column 0 exists, and only under column-0 parents.
    if (!p || column != 0 || row < 0 || row >= p->childCount() || (parent.isValid() && parent.column() != 0))
        return {};
    return createIndex(row, 0, p->child(row));
}

QModelIndex GroupTree::parent(const QModelIndex &child) const
{
    const GroupNode *n = nodeFromIndex(child);
    return n ? indexOf(n->parent()) : QModelIndex();
}

int GroupTree::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root.childCount();
    if (parent.column() != 0)
        return 0;
    const GroupNode *n = nodeFromIndex(parent);
    return n ? n->childCount() : 0;
}

int GroupTree::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant GroupTree::data(const QModelIndex &index, int role) const
{
    const GroupNode *n = nodeFromIndex(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return n->name();
    case GroupIdRole:
        return n->id();
    case ImageIndexRole:
        return n->imageIndex();
    case SelectedIndexRole:
        return n->selectedIndex();
    case ExpandedRole:
        return n->isExpanded();
    default:
        return {};
    }
}

bool GroupTree::setData(const QModelIndex &index, const QVariant &value, int role)
{
    GroupNode *n = nodeFromIndex(index);
    if (!n)
        return false;
    if (role == Qt::EditRole) {
        // An edit reports true even when the name did not change; setGroupName then emits nothing.
        setGroupName(n, value.toString());
        return true;
    }
    if (role == ExpandedRole) {
        setExpanded(n, value.toBool());
        return true;
    }
    return false;
}

Qt::ItemFlags GroupTree::flags(const QModelIndex &index) const
{
    // The invalid index stands for the top level, so items can be dropped there.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
           | Qt::ItemIsDropEnabled;
}
