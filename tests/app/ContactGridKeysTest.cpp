#include "ContactGridFixture.h"

#include "platform/Shell.h"

#include <QHeaderView>

namespace {

using namespace gridtest;

// --- Keys ------------------------------------------------------------------------------------------------

// The grid's own keys: the contact form is asked for by id, expanding and refreshing go to
// the data module; while a row is being edited Del and the keypad leave the contacts alone.
// The window's command keys are the window's: the grid asks for nothing on them.
TEST_F(ContactGridBook, KeysAskForCommandsByIdAndReachTheCoreOnlyInBrowse)
{
    QList<CommandId> requested;
    QObject::connect(grid.get(), &TContactGrid::commandRequested, [&](CommandId id) { requested.append(id); });
    grid->setFocus();
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        QList<CommandId> commands;
    };
    const Case commands[] = {
        {Qt::Key_Return, Qt::AltModifier, {CommandId::GridEditAbonent}},
        {Qt::Key_F2, Qt::ControlModifier, {CommandId::GridEditAbonent}},
        {Qt::Key_Delete, Qt::NoModifier, {}},
        {Qt::Key_N, Qt::ControlModifier, {}},
        {Qt::Key_E, Qt::ControlModifier, {}},
    };
    for (const Case &c : commands) {
        requested.clear();
        press(grid.get(), c.key, c.mods);
        EXPECT_EQ(requested, c.commands) << c.key;
    }
    // A double click on the indicator edits the contact.
    requested.clear();
    QHeaderView *indicator = grid->verticalHeader();
    mouse(indicator->viewport(), QEvent::MouseButtonDblClick, QPoint(5, indicator->sectionViewportPosition(1) + 5),
          Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(requested, QList<CommandId>{CommandId::GridEditAbonent});

    // Ctrl+R reads the list again: a name changed behind the grid's back shows.
    storage->connection().execute(QStringLiteral("UPDATE subscribers SET name = 'Abbott' WHERE subscriber_id = 0"));
    EXPECT_EQ(rowOf("Abbott"), -1);
    press(grid.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(rowOf("Abbott"), 0);

    // Keypad "*" expands every contact, "/" collapses them (Dunn's single row stays).
    press(grid.get(), Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
    EXPECT_EQ(expandValueOf(2), 2);
    press(grid.get(), Qt::Key_Slash, Qt::KeypadModifier, QStringLiteral("/"));
    EXPECT_EQ(expandValueOf(1), -1);
    EXPECT_EQ(expandValueOf(2), -1);
    EXPECT_EQ(expandValueOf(3), 1);

    // Editing: Del asks for nothing, the keypad changes nothing.
    goTo("Baker");
    q().edit();
    requested.clear();
    press(grid.get(), Qt::Key_Delete);
    press(grid.get(), Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    press(grid.get(), Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
    EXPECT_TRUE(requested.isEmpty());
    EXPECT_EQ(expandValueOf(1), -1);
    EXPECT_EQ(expandValueOf(2), -1);
    q().cancel();
}

// A failed edit is reported once, through errorOccurred, and the row stays as it was.
TEST_F(ContactGridBook, AFailedEditIsReportedThroughErrorOccurred)
{
    QStringList errors;
    QObject::connect(grid.get(), &TContactGrid::errorOccurred, [&](const QString &message) { errors.append(message); });
    goTo("Adams");
    const QModelIndex date = grid->contactModel()->index(rowOf("Adams"), col("datefield"));
    EXPECT_FALSE(grid->contactModel()->setData(date, QStringLiteral("not a date")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors.first().isEmpty());
    EXPECT_EQ(text(rowOf("Adams"), "datefield"), QString());
}

// --- Links ---------------------------------------------------------------------------------------------------

TEST_F(ContactGridBook, CtrlClickAndCtrlEnterOpenWebAndMailCells)
{
    QStringList opened;
    const Shell::Handler previous = Shell::setHandler([&](const QString &target) {
        opened.append(target);
        return true;
    });
    grid->setIndicatorShown(false); // the links do not need the indicator
    QApplication::processEvents();
    const int adams = rowOf("Adams");
    const QRect url = grid->visualRect(grid->contactModel()->index(adams, col("url")));
    grid->scrollTo(grid->contactModel()->index(adams, col("url")));
    const QRect urlNow = grid->visualRect(grid->contactModel()->index(adams, col("url")));
    Q_UNUSED(url);

    // A plain click opens nothing.
    click(grid->viewport(), urlNow.center());
    EXPECT_TRUE(opened.isEmpty());
    // The pointer over the cell: tag 2; the hand with Ctrl.
    QMouseEvent move(QEvent::MouseMove, QPointF(urlNow.center()),
                     grid->viewport()->mapToGlobal(QPointF(urlNow.center())), Qt::NoButton, Qt::NoButton,
                     Qt::ControlModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    EXPECT_EQ(grid->linkTag(), 2);
    EXPECT_TRUE(grid->showsHandPointer());
    click(grid->viewport(), urlNow.center(), Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://www.example.org")});

    // Ctrl+Enter on the e-mail cell; nothing for a cell without "@".
    opened.clear();
    grid->setCurrentIndex(grid->contactModel()->index(adams, col("e_mail")));
    grid->setFocus();
    press(grid.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{QStringLiteral("mailto:adams@example.org")});
    opened.clear();
    grid->setCurrentIndex(grid->contactModel()->index(rowOf("Dunn"), col("e_mail")));
    press(grid.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(opened.isEmpty());
    Shell::setHandler(previous);
}

// --- Incremental search ------------------------------------------------------------------------------------

TEST_F(ContactGridBook, IncrementalSearchFollowsTypedTextInTheCurrentColumn)
{
    grid->markSortColumn(col("name"), Qt::NoModifier);
    grid->setCurrentIndex(grid->contactModel()->index(0, col("name")));
    grid->setFocus();
    grid->startIncrementalSearch();
    press(grid.get(), Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_EQ(q().recNo() - 1, rowOf("Clark"));
    EXPECT_EQ(grid->incrementalSearchText(), QStringLiteral("C")); // the cell's own case
    press(grid.get(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(q().recNo() - 1, rowOf("Clark")); // no match: stays, text unchanged
    EXPECT_EQ(grid->incrementalSearchText(), QStringLiteral("C"));
    press(grid.get(), Qt::Key_Backspace);
    EXPECT_EQ(grid->incrementalSearchText(), QString());
    press(grid.get(), Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(q().recNo(), 2);
    // Ctrl+Enter: the next match downward (Baker's rows hide their name; the field still matches).
    press(grid.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(q().recNo(), 3);
    press(grid.get(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(q().recNo(), 2);
    press(grid.get(), Qt::Key_Escape);
    EXPECT_FALSE(grid->isIncrementalSearching());
}

// Typing into a column that cannot be edited starts a search that ends a while after the
// last key; the while is the grid's setting, so the test sets it to nothing instead of
// waiting for it.
TEST(ContactGridIncremental, TypingIntoAReadOnlyColumnStartsATimedSearch)
{
    guiTestApp();
    TestDir dir;
    Connection db;
    createBookDb(db, dir.file(QStringLiteral("r.mdb")));
    Query q(&db);
    // An expression column cannot be edited.
    q.setSql(QStringLiteral("SELECT s.subscriber_id, upper(name) AS shout FROM subscribers s ORDER BY name"));
    q.open();
    TContactGrid grid;
    grid.setDataSet(&q);
    grid.setDefaultColumns();
    grid.resize(400, 300);
    grid.show();
    grid.setCurrentIndex(grid.contactModel()->index(0, 1));
    grid.setFocus();
    EXPECT_EQ(grid.incrementalTimeout(), TContactGrid::kIncrementalTimeout);
    press(&grid, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    EXPECT_TRUE(grid.isIncrementalSearching());
    EXPECT_TRUE(grid.isIncrementalSearchTimed());
    EXPECT_EQ(q.recNo(), 4); // DUNN

    // Each key starts the time again, with the interval it has then.
    grid.setIncrementalTimeout(0);
    press(&grid, Qt::Key_U, Qt::NoModifier, QStringLiteral("u"));
    EXPECT_EQ(grid.incrementalSearchText(), QStringLiteral("DU"));
    for (int i = 0; i < 10 && grid.isIncrementalSearching(); ++i)
        QApplication::processEvents();
    EXPECT_FALSE(grid.isIncrementalSearching());
    EXPECT_EQ(q.recNo(), 4);

    // Started by the command, the search has no time limit.
    grid.startIncrementalSearch();
    EXPECT_FALSE(grid.isIncrementalSearchTimed());
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(grid.isIncrementalSearching());
}

} // namespace
