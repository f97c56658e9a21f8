/*
 * Tests GroupTree as a group hierarchy, as a Qt item model and as the reader and writer of a
 * streamed tree-view object block. SampleTree supplies a fixed four-node tree. nodeRecord and
 * blockWithProperties assemble expected block bytes by hand, and propertyNames reads back just the
 * property names of a saved block through ObjectReader. Save tests compare exact bytes or property
 * order. Load tests check the byte count LoadGroupTree returns, how it stops before trailing data,
 * wrapped and older forms, and damaged input. Damaged input must throw StreamError and leave the
 * tree empty.
 */
#include "streams/GroupTree.h"
#include "StreamBytes.h"
#include "streams/ObjectStream.h"
#include "streams/ResourceWrapper.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// A(B(D), C) with the ids 10, 20, 40, 30.
struct SampleTree
{
    GroupTree tree;
    // Pointers to the nodes addGroup returned, so tests can name them after moves and reloads.
    GroupNode *a, *b, *c, *d;
    SampleTree()
    {
        // The ids are not in tree order: D (40) comes before C (30) depth-first, so the id lists
        // below follow tree order, not sorted ids.
        a = tree.addGroup(nullptr, QStringLiteral("A"), 10);
        b = tree.addGroup(a, QStringLiteral("B"), 20);
        c = tree.addGroup(a, QStringLiteral("C"), 30);
        d = tree.addGroup(b, QStringLiteral("D"), 40);
    }
};

// Collects names in the order groupsInTreeOrder yields them, which the tests expect to be
// depth-first pre-order, e.g. A, B, D, C.
QStringList names(const GroupTree &tree)
{
    QStringList list;
    for (const GroupNode *n : tree.groupsInTreeOrder())
        list << n->name();
    return list;
}

// One node record of Items.NodeData, built by hand.
Bytes &nodeRecord(Bytes &b, const QString &name, qint32 id, qint32 children, qint32 image = 0, qint32 selected = 1)
{
    // The leading length counts the bytes after itself: six 4-byte fields (24), one length byte,
    // then the name at two bytes per unit; for "A" that is 25 + 2 = 27. The defaults match
    // addNewGroup's image 0, selected 1, state and overlay -1.
    return b.i32(25 + 2 * qint32(name.size()))
        .i32(image)
        .i32(selected)
        .i32(-1)
        .i32(-1)
        .i32(id)
        .i32(children)
        .raw({int(name.size())})
        .wide(name);
}

// The two trailing zero bytes end the property list and then the child list, as the ObjectWriter
// object case shows.
QByteArray blockWithProperties(const QByteArray &properties)
{
    return Bytes().raw("TPF0").ss("TTreeView").ss("twGroups").raw(properties).raw({0x00, 0x00});
}

// Stops at the end of the property list, where readPropertyName returns false; child objects are
// never read.
QList<QByteArray> propertyNames(const QByteArray &block)
{
    ObjectReader r(block);
    r.readSignature();
    r.readObjectHeader();
    QList<QByteArray> list;
    QByteArray name;
    while (r.readPropertyName(name)) {
        list << name;
        r.skipValue();
    }
    return list;
}

} // namespace

TEST(GroupTree, OperationsFollowTreeOrder)
{
    SampleTree s;
    EXPECT_EQ(names(s.tree), (QStringList{"A", "B", "D", "C"}));
    // SubtreeSize counts the node itself: A has 4 (A, B, D, C), B has 2 (B, D), C has 1.
    EXPECT_EQ(GroupTree::SubtreeSize(s.a), 4);
    EXPECT_EQ(GroupTree::SubtreeSize(s.b), 2);
    EXPECT_EQ(GroupTree::SubtreeSize(s.c), 1);
    EXPECT_EQ(s.tree.groupCount(), 4);
    // Positions are zero-based in tree order: A 0, B 1, D 2, C 3, so 4 is past the end and yields
    // nullptr.
    EXPECT_EQ(s.tree.positionOf(s.c), 3);
    EXPECT_EQ(s.tree.groupAtPosition(2), s.d);
    EXPECT_EQ(s.tree.groupAtPosition(4), nullptr);

    // With nothing selected the list is empty even when the subtree is asked for.
    EXPECT_TRUE(s.tree.SelectedGroupIds(true).isEmpty());
    EXPECT_TRUE(GroupTree::SubtreeIds(nullptr).isEmpty());

    s.tree.setSelectedGroup(s.a);
    EXPECT_EQ(GroupTree::SubtreeIds(s.a), (QList<qint32>{10, 20, 40, 30}));
    // true gives the selected group and its whole subtree in tree order; false gives the selected
    // group alone.
    EXPECT_EQ(s.tree.SelectedGroupIds(true), (QList<qint32>{10, 20, 40, 30}));
    EXPECT_EQ(s.tree.SelectedGroupIds(false), (QList<qint32>{10}));
    EXPECT_EQ(GroupTree::SubtreeIds(s.b), (QList<qint32>{20, 40}));
    EXPECT_EQ(GroupTree::SubtreeIds(s.c), (QList<qint32>{30}));

    EXPECT_EQ(s.tree.FindGroupNode(40), s.d);
    EXPECT_EQ(s.tree.FindGroupNode(99), nullptr);
    // addGroup accepts a duplicate id; the twin is a later top-level node, so the lookup still
    // finds B first.
    GroupNode *twin = s.tree.addGroup(nullptr, QStringLiteral("twin"), 20);
    EXPECT_EQ(s.tree.FindGroupNode(20), s.b) << "the first in tree order";
    EXPECT_NE(twin, s.b);
}

TEST(GroupTree, NewGroupIds)
{
    GroupTree tree;
    // An empty tree reports 0, so the first new group gets id 1.
    EXPECT_EQ(tree.HighestGroupId(), 0);
    EXPECT_EQ(tree.addNewGroup(nullptr, QStringLiteral("first"))->id(), 1);

    tree.clear();
    tree.addGroup(nullptr, QStringLiteral("1"), 1);
    GroupNode *two = tree.addGroup(nullptr, QStringLiteral("2"), 2);
    tree.addGroup(two, QStringLiteral("7"), 7);
    // addNewGroup takes the highest id in the whole tree plus one, whatever the parent: ids 1, 2
    // and 7 give 8.
    GroupNode *eight = tree.addNewGroup(two, QStringLiteral("new"));
    EXPECT_EQ(eight->id(), 8);
    EXPECT_EQ(eight->imageIndex(), 0);
    EXPECT_EQ(eight->selectedIndex(), 1);
    EXPECT_EQ(eight->stateIndex(), -1);
    EXPECT_EQ(eight->overlayIndex(), -1);
    tree.removeGroup(eight);
    // After removing 8 the highest id is 7 again, so 8 is handed out once more; ids are not
    // reserved.
    EXPECT_EQ(tree.addNewGroup(nullptr, QStringLiteral("again"))->id(), 8);
}

TEST(GroupTree, RemoveAndMoveKeepTheTreeConsistent)
{
    SampleTree s;
    // In Fatal mode the tester checks every model signal sent by the moves and removals below and
    // stops the test at the first inconsistency.
    QAbstractItemModelTester tester(&s.tree, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Moving A under D would make A its own ancestor; the call is refused and the tree stays as it
    // was.
    EXPECT_FALSE(s.tree.moveGroup(s.a, s.d)) << "into its own subtree";
    EXPECT_FALSE(s.tree.moveGroup(s.b, s.b)) << "onto itself";
    EXPECT_EQ(names(s.tree), (QStringList{"A", "B", "D", "C"}));

    // B moves with its subtree D to become the last child of C, and C is expanded so the moved
    // group shows.
    EXPECT_TRUE(s.tree.moveGroup(s.b, s.c));
    EXPECT_EQ(names(s.tree), (QStringList{"A", "C", "B", "D"}));
    EXPECT_TRUE(s.c->isExpanded());
    EXPECT_EQ(s.b->parent(), s.c);

    // A nullptr parent moves the node to the top level, appended after the existing top-level
    // groups.
    EXPECT_TRUE(s.tree.moveGroup(s.d, nullptr));
    EXPECT_EQ(s.d->parent(), nullptr);
    EXPECT_EQ(s.tree.topLevelCount(), 2);
    // A is already top-level; the move still puts it last, giving D before A.
    EXPECT_TRUE(s.tree.moveGroup(s.a, nullptr)) << "to the end of the top level";
    EXPECT_EQ(names(s.tree), (QStringList{"D", "A", "C", "B"}));

    s.tree.setSelectedGroup(s.b);
    // Removing C also removes its child B, so the selection on B is cleared.
    s.tree.removeGroup(s.c);
    EXPECT_EQ(s.tree.selectedGroup(), nullptr);
    EXPECT_EQ(names(s.tree), (QStringList{"D", "A"}));

    s.tree.setGroupName(s.a, QStringLiteral("renamed"));
    EXPECT_EQ(s.tree.data(s.tree.indexOf(s.a)).toString(), QStringLiteral("renamed"));
    // setData with the default role renames the group, the same as setGroupName.
    EXPECT_TRUE(s.tree.setData(s.tree.indexOf(s.d), QStringLiteral("edited")));
    EXPECT_EQ(s.d->name(), QStringLiteral("edited"));
    EXPECT_EQ(s.tree.data(s.tree.indexOf(s.d), GroupTree::GroupIdRole).toInt(), 40);

    // clear also resets the tag to -1, the value for "no position".
    s.tree.clear();
    EXPECT_TRUE(s.tree.isEmpty());
    EXPECT_EQ(s.tree.tag(), -1);
}

TEST(GroupTree, BlockLayoutByteForByte)
{
    SampleTree s;
    s.tree.setSelectedGroup(s.a); // position 0: no Tag record
    Bytes nodes;
    // A leading version byte, then the top-level count 1, then one record per node in tree order
    // carrying its child count (A 2, B 1, D 0, C 0); the reader rebuilds the parent links from
    // these counts.
    nodes.raw({0x01}).i32(1);
    nodeRecord(nodes, QStringLiteral("A"), 10, 2);
    nodeRecord(nodes, QStringLiteral("B"), 20, 1);
    nodeRecord(nodes, QStringLiteral("D"), 40, 0);
    nodeRecord(nodes, QStringLiteral("C"), 30, 0);

    // The whole property list in the exact order SaveGroupTree writes it, from the view's default
    // geometry, font and flags, with the node data last as a byte block whose 4-byte length is the
    // size of the node bytes.
    const QByteArray expected = blockWithProperties(Bytes()
                                                        .prop("Left")
                                                        .int8(2)
                                                        .prop("Top")
                                                        .int8(24)
                                                        .prop("Width")
                                                        .raw({0x03})
                                                        .u16(181)
                                                        .prop("Height")
                                                        .raw({0x03})
                                                        .u16(378)
                                                        .prop("Align")
                                                        .ident("alClient")
                                                        .prop("DragMode")
                                                        .ident("dmAutomatic")
                                                        .prop("Font.Charset")
                                                        .ident("DEFAULT_CHARSET")
                                                        .prop("Font.Color")
                                                        .ident("clWindowText")
                                                        .prop("Font.Height")
                                                        .int8(-19)
                                                        .prop("Font.Name")
                                                        .raw({0x06})
                                                        .ss("Arial Narrow")
                                                        .prop("Font.Style")
                                                        .raw({0x0B, 0x00})
                                                        .prop("HideSelection")
                                                        .raw({0x08})
                                                        .prop("HotTrack")
                                                        .raw({0x09})
                                                        .prop("Images")
                                                        .ident("frmMainQVPhonebookWindow.ilImages16")
                                                        .prop("Indent")
                                                        .int8(25)
                                                        .prop("ParentFont")
                                                        .raw({0x08})
                                                        .prop("PopupMenu")
                                                        .ident("frmMainQVPhonebookWindow.pmGroups")
                                                        .prop("RightClickSelect")
                                                        .raw({0x09})
                                                        .prop("RowSelect")
                                                        .raw({0x09})
                                                        .prop("TabOrder")
                                                        .int8(0)
                                                        .prop("Items.NodeData")
                                                        .raw({0x0A})
                                                        .i32(qint32(nodes.size()))
                                                        .raw(nodes));
    // Comparing hex with spaces makes a failure point at the first byte that differs.
    EXPECT_EQ(s.tree.SaveGroupTree().toHex(' '), expected.toHex(' '));
    // Saving stores the selected group's position as the tag: A is at position 0.
    EXPECT_EQ(s.tree.tag(), 0);
}

TEST(GroupTree, TagEnabledAndImagesFollowTheTreeState)
{
    SampleTree s;
    // Each case pairs a selection and view flags with the properties the block must begin with and
    // the tag the save records: the selected group's position (D 2, C 3) or -1 with no selection.
    struct Case
    {
        GroupNode *selected;
        bool enabled;
        bool small;
        QList<QByteArray> expectedStart;
        int tag;
    } cases[] = {
        {s.a, true, true, {"Left"}, 0},
        {s.d, true, true, {"Tag", "Left"}, 2},
        {nullptr, true, true, {"Tag", "Left"}, -1},
        {s.c, false, false, {"Tag", "Left"}, 3},
    };
    for (const Case &c : cases) {
        s.tree.setSelectedGroup(c.selected);
        // Enabled is written only when the view is disabled, and the image list reference follows
        // smallImages.
        s.tree.view().enabled = c.enabled;
        s.tree.view().smallImages = c.small;
        const QByteArray block = s.tree.SaveGroupTree();
        const QList<QByteArray> props = propertyNames(block);
        EXPECT_EQ(props.mid(0, c.expectedStart.size()), c.expectedStart) << "tag " << c.tag;
        EXPECT_EQ(props.contains("Enabled"), !c.enabled);
        EXPECT_EQ(block.contains("ilImages16"), c.small);
        EXPECT_EQ(block.contains("ilImages32"), !c.small);

        GroupTree loaded;
        loaded.LoadGroupTree(block);
        // Position 0 is not stored; a load without Tag leaves -1 (the first group then).
        EXPECT_EQ(loaded.tag(), c.tag == 0 ? -1 : c.tag);
        // A tag of -1 makes groupAtTag fall back to the first group, so a negative tag maps to
        // position 0 here.
        EXPECT_EQ(loaded.groupAtTag(), loaded.groupAtPosition(c.tag < 0 ? 0 : c.tag));
        EXPECT_EQ(names(loaded), (QStringList{"A", "B", "D", "C"}));
    }
}

TEST(GroupTree, AnEmptyTreeHasNoNodeData)
{
    GroupTree tree;
    tree.view().enabled = false;
    // With no groups the Items.NodeData property is left out altogether, and the Tag of -1 comes
    // first.
    const QByteArray block = tree.SaveGroupTree();
    const QList<QByteArray> props = propertyNames(block);
    EXPECT_FALSE(props.contains("Items.NodeData"));
    EXPECT_EQ(props.first(), "Tag");
    GroupTree loaded;
    loaded.addGroup(nullptr, QStringLiteral("old"), 1);
    // Loading replaces what the tree held, so the "old" group is gone, and the return value is the
    // number of bytes consumed.
    EXPECT_EQ(loaded.LoadGroupTree(block), block.size());
    EXPECT_TRUE(loaded.isEmpty());
}

TEST(GroupTree, LongNamesAreCutTo255Units)
{
    GroupTree tree;
    // A 300-unit name is stored as its first 255 units.
    tree.addGroup(nullptr, QString(300, QLatin1Char('x')), 1);
    // A pair that would be split at the cut goes whole or not at all.
    QString emoji = QString(254, QLatin1Char('y')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("zz");
    tree.addGroup(nullptr, emoji, 2);
    GroupTree loaded;
    loaded.LoadGroupTree(tree.SaveGroupTree());
    ASSERT_EQ(loaded.topLevelCount(), 2);
    EXPECT_EQ(loaded.topLevel(0)->name(), QString(255, QLatin1Char('x')));
    // 254 units plus the two-unit pair would be 256, so the pair is dropped, and the "zz" after it
    // is past the cut as well, leaving 254 units.
    EXPECT_EQ(loaded.topLevel(1)->name(), QString(254, QLatin1Char('y')));
    // The tree itself keeps the whole name until it is stored.
    EXPECT_EQ(tree.topLevel(0)->name().size(), 300);
}

TEST(GroupTree, LoadLeavesTheInputRightAfterTheBlock)
{
    SampleTree s;
    s.tree.setSelectedGroup(s.d);
    const QByteArray block = s.tree.SaveGroupTree();
    // The bytes appended after the block stand for the data that follows it in a file; loading
    // must not consume them.
    const QByteArray member = block + QByteArray("\x00Standard Jet DB", 16);

    GroupTree loaded;
    EXPECT_EQ(loaded.LoadGroupTree(member), block.size());

    QByteArray copy = member;
    QBuffer buffer(&copy);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    GroupTree fromDevice;
    // The device form reads no further than the block, so the following bytes remain readable from
    // the same device.
    fromDevice.LoadGroupTree(buffer);
    EXPECT_EQ(buffer.pos(), block.size());
    EXPECT_EQ(buffer.readAll(), QByteArray("\x00Standard Jet DB", 16));
    EXPECT_EQ(fromDevice.tag(), 2);

    // Old books carry the block with a resource wrapper.
    const QByteArray wrapped = ResourceWrapper::wrap(QStringLiteral("TTREEVIEW"), block) + "rest";
    GroupTree old;
    // For wrapped input the count covers the wrapper header and the block, so only the 4 bytes of
    // "rest" are left.
    EXPECT_EQ(old.LoadGroupTree(wrapped), wrapped.size() - 4);
    EXPECT_EQ(names(old), (QStringList{"A", "B", "D", "C"}));
}

TEST(GroupTree, WrittenBlocksReadBackAndWriteAgainIdentically)
{
    GroupTree tree;
    // Non-Latin names, quotes, an empty name, a full 255-unit name and an id above 65535 exercise
    // the string and integer forms in one round trip.
    GroupNode *a = tree.addGroup(nullptr, QStringLiteral("Семья"), 3);
    GroupNode *b = tree.addGroup(a, QStringLiteral("Friends & \"Co\""), 1);
    tree.addGroup(b, QString(), 9);
    tree.addGroup(nullptr, QString(255, QChar(0x263A)), 70000);
    tree.setSelectedGroup(b);
    // A font different from the default, so the round trip must carry every font field.
    tree.view().font =
        FontSpec{QStringLiteral("DejaVu Sans"), 14, 204, 0x00336699, 900, FontSpec::fpFixed, true, false, true, false};
    tree.view().smallImages = false;
    tree.view().left = 5;
    tree.view().width = 300;

    const QByteArray first = tree.SaveGroupTree();
    GroupTree loaded;
    loaded.view() = tree.view(); // the widget keeps its geometry; the block brings the font
    loaded.view().font = FontSpec();
    loaded.LoadGroupTree(first);
    EXPECT_EQ(loaded.view().font, tree.view().font);
    // Loading does not restore the selection; selecting the group at the tag makes the second save
    // write the same Tag value.
    loaded.setSelectedGroup(loaded.groupAtTag());
    // A second save must reproduce the first byte for byte.
    EXPECT_EQ(loaded.SaveGroupTree(), first);
}

TEST(GroupTree, NodeDataOfAnotherVersionLoadsNoGroups)
{
    Bytes nodes;
    // The version byte here is 2, not the 1 the saver writes.
    nodes.raw({0x02}).i32(1);
    nodeRecord(nodes, QStringLiteral("A"), 1, 0);
    const QByteArray block = blockWithProperties(
        Bytes().prop("Tag").int8(3).prop("Items.NodeData").raw({0x0A}).i32(qint32(nodes.size())).raw(nodes));
    GroupTree tree;
    // An unknown node-data version is not an error: the whole block is consumed, no groups are
    // made, yet the Tag is still read.
    EXPECT_EQ(tree.LoadGroupTree(block + "db"), block.size());
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(tree.tag(), 3);
    // With no groups there is nothing at position 3, so groupAtTag gives nullptr.
    EXPECT_EQ(tree.groupAtTag(), nullptr);
}

TEST(GroupTree, ReadsTheOlderItemsDataForm)
{
    // 4-byte count, records of 25 + name length with 8-bit names, and a child count of -1
    // for a node that shows an expand button without children.
    auto record = [](Bytes &b, const QByteArray &name, qint32 id, qint32 children) {
        b.i32(25 + qint32(name.size()))
            .i32(0)
            .i32(1)
            .i32(-1)
            .i32(-1)
            .i32(id)
            .i32(children)
            .raw({int(name.size())})
            .raw(name);
    };
    // The older form has no version byte; the count comes first.
    Bytes items;
    items.i32(2);
    // Work has one child, Café; Café's -1 means no children but an expand button, so Home is the
    // second top-level group.
    record(items, "Work", 1, 1);
    record(items, "Caf\xe9", 2, -1); // Windows code page, no valid UTF-8
    record(items, "Home", 3, 0);
    const QByteArray block = blockWithProperties(Bytes()
                                                     .prop("Font.Name")
                                                     .raw({0x06})
                                                     .ss("Tahoma")
                                                     .prop("Items.Data")
                                                     .raw({0x0A})
                                                     .i32(qint32(items.size()))
                                                     .raw(items));
    GroupTree tree;
    tree.LoadGroupTree(block);
    EXPECT_EQ(names(tree), (QStringList{"Work", QStringLiteral("Café"), "Home"}));
    // A block without Tag leaves -1, and groupAtTag then gives the first top-level group.
    EXPECT_EQ(tree.tag(), -1);
    EXPECT_EQ(tree.groupAtTag(), tree.topLevel(0));
    tree.setTag(7); // beyond the tree
    // A tag past the last position falls back to the first group as well.
    EXPECT_EQ(tree.groupAtTag(), tree.topLevel(0));
    EXPECT_EQ(tree.view().font.name, QStringLiteral("Tahoma"));
    const GroupNode *cafe = tree.FindGroupNode(2);
    ASSERT_NE(cafe, nullptr);
    EXPECT_TRUE(cafe->showsButtonWithoutChildren());
    EXPECT_EQ(cafe->parent(), tree.topLevel(0));

    // Saved again, the button survives as child count -1.
    GroupTree again;
    // The save writes the newer NodeData form, where the child count -1 keeps the button.
    again.LoadGroupTree(tree.SaveGroupTree());
    EXPECT_TRUE(again.FindGroupNode(2)->showsButtonWithoutChildren());
}

TEST(GroupTree, UnusedPropertiesAndChildObjectsAreSkipped)
{
    Bytes nodes;
    nodes.raw({0x01}).i32(1);
    nodeRecord(nodes, QStringLiteral("only"), 5, 0);
    // Around the node data lie an event handler, a collection, a 10-byte float and a child object
    // with a property of its own; the loader has to skip all of them and still stop exactly at the
    // block's end.
    const QByteArray block = Bytes()
                                 .raw("TPF0")
                                 .ss("TTreeView")
                                 .ss("twGroups")
                                 .prop("OnChange")
                                 .ident("twGroupsChange")
                                 .prop("Columns")
                                 .raw({0x0E, 0x01})
                                 .prop("Width")
                                 .int8(5)
                                 .raw({0x00, 0x00})
                                 .prop("Items.NodeData")
                                 .raw({0x0A})
                                 .i32(qint32(nodes.size()))
                                 .raw(nodes)
                                 .prop("Extra")
                                 .raw({0x05})
                                 .raw(QByteArray(10, '\0'))
                                 .raw({0x00})
                                 .ss("TChild")
                                 .ss("c")
                                 .prop("Tag")
                                 .int8(1)
                                 .raw({0x00, 0x00})
                                 .raw({0x00});
    GroupTree tree;
    EXPECT_EQ(tree.LoadGroupTree(block + "after"), block.size());
    EXPECT_EQ(names(tree), (QStringList{"only"}));
}

TEST(GroupTree, DamagedBlocksAreRefusedAndLeaveTheTreeEmpty)
{
    SampleTree s;
    s.tree.setSelectedGroup(s.c);
    const QByteArray good = s.tree.SaveGroupTree();

    // Every cut inside the block: an error, never a partly applied tree.
    for (qsizetype length = 0; length < good.size(); ++length) {
        GroupTree tree;
        tree.addGroup(nullptr, QStringLiteral("before"), 1);
        // The tree held a group before the failed load and is empty after it, with the tag reset
        // too.
        EXPECT_THROW(tree.LoadGroupTree(QByteArrayView(good).first(length)), StreamError) << "length " << length;
        EXPECT_TRUE(tree.isEmpty());
        EXPECT_EQ(tree.tag(), -1);
    }

    // Wraps hand-built node bytes as the only property of an otherwise well-formed block.
    auto withNodes = [](const QByteArray &nodes) {
        return blockWithProperties(Bytes().prop("Items.NodeData").raw({0x0A}).i32(qint32(nodes.size())).raw(nodes));
    };
    // Each case is damaged in the one way its label names; all must throw and leave no groups.
    struct Case
    {
        const char *label;
        QByteArray block;
    } cases[] = {
        {"record smaller than its fields", withNodes(Bytes().raw({0x01}).i32(1).i32(10).raw(QByteArray(30, '\0')))},
        {"name longer than its record",
         withNodes(Bytes().raw({0x01}).i32(1).i32(25).raw(QByteArray(24, '\0')).raw({0x05}).raw(QByteArray(10, 'a')))},
        {"more children than records",
         withNodes(Bytes().raw({0x01}).i32(1).i32(25).i32(0).i32(1).i32(-1).i32(-1).i32(1).i32(3).raw({0x00}))},
        {"huge top-level count", withNodes(Bytes().raw({0x01}).i32(0x7FFFFFFF))},
        {"empty node data", withNodes(QByteArray())},
        {"Tag as a string", blockWithProperties(Bytes().prop("Tag").raw({0x06}).ss("0"))},
        {"unknown colour", blockWithProperties(Bytes().prop("Font.Color").ident("clPlaid"))},
        {"not a tree block", QByteArray("Standard Jet DB")},
    };
    for (const Case &c : cases) {
        GroupTree tree;
        EXPECT_THROW(tree.LoadGroupTree(c.block), StreamError) << c.label;
        EXPECT_TRUE(tree.isEmpty()) << c.label;
    }
}

TEST(GroupTree, VeryDeepTreesLoadSaveAndFreeWithoutRecursion)
{
    // One chain 100000 levels deep, each node the single child of the one before; loading,
    // counting, selecting, saving and freeing it must not take a stack frame per level.
    constexpr int depth = 100000;
    Bytes nodes;
    nodes.raw({0x01}).i32(1);
    for (int i = 0; i < depth; ++i)
        nodeRecord(nodes, QStringLiteral("g"), i + 1, i + 1 < depth ? 1 : 0);
    const QByteArray block =
        blockWithProperties(Bytes().prop("Items.NodeData").raw({0x0A}).i32(qint32(nodes.size())).raw(nodes));
    {
        GroupTree tree;
        tree.LoadGroupTree(block);
        EXPECT_EQ(GroupTree::SubtreeSize(tree.topLevel(0)), depth);
        // The ids run 1 to depth, so the highest is depth.
        EXPECT_EQ(tree.HighestGroupId(), depth);
        tree.setSelectedGroup(tree.topLevel(0));
        EXPECT_EQ(tree.SelectedGroupIds(true).size(), depth);
        GroupTree again;
        again.LoadGroupTree(tree.SaveGroupTree());
        EXPECT_EQ(GroupTree::SubtreeSize(again.topLevel(0)), depth);
    } // freed here
}

TEST(GroupTree, ItemModelStaysConsistentThroughLoadsAndEdits)
{
    SampleTree s;
    QAbstractItemModelTester tester(&s.tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The root has one row (A); A has two rows (B, C), so row 2 under A is out of range.
    EXPECT_EQ(s.tree.rowCount(), 1);
    const QModelIndex a = s.tree.index(0, 0);
    EXPECT_EQ(s.tree.rowCount(a), 2);
    EXPECT_EQ(s.tree.nodeFromIndex(s.tree.index(1, 0, a)), s.c);
    EXPECT_EQ(s.tree.parent(s.tree.indexOf(s.d)), s.tree.indexOf(s.b));
    EXPECT_FALSE(s.tree.index(2, 0, a).isValid());

    const QByteArray block = s.tree.SaveGroupTree();
    // Reloading with the tester attached checks the model reset the load signals.
    s.tree.LoadGroupTree(block);
    EXPECT_EQ(names(s.tree), (QStringList{"A", "B", "D", "C"}));
    GroupNode *top = s.tree.topLevel(0);
    // E is added as the last child of A, after C.
    s.tree.addNewGroup(top, QStringLiteral("E"));
    s.tree.setExpanded(top, true);
    EXPECT_TRUE(s.tree.data(s.tree.indexOf(top), GroupTree::ExpandedRole).toBool());
    // child(0) is B, and removing it takes D along, leaving A, C, E.
    s.tree.removeGroup(top->child(0));
    EXPECT_EQ(names(s.tree), (QStringList{"A", "C", "E"}));
}
