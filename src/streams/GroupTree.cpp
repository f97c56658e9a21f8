#include "streams/GroupTree.h"

#include "streams/FontStream.h"
#include "streams/ObjectStream.h"
#include "streams/ResourceWrapper.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>

namespace {

// Calls f for every node of the subtree in tree order, without recursion.
template <typename F>
void walkSubtree(const GroupNode *start, bool includeStart, F &&f)
{
    std::vector<const GroupNode *> stack;
    auto pushChildren = [&stack](const GroupNode *n) {
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.push_back(n->child(i));
    };
    if (includeStart)
        stack.push_back(start);
    else
        pushChildren(start);
    while (!stack.empty()) {
        const GroupNode *n = stack.back();
        stack.pop_back();
        f(n);
        pushChildren(n);
    }
}

constexpr int kMaxStoredNameLength = 255;
const QByteArray kWindowName = "frmMainQVPhonebookWindow";

} // namespace

// ---------------------------------------------------------------------------------------
// GroupNode

GroupNode::~GroupNode()
{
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
    return m_parent && m_parent->m_parent ? m_parent : nullptr;
}

int GroupNode::row() const
{
    if (!m_parent)
        return 0;
    const auto &siblings = m_parent->m_children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return -1;
}

bool GroupNode::isAncestorOf(const GroupNode *other) const
{
    for (const GroupNode *p = other ? other->m_parent : nullptr; p; p = p->m_parent)
        if (p == this)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// GroupTree: groups and operations

GroupTree::GroupTree(QObject *parent) : QAbstractItemModel(parent)
{
}

GroupTree::~GroupTree() = default;

int GroupTree::groupCount() const
{
    int count = 0;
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
    const int row = p->childCount();
    beginInsertRows(indexOf(parent), row, row);
    p->m_children.push_back(std::move(node));
    endInsertRows();
    return raw;
}

GroupNode *GroupTree::addNewGroup(GroupNode *parent, const QString &name)
{
    return addGroup(parent, name, HighestGroupId() + 1);
}

void GroupTree::removeGroup(GroupNode *node)
{
    if (!node || node == &m_root)
        return;
    GroupNode *p = node->m_parent;
    const int row = node->row();
    if (m_selected == node || node->isAncestorOf(m_selected))
        m_selected = nullptr;
    beginRemoveRows(indexOf(node->parent()), row, row);
    p->m_children.erase(p->m_children.begin() + row);
    if (p->m_children.empty())
        p->m_buttonWithoutChildren = false;
    endRemoveRows();
}

bool GroupTree::moveGroup(GroupNode *node, GroupNode *newParent)
{
    if (!node || node == newParent || node->isAncestorOf(newParent))
        return false;
    GroupNode *from = node->m_parent;
    GroupNode *to = parentOrRoot(newParent);
    const int fromRow = node->row();
    const int toRow = to->childCount();
    if (!(from == to && fromRow == toRow - 1)) {
        if (!beginMoveRows(indexOf(node->parent()), fromRow, fromRow, indexOf(newParent), toRow))
            return false;
        std::unique_ptr<GroupNode> owned = std::move(from->m_children[size_t(fromRow)]);
        from->m_children.erase(from->m_children.begin() + fromRow);
        owned->m_parent = to;
        to->m_children.push_back(std::move(owned));
        if (from->m_children.empty())
            from->m_buttonWithoutChildren = false;
        endMoveRows();
    }
    if (newParent)
        setExpanded(newParent, true);
    return true;
}

void GroupTree::setGroupName(GroupNode *node, const QString &name)
{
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
    m_tag = -1;
    endResetModel();
}

void GroupTree::replaceGroups(std::vector<std::unique_ptr<GroupNode>> groups)
{
    beginResetModel();
    m_root.m_children = std::move(groups);
    for (auto &g : m_root.m_children)
        g->m_parent = &m_root;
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
    const QList<GroupNode *> order = groupsInTreeOrder();
    return position < order.size() ? order[position] : nullptr;
}

GroupNode *GroupTree::groupAtTag() const
{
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
    walkSubtree(&m_root, false, [&](const GroupNode *n) {
        highest = any ? std::max(highest, n->m_id) : n->m_id;
        any = true;
    });
    return highest;
}

// ---------------------------------------------------------------------------------------
// The tree block

namespace {

void appendInt32(QByteArray &out, qint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    out.append(b, 4);
}

// The stored name: at most 255 UTF-16 units, never ending in half a surrogate pair.
QString storedName(const QString &name)
{
    if (name.size() <= kMaxStoredNameLength)
        return name;
    int length = kMaxStoredNameLength;
    if (name[length - 1].isHighSurrogate())
        --length;
    return name.left(length);
}

QByteArray nodeDataBytes(const GroupNode &root)
{
    QByteArray out;
    out.append(char(1)); // version
    appendInt32(out, root.childCount());
    walkSubtree(&root, false, [&out](const GroupNode *n) {
        const QString name = storedName(n->name());
        appendInt32(out, 25 + 2 * qint32(name.size()));
        appendInt32(out, n->imageIndex());
        appendInt32(out, n->selectedIndex());
        appendInt32(out, n->stateIndex());
        appendInt32(out, n->overlayIndex());
        appendInt32(out, n->id());
        appendInt32(out, n->childCount() == 0 && n->showsButtonWithoutChildren() ? -1 : n->childCount());
        out.append(char(quint8(name.size())));
        for (QChar c : name) {
            char b[2];
            qToLittleEndian(c.unicode(), b);
            out.append(b, 2);
        }
    });
    return out;
}

// Reads the node records of Items.NodeData (wide names) or Items.Data (8-bit names).
class NodeRecordReader
{
public:
    NodeRecordReader(QByteArrayView block, QByteArrayView property, const QString &source)
        : m_block(block), m_property(property), m_source(source)
    {
    }

    qint32 int32()
    {
        need(4);
        const qint32 v = qFromLittleEndian<qint32>(m_block.data() + m_pos);
        m_pos += 4;
        return v;
    }
    quint8 byte()
    {
        need(1);
        return quint8(m_block[m_pos++]);
    }
    QByteArrayView bytes(qsizetype count)
    {
        need(count);
        const QByteArrayView v = m_block.sliced(m_pos, count);
        m_pos += count;
        return v;
    }
    qsizetype position() const { return m_pos; }
    void seek(qsizetype pos) { m_pos = pos; }

    [[noreturn]] void fail(const QString &reason) const
    {
        QString message = m_source.isEmpty() ? QString() : m_source + QStringLiteral(": ");
        message += QStringLiteral("stream read error in %1 at byte %2: %3")
                       .arg(QString::fromLatin1(m_property))
                       .arg(m_pos)
                       .arg(reason);
        throw StreamError(StreamError::ReadError, message);
    }
    void need(qsizetype count) const
    {
        if (m_block.size() - m_pos < count)
            fail(QStringLiteral("the data ends inside a group record"));
    }

private:
    QByteArrayView m_block;
    QByteArrayView m_property;
    const QString &m_source;
    qsizetype m_pos = 0;
};

struct ParsedNode
{
    std::unique_ptr<GroupNode> node;
    qint32 childCount;
};

} // namespace

QByteArray GroupTree::SaveGroupTree()
{
    m_tag = m_selected ? positionOf(m_selected) : -1;

    QByteArray out;
    ObjectWriter w(out);
    w.writeSignature();
    w.beginObject("TTreeView", "twGroups");
    if (m_tag != 0)
        w.writeIntegerProperty("Tag", m_tag);
    w.writeIntegerProperty("Left", m_view.left);
    w.writeIntegerProperty("Top", m_view.top);
    w.writeIntegerProperty("Width", m_view.width);
    w.writeIntegerProperty("Height", m_view.height);
    w.writeIdentProperty("Align", "alClient");
    w.writeIdentProperty("DragMode", "dmAutomatic");
    if (!m_view.enabled)
        w.writeBoolProperty("Enabled", false);
    FontStream::writeFontProperties(w, "Font.", m_view.font);
    w.writeBoolProperty("HideSelection", false);
    w.writeBoolProperty("HotTrack", true);
    w.writeName("Images");
    w.writeReference(m_view.smallImages ? "ilImages16" : "ilImages32", kWindowName);
    w.writeIntegerProperty("Indent", 25);
    w.writeBoolProperty("ParentFont", false);
    w.writeName("PopupMenu");
    w.writeReference("pmGroups", kWindowName);
    w.writeBoolProperty("RightClickSelect", true);
    w.writeBoolProperty("RowSelect", true);
    w.writeIntegerProperty("TabOrder", 0);
    if (!isEmpty())
        w.writeBinaryProperty("Items.NodeData", nodeDataBytes(m_root));
    w.endProperties();
    w.endChildren();
    return out;
}

void GroupTree::SaveGroupTree(QIODevice &out)
{
    const QByteArray bytes = SaveGroupTree();
    if (out.write(bytes) != bytes.size())
        throw QvError(QStringLiteral("Cannot write the group tree: %1").arg(out.errorString()));
}

std::vector<std::unique_ptr<GroupNode>> GroupTree::parseNodeRecords(QByteArrayView block, bool wide,
                                                                    const QString &source)
{
    NodeRecordReader r(block, wide ? "Items.NodeData" : "Items.Data", source);
    std::vector<std::unique_ptr<GroupNode>> top;
    if (wide && r.byte() != 1)
        return top; // a layout this program does not know: no groups

    // Records come in tree order; each open group waits for its remaining children.
    struct Open
    {
        GroupNode *node;
        qint64 remaining;
    };
    std::vector<Open> open;
    qint64 topRemaining = std::max<qint32>(0, r.int32());

    for (;;) {
        GroupNode *parent = nullptr;
        if (!open.empty()) {
            if (open.back().remaining == 0) {
                open.pop_back();
                continue;
            }
            --open.back().remaining;
            parent = open.back().node;
        } else {
            if (topRemaining == 0)
                break;
            --topRemaining;
        }

        const qsizetype start = r.position();
        const qint32 size = r.int32();
        const qsizetype fixed = 24 + 1;
        if (size < fixed)
            r.fail(QStringLiteral("a group record of %1 bytes").arg(size));
        r.need(size);
        const qsizetype end = r.position() + size;

        auto node = std::make_unique<GroupNode>();
        GroupNode *n = node.get();
        const qint32 imageIndex = r.int32();
        const qint32 selectedIndex = r.int32();
        const qint32 stateIndex = r.int32();
        const qint32 overlayIndex = r.int32();
        const qint32 id = r.int32();
        const qint32 childCount = r.int32();
        const int nameLength = r.byte();
        if (fixed + (wide ? 2 : 1) * nameLength > size) {
            r.seek(start);
            r.fail(QStringLiteral("a group name longer than its record"));
        }
        QString name;
        if (wide) {
            const QByteArrayView raw = r.bytes(2 * nameLength);
            name.resize(nameLength);
            for (int i = 0; i < nameLength; ++i)
                name[i] = QChar(qFromLittleEndian<quint16>(raw.data() + 2 * i));
        } else {
            name = ObjectStream::decode8Bit(r.bytes(nameLength));
        }
        r.seek(end);

        n->m_name = name;
        n->m_id = id;
        n->m_imageIndex = imageIndex;
        n->m_selectedIndex = selectedIndex;
        n->m_stateIndex = stateIndex;
        n->m_overlayIndex = overlayIndex;
        n->m_buttonWithoutChildren = childCount < 0;
        if (parent) {
            n->m_parent = parent;
            parent->m_children.push_back(std::move(node));
        } else {
            top.push_back(std::move(node));
        }
        if (childCount > 0)
            open.push_back({n, childCount});
    }
    return top;
}

qsizetype GroupTree::LoadGroupTree(QByteArrayView data, const QString &source)
{
    clear();

    qsizetype offset = 0;
    if (ResourceWrapper::looksWrapped(data))
        offset = ResourceWrapper::read(data, source).streamOffset;
    ObjectReader r(data.sliced(offset), source);
    r.readSignature();
    r.readObjectHeader();

    int tag = -1;
    FontSpec font = m_view.font;
    std::vector<std::unique_ptr<GroupNode>> groups;
    QByteArray name;
    while (r.readPropertyName(name)) {
        if (name == "Tag") {
            tag = r.readInteger32();
        } else if (name.startsWith("Font.") && FontStream::readFontProperty(r, QByteArrayView(name).sliced(5), font)) {
        } else if (name == "Items.NodeData") {
            groups = parseNodeRecords(r.readBinary(), true, source);
        } else if (name == "Items.Data") {
            groups = parseNodeRecords(r.readBinary(), false, source);
        } else {
            r.skipValue();
        }
    }
    r.skipChildren();

    m_view.font = font;
    m_tag = tag;
    replaceGroups(std::move(groups));
    return offset + r.position();
}

void GroupTree::LoadGroupTree(QIODevice &in, const QString &source)
{
    if (in.isSequential())
        throw QvError(QStringLiteral("The group tree can only be read from a file or a buffer."));
    const qint64 start = in.pos();
    const QByteArray rest = in.readAll();
    const qsizetype used = LoadGroupTree(rest, source);
    if (!in.seek(start + used))
        throw QvError(QStringLiteral("Cannot read past the group tree: %1").arg(in.errorString()));
}

// ---------------------------------------------------------------------------------------
// QAbstractItemModel

QModelIndex GroupTree::indexOf(const GroupNode *node) const
{
    if (!node || node == &m_root)
        return {};
    return createIndex(node->row(), 0, const_cast<GroupNode *>(node));
}

GroupNode *GroupTree::nodeFromIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<GroupNode *>(index.internalPointer());
}

QModelIndex GroupTree::index(int row, int column, const QModelIndex &parent) const
{
    const GroupNode *p = parent.isValid() ? nodeFromIndex(parent) : &m_root;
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
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
        | Qt::ItemIsDropEnabled;
}
