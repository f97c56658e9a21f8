// The find dialog from the window's own commands and keys, over the real grid and tree.
#include "WindowFixture.h"

#include "app/search/SearchCommands.h"
#include "search/ui/FindCommands.h"
#include "search/ui/GridFindDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <deque>
#include <functional>

namespace WindowTests {

class WindowFindTest : public OpenBookTest
{
protected:
    void SetUp() override
    {
        OpenBookTest::SetUp();
        auto *search = window->findChild<SearchCommands *>();
        ASSERT_NE(search, nullptr);
        find = &search->find();
        find->runModal = [this](QDialog &d) {
            ++shown;
            if (!script.empty()) {
                auto step = script.front();
                script.pop_front();
                step(static_cast<TGridFindDlg &>(d));
            }
            return int(d.result());
        };
        find->ctrlHeld = [] { return false; };
    }
    void typeAndFind(const QString &text, bool wholeBook)
    {
        script.push_back([text, wholeBook](TGridFindDlg &d) {
            d.cbSearchTheBook()->setChecked(wholeBook);
            d.cbText()->setEditText(text);
            QTest::mouseClick(d.btnFind(), Qt::LeftButton);
        });
    }
    QString currentName() { return storage->contacts().fieldByName(QStringLiteral("name")).asString(); }

    TFindCommands *find = nullptr;
    std::deque<std::function<void(TGridFindDlg &)>> script;
    int shown = 0;
};

TEST_F(WindowFindTest, CtrlFAndF3FromTheGridFindInTheGroupAndTheBook)
{
    window->tree()->selectGroup(group(2));
    window->grid()->setFocus();
    QApplication::processEvents();

    // F3 before any search opens the dialog.
    press(window->grid(), Qt::Key_F3);
    EXPECT_EQ(shown, 1);
    ASSERT_NE(find->dialog(), nullptr);

    typeAndFind(QStringLiteral("Cid"), false);
    press(window->grid(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(currentName(), QStringLiteral("Cid"));

    // A book match in another group: the tree follows, the grid stands on the contact.
    typeAndFind(QStringLiteral("666"), true);
    press(window->grid(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(groups.selectedGroup()->id(), 3);
    EXPECT_EQ(currentName(), QStringLiteral("Dan"));
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("666"));

    // Searching on past the last match names the text.
    press(window->grid(), Qt::Key_F3);
    EXPECT_EQ(prompt.shown().last(), QStringLiteral("The text \"666\" was not found."));
}

TEST_F(WindowFindTest, ABookMatchOnTheSecondRowOfACollapsedContactExpandsIt)
{
    window->tree()->selectGroup(group(1));
    window->book().MarkClean();
    typeAndFind(QStringLiteral("333"), true);
    window->run(CommandId::SearchFind);
    EXPECT_EQ(groups.selectedGroup()->id(), 2);
    EXPECT_EQ(currentName(), QStringLiteral("Bob"));
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("333"));
    EXPECT_EQ(window->book().State(), bsViewChanged);
}

// A name stands on every row of its contact: the book search finds the main row first (the
// engine's order puts Yes before No) and leaves a collapsed contact as it is.
TEST_F(WindowFindTest, ABookMatchOfANameLandsOnTheMainRowOfACollapsedContact)
{
    window->tree()->selectGroup(group(1));
    typeAndFind(QStringLiteral("Bob"), true);
    window->run(CommandId::SearchFind);
    EXPECT_EQ(groups.selectedGroup()->id(), 2);
    EXPECT_EQ(currentName(), QStringLiteral("Bob"));
    EXPECT_TRUE(storage->contacts().fieldByName(QStringLiteral("isMain")).asBoolean());
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("222"));
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("expand_value")).asInteger(), -1) << "still collapsed";
}

// Sorted by name, the further rows of an expanded contact show no name: a search for the
// name, continued, passes over them to the next contact that holds it, through the real
// grid's columns.
TEST_F(WindowFindTest, ContinuedSearchPassesOverTheHiddenNamesOfAContact)
{
    window->tree()->selectGroup(group(2));
    TContactGrid *grid = window->grid();
    const int name = grid->columnOfField(QStringLiteral("name"));
    ASSERT_GE(name, 0);
    grid->markSortColumn(name, Qt::NoModifier);
    ASSERT_TRUE(grid->hideDuplicates(name));
    grid->setFocus();
    QApplication::processEvents();

    typeAndFind(QStringLiteral("Cid"), false);
    window->run(CommandId::SearchFind);
    EXPECT_EQ(currentName(), QStringLiteral("Cid"));
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("444"));
    prompt.messages.clear();
    press(grid, Qt::Key_F3);
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("444"))
        << "stopped on the contact's second row";
    EXPECT_EQ(prompt.shown().value(prompt.shown().size() - 1), QStringLiteral("The text \"Cid\" was not found."));
}

// A match in a hidden column, searched with hidden columns included, shows that column,
// while the dialog, not the grid, is the active window.
TEST_F(WindowFindTest, AMatchInAHiddenColumnShowsIt)
{
    window->tree()->selectGroup(group(2));
    TContactGrid *grid = window->grid();
    const int phone = grid->columnOfField(QStringLiteral("phone"));
    ASSERT_GE(phone, 0);
    grid->setColumnVisible(phone, false);
    script.push_back([](TGridFindDlg &d) {
        d.cbSearchTheBook()->setChecked(false);
        d.cbSearchHidden()->setChecked(true);
        d.cbText()->setEditText(QStringLiteral("555"));
        d.show();
        QApplication::setActiveWindow(&d);
        d.btnFind()->setFocus();
        QApplication::processEvents();
        QTest::mouseClick(d.btnFind(), Qt::LeftButton);
        d.hide();
    });
    window->run(CommandId::SearchFind);
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("555"));
    EXPECT_EQ(grid->currentColumn(), phone);
    EXPECT_TRUE(grid->columnVisible(phone));
}

} // namespace WindowTests
