// The contact form's value histories: the notes typed come back as suggestions, and the
// commands that clear the lists and switch them off.
#include "ContactFormFixture.h"

#include <QAbstractItemView>
#include <QCompleter>

namespace WindowTests {
namespace {

// Ctrl+Enter saves also while a value history's drop-down is open; the drop-down closes
// without putting its entry in place of what was typed.
TEST_F(ContactFormTest, CtrlEnterSavesWhileAHistoryDropDownIsOpenAndKeepsTheTypedText)
{
    // Both histories are seeded with lowercase entries. Typing the capitalised words below still
    // opens the drop-down with them.
    form()->histories().list(TValueHistories::PhonesNote).add(QStringLiteral("work"));
    form()->histories().list(TValueHistories::SubscribersNote).add(QStringLiteral("friend from school"));
    struct Case
    {
        const char *place;
        const char *typed;
        const char *sql;
    };
    // One case edits the phone note through the phones grid's cell editor after Tab, the other the
    // contact note edit.
    const Case cases[] = {
        {"phone note", "Work", "select pNote from data where subscriber_id = 0"},
        {"contact note", "Friend", "select note from subscribers where subscriber_id = 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        selectContact(1, QStringLiteral("Ann"));
        openForm(QStringLiteral("GridEditAbonent"));
        QWidget *field = nullptr;
        if (QLatin1String(c.place) == QLatin1String("phone note")) {
            focusGrid(Kind::Phones);
            key(Qt::Key_Tab);
            ASSERT_EQ(currentField(Kind::Phones), QStringLiteral("pNote"));
            field = grid(Kind::Phones)->cellEditor();
        } else {
            form()->noteEdit()->setFocus();
            QApplication::processEvents();
            field = form()->noteEdit();
        }
        ASSERT_NE(field, nullptr);
        type(QLatin1String(c.typed));
        auto *completer = field->findChild<QCompleter *>();
        ASSERT_NE(completer, nullptr);
        ASSERT_TRUE(completer->popup()->isVisible());
        // The key goes to the popup, which has the focus while it is open. The save must still
        // happen from there.
        QTest::keyClick(completer->popup(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        expectClosedCleanly();
        // The stored note keeps the typed capital letter, not the history entry's lowercase
        // spelling.
        EXPECT_EQ(value(QLatin1String(c.sql)), QLatin1String(c.typed));
    }
}

TEST_F(ContactFormTest, NotesGoIntoTheirHistoriesAndComeBackWhileTyping)
{
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    form()->noteEdit()->setFocus();
    type(QStringLiteral("Friend from school"));
    focusGrid(Kind::Phones);
    key(Qt::Key_Tab);
    type(QStringLiteral("Office"));
    key(Qt::Key_Return, Qt::ControlModifier);
    expectClosedCleanly();
    // After the save, each note lands in its own history file in the test folder as one line
    // ending in CRLF.
    EXPECT_EQ(TestDir::read(dir.file(QStringLiteral("phones.note.mru.txt"))), QByteArray("Office\r\n"));
    EXPECT_EQ(TestDir::read(dir.file(QStringLiteral("subscribers.note.mru.txt"))),
              QByteArray("Friend from school\r\n"));

    selectContact(3, QStringLiteral("Dan"));
    openForm(QStringLiteral("GridEditAbonent"));
    focusGrid(Kind::Phones);
    key(Qt::Key_Tab);
    QLineEdit *editor = grid(Kind::Phones)->cellEditor();
    ASSERT_NE(editor, nullptr);
    // The lowercase-then-capital oF matches the single Office entry regardless of case.
    type(QStringLiteral("oF"));
    auto *completer = editor->findChild<QCompleter *>();
    ASSERT_NE(completer, nullptr);
    ASSERT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->completionModel()->rowCount(), 1);
    // The drop-down shows at most seven entries in the cell editor's font.
    EXPECT_EQ(completer->maxVisibleItems(), 7);
    EXPECT_EQ(completer->popup()->font(), editor->font());
    // Down picks the one suggestion and Return accepts it. It goes into both the editor and the
    // data row's pNote field.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(editor->text(), QStringLiteral("Office"));
    EXPECT_EQ(storage->contactData().fieldByName(QStringLiteral("pNote")).asString(), QStringLiteral("Office"));
    type(QStringLiteral("x"));
    EXPECT_FALSE(completer->popup()->isVisible()); // "Officex" matches nothing
    key(Qt::Key_Escape);                           // the row's change is undone
    EXPECT_TRUE(form()->isVisible());
    key(Qt::Key_Escape);
    expectClosedCleanly();
}

TEST_F(ContactFormTest, HistoryCommandsClearAndSwitchOff)
{
    dir.write(QStringLiteral("phones.note.mru.txt"), "Office\r\n");
    // Switching the histories off and on again reloads them from the file written above.
    window->run(QStringLiteral("GridUseMRUs")); // off
    EXPECT_FALSE(settings.Appearance.UseMRUs);
    window->run(QStringLiteral("GridUseMRUs")); // on again: the files are read
    EXPECT_TRUE(settings.Appearance.UseMRUs);
    EXPECT_EQ(form()->histories().list(TValueHistories::PhonesNote).entries(), QStringList{QStringLiteral("Office")});

    // The options menu holds exactly these two actions, in this order.
    ASSERT_TRUE(form()->optionsMenu()->actions().size() == 2);
    EXPECT_EQ(form()->optionsMenu()->actions()[0]->objectName(), QStringLiteral("GridUseMRUs"));
    EXPECT_EQ(form()->optionsMenu()->actions()[1]->objectName(), QStringLiteral("GridClearMRUs"));
    // Clearing leaves every kind's file in place but empty, rather than deleting it.
    window->run(QStringLiteral("GridClearMRUs"));
    for (int k = 0; k < TValueHistories::KindCount; ++k) {
        const QString file = dir.file(TValueHistories::fileName(TValueHistories::Kind(k)));
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_EQ(QFileInfo(file).size(), 0) << file.toStdString();
    }
}

// Started with the feature off: the stored lists outlive the run.
class ContactFormHistoryOffTest : public MainWindowTest
{};

TEST_F(ContactFormHistoryOffTest, StoredListsSurviveARunWithTheFeatureOff)
{
    // The settings file is written before start, so the window comes up with the histories already
    // switched off.
    dir.write(QStringLiteral("settings.ini"), "[appearance]\r\nUseMRUs=0\r\n");
    dir.write(QStringLiteral("phones.note.mru.txt"), "Office\r\nHome\r\n");
    const QString book = sampleBook();
    start();
    ASSERT_TRUE(window->book().Open(book));
    QApplication::setActiveWindow(window.get());
    EXPECT_FALSE(window->commands().isChecked(CommandId::GridUseMRUs));
    ASSERT_TRUE(window->run(QStringLiteral("GridEditAbonent")));
    auto *form = window->findChild<ContactForm *>();
    ASSERT_TRUE(form->isVisible());
    form->cancelEdit();
    EXPECT_FALSE(form->isVisible());
    // The book is marked clean so closing the window does not stop to ask about saving.
    window->book().MarkClean();
    window->close();
    window.reset();
    // A run with the feature off rewrites no stored history and creates no history file that did
    // not exist.
    EXPECT_EQ(TestDir::read(dir.file(QStringLiteral("phones.note.mru.txt"))), QByteArray("Office\r\nHome\r\n"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("address.mru.txt"))));
}

} // namespace
} // namespace WindowTests
