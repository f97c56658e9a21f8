/*
 * Drives the main window through the sample book's groups and contacts: opening, group selection
 * with and without sub-groups, focus-dependent keys, adding, renaming, dragging and deleting
 * groups, dropping contacts onto groups, hiding columns, sorting, and closing with or without
 * saving. The fixtures start the window over temporary files. prompt answers every question from
 * queued answers and file names, taken in order, and the tests check that nothing unexpected was
 * asked. groupCounts reads a saved book back from disk, and emitDrop stands in for a drag onto the
 * tree. Settings and appearance are checked in settings.ini and the font files written on close.
 */
#include "app/shell/MainWindow.h"
#include "about/AboutBox.h"
#include "app/grid/ContactGrid.h"
#include "app/groups/GroupCommands.h"
#include "app/groups/GroupTreeWidget.h"
#include "book/Book.h"
#include "book/BookFile.h"
#include "book/BookMaker.h"
#include "book/Connection.h"
#include "book/DataStorage.h"
#include "book/Query.h"
#include "platform/IniFile.h"
#include "settings/RecentList.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include "GuiTestApp.h"
#include "WindowFixture.h"

#include <QDialog>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace BookMaker;

namespace {
using namespace WindowTests;

// Any message the prompt showed is joined into the failure text, so a failed open says why.
TEST_F(MainWindowTest, OpensABookAndShowsTheSelectedGroupWithItsSubGroups)
{
    start();
    ASSERT_TRUE(window->book().Open(sampleBook())) << prompt.shown().join(u'\n').toStdString();
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
    EXPECT_TRUE(window->tree()->isEnabled());
    EXPECT_TRUE(window->grid()->isEnabled());
    EXPECT_EQ(window->tree()->currentGroup()->name(), QStringLiteral("Friends"));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("sample.book - ")));
    // With the sub-groups: Ann, Bob's main row, Cid's two rows.
    EXPECT_EQ(gridNames().size(), 4) << gridNames().join(u',').toStdString();
}

// Reads a saved book's database: how many contacts each group holds, in one text.
QString groupCounts(const QString &bookPath, const QString &scratch)
{
    // Unpacks the saved book into the scratch database path, then counts subscribers rows per
    // group_id. For example, "1:1 2:2 3:1" means one row in group 1, two in group 2 and one in
    // group 3. A group with no rows does not appear at all.
    QFile file(bookPath);
    file.open(QIODevice::ReadOnly);
    GroupTree tree;
    BookFile::Unpack(file.readAll(), tree, scratch, bookPath);
    Connection db;
    db.open(ConnectionString::forFile(scratch));
    Query q(&db);
    // Ordering by group_id keeps the text the same from run to run, so it can be compared as a
    // whole.
    q.setSql(QStringLiteral("select group_id, count(*) from subscribers group by group_id order by group_id"));
    q.open();
    QStringList parts;
    for (q.first(); !q.eof(); q.next())
        parts.append(q.field(0).asString() + u':' + q.field(1).asString());
    return parts.join(u' ');
}

// What the tree reports when the grid's selection is dragged onto a group.
void emitDrop(MainWindow &window, GroupNode *target)
{
    // The ids and the everything flag come from the grid's current selection, just as a real drop
    // onto the tree would carry them.
    const ContactsDrag drag = window.grid()->contactsDrag();
    emit window.tree()->contactsDropped(target, drag.ids, drag.everything);
}

// In the sample book, Friends (1) has School (2) below it, and Work (3) is a separate group.
// Selecting Work shows only Dan, and it counts as a view change, not a data change.
TEST_F(OpenBookTest, GroupSelectionFollowsShowUnderlying)
{
    EXPECT_EQ(gridNames(), QStringList({"Ann", "Bob", "Cid", "Cid"}));
    window->tree()->selectGroup(group(3));
    EXPECT_EQ(gridNames(), QStringList({"Dan"}));
    EXPECT_EQ(window->gridFrame()->title(), QStringLiteral("Contacts in \"Work\""));
    EXPECT_EQ(window->book().State(), bsViewChanged);

    // Ctrl+U turns the sub-groups off and shows the selected group again.
    window->tree()->selectGroup(group(1));
    window->tree()->setFocus();
    // Ctrl+U flips settings.ShowUnderlying. With it off, only Friends' own contact Ann shows. The
    // second press brings the four rows back.
    press(window->tree(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_FALSE(settings.ShowUnderlying);
    EXPECT_EQ(gridNames(), QStringList({"Ann"}));
    press(window->tree(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(gridNames().size(), 4);
}

TEST_F(OpenBookTest, DelAndCtrlNFollowTheFocus)
{
    // Tree focused: Ctrl+N makes a sub-group of the selected group, Del asks to delete it.
    window->tree()->setFocus();
    // The new group's id is the highest existing id plus one: 3 + 1 = 4.
    press(window->tree(), Qt::Key_N, Qt::ControlModifier);
    GroupNode *added = group(4);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), group(1));
    EXPECT_EQ(window->tree()->currentGroup(), added);
    EXPECT_EQ(window->book().State(), bsModified);
    QApplication::processEvents();
    window->tree()->setFocus();
    // The queued Cancel answers the delete question, so group 4 survives.
    prompt.answers.append(IPrompt::Answer::Cancel);
    press(window->tree(), Qt::Key_Delete);
    EXPECT_NE(group(4), nullptr);
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_TRUE(prompt.questions.last().contains(QStringLiteral("School"))
                || prompt.questions.last().contains(added->name()));

    // Grid focused: Del asks to delete contacts, Ctrl+N is the new-contact command.
    window->tree()->selectGroup(group(3));
    window->grid()->setFocus();
    // Ok answers the second question, so Work's only contact, Dan, is deleted.
    prompt.answers.append(IPrompt::Answer::Ok);
    press(window->grid(), Qt::Key_Delete);
    EXPECT_EQ(prompt.questions.size(), 2);
    EXPECT_TRUE(gridNames().isEmpty()) << "Dan deleted";
    press(window->grid(), Qt::Key_N, Qt::ControlModifier);
    // Group 4 from the tree step still exists, so group 5 is the id a new group would have taken.
    EXPECT_EQ(group(5), nullptr) << "no group added from the grid";
    auto *form = window->findChild<QDialog *>(QStringLiteral("frmChange"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible()) << "the contact form opens for a new contact";
    EXPECT_EQ(form->windowTitle(), settings.Language.Text(QStringLiteral("frmChangeAdding")));
    // Escape closes the form for a new contact without adding anyone.
    press(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(prompt.unexpected.isEmpty()) << prompt.unexpected.join(u'\n').toStdString();
}

TEST_F(OpenBookTest, AddRenameDeleteAndDragGroups)
{
    // New group: id highest + 1, under the selected group.
    window->tree()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(window->run(QStringLiteral("GroupsAddNew"))); // the keyboard path: a child of the selected group
    GroupNode *child = group(4);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), group(1));
    EXPECT_EQ(child->name(), settings.Language.Text(QStringLiteral("NewGroup")));

    // Rename in place: the editor's text goes to the model when the editor closes.
    window->tree()->editGroupName(child);
    // The in-place editor is the focus widget right after editGroupName. Return closes it, and
    // that commits the text.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Club"));
    press(editor, Qt::Key_Return);
    EXPECT_EQ(child->name(), QStringLiteral("Club"));
    EXPECT_EQ(window->gridFrame()->title(), QStringLiteral("Contacts in \"Club\""));

    // Drag Work (3) under Club: the subtree moves and the placeholders grow with it.
    const int bound = storage->groupBound();
    window->tree()->selectGroup(group(3));
    emit window->tree()->groupDropped(group(3), child);
    EXPECT_EQ(group(3)->parent(), child);
    EXPECT_EQ(storage->groupBound(), bound + 1);
    // Onto itself or its own sub-group: nothing moves.
    emit window->tree()->groupDropped(child, group(3));
    EXPECT_EQ(group(3)->parent(), child);

    // Delete Friends with everything below it; the contacts stay in the book.
    window->tree()->selectGroup(group(1));
    window->tree()->setFocus();
    QApplication::processEvents();
    prompt.answers.append(IPrompt::Answer::Ok);
    // Club and Work are both under Friends by now, so this one delete removes every group. The
    // grid is then disabled and titled with the no-groups text.
    ASSERT_TRUE(window->run(QStringLiteral("GroupsDelete")));
    EXPECT_EQ(groups.groupCount(), 0);
    EXPECT_FALSE(window->grid()->isEnabled());
    EXPECT_EQ(window->gridFrame()->title(), settings.Language.Text(QStringLiteral("NoGroups")));
    Query count(&storage->connection());
    count.setSql(QStringLiteral("select count(*) from subscribers"));
    count.open();
    // The four subscribers rows remain after the delete: Ann, Bob, Cid and Dan.
    EXPECT_EQ(count.field(0).asInteger(), 4);
    count.close();
    count.setSql(QStringLiteral("select count(*) from groups"));
    count.open();
    EXPECT_EQ(count.field(0).asInteger(), 0) << "the groups' rows go with them";
}

TEST_F(OpenBookTest, DroppedRowsMoveEachContactOnceAndRefreshOnce)
{
    // Counts Reset events. One explicit RefreshContacts sets the baseline of how many resets a
    // single refresh produces.
    int resets = 0;
    const int observer = storage->contacts().addObserver([&](DataEvent e) { resets += e == DataEvent::Reset; });
    storage->RefreshContacts();
    const int oneRefresh = resets;
    resets = 0;

    // Ann, Bob, Cid, Cid: rows 0, 2 and 3 select Ann and Cid twice.
    window->grid()->selectRows({0, 2, 3});
    emitDrop(*window, group(3));
    storage->contacts().removeObserver(observer);
    // The move may cost at most one more reset than a single refresh.
    EXPECT_LE(resets, oneRefresh + 1) << "the walk is silent (one update at its end), then one refresh";
    // Ann and Cid have left Friends' view, and Bob stays.
    EXPECT_EQ(gridNames(), QStringList({"Bob"}));
    window->tree()->selectGroup(group(3));
    // Work now shows the moved Ann and Cid (with his two rows) next to Dan.
    EXPECT_EQ(gridNames(), QStringList({"Ann", "Cid", "Cid", "Dan"}));
    EXPECT_EQ(window->book().State(), bsModified);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
}

TEST_F(OpenBookTest, SelectAllDropMovesOnlyTheSelectedGroupsOwnContacts)
{
    // With everything selected, the drop carries the everything flag. Only Ann, Friends' own
    // contact, moves; School's Bob and Cid stay, as the expected rows show.
    window->grid()->selectAll();
    emitDrop(*window, group(3));
    EXPECT_EQ(gridNames(), QStringList({"Bob", "Cid", "Cid"})) << "School's contacts stay";
}

TEST_F(OpenBookTest, ColumnsHiddenByCommandAndCtrlHAreStoredInTheSettings)
{
    // The phone column starts shown, so running its command hides it.
    TCommand *phone = window->commands()[CommandId::GridTitlesShowPhone];
    ASSERT_TRUE(phone->isChecked());
    ASSERT_TRUE(window->run(QStringLiteral("GridTitlesShowPhone")));
    const int column = window->grid()->columnOfField(QStringLiteral("phone"));
    EXPECT_FALSE(window->grid()->columnVisible(column));
    IniFile ini(dir.file(QStringLiteral("settings.ini")));
    // The DBGrid entry in settings.ini is a comma-separated list. Its fourth field, index 3, is
    // "0" once the column is hidden, and it is written right away, not on close.
    EXPECT_EQ(ini.readString(QStringLiteral("mt_DBGrid"), QStringLiteral("DBGrid.phone")).section(u',', 3, 3),
              QStringLiteral("0"));

    // Ctrl+H on the name column hides it and clears its menu check.
    window->grid()->setFocus();
    // Ctrl+H acts on the current column, so the name column is made current first.
    window->grid()->setCurrentColumn(window->grid()->columnOfField(QStringLiteral("name")));
    press(window->grid(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(window->grid()->columnVisible(window->grid()->columnOfField(QStringLiteral("name"))));
    EXPECT_FALSE(window->commands()[CommandId::GridTitlesShowName]->isChecked());
    EXPECT_EQ(ini.readString(QStringLiteral("mt_DBGrid"), QStringLiteral("DBGrid.name")).section(u',', 3, 3),
              QStringLiteral("0"));

    // Shown again by its command.
    ASSERT_TRUE(window->run(QStringLiteral("GridTitlesShowName")));
    EXPECT_TRUE(window->grid()->columnVisible(window->grid()->columnOfField(QStringLiteral("name"))));
}

TEST_F(OpenBookTest, TitleClicksSortAndKeypadExpands)
{
    TContactGrid *grid = window->grid();
    // Sorting by name turns on hiding repeated names, so Cid's second row shows no name.
    grid->markSortColumn(grid->columnOfField(QStringLiteral("name")), Qt::NoModifier);
    EXPECT_EQ(gridNames(), QStringList({"Ann", "Bob", "Cid", "Cid"}));
    const int name = grid->columnOfField(QStringLiteral("name"));
    EXPECT_TRUE(grid->hideDuplicates(name));

    // Keypad "+" on Bob (collapsed) expands him: his second row appears.
    storage->contacts().setRecNo(2);
    grid->setFocus();
    press(grid, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(gridNames(), QStringList({"Ann", "Bob", "Bob", "Cid", "Cid"}));
    EXPECT_EQ(window->book().State(), bsViewChanged) << "expanding is a view change";

    // Sorted by phone every row repeats the name and duplicates show.
    const int phone = grid->columnOfField(QStringLiteral("phone"));
    grid->markSortColumn(phone, Qt::NoModifier);
    // Sorted by phone, repeated names are not hidden, so both of Bob's rows keep his name.
    EXPECT_FALSE(grid->hideDuplicates(name));
    EXPECT_EQ(gridNames(), QStringList({"Ann", "Bob", "Bob", "Cid", "Cid"}));
    // Another click on phone sorts it the other way: the filter line stays, the rows turn.
    grid->markSortColumn(grid->columnOfField(QStringLiteral("phone")), Qt::NoModifier);
    EXPECT_EQ(gridNames(), QStringList({"Cid", "Cid", "Bob", "Bob", "Ann"}));
    // There are six row map entries for the five rows shown. Entry 1 now holds 2.
    EXPECT_EQ(storage->rowMap().size(), 6);
    EXPECT_EQ(storage->rowMap()[1], 2) << "the row map follows the new order";
}

TEST_F(OpenBookTest, ClosingAsksAndAnswersDecide)
{
    window->tree()->setFocus();
    // A new group is a data change, so closing has to ask.
    window->run(QStringLiteral("GroupsAddNew")); // a data change
    // Cancel keeps the window and the book open; nothing is written.
    prompt.answers.append(IPrompt::Answer::Cancel);
    // close returns false when the answer is Cancel. settings.ini is not written until the window
    // really closes.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->book().IsOpen);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("settings.ini"))));

    // No: closed without saving; the book keeps three groups.
    prompt.answers.append(IPrompt::Answer::No);
    // The answer No closes the window. The settings and grid font files are written, but the book
    // on disk keeps its old layout: Ann in Friends, Bob and Cid in School, Dan in Work.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->book().IsOpen);
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("settings.ini"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("gridfont.settings"))));
    EXPECT_EQ(groupCounts(book, dir.file(QStringLiteral("check.mdb"))), QStringLiteral("1:1 2:2 3:1"));
    EXPECT_TRUE(prompt.unexpected.isEmpty());
}

TEST_F(OpenBookTest, ClosingWithYesSavesTheBook)
{
    window->grid()->selectRows({0});
    // Moves Ann from Friends to Work. Friends then has no rows left, so group 1 drops out of the
    // counts.
    emitDrop(*window, group(3)); // Ann to Work
    prompt.answers.append(IPrompt::Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->book().IsOpen);
    EXPECT_EQ(groupCounts(book, dir.file(QStringLiteral("check.mdb"))), QStringLiteral("2:2 3:2"));
    // The profiles section records the saved book's path as the last one used.
    EXPECT_EQ(IniFile(dir.file(QStringLiteral("settings.ini")))
                  .readString(QStringLiteral("profiles"), QStringLiteral("LastUsedProfile")),
              book);
    EXPECT_TRUE(prompt.unexpected.isEmpty());
}

TEST_F(OpenBookTest, NewGroupFromTheContextMenuOnEmptySpaceIsATopLevelGroup)
{
    window->tree()->selectGroup(group(1));
    window->tree()->setFocus();
    QApplication::processEvents();
    bool renameEnabled = true;
    // The zero timer runs from the event loop after the emit below opens the groups menu. It
    // records whether Rename is enabled, then picks the first entry with Return.
    QTimer::singleShot(0, window.get(), [&] {
        QMenu *menu = window->groupsMenu();
        renameEnabled = window->commands()[CommandId::GroupsRename]->isEnabled();
        menu->setActiveAction(menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // A null group marks a right-press on empty space, even though Friends is selected.
    emit window->tree()->rightPressed(QPoint(10, 10), nullptr); // the press hit no group
    GroupNode *added = group(4);
    ASSERT_NE(added, nullptr);
    // With no parent, the group is top-level, not a child of the selected Friends.
    EXPECT_EQ(added->parent(), nullptr);
    EXPECT_FALSE(renameEnabled) << "nothing designated on empty space";
    // The popup state is cleared once the menu has closed.
    EXPECT_FALSE(window->groupCommands().treePopupActive());
}

TEST_F(OpenBookTest, ARenameByClickingMarksTheBookSoItIsNotLost)
{
    ASSERT_EQ(window->book().State(), bsClean);
    window->tree()->editGroupName(group(3));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Office"));
    press(editor, Qt::Key_Return);
    // Modified, not a view change, so closing asks before the rename could be lost.
    EXPECT_EQ(window->book().State(), bsModified);
}

TEST_F(OpenBookTest, AViewChangeOfANamedBookIsSavedWithoutAsking)
{
    window->tree()->selectGroup(group(3));
    ASSERT_EQ(window->book().State(), bsViewChanged);
    // The file bytes are read before closing so the save on close can be seen as a change.
    const QByteArray before = TestDir::read(book);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_NE(TestDir::read(book), before) << "saved with the new selection";
}

TEST_F(MainWindowTest, StatusTipsAndAboutBoxShowTheVersion)
{
    start();
    EXPECT_GE(window->commands()[CommandId::HelpAbout]->caption().size(), 30);
    // A status tip shows in the first panel; the second keeps its help text.
    QStatusTipEvent tip(QStringLiteral("Opens a book"));
    // sendEvent delivers the tip at once, so the panels can be read right after.
    QApplication::sendEvent(window.get(), &tip);
    const QList<QLabel *> panels = window->statusBar()->findChildren<QLabel *>();
    ASSERT_GE(panels.size(), 2);
    EXPECT_EQ(panels[0]->text(), QStringLiteral("Opens a book"));
    EXPECT_EQ(panels[1]->text(), settings.Language.Text(QStringLiteral("ForHelp")));
    EXPECT_TRUE(window->commands()[CommandId::FileSave]->action()->text().endsWith(
        QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText)));

    // Accepts the About box once its event loop is running, so running HelpAbout returns.
    QTimer::singleShot(0, window->aboutBox(), [this] { window->aboutBox()->accept(); });
    window->run(QStringLiteral("HelpAbout"));
    EXPECT_TRUE(window->aboutBox()->versionLabel()->text().startsWith(QStringLiteral("Version ")));
    EXPECT_TRUE(window->aboutBox()->windowTitle().endsWith(QStringLiteral(" Quorvel Software Phonebook")));
}

TEST_F(MainWindowTest, ANewBookStartsUnnamedAndSavingAsksForAName)
{
    start();
    // A new book comes from the phonebook.package template. It has one group, carries the
    // placeholder name and starts clean.
    ASSERT_TRUE(window->run(QStringLiteral("FileNew")));
    EXPECT_TRUE(window->book().IsOpen);
    EXPECT_EQ(window->book().FileName, QStringLiteral("Unnamed"));
    EXPECT_EQ(groups.groupAtPosition(0)->name(), settings.Language.Text(QStringLiteral("NewGroup")));
    EXPECT_EQ(window->book().State(), bsClean);

    // The save dialog cancelled: still unnamed and open; then a name.
    ASSERT_TRUE(window->run(QStringLiteral("FileSave")));
    EXPECT_EQ(window->book().FileName, QStringLiteral("Unnamed"));
    // The queued name answers the next save dialog.
    prompt.fileNames.append(dir.file(QStringLiteral("mine.book")));
    ASSERT_TRUE(window->run(QStringLiteral("FileSave")));
    EXPECT_EQ(window->book().FileName, dir.file(QStringLiteral("mine.book")));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("mine.book"))));
    EXPECT_EQ(window->recentBooks()->Path(0), dir.file(QStringLiteral("mine.book")));
}

TEST_F(MainWindowTest, ANewBookWithoutTheTemplateSaysSo)
{
    // Without the template, FileNew cannot build a book. It shows one message with the file named
    // in its detail.
    QFile::remove(dir.file(QStringLiteral("phonebook.package")));
    start();
    window->run(QStringLiteral("FileNew"));
    EXPECT_FALSE(window->book().IsOpen);
    ASSERT_EQ(prompt.shown().size(), 1);
    // In plain words what happened and what to do; the missing file as the detail.
    EXPECT_TRUE(prompt.shown()[0].contains(QStringLiteral("reinstall")));
    ASSERT_EQ(prompt.details.size(), 1);
    EXPECT_TRUE(prompt.details[0].contains(QStringLiteral("phonebook.package")));
}

TEST_F(MainWindowTest, NarrowScreensScaleTheWindowButNotTheMenu)
{
    // The widths straddle 1274. Below it, the fonts are scaled to 14 and 15 pixels; from 1274 up
    // they stay at 17 and 19. The menu bar is 11 either way.
    for (const int width : {1024, 1273, 1274, 1280}) {
        TSettings own;
        GroupTree tree;
        TDataStorage data(own, tree, prompt);
        // Each width gets its own settings, group tree, storage and window. The Environment
        // carries the base path, a temporary file and the screen width.
        MainWindow w(own, data, tree, prompt, std::make_unique<UserStore>(dir.file(QStringLiteral("u.conf"))),
                     TSettings::Environment{dir.path() + u'/', dir.file(QStringLiteral("tmp")), width});
        const bool scaled = width < 1274;
        EXPECT_EQ(w.font().pixelSize(), scaled ? 14 : 17) << width;
        EXPECT_EQ(w.menuBar()->font().pixelSize(), 11) << width;
        EXPECT_EQ(w.tree()->font().pixelSize(), scaled ? 15 : 19) << width;
    }
}

TEST_F(MainWindowTest, StoredAppearanceIsAppliedAndWrittenBack)
{
    IniFile ini(dir.file(QStringLiteral("settings.ini")));
    // The values are written before start so the window reads them when it is built.
    ini.writeString(QStringLiteral("appearance"), QStringLiteral("WindowWidth"), QStringLiteral("900"));
    ini.writeString(QStringLiteral("appearance"), QStringLiteral("GridShowTitle"), QStringLiteral("0"));
    ini.writeString(QStringLiteral("appearance"), QStringLiteral("Maximized"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("appearance"), QStringLiteral("Minimized"), QStringLiteral("1"));
    start();
    EXPECT_TRUE(window->isMinimized()) << "minimised wins over maximised";
    EXPECT_FALSE(window->commands()[CommandId::GridShowTitle]->isChecked());
    EXPECT_FALSE(window->grid()->titleShown());
    ASSERT_TRUE(window->run(QStringLiteral("GridShowTitle")));
    EXPECT_TRUE(window->grid()->titleShown());
    // Restored to normal before closing, so Minimized is written back as 0.
    window->showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ini.readString(QStringLiteral("appearance"), QStringLiteral("GridShowTitle")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("appearance"), QStringLiteral("Minimized")), QStringLiteral("0"));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("gridtitlefont.settings"))));
}

} // namespace

namespace WindowTests {

// The window carries an icon: the theme's once installed, else the installation's picture.
TEST_F(MainWindowTest, TheWindowHasAnIcon)
{
    start();
    EXPECT_FALSE(window->windowIcon().isNull());
    // The icon must also yield a real pixmap at 32 by 32, not only be non-null.
    EXPECT_FALSE(window->windowIcon().pixmap(32, 32).isNull());
}

} // namespace WindowTests
