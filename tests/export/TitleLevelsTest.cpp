#include "export/TitleLevels.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

GridColumn caption(const QString &text, bool visible = true)
{
    GridColumn c;
    c.titleCaption = text;
    c.visible = visible;
    return c;
}

// Node texts of a title row, "." for the leaf's own text where it spans.
QStringList rowTexts(const TitleLevels &levels, const GridTitleLayout &layout, int row)
{
    QStringList out;
    for (int j = 0; j < levels.columnCount(); ++j)
        out.append(layout.nodes.value(levels.node(row, j)).text);
    return out;
}

} // namespace

TEST(TitleLayout, SharesUpperPartsOfNeighboursOnly)
{
    const GridTitleLayout layout =
        GridTitleLayout::fromColumns({caption("Phone|Number"), caption("Phone|Note"), caption("Name"),
                                      caption("Phone|Active"), caption("Hidden", false), caption("Phone|Other")},
                                     10);
    ASSERT_EQ(layout.leafOf.size(), 6);
    const auto parentOf = [&](int column) { return layout.nodes[layout.leafOf[column]].parent; };
    EXPECT_EQ(parentOf(0), parentOf(1));
    EXPECT_NE(parentOf(0), -1);
    EXPECT_EQ(parentOf(2), -1);
    // "Name" stands between, so the third "Phone" is a node of its own...
    EXPECT_NE(parentOf(3), parentOf(0));
    // ...but a hidden column does not separate neighbours on screen.
    EXPECT_EQ(parentOf(5), parentOf(3));
    // Every column's chain adds up to the title height of two levels.
    EXPECT_EQ(layout.nodes[layout.leafOf[2]].height, 20);
    EXPECT_EQ(layout.nodes[layout.leafOf[0]].height + layout.nodes[parentOf(0)].height, 20);
}

TEST(TitleLayout, LeafIsNeverSharedWithAnUpperPart)
{
    const GridTitleLayout layout = GridTitleLayout::fromColumns({caption("A"), caption("A|B")}, 10);
    EXPECT_NE(layout.leafOf[0], layout.nodes[layout.leafOf[1]].parent);
}

TEST(TitleLevels, SingleLevelCaptionsGiveOneRowOfSeparateCells)
{
    const GridTitleLayout layout = GridTitleLayout::fromColumns({caption("A"), caption("B")});
    TitleLevels levels(layout, {0, 1});
    ASSERT_EQ(levels.rowCount(), 1);
    for (int j = 0; j < 2; ++j) {
        ASSERT_FALSE(levels.consumed(0, j));
        const TitleLevels::Span s = levels.take(0, j);
        EXPECT_EQ(s.rows, 1);
        EXPECT_EQ(s.columns, 1);
    }
}

TEST(TitleLevels, SharedUpperPartBesideFullHeightColumn)
{
    // Two columns under "Phone" next to a single-level column drawn over both levels.
    const GridTitleLayout layout =
        GridTitleLayout::fromColumns({caption("Name"), caption("Phone|Number"), caption("Phone|Note")}, 10);
    TitleLevels levels(layout, {0, 1, 2});
    ASSERT_EQ(levels.rowCount(), 2);
    EXPECT_EQ(rowTexts(levels, layout, 0), QStringList({"Name", "Number", "Note"}));
    EXPECT_EQ(rowTexts(levels, layout, 1), QStringList({"Name", "Phone", "Phone"}));

    const TitleLevels::Span name = levels.take(1, 0);
    EXPECT_EQ(name.rows, 2);
    EXPECT_EQ(name.columns, 1);
    const TitleLevels::Span phone = levels.take(1, 1);
    EXPECT_EQ(phone.rows, 1);
    EXPECT_EQ(phone.columns, 2);
    EXPECT_TRUE(levels.consumed(1, 2));
    EXPECT_TRUE(levels.consumed(0, 0));
    EXPECT_FALSE(levels.consumed(0, 1));
    EXPECT_FALSE(levels.consumed(0, 2));
    // A consumed entry gives spans of one and consumes nothing more.
    const TitleLevels::Span again = levels.take(1, 2);
    EXPECT_EQ(again.rows, 1);
    EXPECT_EQ(again.columns, 1);
    EXPECT_FALSE(levels.consumed(0, 2));
}

TEST(TitleLevels, PartDrawnOverTwoLevelsKeepsItsNodeInBoth)
{
    // "P|S" has its lowest part over two of the three levels of "P|Q|R".
    const GridTitleLayout layout = GridTitleLayout::fromColumns({caption("P|Q|R"), caption("P|S")}, 10);
    TitleLevels levels(layout, {0, 1});
    ASSERT_EQ(levels.rowCount(), 3);
    EXPECT_EQ(rowTexts(levels, layout, 0), QStringList({"R", "S"}));
    EXPECT_EQ(rowTexts(levels, layout, 1), QStringList({"Q", "S"}));
    EXPECT_EQ(rowTexts(levels, layout, 2), QStringList({"P", "P"}));

    const TitleLevels::Span top = levels.take(2, 0);
    EXPECT_EQ(top.columns, 2);
    EXPECT_EQ(top.rows, 1);
    const TitleLevels::Span s = levels.take(1, 1);
    EXPECT_EQ(s.rows, 2);
    EXPECT_TRUE(levels.consumed(0, 1));
}

TEST(TitleLevels, BlockSpanConsumesTheEntriesBelowItsRightColumns)
{
    // Hand-made layout: one node spanning two columns and two levels above two leaves.
    GridTitleLayout layout;
    layout.nodes = {{"Top", -1, 10}, {"A", 0, 10}, {"B", 0, 10}};
    layout.leafOf = {1, 2};
    TitleLevels levels(layout, {0, 1});
    ASSERT_EQ(levels.rowCount(), 2);
    const TitleLevels::Span s = levels.take(1, 0);
    EXPECT_EQ(s.columns, 2);
    EXPECT_EQ(s.rows, 1);
    EXPECT_FALSE(levels.consumed(0, 1));
}
