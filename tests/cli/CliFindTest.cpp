// qvphonebook-cli find: every matching cell of the whole book, one tab-separated line each.
#include "CliRunner.h"
#include "search/SearchWorld.h"

namespace {

// Before each test, SetUp writes the SearchBook sample to search.book in a fresh folder, and every
// case searches that file.
class CliFindTest : public ::testing::Test
{
protected:
    void SetUp() override { SearchBook::writeBook(book, dir.file(QStringLiteral("scratch.mdb"))); }

    // Arguments are taken by value so that "find" can be put in front without touching the
    // caller's list.
    CliRun find(QStringList args)
    {
        args.prepend(QStringLiteral("find"));
        return runCli(args);
    }

    TestDir dir;
    QString book = dir.file(QStringLiteral("search.book"));
};

// Bob's name and note cells appear three times because each of his three rows matches them again.
TEST_F(CliFindTest, PrintsEveryMatchingCellOfTheBookInTheBookQuerysOrder)
{
    const CliRun r = find({book, QStringLiteral("stone")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Bob's three rows each repeat his name and note; Eve comes after him by name. (The
    // order of one contact's further rows among themselves is the database's.)
    const QString name = QStringLiteral("1\t1\tBob Stone\tName\tBob Stone");
    const QString note = QStringLiteral("1\t1\tBob Stone\tNote\tStonemason");
    const QString eve = QStringLiteral("2\t4\tEve Stoner\tName\tEve Stoner");
    QStringList expected = {name, note, name, note, QStringLiteral("1\t1\tBob Stone\tPhone note\tStone wall"),
                            name, note, eve};
    // The count is checked first, so a missing or extra line is reported with the whole output.
    ASSERT_EQ(r.lines().size(), expected.size()) << r.lines().join(u'\n').toStdString();
    EXPECT_EQ(r.lines().last(), eve);
    EXPECT_EQ(r.lines().mid(0, 2), QStringList({name, note})) << "a row's cells in column order";
    // Both lists are sorted and compared as sets, since the order of one contact's further rows is
    // the database's; the fixed order is checked separately above, through the last line and the
    // first two.
    QStringList sorted = r.lines();
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected);
}

TEST_F(CliFindTest, OptionsChooseTheMatchTypeCaseAndFormat)
{
    struct Case
    {
        QStringList args;
        QStringList lines;
    };
    const QString maskedPhone = QStringLiteral("1\t1\tBob Stone\tPhone\t(888)123-4567");
    // The masked phone matches as shown; with --plain the stored digits are searched, so the
    // mask's literals no longer match; --case makes "stone" miss "Stone"; --starts makes "wall"
    // miss "Stone wall".
    const Case cases[] = {
        {{QStringLiteral("(888)123-4567")}, {maskedPhone}},
        {{QStringLiteral("(888)123-4567"), QStringLiteral("--plain")}, {}},
        {{QStringLiteral("8881234567"), QStringLiteral("--plain"), QStringLiteral("--whole")},
         {QStringLiteral("1\t1\tBob Stone\tPhone\t8881234567")}},
        {{QStringLiteral("stone"), QStringLiteral("--case")}, {}},
        {{QStringLiteral("STONE WALL"), QStringLiteral("--whole")},
         {QStringLiteral("1\t1\tBob Stone\tPhone note\tStone wall")}},
        {{QStringLiteral("wall"), QStringLiteral("--starts")}, {}},
        // Hidden columns are searched too: Dan's group (which the tree lacks) and his row id.
        {{QStringLiteral("7"), QStringLiteral("--whole")},
         {QStringLiteral("7\t3\tDan Ray\tGroup ID\t7"), QStringLiteral("7\t3\tDan Ray\tRow ID\t7")}},
    };
    for (const Case &c : cases) {
        const CliRun r = find(QStringList{book} + c.args);
        // Exit 1 means nothing matched; exit 0 means at least one line was printed.
        EXPECT_EQ(r.code, c.lines.isEmpty() ? 1 : 0) << c.args.join(u' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(r.lines(), c.lines) << c.args.join(u' ').toStdString();
    }
}

TEST_F(CliFindTest, FailuresAndWrongArgumentsExitWithTwo)
{
    // The cases are a missing book, no search text, two match types at once, an unknown option and
    // an empty search text.
    const QList<QStringList> wrong = {
        {dir.file(QStringLiteral("missing.book")), QStringLiteral("x")},
        {book},
        {book, QStringLiteral("x"), QStringLiteral("--whole"), QStringLiteral("--starts")},
        {book, QStringLiteral("x"), QStringLiteral("--fuzzy")},
        {book, QString()},
    };
    for (const QStringList &args : wrong) {
        const CliRun r = find(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.lines().isEmpty());
    }
}

} // namespace
