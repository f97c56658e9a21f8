// Sending an SMS from the grid: which command holds Ctrl+Q, what is copied and opened.
#include "OptionsFixture.h"

#include <QClipboard>

namespace {
using namespace WindowTests;

class SmsCommandsTest : public OptionsTest
{
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        // Stops SetUp here if opening the book fails, so no test runs against a window without a
        // book.
        ASSERT_NO_FATAL_FAILURE(startWithBook());
        // Keeps the real clipboard function so TheDigitsGoToTheSystemClipboard can put it back;
        // every other test records copies in copied instead.
        systemClipboard = options().copyToClipboard;
        // Each copy is appended, so copied.size() counts how many times sending reached the copy
        // step.
        options().copyToClipboard = [this](const QString &text) { copied.append(text); };
        // A dialog opened by mistake is closed at once and noted.
        options().runDialog = [this](TfrmOptions &) { ++dialogs; };
    }

    TCommand *send() { return window->commands()[CommandId::ToolsSendSMS]; }
    TCommand *add() { return window->commands()[CommandId::ToolsAddSMSGate]; }
    // Replaces the gateway table in memory without going through the options dialog or the
    // settings file.
    void gates(const TSMSGateTable &table) { settings.SMSGates = table; }
    // updateAll recomputes each command's enabled state and shortcut; processEvents lets the
    // window apply them before the test reads them.
    void refresh()
    {
        window->commands().updateAll();
        QApplication::processEvents();
    }
    // Returns the object names of the visible SMS actions in the grid's data menu, read while the
    // menu is actually open and then closed again.
    QStringList visibleInMenu()
    {
        QMenu *menu = window->gridDataMenu();
        menu->popup(window->grid()->mapToGlobal(QPoint(20, 20)));
        QApplication::processEvents();
        QStringList names;
        // Only the send and add actions are collected, so other menu entries never change the
        // result.
        for (QAction *a : menu->actions())
            if (a->isVisible() && (a == send()->action() || a == add()->action()))
                names.append(a->objectName());
        menu->close();
        QApplication::processEvents();
        return names;
    }

    // Text given to copyToClipboard, in call order.
    QStringList copied;
    // Number of times the options dialog would have been run.
    int dialogs = 0;
    std::function<void(const QString &)> systemClipboard;
};

TEST_F(SmsCommandsTest, CtrlQGoesToSendOrAddByTheCodeOfTheCurrentNumber)
{
    // Only code 888 has a gateway, so Ann's number (which starts with 888) can be sent and Bob's
    // 555 number cannot. Positions 4 to 10 of Ann's number give "1234567".
    gates({{QStringLiteral("888"), QStringLiteral("http://gate.example/sms;1;;4;10;")}});
    const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q);

    goTo(QStringLiteral("Ann"), QStringLiteral("name"));
    refresh();
    EXPECT_TRUE(send()->update());
    EXPECT_EQ(send()->key(), ctrlQ);
    // Exactly one of the two commands holds Ctrl+Q at a time, depending on whether a gateway
    // matches the current number.
    EXPECT_TRUE(add()->key().isEmpty());
    EXPECT_FALSE(add()->update());
    // The menu entries need the phone column, but the shortcut works on any column, as the next
    // press shows.
    EXPECT_TRUE(visibleInMenu().isEmpty()) << "not on the name column";

    // Ctrl+Q runs the send command while on the name column; the URL is opened without the text
    // after ";".
    press(window->grid(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(copied, QStringList{QStringLiteral("1234567")}) << "Ctrl+Q sends from any column";
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://gate.example/sms")});

    goTo(QStringLiteral("Ann"), QStringLiteral("phone"));
    EXPECT_EQ(visibleInMenu(), QStringList{QStringLiteral("ToolsSendSMS")});

    goTo(QStringLiteral("Bob"), QStringLiteral("phone"));
    EXPECT_EQ(visibleInMenu(), QStringList{QStringLiteral("ToolsAddSMSGate")});
    EXPECT_EQ(add()->key(), ctrlQ);
    EXPECT_TRUE(send()->key().isEmpty());
    EXPECT_FALSE(send()->update());
    EXPECT_TRUE(add()->update());

    goTo(QStringLiteral("Bob"), QStringLiteral("name"));
    press(window->grid(), Qt::Key_Q, Qt::ControlModifier);
    // Bob has no gateway, so Ctrl+Q now belongs to add; it runs the dialog, which SetUp turned
    // into a counter.
    EXPECT_EQ(dialogs, 1) << "no gateway for 555: Ctrl+Q adds one";
    // Still only the copy from Ann; adding a gateway copies nothing.
    EXPECT_EQ(copied.size(), 1);
}

TEST_F(SmsCommandsTest, AnEmptyNumberOrAnUnfocusedGridDisablesBoth)
{
    // Cid's number is empty, so no code can match even though a gateway exists.
    gates({{QStringLiteral("888"), QStringLiteral("gate.example;1;;1;99;")}});
    goTo(QStringLiteral("Cid"), QStringLiteral("phone"));
    refresh();
    EXPECT_FALSE(send()->update());
    EXPECT_FALSE(add()->update());
    EXPECT_TRUE(visibleInMenu().isEmpty());
    EXPECT_FALSE(window->run(CommandId::ToolsSendSMS));
    EXPECT_FALSE(window->run(CommandId::ToolsAddSMSGate));

    goTo(QStringLiteral("Ann"), QStringLiteral("phone"));
    ASSERT_TRUE(send()->update());
    // Moving focus to the tree disables both commands, and running one then returns false.
    window->tree()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(send()->update());
    EXPECT_FALSE(add()->update());
    EXPECT_FALSE(window->run(CommandId::ToolsSendSMS));

    // A row being edited has pending changes: neither either.
    window->grid()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(send()->update());
    // While the contacts row is in edit, both commands turn off; cancel drops the edit so later
    // steps see an unedited row.
    storage->contacts().edit();
    EXPECT_FALSE(send()->update());
    EXPECT_FALSE(add()->update());
    storage->contacts().cancel();

    // None of the refused runs had any effect.
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(dialogs, 0);
}

// Both 8 and 88 start Ann's number 888, so the order of the table alone decides which gateway is
// used.
TEST_F(SmsCommandsTest, TheFirstGatewayInTheDialogsOrderWhoseCodeStartsTheNumberIsUsed)
{
    // Written by hand with 88 first; the dialog writes them sorted, 8 first.
    settings.File()->writeString(QStringLiteral("SMSGates"), QStringLiteral("88"),
                                 QStringLiteral("http://eighty-eight.example;1;;1;99;"));
    settings.File()->writeString(QStringLiteral("SMSGates"), QStringLiteral("8"),
                                 QStringLiteral("http://eight.example;1;;1;99;"));
    // Reloading takes the gateways in the order the file holds them, 88 before 8.
    settings.ReloadSMSGates();
    goTo(QStringLiteral("Ann"), QStringLiteral("phone"));
    ASSERT_TRUE(window->run(CommandId::ToolsSendSMS));
    EXPECT_EQ(opened.value(0), "http://eighty-eight.example") << "the file's order";

    // Pressing OK in the options dialog writes the table back sorted, so 8 comes first.
    ASSERT_TRUE(withDialog([&](TfrmOptions &) { clickOk(); }));
    ASSERT_EQ(settings.SMSGates.value(0).first, "8");
    focusGrid();
    ASSERT_TRUE(window->run(CommandId::ToolsSendSMS));
    // opened accumulates across runs, so the second send is at index 1.
    EXPECT_EQ(opened.value(1), "http://eight.example");
}

TEST_F(SmsCommandsTest, TheChosenDigitsAreCopiedAndThePageOpened)
{
    // Each row is a gateway string, followed by the text expected in copied and in opened. The
    // last and fourth-from-last fields are the first and last digit positions, as the row comments
    // show.
    const struct
    {
        const char *gate;
        const char *copied; // nullptr: nothing copied
        const char *opened; // nullptr: nothing opened
    } cases[] = {
        {"http://gate.example;1;;4;10;", "1234567", "http://gate.example"},
        {"http://gate.example;1;+7;4;10;", "+71234567", "http://gate.example"},
        {"http://gate.example;1;;4;99;", "1234567", "http://gate.example"},         // stops at the number's end
        {"http://gate.example;1;pre;8;4;", "pre", "http://gate.example"},           // first beyond last: the prefix
        {"http://gate.example;0;;1;99;", nullptr, "http://gate.example"},           // copying off
        {"sms.example/send?to=;1;;1;3;", "888", "http://www.sms.example/send?to="}, // "www." in front
        {"https://www.gate.example;1;;1;3;", "888", "https://www.gate.example"},
        {"file:///bin/sh;1;;1;3;", "888", nullptr}, // only web pages are opened
    };
    goTo(QStringLiteral("Ann"), QStringLiteral("phone"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gate);
        copied.clear();
        opened.clear();
        // The table is replaced for each case, so no gateway from an earlier case stays behind.
        gates({{QStringLiteral("888"), QString::fromLatin1(c.gate)}});
        ASSERT_TRUE(window->run(CommandId::ToolsSendSMS));
        EXPECT_EQ(copied, c.copied ? QStringList{QString::fromLatin1(c.copied)} : QStringList());
        EXPECT_EQ(opened, c.opened ? QStringList{QString::fromLatin1(c.opened)} : QStringList());
    }
    // No case, not even the one refused for not being a web page, shows a message.
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_F(SmsCommandsTest, TheDigitsGoToTheSystemClipboard)
{
    options().copyToClipboard = systemClipboard;
    gates({{QStringLiteral("888"), QStringLiteral("http://gate.example;1;00;2;5;")}});
    // Text already on the clipboard, so a run that copied nothing would leave "before" and fail.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    goTo(QStringLiteral("Ann"), QStringLiteral("phone"));
    ASSERT_TRUE(window->run(CommandId::ToolsSendSMS));
    // Prefix "00", then digits 2 to 5 of 888… ("8812"), gives "008812".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "008812");
}

TEST_F(SmsCommandsTest, AGatewayWithBadPositionsIsNamedAndNothingHappens)
{
    // The last position "ten" is not a number, so the gateway cannot be used.
    gates({{QStringLiteral("888"), QStringLiteral("http://gate.example;1;;4;ten;")}});
    goTo(QStringLiteral("Ann"), QStringLiteral("phone"));
    ASSERT_TRUE(window->run(CommandId::ToolsSendSMS));
    ASSERT_EQ(prompt.errors.size(), 1);
    // The error names the gateway's code, the field, and the bad value.
    EXPECT_TRUE(prompt.errors.first().contains(QStringLiteral("\"888\""))) << prompt.errors.first().toStdString();
    EXPECT_TRUE(prompt.errors.first().contains(QStringLiteral("last"))) << prompt.errors.first().toStdString();
    EXPECT_TRUE(prompt.errors.first().contains(QStringLiteral("\"ten\""))) << prompt.errors.first().toStdString();
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(SmsCommandsTest, AddingAGatewayForANumberOpensTheSmsPageWithItsCode)
{
    TfrmOptions *shown = nullptr;
    QStringList codesShown;
    // Captures the dialog and the codes it holds while it is open; returning without OK leaves the
    // dialog cancelled.
    options().runDialog = [&](TfrmOptions &d) {
        shown = &d;
        codesShown = codeTexts();
    };
    goTo(QStringLiteral("Bob"), QStringLiteral("phone"));
    ASSERT_TRUE(window->run(CommandId::ToolsAddSMSGate));
    ASSERT_EQ(shown, &dialog());
    EXPECT_EQ(dialog().pages()->currentWidget()->objectName(), "sheetSMS");
    // The SMS page opens with Bob's code 555 already listed.
    EXPECT_EQ(codesShown, QStringList{QStringLiteral("555")});
    EXPECT_TRUE(settings.SMSGates.isEmpty()) << "nothing stored without OK";
}

} // namespace
