/*
 * Writes and reads the group tree as one object record in the object stream format. SaveGroupTree
 * emits the signature, a tree-view object with fixed settings and the view values, and then the
 * groups as one binary property. That property holds length-prefixed node records in pre-order.
 * LoadGroupTree reverses this: it keeps only Tag, the Font. properties and the groups, and skips
 * every other value and any child objects. Each node record stores its own child count, so
 * parseNodeRecords rebuilds the nesting with a stack of parents that still expect children. The
 * QIODevice overloads wrap the byte-array versions.
 */
#include "streams/GroupTree.h"

#include "streams/FontStream.h"
#include "streams/GroupTreeWalk.h"
#include "streams/ObjectStream.h"
#include "streams/ResourceWrapper.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>

// The tree block: the groups as the book file stores them, with the window's settings
// of the tree around them.

using GroupTreeWalk::walkSubtree;

namespace {

// Each record stores the name length in a single byte, so longer names are cut to this many UTF-16
// units.
constexpr int kMaxStoredNameLength = 255;
const QByteArray kWindowName = "frmMainQVPhonebookWindow";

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
    // If the cut would keep only the high half of a pair, one more unit is dropped. For example,
    // with a high surrogate at index 254 the stored name has 254 units.
    if (name[length - 1].isHighSurrogate())
        --length;
    return name.left(length);
}

// Layout: a version byte of 1 and the top-level count. Then one record per group in pre-order: a
// size counting the bytes after itself; the image, selected, state and overlay indexes; the id;
// the child count; a length byte; and the UTF-16LE units. For "Work" the size is 25 + 8 = 33.
QByteArray nodeDataBytes(const GroupNode &root)
{
    QByteArray out;
    out.append(char(1)); // version
    appendInt32(out, root.childCount());
    // The hidden root itself gets no record; its child count was written just above.
    walkSubtree(&root, false, [&out](const GroupNode *n) {
        const QString name = storedName(n->name());
        appendInt32(out, 25 + 2 * qint32(name.size()));
        appendInt32(out, n->imageIndex());
        appendInt32(out, n->selectedIndex());
        appendInt32(out, n->stateIndex());
        appendInt32(out, n->overlayIndex());
        appendInt32(out, n->id());
        // -1 is written only for a childless group that shows a button. A group with children
        // always stores its real count, so the flag is not kept for it.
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
    // m_source keeps a reference, so the reader must not outlive the caller's string.
    NodeRecordReader(QByteArrayView block, QByteArrayView property, const QString &source)
        : m_block(block), m_property(property), m_source(source)
    {}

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

    // The offset in the message counts from the start of the binary property, not from the start
    // of the file.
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

// The tag is recomputed before writing. A tag of 0 is left out of the block, and a load that finds
// no Tag sets the tag to -1.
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
    // An empty tree writes no group property, and a load of that block yields no groups.
    if (!isEmpty())
        w.writeBinaryProperty("Items.NodeData", nodeDataBytes(m_root));
    // The loader passes over these closing markers with readPropertyName and skipChildren.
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
    // Only the wide layout has a version byte; the older 8-bit layout starts directly with the
    // count.
    if (wide && r.byte() != 1)
        return top; // a layout this program does not know: no groups

    // Records come in tree order; each open group waits for its remaining children.
    struct Open
    {
        GroupNode *node;
        qint64 remaining;
    };
    std::vector<Open> open;
    // A negative top-level count is read as zero.
    qint64 topRemaining = std::max<qint32>(0, r.int32());

    // Example: a top count of 1 and a group A with children B and C. A is read and pushed with 2
    // remaining. B and C are then read under A. The next pass pops A, and the loop ends because
    // topRemaining is 0.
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

        // The start is kept so the name-length error below reports the record's first byte.
        const qsizetype start = r.position();
        const qint32 size = r.int32();
        const qsizetype fixed = 24 + 1;
        if (size < fixed)
            r.fail(QStringLiteral("a group record of %1 bytes").arg(size));
        // The whole record must be present before any field is read. The size also sets where the
        // next record begins.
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
        // Example: a size of 33 allows a wide name of at most 4 units, since 25 + 2 * 4 = 33.
        if (fixed + (wide ? 2 : 1) * qsizetype(nameLength) > size) {
            r.seek(start);
            r.fail(QStringLiteral("a group name longer than its record"));
        }
        QString name;
        if (wide) {
            const QByteArrayView raw = r.bytes(2 * qsizetype(nameLength));
            name.resize(nameLength);
            for (int i = 0; i < nameLength; ++i)
                name[i] = QChar(qFromLittleEndian<quint16>(raw.data() + 2 * qsizetype(i)));
        } else {
            name = ObjectStream::decode8Bit(r.bytes(nameLength));
        }
        // Any bytes after the name that the size still covers are skipped.
        r.seek(end);

        n->m_name = name;
        n->m_id = id;
        n->m_imageIndex = imageIndex;
        n->m_selectedIndex = selectedIndex;
        n->m_stateIndex = stateIndex;
        n->m_overlayIndex = overlayIndex;
        // A negative count opens no children, so the next record goes to the current parent.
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
    // Clearing first means a StreamError thrown below leaves the tree empty. The partly built
    // groups are freed with their owners.
    clear();

    qsizetype offset = 0;
    if (ResourceWrapper::looksWrapped(data))
        offset = ResourceWrapper::read(data, source).streamOffset;
    ObjectReader r(data.sliced(offset), source);
    r.readSignature();
    r.readObjectHeader();

    int tag = -1;
    // Font and tag are held in locals and applied only after the whole block has been read, so a
    // throw leaves the view's font unchanged.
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
    // Child objects are passed over so that the returned size covers the whole block.
    r.skipChildren();

    m_view.font = font;
    m_tag = tag;
    replaceGroups(std::move(groups));
    // The reader's position is relative to the slice, so the wrapper offset is added back.
    return offset + r.position();
}

void GroupTree::LoadGroupTree(QIODevice &in, const QString &source)
{
    // The byte-array version reports how much it used, and the device is then moved back to that
    // point. This needs seek.
    if (in.isSequential())
        throw QvError(QStringLiteral("The group tree can only be read from a file or a buffer."));
    const qint64 start = in.pos();
    const QByteArray rest = in.readAll();
    const qsizetype used = LoadGroupTree(rest, source);
    if (!in.seek(start + used))
        throw QvError(QStringLiteral("Cannot read past the group tree: %1").arg(in.errorString()));
}
