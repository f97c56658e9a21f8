// Find next as the dialog runs it, over a book opened by the data module: the group's rows
// or the whole book, the grid brought to a book match, the hide-duplicates skip, masks,
// a book that changed after the book query was read, and a contact no group shows.
#include "SearchWorld.h"

#include "search/GridFind.h"

namespace {

class GridFindTest : public ::testing::Test
{
protected:
    void open(const QStringList &extraSql = {})
    {
        SearchBook::open(w, extraSql);
        find.setGrid(host.findGrid());
        allVisibleColumns();
    }
    void allVisibleColumns(bool withHidden = false)
    {
        QList<int> columns;
        for (const FindInEntry &e : FindInEntries(*find.grid(), withHidden))
            columns.append(e.gridColumn);
        find.setSearchColumns(columns, FindDirection::All);
    }
    TGridFind::Outcome findNext(const QString &text, MatchType type = MatchType::AnyPart, bool formatted = true,
                                bool searchHidden = false)
    {
        FindOptions o;
        o.text = text;
        o.matchType = type;
        o.formatted = formatted;
        return find.findNext(o, searchHidden);
    }
    // The grid's current row and column, as "name / field".
    QString where()
    {
        Query &q = w.storage.contacts();
        const QString field = w.grid.current >= 0 ? w.grid.columns[w.grid.current].field : QString();
        return q.fieldByName(QStringLiteral("name")).asString() + QStringLiteral(" / ") + field;
    }
    qint64 gridValue(const char *field) { return w.storage.contacts().fieldByName(QLatin1String(field)).asInteger(); }
    qint64 dbValue(const QString &sql)
    {
        Query q(&w.storage.connection());
        q.setSql(sql);
        q.open();
        return q.field(0).asInteger();
    }

    BookWorld w;
    FakeFindHost host{w};
    TGridFind find{host};
};

TEST_F(GridFindTest, TheColumnListLeavesOutBooleansAndHiddenColumnsUnlessAsked)
{
    open();
    auto fields = [&](bool withHidden) {
        QStringList out;
        for (const FindInEntry &e : FindInEntries(*find.grid(), withHidden))
            out.append(w.grid.columns[e.gridColumn].field);
        return out;
    };
    const QStringList shown = fields(false);
    const QStringList all = fields(true);
    for (const char *flag : {"pActive", "aActive", "eActive", "uActive", "isMain"}) {
        EXPECT_FALSE(shown.contains(QLatin1String(flag))) << flag;
        EXPECT_FALSE(all.contains(QLatin1String(flag))) << flag;
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("name")));
    EXPECT_FALSE(shown.contains(QStringLiteral("datarec_id")));
    EXPECT_TRUE(all.contains(QStringLiteral("datarec_id")));
    EXPECT_TRUE(all.contains(QStringLiteral("s.subscriber_id")));
    // Captions come from the grid's columns (the language's column titles).
    EXPECT_EQ(FindInEntries(*find.grid(), false).first().caption, w.text(shown.first()));
}

// With the grid sorted by name, the name, note and date cells of a contact's further rows
// are not compared again after a match in that contact; its other cells still are.
TEST_F(GridFindTest, SortedByNameAContinuedSearchSkipsTheFoundContactsRepeatedCells)
{
    const QStringList bobExpandedEveInFriends = {
        QStringLiteral("update subscribers set expand_value = 3 where subscriber_id = 1"),
        QStringLiteral("update subscribers set group_id = 1 where subscriber_id = 4")};
    auto sequence = [&] {
        QStringList found;
        allVisibleColumns();
        find.chooseDataSet(false);
        while (findNext(QStringLiteral("stone")) == TGridFind::Outcome::Found)
            found.append(QString::number(w.storage.contacts().recNo()) + u' ' + where());
        return found;
    };

    open(bobExpandedEveInFriends);
    w.grid.sortBy({{QStringLiteral("name"), IContactGrid::smUp}});
    w.storage.SortMarkingChanged();
    ASSERT_TRUE(w.grid.col(QStringLiteral("note")).hideDuplicates);
    EXPECT_EQ(sequence(), QStringList({QStringLiteral("2 Bob Stone / name"), QStringLiteral("4 Bob Stone / pNote"),
                                       QStringLiteral("5 Eve Stoner / name")}));

    // Sorted by another column nothing is hidden, so every repeated cell matches.
    w.grid.sortBy({{QStringLiteral("phone"), IContactGrid::smUp}});
    w.storage.SortMarkingChanged();
    ASSERT_FALSE(w.grid.col(QStringLiteral("note")).hideDuplicates);
    const QStringList unsorted = sequence();
    EXPECT_EQ(unsorted.size(), 8) << unsorted.join(u',').toStdString();
}

// With formatting, a phone stored as bare digits is compared as the grid shows it through
// the phone mask, in the group's rows and in the book alike.
TEST_F(GridFindTest, AMaskedPhoneIsComparedInItsMaskedFormInBothDataSets)
{
    open({QStringLiteral("update subscribers set expand_value = 3 where subscriber_id = 1")});
    struct Case
    {
        bool book;
        const char *text;
        bool formatted;
        bool found;
    };
    const Case cases[] = {
        {false, "(888)123-45", true, true}, {false, "(888)123-45", false, false}, {false, "8881234567", true, false},
        {false, "8881234567", false, true}, {true, "(888)123-45", true, true},    {true, "(888)123-45", false, false},
        {true, "8881234567", true, false},  {true, "8881234567", false, true},
    };
    for (const Case &c : cases) {
        w.prompt.messages.clear();
        find.chooseDataSet(c.book);
        find.reset(FindDirection::All);
        const TGridFind::Outcome r = findNext(QString::fromLatin1(c.text), MatchType::AnyPart, c.formatted);
        EXPECT_EQ(r == TGridFind::Outcome::Found, c.found)
            << (c.book ? "book " : "group ") << c.text << " formatted " << c.formatted;
        if (c.found)
            EXPECT_EQ(w.storage.contacts().fieldByName(QStringLiteral("phone")).asString(),
                      QStringLiteral("8881234567"));
        else
            EXPECT_EQ(w.prompt.messages,
                      QStringList({QStringLiteral("The text \"%1\" was not found.").arg(QLatin1String(c.text))}));
    }
}

// A book match in a further data row of a collapsed contact of another group: the group
// is selected, the contact expanded (a view change, stored in the book), and the grid
// stands on that row in the matching column.
TEST_F(GridFindTest, ABookMatchInACollapsedContactSelectsItsGroupExpandsItAndLocatesTheRow)
{
    open({QStringLiteral("update subscribers set group_id = 2 where subscriber_id = 1")});
    ASSERT_EQ(w.tree.selectedGroup()->id(), 1);
    find.chooseDataSet(true);
    ASSERT_EQ(findNext(QStringLiteral("wall")), TGridFind::Outcome::Found);
    EXPECT_EQ(w.tree.selectedGroup()->id(), 2);
    EXPECT_EQ(host.expansions, 1);
    EXPECT_EQ(dbValue(QStringLiteral("select expand_value from subscribers where subscriber_id = 1")), 3);
    EXPECT_EQ(w.profile.State(), bsViewChanged);
    EXPECT_EQ(where(), QStringLiteral("Bob Stone / pNote"));
    EXPECT_EQ(w.storage.contacts().fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("8881234567"));
    EXPECT_EQ(find.engine().lastMatchContact, 1);
    EXPECT_GE(w.grid.focusCount, 1);

    // A match in a main row expands nothing.
    find.reset(FindDirection::All);
    ASSERT_EQ(findNext(QStringLiteral("Ann")), TGridFind::Outcome::Found);
    EXPECT_EQ(w.tree.selectedGroup()->id(), 1);
    EXPECT_EQ(host.expansions, 1);
    EXPECT_EQ(where(), QStringLiteral("Ann Lee / name"));
}

// The book query is read once; a change of the book's data makes the next book search read
// it again, so a contact added meanwhile is found, and a continued search goes on from the
// row it stood on.
TEST_F(GridFindTest, ABookChangedAfterTheBookQueryWasReadIsReadAgain)
{
    open({QStringLiteral("update subscribers set expand_value = 3 where subscriber_id = 1")});
    find.chooseDataSet(true);
    ASSERT_EQ(findNext(QStringLiteral("Stone")), TGridFind::Outcome::Found);
    ASSERT_EQ(where(), QStringLiteral("Bob Stone / name"));
    Query &book = find.bookQuery().query();
    const quint64 firstRead = book.bookmark().run;
    find.reset(FindDirection::All);
    ASSERT_EQ(findNext(QStringLiteral("Stone")), TGridFind::Outcome::Found);
    EXPECT_EQ(book.bookmark().run, firstRead) << "nothing changed: not read again";

    // Typed into the grid: a new contact "Aaron Stone" (sorted before Bob) and "Zed".
    Query &grid = w.storage.contacts();
    for (const QString &name : {QStringLiteral("Aaron Stone"), QStringLiteral("Zed")}) {
        grid.append();
        grid.fieldByName(QStringLiteral("name")).setValue(name);
        grid.post();
    }
    // Continued from Bob's name: his note is next, not Aaron (who now comes before Bob).
    ASSERT_EQ(findNext(QStringLiteral("Stone")), TGridFind::Outcome::Found);
    EXPECT_NE(book.bookmark().run, firstRead);
    EXPECT_EQ(where(), QStringLiteral("Bob Stone / note"));

    find.reset(FindDirection::All);
    EXPECT_EQ(findNext(QStringLiteral("Zed"), MatchType::WholeField), TGridFind::Outcome::Found);
    EXPECT_EQ(where(), QStringLiteral("Zed / name"));
}

TEST_F(GridFindTest, AMatchInAHiddenColumnShowsItWhenHiddenColumnsAreSearched)
{
    open({QStringLiteral("update subscribers set group_id = 1 where subscriber_id = 2"),
          QStringLiteral("update subscribers set expand_value = 0 where subscriber_id = 2")});
    w.grid.col(QStringLiteral("e_mail")).visible = false;
    find.chooseDataSet(false);
    allVisibleColumns(false);
    EXPECT_EQ(findNext(QStringLiteral("moss.example")), TGridFind::Outcome::NotFound);

    allVisibleColumns(true);
    ASSERT_EQ(findNext(QStringLiteral("moss.example"), MatchType::AnyPart, true, true), TGridFind::Outcome::Found);
    EXPECT_EQ(where(), QStringLiteral("Cid Moss / e_mail"));
    EXPECT_TRUE(w.grid.col(QStringLiteral("e_mail")).visible);
}

TEST_F(GridFindTest, TheNotFoundMessageNamesTheTextAndTheGridReturnsToItsRow)
{
    open();
    find.chooseDataSet(false);
    w.storage.contacts().setRecNo(2);
    EXPECT_EQ(findNext(QStringLiteral("Nobody")), TGridFind::Outcome::NotFound);
    EXPECT_EQ(w.prompt.messages, QStringList({QStringLiteral("The text \"Nobody\" was not found.")}));
    EXPECT_EQ(w.storage.contacts().recNo(), 2);
    EXPECT_TRUE(find.engine().newSearch);
}

// Dan's group is not in the tree. The match is not skipped: the user hears which contact
// matched and may move it into the selected group.
TEST_F(GridFindTest, AContactNoGroupShowsIsNamedAndCanBeMovedIntoTheSelectedGroup)
{
    open();
    find.chooseDataSet(true);
    const QString question =
        QStringLiteral("The contact \"Dan Ray\" matches, but it belongs to no group of the tree, so "
                       "no group shows it. Move it into the group \"Friends\"?");

    w.prompt.answers = {IPrompt::Answer::No};
    ASSERT_EQ(findNext(QStringLiteral("Dan")), TGridFind::Outcome::Found);
    EXPECT_EQ(w.prompt.questions, QStringList({question}));
    EXPECT_EQ(dbValue(QStringLiteral("select group_id from subscribers where subscriber_id = 3")), 7);
    EXPECT_EQ(w.profile.State(), bsClean);
    EXPECT_EQ(find.engine().lastMatchContact, 3) << "the search goes on after it";
    EXPECT_FALSE(find.engine().newSearch);

    w.prompt.answers = {IPrompt::Answer::Yes};
    find.reset(FindDirection::All);
    ASSERT_EQ(findNext(QStringLiteral("Dan")), TGridFind::Outcome::Found);
    EXPECT_EQ(dbValue(QStringLiteral("select group_id from subscribers where subscriber_id = 3")), 1);
    EXPECT_EQ(w.profile.State(), bsModified);
    EXPECT_EQ(where(), QStringLiteral("Dan Ray / name"));
    EXPECT_TRUE(w.prompt.unexpected.isEmpty());

    // Now in the tree: the next search brings the grid there without asking.
    w.prompt.questions.clear();
    find.reset(FindDirection::All);
    ASSERT_EQ(findNext(QStringLiteral("Dan")), TGridFind::Outcome::Found);
    EXPECT_TRUE(w.prompt.questions.isEmpty());
}

} // namespace

namespace {

// The rows compared while the book query was read serve later searches only while they
// are the same search on the same rows.
TEST_F(GridFindTest, RowsComparedWhileReadingServeOnlyTheSameSearchOnTheSameRows)
{
    open();
    BookSearchSpec stone;
    stone.fieldNames = {QStringLiteral("name"), QStringLiteral("note"), QStringLiteral("phone"),
                        QStringLiteral("pNote")};
    stone.matcher = TextMatcher(QStringLiteral("stone"), MatchType::AnyPart, false);
    stone.masks = {{QStringLiteral("phone"), QStringLiteral("!\\(999\\)000-0000;0;")}};
    TBookQuery book;
    book.refresh(w.storage.connection(), &stone);
    const ReadRowsThatMatch *rows = book.rowsThatMayMatch(stone);
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->any);
    QStringList matched;
    for (int r = 0; r < book.query().recordCount(); ++r)
        if (rows->byReadNumber[size_t(book.query().readNumber(r))])
            matched.append(book.query().value(r, book.query().fieldByName(QStringLiteral("phone")).index()).toString());
    // Bob's rows (by name, his main row first) and Eve Stoner's.
    EXPECT_EQ(matched, (QStringList{QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("8881234567"),
                                    QStringLiteral("555")}));

    // A formatted phone: "(888)123" stands only in the masked text.
    BookSearchSpec masked = stone;
    masked.matcher = TextMatcher(QStringLiteral("(888)123"), MatchType::AnyPart, false);
    book.refresh(w.storage.connection(), &masked);
    EXPECT_EQ(book.rowsThatMayMatch(masked), nullptr) << "nothing changed: the rows were not read again";

    for (auto change : std::initializer_list<void (*)(BookSearchSpec &)>{
             [](BookSearchSpec &s) { s.matcher = TextMatcher(QStringLiteral("stone"), MatchType::AnyPart, true); },
             [](BookSearchSpec &s) { s.formatted = false; }, [](BookSearchSpec &s) { s.masks.clear(); },
             [](BookSearchSpec &s) { s.fieldNames.removeLast(); }}) {
        BookSearchSpec other = stone;
        change(other);
        EXPECT_EQ(book.rowsThatMayMatch(other), nullptr);
    }

    // The book changed: the next read compares for the search it serves.
    Query add(&w.storage.connection());
    add.setSql(QStringLiteral("insert into subscribers (subscriber_id, name, group_id) values (9, 'Zoe', 1)"));
    add.execute();
    add.setSql(QStringLiteral("insert into data (subscriber_id, phone, isMain) values (9, '8881239999', 1)"));
    add.execute();
    book.refresh(w.storage.connection(), &masked);
    EXPECT_EQ(book.rowsThatMayMatch(stone), nullptr);
    rows = book.rowsThatMayMatch(masked);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(std::count(rows->byReadNumber.begin(), rows->byReadNumber.end(), true), 2)
        << "Bob's masked phone and Zoe's";
}

// A search that finds nothing leaves the book query's rows as they were read; the next
// search for another text compares them there, without reading them again, and finds
// the rows the walk would.
TEST_F(GridFindTest, ANewSearchComparesRowsStillKeptAsRead)
{
    open();
    const auto spec = [](const char *text) {
        BookSearchSpec s;
        s.fieldNames = {QStringLiteral("name"), QStringLiteral("note"), QStringLiteral("phone"),
                        QStringLiteral("pNote")};
        s.matcher = TextMatcher(QString::fromUtf8(text), MatchType::AnyPart, false);
        return s;
    };
    TBookQuery book;
    const BookSearchSpec nothing = spec("zqxw"), stone = spec("stone"), bob = spec("bob");
    book.refresh(w.storage.connection(), &nothing);
    ASSERT_NE(book.rowsThatMayMatch(nothing), nullptr);
    EXPECT_FALSE(book.rowsThatMayMatch(nothing)->any);
    const quint64 run = book.query().rowsRead();

    book.refresh(w.storage.connection(), &stone);
    EXPECT_EQ(book.query().rowsRead(), run) << "not read again";
    const ReadRowsThatMatch *rows = book.rowsThatMayMatch(stone);
    ASSERT_NE(rows, nullptr);
    QStringList matched;
    const int phone = book.query().fieldByName(QStringLiteral("phone")).index();
    for (int r = 0; r < book.query().recordCount(); ++r)
        if (rows->byReadNumber[size_t(book.query().readNumber(r))])
            matched.append(book.query().value(r, phone).toString());
    EXPECT_EQ(matched, (QStringList{QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("8881234567"),
                                    QStringLiteral("555")}));
    // A row added to the query since was never compared: the flags no longer serve.
    book.query().append();
    EXPECT_EQ(book.rowsThatMayMatch(stone), nullptr);
    book.query().cancel();
    EXPECT_NE(book.rowsThatMayMatch(stone), nullptr);

    // The rows are in order now (a row was needed): another text is walked as it stands.
    book.refresh(w.storage.connection(), &bob);
    EXPECT_EQ(book.rowsThatMayMatch(bob), nullptr);
}

} // namespace
