// The cell walk of Find next: start cells by direction, continuation, Ctrl reversal and
// the end of a walk, over the two kinds of rows (the grid's and the book query's).
#include "search/FindEngine.h"
#include "book/Connection.h"
#include "book/EditMask.h"
#include "book/Query.h"
#include "export/DataSetGrid.h"
#include "search/SearchRows.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Cell = std::pair<int, int>; // row, column; (-1, -1): nothing found
constexpr Cell kMiss{-1, -1};

struct WalkCase
{
    const char *name;
    FindDirection direction;
    int startRow; // the current row before the first search
    const char *text;
    std::vector<bool> reversed; // Ctrl held, per search
    std::vector<Cell> expected; // per search
};

std::ostream &operator<<(std::ostream &os, const WalkCase &c)
{
    return os << c.name;
}

// Compared: the book query's rows, compared with the search as they were read, so the walk
// passes over the rows without a match.
enum class Rows { Grid, Query, Compared };

// Three rows of two columns: a = "x1".."x3", b = "y1".."y3".
class WalkTest : public ::testing::TestWithParam<std::tuple<WalkCase, Rows>>
{
protected:
    void SetUp() override
    {
        db.open(ConnectionString::forFile(dir.file(QStringLiteral("t.db"))), Connection::OpenMode::Create);
        db.execute(QStringLiteral("create table t (id integer primary key, a text, b text)"));
        for (int i = 1; i <= 3; ++i)
            db.execute(QStringLiteral("insert into t values (%1, 'x%1', 'y%1')").arg(i));
        query.setSql(QStringLiteral("select * from t order by id"));
        query.open();
        grid.setColumns({column(QStringLiteral("a")), column(QStringLiteral("b"))});
        engine.searchColumns = {{QStringLiteral("a"), 0, false}, {QStringLiteral("b"), 1, false}};
    }
    static GridColumn column(const QString &field)
    {
        GridColumn c;
        c.fieldName = field;
        c.titleCaption = field;
        return c;
    }
    std::unique_ptr<ISearchRows> rows(Rows kind, const QString &text = QString())
    {
        if (kind == Rows::Grid)
            return std::make_unique<GridSearchRows>(grid);
        auto rows = std::make_unique<QuerySearchRows>(query);
        if (kind == Rows::Compared) {
            BookSearchSpec search;
            search.fieldNames = {QStringLiteral("a"), QStringLiteral("b")};
            search.matcher = TextMatcher(text, MatchType::AnyPart, false);
            MatchingRowsReader reader(search);
            const int recNo = query.recNo();
            query.readNextRowsWith(&reader);
            query.requery();
            query.setRecNo(recNo);
            EXPECT_TRUE(reader.done());
            mayMatch = reader.take();
            EXPECT_EQ(mayMatch.byReadNumber.size(), size_t(query.recordCount()));
            rows->limitTo(&mayMatch);
        }
        return rows;
    }

    TestDir dir;
    Connection db;
    Query query{&db};
    TDataSetGrid grid{query};
    TFindEngine engine;
    ReadRowsThatMatch mayMatch;
};

TEST_P(WalkTest, FindsTheCellsInTurn)
{
    const auto &[c, kind] = GetParam();
    query.setRecNo(c.startRow + 1);
    engine.reset(c.direction);
    const std::unique_ptr<ISearchRows> walk = rows(kind, QString::fromUtf8(c.text));
    std::vector<Cell> found;
    for (size_t i = 0; i < c.expected.size(); ++i) {
        FindOptions options;
        options.text = QString::fromUtf8(c.text);
        options.direction = c.direction;
        options.reversed = i < c.reversed.size() && c.reversed[i];
        const TFindEngine::Result r = engine.findNext(*walk, options);
        if (r.kind == TFindEngine::Result::Found) {
            found.push_back({r.row, r.column});
            EXPECT_EQ(query.recNo(), r.row + 1) << "the match becomes the current row";
            EXPECT_FALSE(engine.newSearch);
        } else {
            found.push_back(kMiss);
            EXPECT_TRUE(engine.newSearch) << "a miss makes the next search a fresh one";
        }
    }
    EXPECT_EQ(found, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    DirectionsAndStartCells, WalkTest,
    ::testing::Combine(
        ::testing::Values(
            WalkCase{"AllStartsAtTheFirstRowAndGoesOnOneCellAfterEachMatch",
                     FindDirection::All,
                     1,
                     "y",
                     {},
                     {{0, 1}, {1, 1}, {2, 1}, kMiss}},
            WalkCase{"AllFindsBothCellsOfARowInTurn", FindDirection::All, 2, "1", {}, {{0, 0}, {0, 1}, kMiss}},
            WalkCase{"DownStartsAtTheCurrentRowsFirstColumn", FindDirection::Down, 1, "x", {}, {{1, 0}, {2, 0}, kMiss}},
            WalkCase{"UpStartsAtTheCurrentRowsLastColumn", FindDirection::Up, 1, "y", {}, {{1, 1}, {0, 1}, kMiss}},
            WalkCase{"UpWalksTheColumnsBackward", FindDirection::Up, 1, "2", {}, {{1, 1}, {1, 0}, kMiss}},
            WalkCase{"NeverWrapsAround", FindDirection::Down, 2, "x1", {}, {kMiss}},
            WalkCase{"CtrlTurnsDownIntoUpForOneSearch",
                     FindDirection::Down,
                     0,
                     "y",
                     {false, false, true, false},
                     {{0, 1}, {1, 1}, {0, 1}, {1, 1}}},
            WalkCase{"CtrlTurnsAFreshUpIntoDown", FindDirection::Up, 1, "x", {true, true}, {{1, 0}, {2, 0}}},
            WalkCase{"CtrlOnAFreshAllSearchRunsBackFromTheFirstRow",
                     FindDirection::All,
                     2,
                     "x",
                     {true, true},
                     {{0, 0}, kMiss}}),
        ::testing::Values(Rows::Grid, Rows::Query, Rows::Compared)));

// A miss puts the grid back where the search began; the book query stays where the walk
// ran off, and a continued book search goes on from its cursor.
TEST_F(WalkTest, AMissRestoresTheGridButNotTheBookQuery)
{
    FindOptions options;
    options.text = QStringLiteral("nowhere");
    options.direction = FindDirection::Down;

    query.setRecNo(2);
    GridSearchRows gridRows(grid);
    engine.reset(options.direction);
    EXPECT_EQ(engine.findNext(gridRows, options).kind, TFindEngine::Result::NotFound);
    EXPECT_EQ(query.recNo(), 2);
    EXPECT_FALSE(query.controlsDisabled());

    QuerySearchRows bookRows(query);
    engine.reset(options.direction);
    EXPECT_EQ(engine.findNext(bookRows, options).kind, TFindEngine::Result::NotFound);
    EXPECT_EQ(query.recNo(), 3) << "ran off after the last row";
    EXPECT_FALSE(query.controlsDisabled());
}

TEST_F(WalkTest, NothingToSearchChangesNothing)
{
    FindOptions options;
    options.text = QStringLiteral("x");
    QuerySearchRows rows(query);
    engine.searchColumns.clear();
    EXPECT_EQ(engine.findNext(rows, options).kind, TFindEngine::Result::NothingToSearch);
    engine.searchColumns = {{QStringLiteral("a"), 0, false}};
    options.text.clear();
    EXPECT_EQ(engine.findNext(rows, options).kind, TFindEngine::Result::NothingToSearch);
    query.close();
    options.text = QStringLiteral("x");
    EXPECT_EQ(engine.findNext(rows, options).kind, TFindEngine::Result::NothingToSearch);
}

// Cells are compared as text: an integer by its digits, a Boolean as True or False.
TEST_F(WalkTest, IntegersAndNullsCompareByTheirText)
{
    db.execute(QStringLiteral("insert into t values (-42, null, 'y')"));
    query.requery();
    engine.searchColumns = {{QStringLiteral("id"), 0, false}, {QStringLiteral("a"), 1, false}};
    FindOptions options;
    options.text = QStringLiteral("-42");
    options.matchType = MatchType::WholeField;
    for (Rows kind : {Rows::Grid, Rows::Query}) {
        grid.setColumns({column(QStringLiteral("id")), column(QStringLiteral("a"))});
        engine.reset(FindDirection::All);
        const std::unique_ptr<ISearchRows> walk = rows(kind);
        const TFindEngine::Result r = engine.findNext(*walk, options);
        ASSERT_EQ(r.kind, TFindEngine::Result::Found) << int(kind);
        EXPECT_EQ(query.fieldByName(QStringLiteral("id")).asInteger(), -42);
    }
}

} // namespace

namespace {

// Rows compared as they are read pass over masked texts that cannot hold the search text
// without laying them out; what they flag is what comparing every laid-out text flags.
TEST(MatchingRowsReaderTest, MaskedTextsAreFlaggedAsTheirShownTextsMatch)
{
    TestDir dir;
    Connection db;
    db.open(ConnectionString::forFile(dir.file(QStringLiteral("t.db"))), Connection::OpenMode::Create);
    db.execute(QStringLiteral("create table t (id integer primary key, phone text)"));
    const QStringList stored = {QStringLiteral("8881234567"),    QStringLiteral("12"),    QStringLiteral("abc"),
                                QStringLiteral("8881234567890"), QStringLiteral("Ölund"), QString()};
    for (int i = 0; i < stored.size(); ++i)
        db.execute(QStringLiteral("insert into t values (%1, %2)")
                       .arg(i)
                       .arg(stored[i].isNull() ? QStringLiteral("null") : u'\'' + stored[i] + u'\''));

    struct Case
    {
        const char *mask;
        const char *text;
        bool matchCase;
    };
    const Case cases[] = {
        {"!\\(999\\)000-0000;0;", "(888)123", false}, // begins with a literal
        {"!\\(999\\)000-0000;0;", "888)1", false},    // runs across a literal
        {"!\\(999\\)000-0000;0;", "zqxw", false},     // nowhere
        {"!\\(999\\)000-0000;0;", " ", false},        // the space of a position not typed
        {"!\\(999\\)000-0000;0;", "567890", false},   // too long for the mask: shown as stored
        {"!\\(999\\)000-0000;0;", "öl", false},       // another case of a stored character
        {">LLL;0;", "ABC", true},                     // the mask's upper case, compared with case
        {"<LLL;0;", "abc", true},
        {"000;1;_", "12", true},
    };
    for (const Case &c : cases) {
        const QString mask = QString::fromUtf8(c.mask), text = QString::fromUtf8(c.text);
        BookSearchSpec search;
        search.fieldNames = {QStringLiteral("phone")};
        search.matcher = TextMatcher(text, MatchType::AnyPart, c.matchCase);
        search.masks = {{QStringLiteral("phone"), mask}};
        Query q(&db);
        q.setSql(QStringLiteral("select * from t order by id"));
        MatchingRowsReader reader(search);
        q.readNextRowsWith(&reader);
        q.open();
        const ReadRowsThatMatch flags = reader.take();
        std::vector<bool> expected;
        for (const QString &s : stored)
            expected.push_back(search.matcher.matches(EditMask(mask).format(s)));
        EXPECT_EQ(flags.byReadNumber, expected) << c.mask << " " << c.text;
        EXPECT_EQ(flags.any, std::count(expected.begin(), expected.end(), true) > 0) << c.mask << " " << c.text;
    }
}

} // namespace
