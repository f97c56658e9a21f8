// The real find dialog and the Search commands, offscreen. The modal showing is answered
// by a script, so no test waits on a window.
#include "../SearchWorld.h"

#include "app/GuiTestApp.h"
#include "search/ui/FindCommands.h"
#include "search/ui/GridFindDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <functional>

namespace {

class GridFindDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiTestApp();
        // Stands in for the modal showing: each showing counts in shown and runs the oldest
        // scripted step, if any, against the dialog. With the script empty the dialog is left
        // untouched, as when the user just closes it.
        commands.runModal = [this](QDialog &d) {
            ++shown;
            // The cast holds only while every dialog the commands show modally is the find dialog.
            auto &dialog = static_cast<TGridFindDlg &>(d);
            if (!script.empty()) {
                const std::function<void(TGridFindDlg &)> step = script.front();
                script.pop_front();
                step(dialog);
            }
            // Returns whatever result the step left. A step that clicked Find next leaves Accepted
            // (checked in the collapsed-contact test), so the commands see the same outcome as
            // from a real exec.
            return int(d.result());
        };
        // Read on each command, so a test can flip ctrl between two SearchFindNext calls and
        // reverse just one of them.
        commands.ctrlHeld = [this] { return ctrl; };
    }
    // SearchBook::open selects group 1 and marks the profile clean, so later state changes are
    // measured from there.
    void open(const QStringList &extraSql = {}) { SearchBook::open(w, extraSql); }

    // A modal showing in which the user types the text and clicks Find next.
    void typeAndFind(const QString &text, const std::function<void(TGridFindDlg &)> &before = {})
    {
        // The step runs later, inside runModal, so text and before are captured by value. A
        // captured reference to the parameter would dangle by then.
        script.push_back([text, before](TGridFindDlg &d) {
            if (before)
                before(d);
            // The text must be set before the click: with an empty text Find next is disabled and
            // the click would do nothing.
            d.cbText()->setEditText(text);
            QTest::mouseClick(d.btnFind(), Qt::LeftButton);
        });
    }
    // Reads the contact query's current row and the fake grid's current column. Gives an empty
    // field name when no column is current (current is -1).
    QString where()
    {
        const QString field = w.grid.current >= 0 ? w.grid.columns[w.grid.current].field : QString();
        return w.storage.contacts().fieldByName(QStringLiteral("name")).asString() + QStringLiteral(" / ") + field;
    }

    BookWorld w;
    FakeFindHost host{w};
    TFindCommands commands{host, nullptr};
    // Consumed front first, one step per modal showing. A test that queues more steps than it
    // shows leaves some behind, which the final script.empty() checks catch.
    std::deque<std::function<void(TGridFindDlg &)>> script;
    int shown = 0;
    bool ctrl = false;
};

TEST_F(GridFindDlgTest, F3OpensTheDialogBeforeTheFirstSearchAndAfterAMissOtherwiseSearchesOn)
{
    open({QStringLiteral("update subscribers set expand_value = 3 where subscriber_id = 1")});
    // No dialog exists yet and the script is empty, so the dialog opens and closes untouched.
    commands.SearchFindNext(); // no dialog yet: it opens (and the user closes it)
    EXPECT_EQ(shown, 1);
    ASSERT_NE(commands.dialog(), nullptr);
    EXPECT_EQ(host.incrementalEnds, 1) << "SearchFind ends the grid's incremental search first";

    typeAndFind(QStringLiteral("stone"));
    commands.SearchFind();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(where(), QStringLiteral("Bob Stone / name"));
    EXPECT_FALSE(commands.dialog()->newSearch());

    commands.SearchFindNext(); // searches on without showing the dialog
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(where(), QStringLiteral("Bob Stone / note"));

    // Through to the end: the last match, then the miss.
    while (w.prompt.messages.isEmpty() && shown == 2)
        commands.SearchFindNext();
    EXPECT_EQ(w.prompt.messages, QStringList({QStringLiteral("The text \"stone\" was not found.")}));
    EXPECT_TRUE(commands.dialog()->newSearch());
    // The miss set newSearch, so this F3 shows the dialog rather than searching on.
    commands.SearchFindNext();
    EXPECT_EQ(shown, 3) << "after a miss F3 opens the dialog";
}

TEST_F(GridFindDlgTest, AnEmptyTextDisablesFindSoEnterDoesNothing)
{
    open();
    // The step shows the dialog itself so keys reach the line edit, and hides it again at the end.
    script.push_back([this](TGridFindDlg &d) {
        d.show();
        EXPECT_EQ(d.cbText()->currentText(), QString());
        EXPECT_FALSE(d.btnFind()->isEnabled());
        // Return fires the default button only while it is enabled. With no text, nothing is
        // searched and no history entry is made.
        QTest::keyClick(d.cbText()->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(w.prompt.messages.isEmpty()) << "nothing was searched";
        EXPECT_TRUE(d.history().isEmpty());
        QTest::keyClicks(d.cbText()->lineEdit(), QStringLiteral("Nobody"));
        EXPECT_TRUE(d.btnFind()->isEnabled());
        QTest::keyClick(d.cbText()->lineEdit(), Qt::Key_Return); // the default button
        EXPECT_EQ(w.prompt.messages, QStringList({QStringLiteral("The text \"Nobody\" was not found.")}));
        d.cbText()->setEditText(QString());
        EXPECT_FALSE(d.btnFind()->isEnabled());
        d.hide();
    });
    commands.SearchFind();
    EXPECT_TRUE(script.empty());
}

// A book match on a further data row of a collapsed contact: its group is selected, the
// contact expanded (the book becomes view-changed) and the grid stays on that row.
TEST_F(GridFindDlgTest, ABookMatchOnAFurtherRowOfACollapsedContactExpandsItAndStaysOnTheRow)
{
    open({QStringLiteral("update subscribers set group_id = 2 where subscriber_id = 1")});
    w.view.selectGroup(w.tree.FindGroupNode(1));
    w.profile.MarkClean();
    // Book search is on by default. Formatted is turned off because the stored bare digits only
    // match unformatted, not the masked form.
    typeAndFind(QStringLiteral("8881234567"), [](TGridFindDlg &d) {
        EXPECT_TRUE(d.cbSearchTheBook()->isChecked());
        d.cbFormatted()->setChecked(false);
    });
    commands.SearchFind();
    EXPECT_EQ(w.tree.selectedGroup()->id(), 2);
    EXPECT_EQ(host.expansions, 1);
    EXPECT_EQ(w.profile.State(), bsViewChanged);
    Query check(&w.storage.connection());
    check.setSql(QStringLiteral("select expand_value from subscribers where subscriber_id = 1"));
    check.open();
    EXPECT_EQ(check.field(0).asInteger(), 3);
    // The match is in the phone column here, not pNote as in the "wall" search.
    EXPECT_EQ(where(), QStringLiteral("Bob Stone / phone"));
    EXPECT_EQ(w.storage.contacts().fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("8881234567"));
    EXPECT_EQ(commands.dialog()->result(), QDialog::Accepted) << "a modal dialog closes after Find next";
}

TEST_F(GridFindDlgTest, TheHistoryKeepsEachTextOnceWhateverItsCase)
{
    open();
    typeAndFind(QStringLiteral("stone"));
    commands.SearchFind();
    // Differs from "stone" only in case, so the history keeps the earlier spelling and adds
    // nothing.
    typeAndFind(QStringLiteral("STONE"));
    commands.SearchFind();
    typeAndFind(QStringLiteral("Moss"));
    commands.SearchFind();
    EXPECT_EQ(commands.dialog()->history(), QStringList({QStringLiteral("stone"), QStringLiteral("Moss")}));
}

TEST_F(GridFindDlgTest, CtrlHeldReversesOneSearch)
{
    open({QStringLiteral("update subscribers set expand_value = 3 where subscriber_id = 1")});
    // Book search off, so only the selected group's rows are walked. Bob is expanded there
    // (expand_value 3), so his note row is the next match.
    typeAndFind(QStringLiteral("stone"), [](TGridFindDlg &d) { d.cbSearchTheBook()->setChecked(false); });
    commands.SearchFind();
    ASSERT_EQ(where(), QStringLiteral("Bob Stone / name"));
    commands.SearchFindNext();
    ASSERT_EQ(where(), QStringLiteral("Bob Stone / note"));
    ctrl = true;
    commands.SearchFindNext();
    EXPECT_EQ(where(), QStringLiteral("Bob Stone / name")) << "back one match";
    ctrl = false;
    commands.SearchFindNext();
    EXPECT_EQ(where(), QStringLiteral("Bob Stone / note"));
}

TEST_F(GridFindDlgTest, EachOpeningResetsTheSearchAndKeepsHistoryAndCheckBoxes)
{
    open();
    w.grid.col(QStringLiteral("url")).visible = false;
    QStringList listed;
    typeAndFind(QStringLiteral("Ann"), [&](TGridFindDlg &d) {
        for (int i = 0; i < d.cbFindIn()->count(); ++i)
            listed.append(d.cbFindIn()->itemText(i));
        // "All columns" is the last entry and the default choice.
        EXPECT_EQ(d.cbFindIn()->currentIndex(), d.cbFindIn()->count() - 1);
        d.cbFindDirection()->setCurrentIndex(int(FindDirection::Down));
        d.cbMatchinType()->setCurrentIndex(int(MatchType::WholeField));
        d.cbCase()->setChecked(true);
        d.cbSearchTheBook()->setChecked(false);
        d.cbFindIn()->setCurrentIndex(0);
    });
    commands.SearchFind();
    EXPECT_EQ(listed.last(), QStringLiteral("All columns"));
    EXPECT_TRUE(listed.contains(w.text(QStringLiteral("name"))));
    EXPECT_FALSE(listed.contains(w.text(QStringLiteral("url")))) << "hidden";
    EXPECT_FALSE(listed.contains(w.text(QStringLiteral("pActive")))) << "a Boolean column";

    // Second opening: the text, direction, match type, book search and column choice are back at
    // their defaults. The case check box and the history keep what the first opening left.
    script.push_back([&](TGridFindDlg &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Find"));
        EXPECT_EQ(d.cbText()->currentText(), QString());
        EXPECT_EQ(d.cbFindDirection()->currentIndex(), int(FindDirection::All));
        EXPECT_EQ(d.cbFindDirection()->currentText(), QStringLiteral("All"));
        EXPECT_EQ(d.cbMatchinType()->currentIndex(), int(MatchType::AnyPart));
        EXPECT_TRUE(d.cbSearchTheBook()->isChecked());
        EXPECT_EQ(d.cbFindIn()->currentIndex(), d.cbFindIn()->count() - 1);
        EXPECT_TRUE(d.cbCase()->isChecked());
        EXPECT_EQ(d.history(), QStringList({QStringLiteral("Ann")}));
        EXPECT_TRUE(d.newSearch());
        EXPECT_EQ(d.lastMatchContact(), TFindEngine::kNoContact);
        // Hidden columns: the list is rebuilt with them, and the search starts afresh.
        const int before = d.cbFindIn()->count();
        // Checking it rebuilds the column list with the hidden url column added. Boolean columns
        // stay out either way.
        d.cbSearchHidden()->setChecked(true);
        EXPECT_GT(d.cbFindIn()->count(), before);
        EXPECT_EQ(d.cbFindIn()->findText(w.text(QStringLiteral("url"))) >= 0, true);
        EXPECT_EQ(d.cbFindIn()->findText(w.text(QStringLiteral("pActive"))), -1);
        d.cbSearchHidden()->setChecked(false);
    });
    commands.SearchFind();
    EXPECT_TRUE(script.empty());
}

} // namespace
