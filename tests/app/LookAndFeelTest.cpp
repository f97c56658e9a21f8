// The window as a user meets it: the unsaved mark in the title, the status bar's counts,
// F6 between the panes, the empty state without a book, the toolbar and the delete
// question that names what goes.
#include "WindowFixture.h"

#include "app/grid/ContactGridModel.h"
#include "app/grid/MultiTitleHeader.h"
#include "app/shell/EmptyState.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/PaneFocus.h"
#include "app/shell/StatusInfo.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>

namespace {

using namespace WindowTests;

bool marked(MainWindow &w)
{
    QApplication::processEvents();
    return w.windowTitle().startsWith(u'*');
}

QString counts(MainWindow &w)
{
    QApplication::processEvents();
    return w.statusInfo().countsLabel()->text();
}

// The mark shows exactly while closing would ask to save.
TEST_F(OpenBookTest, TheTitleIsMarkedExactlyWhileClosingWouldAsk)
{
    EXPECT_FALSE(marked(*window));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("sample.book - Quorvel Software Phonebook Pro"));

    // A view change of a named book is saved without asking: no mark.
    window->tree()->selectGroup(group(3));
    ASSERT_EQ(window->book().State(), bsViewChanged);
    EXPECT_FALSE(marked(*window));

    // A data change asks: marked, and closing asks indeed.
    window->tree()->setFocus();
    ASSERT_TRUE(window->run(CommandId::GroupsAddNew));
    EXPECT_TRUE(marked(*window));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("*sample.book - Quorvel Software Phonebook Pro"));
    prompt.answers.append(IPrompt::Answer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(prompt.questions.size(), 1);
    EXPECT_TRUE(marked(*window)) << "still unsaved";

    // Saved: no mark, and closing asks nothing.
    ASSERT_TRUE(window->run(CommandId::FileSave));
    EXPECT_FALSE(marked(*window));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvel Software Phonebook Pro"));
    EXPECT_TRUE(prompt.unexpected.isEmpty());
}

TEST_F(MainWindowTest, ANewBookIsMarkedOnceAnythingChanges)
{
    start();
    EXPECT_FALSE(marked(*window));
    ASSERT_TRUE(window->run(CommandId::FileNew));
    QApplication::processEvents();
    EXPECT_FALSE(marked(*window)) << "a fresh book asks nothing on closing";
    // A new book asks even for a view change.
    window->tree()->setFocus();
    ASSERT_TRUE(window->run(CommandId::GroupsAddNew));
    window->tree()->selectGroup(groups.groupAtPosition(0));
    EXPECT_TRUE(marked(*window));
    EXPECT_TRUE(window->statusInfo().closeWouldAsk());
}

TEST_F(OpenBookTest, TheStatusBarCountsContactsAndSelectedRows)
{
    // Friends with School under it: Ann, Bob (one row shown), Cid (two rows).
    EXPECT_EQ(counts(*window), QStringLiteral("Contacts: 3"));
    window->tree()->selectGroup(group(3));
    EXPECT_EQ(counts(*window), QStringLiteral("Contacts: 1"));
    window->tree()->selectGroup(group(1));
    window->grid()->selectRows({0, 2, 3});
    EXPECT_EQ(counts(*window), QStringLiteral("Contacts: 3   Selected rows: 3"));
    window->grid()->selectAll();
    EXPECT_EQ(counts(*window), QStringLiteral("Contacts: 3   Selected rows: 4"));
    window->grid()->clearSelection();
    EXPECT_EQ(counts(*window), QStringLiteral("Contacts: 3"));
    ASSERT_TRUE(window->run(CommandId::FileClose));
    EXPECT_EQ(counts(*window), QString());
}

TEST_F(OpenBookTest, F6MovesBetweenTheTreeAndTheGridAndMarksThePane)
{
    window->activateWindow();
    window->grid()->setFocus();
    QApplication::processEvents();
    auto *tree = static_cast<PaneFrame *>(window->treeFrame());
    auto *grid = static_cast<PaneFrame *>(window->gridFrame());
    EXPECT_TRUE(grid->isMarked());
    EXPECT_FALSE(tree->isMarked());

    press(window->grid(), Qt::Key_F6);
    EXPECT_TRUE(window->tree()->hasFocus());
    EXPECT_TRUE(tree->isMarked());
    EXPECT_FALSE(grid->isMarked());
    press(window->tree(), Qt::Key_F6);
    EXPECT_TRUE(window->grid()->hasFocus());
    press(window->grid(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(window->tree()->hasFocus());
    press(window->tree(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(window->grid()->hasFocus());

    // The tree's selected group is drawn muted without the focus, not as when focused.
    const QPalette p = window->tree()->palette();
    EXPECT_NE(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Active, QPalette::Highlight));
    EXPECT_NE(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Inactive, QPalette::Base));
}

TEST_F(OpenBookTest, DeleteNamesTheContactOrTheCount)
{
    window->grid()->setFocus();
    window->grid()->selectRows({0}); // Ann
    prompt.answers.append(IPrompt::Answer::Cancel);
    ASSERT_TRUE(window->run(CommandId::GridDelete));
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(prompt.questions.last(),
              QStringLiteral("Delete the contact \"Ann\" with all its phone numbers, addresses and other details?"));

    window->grid()->selectRows({0, 2, 3}); // Ann and both rows of Cid
    prompt.answers.append(IPrompt::Answer::Ok);
    ASSERT_TRUE(window->run(CommandId::GridDelete));
    EXPECT_EQ(
        prompt.questions.last(),
        QStringLiteral("Delete the 2 selected contacts with all their phone numbers, addresses and other details?"));
    EXPECT_EQ(gridNames(), QStringList({"Bob"}));

    // No rows selected: the current row's contact is named.
    window->grid()->clearSelection();
    prompt.answers.append(IPrompt::Answer::Cancel);
    ASSERT_TRUE(window->run(CommandId::GridDelete));
    EXPECT_TRUE(prompt.questions.last().contains(QStringLiteral("\"Bob\"")));
    EXPECT_TRUE(prompt.unexpected.isEmpty());
}

TEST_F(MainWindowTest, WithoutABookTheContactAreaOffersNewOpenAndRecentBooks)
{
    const QString book = sampleBook();
    start();
    EmptyState *empty = window->emptyState();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(window->grid()->isVisible()) << "no header stub without a book";
    EXPECT_EQ(empty->newButton()->text(), QStringLiteral("&New book"));
    EXPECT_TRUE(empty->newButton()->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_FALSE(empty->recentBooks()->isVisible()) << "no recent books yet";

    // The open button runs the Open command.
    prompt.fileNames.append(book);
    QTest::mouseClick(empty->openButton(), Qt::LeftButton);
    ASSERT_TRUE(window->book().IsOpen);
    QApplication::processEvents();
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(window->grid()->isVisible());

    // Closed again: the book is listed and Enter on it opens it.
    ASSERT_TRUE(window->run(CommandId::FileClose));
    QApplication::processEvents();
    ASSERT_TRUE(empty->isVisible());
    ASSERT_EQ(empty->recentBooks()->count(), 1);
    EXPECT_TRUE(empty->recentBooks()->item(0)->text().startsWith(QStringLiteral("sample.book")));
    empty->recentBooks()->setFocus();
    press(empty->recentBooks(), Qt::Key_Return);
    EXPECT_TRUE(window->book().IsOpen);
    EXPECT_EQ(window->book().FileName, book);
    EXPECT_TRUE(prompt.unexpected.isEmpty());
}

TEST_F(OpenBookTest, TheToolbarRunsTheFileAndContactCommands)
{
    QToolBar *bar = window->toolBar();
    QStringList names;
    for (QAction *a : bar->actions())
        if (!a->isSeparator())
            names.append(a->objectName());
    EXPECT_EQ(names, QStringList({"tbFileNew", "tbFileOpen", "tbFileSave", "tbGridNewAbonent", "tbSearchFind"}));
    auto *save = bar->findChild<QAction *>(QStringLiteral("tbFileSave"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_FALSE(save->icon().isNull());
    window->run(CommandId::FileClose);
    window->commands().updateAll();
    EXPECT_FALSE(save->isEnabled()) << "follows its command";
}

// Columns no stored layout sized take the width of their content's first screen, within
// bounds; a width the user gave stays.
TEST_F(MainWindowTest, ColumnsFitTheirFirstRowsUnlessAWidthWasGiven)
{
    const QString path = dir.file(QStringLiteral("wide.book"));
    const QString longName = QStringLiteral("Alexandra Wittelsbach");
    const QString farName = longName + QStringLiteral("-Hohenzollern"); // still within the widest fit
    const QString longPhone = QStringLiteral("+7 (495) 123-45-67 ext. 89");
    QList<BookMaker::Contact> contacts;
    for (int i = 0; i < 300; ++i)
        contacts.append({i,
                         i == 3     ? longName
                         : i == 290 ? farName
                                    : QStringLiteral("Contact %1").arg(i),
                         1,
                         {i == 5 ? longPhone : QStringLiteral("%1").arg(1000 + i)}});
    writeBook(path, dir.file(QStringLiteral("scratch.mdb")), {{1, 0, QStringLiteral("All")}}, contacts);
    start();
    ASSERT_TRUE(window->book().Open(path));
    QApplication::processEvents();
    TContactGrid *grid = window->grid();
    ASSERT_EQ(gridNames().value(3), longName);
    ASSERT_EQ(gridNames().value(290), farName);
    const int name = grid->columnOfField(QStringLiteral("name"));
    const int width = grid->columnWidth(name);
    const QFontMetrics metrics(grid->font());
    EXPECT_GE(width, metrics.horizontalAdvance(longName)) << "the first screen's longest name fits";
    EXPECT_LT(width, metrics.horizontalAdvance(farName)) << "rows far down are not measured";
    EXPECT_LE(width, TContactGrid::kMaxFittedWidth);
    const int phone = grid->columnOfField(QStringLiteral("phone"));
    EXPECT_GE(grid->columnWidth(phone), metrics.horizontalAdvance(longPhone)) << "a number kept as stored fits too";

    grid->setColumnWidth(name, 77);
    grid->fitColumnsToContent();
    EXPECT_EQ(grid->columnWidth(name), 77);
}

// Scrolled sideways, the name stays at the left edge; a click on it acts on the name cell.
TEST_F(OpenBookTest, TheNameColumnStaysInViewWhileScrollingSideways)
{
    TContactGrid *grid = window->grid();
    const int name = grid->columnOfField(QStringLiteral("name"));
    ASSERT_GE(name, 0);
    for (int c = 0; c < grid->columnCount(); ++c)
        if (c != name && grid->columnVisible(c))
            grid->setColumnWidth(c, 300);
    window->resize(700, 400);
    QApplication::processEvents();
    EXPECT_FALSE(grid->isNamePinned()) << "in view by itself";

    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(grid->isNamePinned());
    // The pinned cells sit at the left of the rows; a click there selects the name cell.
    const QPoint atRow2(5, grid->rowViewportPosition(2) + 3);
    QWidget *pinned = grid->childAt(grid->viewport()->geometry().topLeft() + atRow2);
    ASSERT_NE(pinned, nullptr);
    ASSERT_NE(pinned, grid->viewport());
    QTest::mouseClick(pinned, Qt::LeftButton, Qt::NoModifier, atRow2);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->currentIndex().column(), name);

    // With multi-level titles as well.
    if (!window->commands()[CommandId::GridMultiTitles]->isChecked()) {
        ASSERT_TRUE(window->run(CommandId::GridMultiTitles));
    }
    ASSERT_GT(grid->titleHeader()->levelCount(), 1);
    for (int c = 0; c < grid->columnCount(); ++c)
        if (c != grid->columnOfField(QStringLiteral("name")) && grid->columnVisible(c))
            grid->setColumnWidth(c, 300);
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(grid->isNamePinned());
    // Upper titles begin right of the pinned name: none is drawn under it, so each caption
    // is centred over the part of its columns in view. Looked at at every scroll position.
    MultiTitleHeader *header = grid->titleHeader();
    const int pinnedWidth = grid->columnWidth(grid->columnOfField(QStringLiteral("name")));
    int uppers = 0;
    for (int at = 0; at <= grid->horizontalScrollBar()->maximum(); at += 25) {
        grid->horizontalScrollBar()->setValue(at);
        QApplication::processEvents();
        if (!grid->isNamePinned())
            continue;
        const GridTitleLayout layout = header->titleLayout();
        for (int n = 0; n < layout.nodes.size(); ++n) {
            const QRect r = header->nodeRect(layout, n);
            if (layout.leafOf.contains(n) || r.isNull())
                continue;
            ++uppers;
            EXPECT_GE(r.left(), pinnedWidth) << qPrintable(layout.nodes[n].text) << " at " << at;
        }
    }
    EXPECT_GT(uppers, 0);
}

// A scaled window (a small screen, or a large scale factor that leaves few logical pixels)
// scales every text once: the frames' titles and the status bar as much as the rest.
TEST_F(MainWindowTest, AScaledWindowScalesEveryTextOnce)
{
    TSettings own;
    GroupTree tree;
    TDataStorage data(own, tree, prompt);
    MainWindow w(own, data, tree, prompt, std::make_unique<UserStore>(dir.file(QStringLiteral("u.conf"))),
                 TSettings::Environment{dir.path() + u'/', dir.file(QStringLiteral("tmp")), 1024});
    const int text = w.font().pixelSize();
    ASSERT_EQ(text, 14);
    EXPECT_EQ(w.treeFrame()->font().pixelSize(), text);
    EXPECT_EQ(w.gridFrame()->font().pixelSize(), text);
    EXPECT_EQ(w.statusBar()->font().pixelSize(), text);
    EXPECT_EQ(w.statusInfo().countsLabel()->font().pixelSize(), text);
    EXPECT_EQ(w.tree()->font().pixelSize(), 15);
}

} // namespace
