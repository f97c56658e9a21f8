/*
 * Checks that GridLayout::Save writes a grid's column layout into one ini section and that
 * GridLayout::Restore reads it back onto a grid. Each column is stored under the section name, a
 * dot and the column's field, as comma-separated numbers; the grid's row height and line count go
 * under "(Default)". The fixture gives every test a fresh ini file in its own folder and a fake
 * grid of four columns, which tests change before saving or compare after restoring.
 */
#include "BookFakes.h"

#include "book/GridLayout.h"
#include "platform/IniFile.h"

namespace {

class GridLayoutTest : public ::testing::Test
{
protected:
    GridLayoutTest() : ini(dir.file(QStringLiteral("settings.ini")))
    {
        grid.resetColumns({QStringLiteral("s.subscriber_id"), QStringLiteral("name"), QStringLiteral("phone"),
                           QStringLiteral("pActive")});
    }
    TestDir dir;
    IniFile ini;
    FakeGrid grid;
};

// The stale "DBGrid.gone" key is absent from the expected list, so Save replaces the section's
// contents rather than adding to them.
TEST_F(GridLayoutTest, SaveWritesSevenNumbersPerColumnAndTheRowHeightLast)
{
    ini.writeString(QStringLiteral("DBGrid"), QStringLiteral("DBGrid.gone"), QStringLiteral("1"));
    grid.col(QStringLiteral("s.subscriber_id")).visible = false;
    grid.col(QStringLiteral("name")).width = 150;
    grid.sortBy({{QStringLiteral("phone"), IContactGrid::smDown}, {QStringLiteral("name"), IContactGrid::smUp}});
    grid.height = 25;
    grid.lines = 1;
    ASSERT_TRUE(GridLayout::Save(grid, ini, QStringLiteral("DBGrid")));
    // Fields in order: position, width, sort marker (smUp 1, smDown 2, none 0), visible, 1-based
    // sort index (0 when unsorted), then 7 and 0. Phone sorts first and name second, so phone gets
    // index 1 and name index 2.
    const QList<IniFile::KeyValue> expected = {
        {QStringLiteral("DBGrid.s.subscriber_id"), QStringLiteral("0,64,0,0,0,7,0")},
        {QStringLiteral("DBGrid.name"), QStringLiteral("1,150,1,1,2,7,0")},
        {QStringLiteral("DBGrid.phone"), QStringLiteral("2,64,2,1,1,7,0")},
        {QStringLiteral("DBGrid.pActive"), QStringLiteral("3,64,0,1,0,7,0")},
        {QStringLiteral("(Default)"), QStringLiteral("25,1")},
    };
    EXPECT_EQ(ini.sectionValues(QStringLiteral("DBGrid")), expected);
}

// Restore changes only the properties whose field reads as a number; anything it cannot read
// leaves the grid's current value.
TEST_F(GridLayoutTest, RestoreKeepsWhatIsMissingBlankOrNotANumber)
{
    const QString s = QStringLiteral("mt_DBGrid");
    ini.writeString(s, QStringLiteral("DBGrid.s.subscriber_id"), QStringLiteral("3 , 40,,0 ,0,7,0"));
    // With x and 9y unreadable, name keeps its width 64 and reads smDown, visible and sort index 1
    // from the last three fields.
    ini.writeString(s, QStringLiteral("DBGrid.name"), QStringLiteral("x,9y,2,1,1")); // position and width unreadable
    // Runs of blanks separate fields like commas, so this reads as position 0 and width 77.
    ini.writeString(s, QStringLiteral("DBGrid.phone"), QStringLiteral("0   77"));    // only position and width
    // pActive: no key at all
    grid.col(QStringLiteral("pActive")).width = 33;
    GridLayout::Restore(grid, ini, s);

    // Only phone (0) and s.subscriber_id (3) have readable positions; name and pActive keep their
    // relative order in between.
    EXPECT_EQ(grid.order(), QStringList({QStringLiteral("phone"), QStringLiteral("name"), QStringLiteral("pActive"),
                                         QStringLiteral("s.subscriber_id")}));
    const FakeGrid::Column &id = grid.col(QStringLiteral("s.subscriber_id"));
    EXPECT_EQ(id.width, 40);
    EXPECT_EQ(id.marker, IContactGrid::smNone); // ",," is one separator: fields are 3,40,0,0,7,0
    EXPECT_FALSE(id.visible);
    const FakeGrid::Column &name = grid.col(QStringLiteral("name"));
    EXPECT_EQ(name.width, 64);
    EXPECT_EQ(name.marker, IContactGrid::smDown);
    EXPECT_TRUE(name.visible);
    EXPECT_EQ(name.sortIndex, 1);
    EXPECT_EQ(grid.col(QStringLiteral("phone")).width, 77);
    EXPECT_EQ(grid.col(QStringLiteral("pActive")).width, 33);
    EXPECT_EQ(grid.height, 0) << "no (Default) key: 0";
    EXPECT_EQ(grid.lines, 0);
}

// Whatever Save writes, Restore onto a fresh grid with the same fields must rebuild order, widths,
// visibility, sorting and the default row values.
TEST_F(GridLayoutTest, SavedLayoutRestoresTheSameGrid)
{
    grid.col(QStringLiteral("phone")).width = 99;
    grid.col(QStringLiteral("pActive")).visible = false;
    grid.sortBy({{QStringLiteral("phone"), IContactGrid::smUp}});
    grid.moveColumn(2, 0);
    grid.height = 31;
    grid.lines = 2;
    GridLayout::Save(grid, ini, QStringLiteral("DBGrid"));
    FakeGrid other;
    other.resetColumns({QStringLiteral("s.subscriber_id"), QStringLiteral("name"), QStringLiteral("phone"),
                        QStringLiteral("pActive")});
    GridLayout::Restore(other, ini, QStringLiteral("DBGrid"));
    EXPECT_EQ(other.order(), grid.order());
    for (const FakeGrid::Column &c : grid.columns) {
        const FakeGrid::Column &o = other.col(c.field);
        EXPECT_EQ(o.width, c.width) << c.field.toStdString();
        EXPECT_EQ(o.visible, c.visible) << c.field.toStdString();
        EXPECT_EQ(o.marker, c.marker) << c.field.toStdString();
        EXPECT_EQ(o.sortIndex, c.sortIndex) << c.field.toStdString();
    }
    EXPECT_EQ(other.height, 31);
    EXPECT_EQ(other.lines, 2);
}

} // namespace
