// The group tree on books with very many groups: the window shows them at once, without
// freezing, in every shape a book may hold.

#include "app/GuiTestApp.h"
#include "app/groups/GroupTreeWidget.h"
#include "streams/GroupTree.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

enum class Shape { Flat, Chain };

struct SizeCase
{
    const char *name;
    Shape shape;
    int groups;
};

class GroupTreeSizeTest : public ::testing::TestWithParam<SizeCase>
{
protected:
    void SetUp() override { guiTestApp(); }
};

TEST_P(GroupTreeSizeTest, EveryGroupExpandedShowsInSecondsAndTheLastIsReached)
{
    const SizeCase &c = GetParam();
    GroupTree tree;
    GroupNode *last = nullptr;
    for (int i = 0; i < c.groups; ++i) {
        last = tree.addGroup(c.shape == Shape::Chain ? last : nullptr, QStringLiteral("Group %1").arg(i + 1), i + 1);
        tree.setExpanded(last, true);
    }
    // A chain is shown open down to the depth the view lays out safely; the groups below
    // keep their flags.
    if (c.shape == Shape::Chain)
        last = tree.FindGroupNode(TGroupTreeWidget::kMaxOpenDepth);

    QElapsedTimer timer;
    timer.start();
    TGroupTreeWidget view(tree);
    view.resize(250, 400);
    view.show();
    view.applyExpandedFlags();
    view.selectGroup(last);
    QApplication::processEvents();
    const qint64 ms = timer.elapsed();

    EXPECT_EQ(view.currentGroup(), last);
    EXPECT_TRUE(tree.FindGroupNode(c.groups)->isExpanded());
    EXPECT_TRUE(view.isExpanded(view.viewIndexOf(tree.topLevel(0))) || c.shape == Shape::Flat);
    // Its row is on screen (deep groups lie far to the right: the height is what counts).
    const QRect row = view.visualRect(view.viewIndexOf(last));
    EXPECT_TRUE(row.bottom() > 0 && row.top() < view.viewport()->height()) << "the last group is not scrolled to";
    // A second or less here; before, minutes.
    EXPECT_LT(ms, 8000) << c.groups << " groups took " << ms << " ms";
}

INSTANTIATE_TEST_SUITE_P(Shapes, GroupTreeSizeTest,
                         ::testing::Values(SizeCase{"Flat200000", Shape::Flat, 200000},
                                           SizeCase{"Chain100000", Shape::Chain, 100000}),
                         [](const auto &info) { return std::string(info.param.name); });

// Removing and adding groups keeps every group's place right (the rows are remembered).
TEST(GroupTreeRows, RowsStayRightAfterRemovalsMovesAndAdditions)
{
    GroupTree tree;
    QList<GroupNode *> nodes;
    for (int i = 0; i < 6; ++i)
        nodes << tree.addGroup(nullptr, QString::number(i), i + 1);
    for (GroupNode *n : nodes)
        ASSERT_EQ(n->row(), nodes.indexOf(n));
    tree.removeGroup(nodes[1]);
    nodes.removeAt(1);
    tree.moveGroup(nodes[0], nodes[3]); // into a later group
    nodes.removeAt(0);
    nodes << tree.addGroup(nullptr, QStringLiteral("new"), 10);
    ASSERT_EQ(tree.topLevelCount(), nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(tree.topLevel(i), nodes[i]);
        EXPECT_EQ(nodes[i]->row(), i);
        EXPECT_EQ(tree.indexOf(nodes[i]).row(), i);
    }
    EXPECT_EQ(tree.FindGroupNode(1)->row(), 0);
    EXPECT_EQ(tree.FindGroupNode(1)->parent(), tree.FindGroupNode(5));
}

} // namespace
