// Every command key pressed wherever the focus can be: the group tree, the grid (browsing,
// with a row being edited, with the cell editor open), the contact form and, without a
// book, the empty contact area. Each command's handler is replaced by a note of its name,
// so a key that would open a dialog or close the window only says which command it ran.
#include "WindowFixture.h"

#include "app/shell/EmptyState.h"
#include "contact/ContactForm.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <map>

namespace {

using namespace WindowTests;

enum Pane { Tree, Grid, RowEdited, CellEditor, Form, PaneCount };
const char *const kPaneNames[PaneCount] = {"tree", "grid", "grid with a row being edited", "cell editor",
                                           "contact form"};

struct KeyCase
{
    const char *keys; // as a user would name them, for the failure message
    int key;
    Qt::KeyboardModifiers modifiers;
    // The commands run in each pane, comma-separated; "" for none; null: not pressed there.
    std::array<const char *, PaneCount> ran;
};

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;
const Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

// With the sample book open, Friends selected with its sub-groups, Ann's name cell current,
// text on the clipboard, no SMS gateway. The form takes no window key at all.
const KeyCase kKeyCases[] = {
    // the keys, the key, its modifiers, then what runs in the tree / grid / row edited /
    // cell editor / form
    {"Ctrl+Alt+N", Qt::Key_N, kCtrlAlt, {"FileNew", "FileNew", "FileNew", "FileNew", ""}},
    {"Ctrl+O", Qt::Key_O, kCtrl, {"FileOpen", "FileOpen", "FileOpen", "FileOpen", ""}},
    {"Ctrl+S", Qt::Key_S, kCtrl, {"FileSave", "FileSave", "FileSave", "FileSave", ""}},
    {"Ctrl+Alt+S", Qt::Key_S, kCtrlAlt, {"FileSaveAs", "FileSaveAs", "FileSaveAs", "FileSaveAs", ""}},
    {"Ctrl+P", Qt::Key_P, kCtrl, {"FilePrint", "FilePrint", "FilePrint", "FilePrint", ""}},
    {"F10", Qt::Key_F10, kNone, {"FileExit", "FileExit", "FileExit", "FileExit", ""}},
    {"Ctrl+F", Qt::Key_F, kCtrl, {"SearchFind", "SearchFind", "SearchFind", "SearchFind", ""}},
    {"F3", Qt::Key_F3, kNone, {"SearchFindNext", "SearchFindNext", "SearchFindNext", "SearchFindNext", ""}},
    {"Ctrl+Alt+F",
     Qt::Key_F,
     kCtrlAlt,
     {"SearchFindIncremental", "SearchFindIncremental", "SearchFindIncremental", "SearchFindIncremental", ""}},
    {"Ctrl+U",
     Qt::Key_U,
     kCtrl,
     {"OptionsShowUnderlying", "OptionsShowUnderlying", "OptionsShowUnderlying", "OptionsShowUnderlying", ""}},
    {"Ctrl+Alt+O",
     Qt::Key_O,
     kCtrlAlt,
     {"OptionsAdditional", "OptionsAdditional", "OptionsAdditional", "OptionsAdditional", ""}},
    {"F1", Qt::Key_F1, kNone, {"HelpContents", "HelpContents", "HelpContents", "HelpContents", ""}},
    {"Ctrl+Alt+A", Qt::Key_A, kCtrlAlt, {"HelpAbout", "HelpAbout", "HelpAbout", "HelpAbout", ""}},
    // One key, a command per pane.
    {"Ctrl+N", Qt::Key_N, kCtrl, {"GroupsAddNew", "GridNewAbonent", "", "GridNewAbonent", ""}},
    {"Del", Qt::Key_Delete, kNone, {"GroupsDelete", "GridDelete", "", "", ""}},
    {"keypad Del", Qt::Key_Delete, kKeypad, {"", "GridDelete", "", "", ""}},
    {"F2", Qt::Key_F2, kNone, {"GroupsRename", "", "", "", ""}},
    {"keypad /", Qt::Key_Slash, kKeypad, {"GroupsCollapseAll", "", "", "", ""}},
    {"keypad *", Qt::Key_Asterisk, kKeypad, {"GroupsExpandAll", "", "", "", ""}},
    // The contact commands.
    {"Ctrl+E", Qt::Key_E, kCtrl, {"GridEditAbonent", "GridEditAbonent", "", "GridEditAbonent", ""}},
    {"Ctrl+F2", Qt::Key_F2, kCtrl, {"", "GridEditAbonent", "", "GridEditAbonent", ""}},
    // In the cell editor twice: the editor's Enter ends the edit and then reaches the grid
    // (the second finds the form showing). In the form Enter is the form's own: it saves.
    {"Alt+Enter", Qt::Key_Return, kAlt, {"", "GridEditAbonent", "", "GridEditAbonent,GridEditAbonent", nullptr}},
    {"Ctrl+C", Qt::Key_C, kCtrl, {"GridCopy", "GridCopy", "GridCopy", "", ""}},
    {"Ctrl+V", Qt::Key_V, kCtrl, {"GridPaste", "GridPaste", "GridPaste", "", ""}},
    {"Ctrl+A", Qt::Key_A, kCtrl, {"GridSelectAll", "GridSelectAll", "GridSelectAll", "", ""}},
    {"F5", Qt::Key_F5, kNone, {"GridSaveAs", "GridSaveAs", "GridSaveAs", "", ""}},
    {"Ctrl+H", Qt::Key_H, kCtrl, {"", "GridTitlesToggleVisibility", "GridTitlesToggleVisibility", "", ""}},
    {"Ctrl+Q", Qt::Key_Q, kCtrl, {"", "ToolsAddSMSGate", "", "", ""}},
};

class KeyTableTest : public OpenBookTest
{
protected:
    void SetUp() override
    {
        OpenBookTest::SetUp();
        if (HasFatalFailure())
            return;
        QGuiApplication::clipboard()->setText(QStringLiteral("Zed"));
        settings.SMSGates.clear();
        for (TCommand *command : window->commands().all()) {
            originals[command->id()] = command->handler;
            command->handler = [this, command] { ran.append(command->name()); };
        }
    }
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        OpenBookTest::TearDown();
    }

    TContactGrid *grid() const { return window->grid(); }

    // Ann's name cell current, nothing edited, the focus where the pane wants it; the
    // widget that has the focus.
    QWidget *focusIn(Pane pane)
    {
        if (pane == Form)
            return formFocus();
        if (pane == Tree) {
            window->tree()->setFocus();
            QApplication::processEvents();
            return window->tree();
        }
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(0, grid()->columnOfField(QStringLiteral("name"))));
        QApplication::processEvents();
        if (pane == RowEdited)
            storage->contacts().edit();
        if (pane == CellEditor) {
            press(grid(), Qt::Key_F2);
            if (!window->cellEditor() || !grid()->isAncestorOf(QApplication::focusWidget()))
                return nullptr;
            return QApplication::focusWidget();
        }
        return grid();
    }

    QWidget *formFocus()
    {
        ContactForm *form = window->findChild<ContactForm *>();
        if (!form || !form->isShowing())
            return nullptr;
        form->nameEdit()->setFocus();
        QApplication::processEvents();
        return form->nameEdit();
    }

    // Back to no cell editor and no row being edited.
    void settle(Pane pane)
    {
        QApplication::processEvents();
        if (pane == Form)
            return;
        if (window->cellEditor() && QApplication::focusWidget())
            press(QApplication::focusWidget(), Qt::Key_Escape);
        if (storage->contacts().isEditing())
            storage->contacts().cancel();
        QApplication::processEvents();
    }

    void pressEveryKeyIn(Pane pane)
    {
        for (const KeyCase &c : kKeyCases) {
            if (!c.ran[pane])
                continue;
            QWidget *target = focusIn(pane);
            ASSERT_NE(target, nullptr) << kPaneNames[pane];
            ran.clear();
            press(target, c.key, c.modifiers);
            const QStringList expected = QString::fromLatin1(c.ran[pane]).split(u',', Qt::SkipEmptyParts);
            EXPECT_EQ(ran, expected) << c.keys << " in the " << kPaneNames[pane];
            settle(pane);
        }
    }

    std::map<CommandId, std::function<void()>> originals;
    QStringList ran;
};

TEST_F(KeyTableTest, EveryCommandKeyRunsItsCommandInEachPane)
{
    for (Pane pane : {Tree, Grid, RowEdited, CellEditor}) {
        pressEveryKeyIn(pane);
        ASSERT_FALSE(HasFatalFailure());
    }

    // The contact form is a window of its own: the main window's keys stay out of it.
    originals[CommandId::GridEditAbonent]();
    ContactForm *form = window->findChild<ContactForm *>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isShowing());
    pressEveryKeyIn(Form);
    form->cancelEdit();
    QApplication::processEvents();
    EXPECT_FALSE(form->isShowing());
    EXPECT_TRUE(prompt.unexpected.isEmpty()) << prompt.unexpected.join(u'\n').toStdString();
}

// Without a book the focus is on the empty contact area: the pane's keys find nothing to
// act on, the window's keys still run.
TEST_F(MainWindowTest, WithoutABookOnlyTheWindowsKeysRun)
{
    start();
    QApplication::setActiveWindow(window.get());
    QStringList ran;
    for (TCommand *command : window->commands().all())
        command->handler = [&ran, command] { ran.append(command->name()); };
    QPushButton *newBook = window->emptyState()->newButton();
    ASSERT_TRUE(newBook->isVisible());
    const struct
    {
        const char *keys;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *ran;
    } cases[] = {
        {"Ctrl+Alt+N", Qt::Key_N, kCtrlAlt, "FileNew"},
        {"Ctrl+O", Qt::Key_O, kCtrl, "FileOpen"},
        {"F1", Qt::Key_F1, kNone, "HelpContents"},
        {"F10", Qt::Key_F10, kNone, "FileExit"},
        {"Ctrl+N", Qt::Key_N, kCtrl, ""},
        {"Del", Qt::Key_Delete, kNone, ""},
        {"Ctrl+E", Qt::Key_E, kCtrl, ""},
        {"Ctrl+A", Qt::Key_A, kCtrl, ""},
        {"Ctrl+Q", Qt::Key_Q, kCtrl, ""},
        {"keypad *", Qt::Key_Asterisk, kKeypad, ""},
    };
    for (const auto &c : cases) {
        newBook->setFocus();
        QApplication::processEvents();
        ran.clear();
        press(newBook, c.key, c.modifiers);
        EXPECT_EQ(ran, *c.ran ? QStringList{QString::fromLatin1(c.ran)} : QStringList()) << c.keys;
    }
    for (TCommand *command : window->commands().all())
        command->handler = {};
}

// The key each command shows in the menus, as a user reads it; the rest show none. Without
// a book the two SMS commands both still hold Ctrl+Q (a current phone number moves it).
TEST_F(MainWindowTest, TheMenusShowEachCommandsKey)
{
    start();
    const std::map<QString, QString> keys = {
        {"FileNew", "Ctrl+Alt+N"},
        {"FileOpen", "Ctrl+O"},
        {"FileSave", "Ctrl+S"},
        {"FileSaveAs", "Ctrl+Alt+S"},
        {"FilePrint", "Ctrl+P"},
        {"FileExit", "F10"},
        {"SearchFind", "Ctrl+F"},
        {"SearchFindNext", "F3"},
        {"SearchFindIncremental", "Ctrl+Alt+F"},
        {"OptionsShowUnderlying", "Ctrl+U"},
        {"OptionsAdditional", "Ctrl+Alt+O"},
        {"HelpAbout", "Ctrl+Alt+A"},
        {"GroupsAddNew", "Ctrl+N"},
        {"GroupsRename", "F2"},
        {"GroupsDelete", "Del"},
        {"GroupsCollapseAll", "Num+/"},
        {"GroupsExpandAll", "Num+*"},
        {"GridEditAbonent", "Ctrl+E"},
        {"GridNewAbonent", "Ctrl+N"},
        {"GridDelete", "Del"},
        {"GridCopy", "Ctrl+C"},
        {"GridPaste", "Ctrl+V"},
        {"GridSelectAll", "Ctrl+A"},
        {"GridSaveAs", "F5"},
        {"GridTitlesToggleVisibility", "Ctrl+H"},
        {"ToolsSendSMS", "Ctrl+Q"},
        {"ToolsAddSMSGate", "Ctrl+Q"},
    };
    int keyed = 0;
    for (TCommand *command : window->commands().all()) {
        const auto it = keys.find(command->name());
        const QString expected = it == keys.end() ? QString() : it->second;
        keyed += it != keys.end();
        EXPECT_EQ(command->key().toString(QKeySequence::PortableText), expected) << command->name().toStdString();
        // The menu entry shows the key after a tab.
        EXPECT_EQ(command->action()->text().section(u'\t', 1), command->key().toString(QKeySequence::NativeText))
            << command->name().toStdString();
    }
    EXPECT_EQ(keyed, int(keys.size())) << "every command named above is registered";
}

} // namespace
