// The options dialog through its own widgets, opened by the window's command.
#include "OptionsFixture.h"

namespace {
using namespace WindowTests;

// Three gateways in stored form: after each code come the URL, the copy flag, the prefix and the
// first and last digit positions, in the order that entry() reads back for code 8 further down.
// Code 7 copies positions 1 to 99 with no prefix, code 8 copies 4 to 10 after "+7", and code 9 has
// copying off and a URL without a scheme.
const QByteArray kThreeGates = "[SMSGates]\n"
                               "7=http://seven.example;1;;1;99;\n"
                               "8=http://eight.example;1;+7;4;10;\n"
                               "9=nine.example;0;;2;5;\n";

// The stored 25 is above the spin box maximum of 20, so the box shows 20. OK then writes the shown
// value back, which lowers both the setting and the recent list from 25 to 20.
TEST_F(OptionsTest, ARecentCountOf25ShowsAs20AndOkStores20)
{
    writeSettings("[common]\nRecentListCount=25\n");
    start();
    // Loading keeps the out-of-range 25 as it is: only the dialog's spin box clamps it.
    ASSERT_EQ(settings.RecentListCount, 25);
    EXPECT_TRUE(withDialog([&](TfrmOptions &) {
        EXPECT_EQ(control<QSpinBox>("seRecentListCount")->value(), 20);
        EXPECT_EQ(control<QSpinBox>("seRecentListCount")->maximum(), 20);
        clickOk();
    }));
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(settings.RecentListCount, 20);
    EXPECT_EQ(window->recentBooks()->ShownCount(), 20);

    // Stored with the other preferences at exit.
    window->close();
    // Closing the window writes the settings file. Reading the key with a default of -1 makes a
    // missing key fail the check instead of passing by chance.
    EXPECT_EQ(IniFile(dir.file(QStringLiteral("settings.ini")))
                  .readInteger(QStringLiteral("common"), QStringLiteral("RecentListCount"), -1),
              20);
}

// Each case picks a line from the mask list, or types text, then presses OK. For a list line, only
// the text after "|| " is kept: "Seven digits|| 000-0000;0;_" stores "000-0000;0;_". Typed text is
// stored whole.
TEST_F(OptionsTest, APhoneMaskLineStoresOnlyItsMask)
{
    start();
    const struct
    {
        const char *chosen; // a line of phonemasks.txt, or typed text
        bool typed;
        const char *stored;
    } cases[] = {
        {"Seven digits|| 000-0000;0;_", false, "000-0000;0;_"},
        {"International|| +999 999 999-9999;0;_", false, "+999 999 999-9999;0;_"},
        {"00-00-00;0;", true, "00-00-00;0;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        // Each case opens the dialog again, so every choice starts from what the previous OK
        // stored.
        withDialog([&](TfrmOptions &) {
            auto *box = control<QComboBox>("cbPhoneMask");
            if (c.typed) {
                box->setEditText(QString::fromLatin1(c.chosen));
            } else {
                const int index = box->findText(QString::fromLatin1(c.chosen));
                ASSERT_GE(index, 0);
                box->setCurrentIndex(index);
            }
            clickOk();
        });
        EXPECT_EQ(settings.PhoneMask, QString::fromLatin1(c.stored));
        // Picking or typing a mask leaves masking switched on.
        EXPECT_TRUE(settings.PhoneMasked);
    }

    // The box shows the lines sorted, and the last line holding the mask in use.
    withDialog([&](TfrmOptions &) {
        auto *box = control<QComboBox>("cbPhoneMask");
        QStringList lines;
        for (int i = 0; i < box->count(); ++i)
            lines.append(box->itemText(i));
        QStringList sorted = lines;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // Compares against a copy sorted without regard to case, so a list in any other order
        // fails here.
        EXPECT_EQ(lines, sorted);
        // This opening follows the typed case, so the stored mask is "00-00-00;0;". No list line
        // holds it, so the combo box shows that text alone.
        EXPECT_EQ(box->currentText(), "00-00-00;0;") << "no line holds it: the text alone";
    });
    // The setting is changed directly between openings, so the box must take its selection from
    // the settings at each opening and not from the last OK.
    settings.PhoneMask = QString::fromLatin1(TSettings::kDefaultPhoneMask);
    withDialog([&](TfrmOptions &) {
        EXPECT_EQ(control<QComboBox>("cbPhoneMask")->currentText(),
                  "Ten digits with area code|| !\\(999\\)000-0000;0;");
    });
}

// OK on a dialog the user did not touch changes no mask.
TEST_F(OptionsTest, OkWithoutTouchingTheMaskKeepsIt)
{
    start();
    ASSERT_EQ(settings.PhoneMask, QString::fromLatin1(TSettings::kDefaultPhoneMask));
    ASSERT_TRUE(withDialog([&](TfrmOptions &) { clickOk(); }));
    EXPECT_EQ(settings.PhoneMask, QString::fromLatin1(TSettings::kDefaultPhoneMask));
}

// The book shows Ann's phone through the default mask, "(888)123-4567". A new mask typed while the
// box is unchecked is dropped: OK keeps the old mask, and the grid shows the raw digits
// "8881234567".
TEST_F(OptionsTest, UncheckingTheMaskKeepsItAndTakesItOffTheGrid)
{
    startWithBook();
    ASSERT_EQ(cellText(QStringLiteral("Ann"), QStringLiteral("phone")), "(888)123-4567");
    const QString mask = settings.PhoneMask;
    withDialog([&](TfrmOptions &) {
        EXPECT_TRUE(control<QCheckBox>("cbPhoneMasked")->isChecked());
        clickCheck("cbPhoneMasked");
        control<QComboBox>("cbPhoneMask")->setEditText(QStringLiteral("000-0000;0;"));
        clickOk();
    });
    EXPECT_FALSE(settings.PhoneMasked);
    EXPECT_EQ(settings.PhoneMask, mask) << "unchecked: the mask stays as it was";
    EXPECT_EQ(cellText(QStringLiteral("Ann"), QStringLiteral("phone")), "8881234567");

    // Checking the box again with no new mask brings the old display back, which shows that the
    // old mask was kept while it was off.
    withDialog([&](TfrmOptions &) {
        clickCheck("cbPhoneMasked");
        clickOk();
    });
    EXPECT_EQ(cellText(QStringLiteral("Ann"), QStringLiteral("phone")), "(888)123-4567");
}

// With no gateway yet, the entry fields stay disabled. The add button creates code 999 with
// copying on and positions 1 to 99, selects it, and opens its code editor.
TEST_F(OptionsTest, AddingWithoutAPendingCodeGives999)
{
    start();
    withDialog([&](TfrmOptions &d) {
        EXPECT_FALSE(control<QComboBox>("cbGateURL")->isEnabled()) << "no gateway: no fields";
        showSmsPage();
        QTest::mouseClick(control<QPushButton>("btnAddSMSGate"), Qt::LeftButton);
        EXPECT_EQ(codeTexts(), QStringList{QStringLiteral("999")});
        EXPECT_EQ(codes()->selectedRow(), 0);
        EXPECT_TRUE(codes()->isEditingCode());
        const TSMSGateEntry added = codes()->entry(0);
        EXPECT_EQ(added.CopyFlag, "1");
        EXPECT_EQ(added.DigitsFrom, "1");
        EXPECT_EQ(added.DigitsTo, "99");
        EXPECT_TRUE(control<QComboBox>("cbGateURL")->isEnabled());
        // Esc belongs to the code editor: the edit ends, the dialog stays.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(codes()->isEditingCode());
        EXPECT_TRUE(d.isVisible());
        QTest::keyClick(codes(), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(settings.SMSGates.isEmpty());
}

// Ann's phone begins with 888, and she has no gateway. Ctrl+Q on her name cell opens the dialog on
// the SMS page, with a new 888 entry already selected and its code editor open. Only a URL is
// typed, so OK stores the default fields "1;;1;99;" after it.
TEST_F(OptionsTest, CtrlQOnANumberWithoutGatewayAddsOneWithItsCode)
{
    startWithBook();
    goTo(QStringLiteral("Ann"), QStringLiteral("name"));
    bool sawSmsPage = false;
    ASSERT_TRUE(withDialog(
        [&](TfrmOptions &d) {
            sawSmsPage = d.pages()->currentWidget()->objectName() == QStringLiteral("sheetSMS");
            EXPECT_EQ(codeTexts(), QStringList{QStringLiteral("888")});
            EXPECT_EQ(codes()->selectedRow(), 0);
            EXPECT_TRUE(codes()->isEditingCode());
            control<QComboBox>("cbGateURL")->setEditText(QStringLiteral("sms.example/send"));
            clickOk();
        },
        [&] { press(window->grid(), Qt::Key_Q, Qt::ControlModifier); }))
        << "Ctrl+Q on the name column opens the dialog";
    EXPECT_TRUE(sawSmsPage);
    ASSERT_EQ(settings.SMSGates.size(), 1);
    EXPECT_EQ(settings.SMSGates[0], qMakePair(QStringLiteral("888"), QStringLiteral("sms.example/send;1;;1;99;")));

    // The code was asked for once: the add button then gives 999 again.
    withDialog([&](TfrmOptions &d) {
        // The second opening shows the SMS page again, at tab index 1, where the previous opening
        // was left.
        EXPECT_EQ(d.pages()->currentIndex(), 1) << "the page stays as it was left";
        QTest::mouseClick(control<QPushButton>("btnAddSMSGate"), Qt::LeftButton);
        // The 888 from Ctrl+Q was used once. This add falls back to 999, and the list keeps its
        // codes sorted.
        EXPECT_EQ(codeTexts(), (QStringList{QStringLiteral("888"), QStringLiteral("999")}));
    });
}

// Deleting removes the selected row. The selection then moves to the row now at the same index, or
// to the new last row when the deleted row was last. The URL box follows the selection each time.
TEST_F(OptionsTest, DeletingSelectsTheEntryNowThereOrTheNewLast)
{
    writeSettings(kThreeGates);
    start();
    withDialog([&](TfrmOptions &) {
        auto *remove = control<QPushButton>("btnDeleteSMSGate");
        ASSERT_EQ(codeTexts(), (QStringList{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")}));
        EXPECT_EQ(codes()->selectedRow(), 0) << "the first is selected at the opening";

        codes()->selectRow(1);
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_EQ(codeTexts(), (QStringList{QStringLiteral("7"), QStringLiteral("9")}));
        EXPECT_EQ(codes()->selectedRow(), 1) << "the entry now at that place";
        EXPECT_EQ(control<QComboBox>("cbGateURL")->currentText(), "nine.example");

        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_EQ(codeTexts(), QStringList{QStringLiteral("7")});
        EXPECT_EQ(codes()->selectedRow(), 0) << "the new last";
        EXPECT_EQ(control<QComboBox>("cbGateURL")->currentText(), "http://seven.example");
        EXPECT_TRUE(remove->isEnabled());

        // Removing the only entry leaves no selection, so every entry field and the delete button
        // are disabled until an entry is added again.
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_TRUE(codeTexts().isEmpty());
        EXPECT_EQ(codes()->selectedRow(), -1);
        for (const char *name : {"cbGateURL", "cbCopyToClipboard", "gbClipboard", "btnDeleteSMSGate"})
            EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;
        EXPECT_FALSE(control<QLineEdit>("edtFrom")->isEnabled());
    });
}

// Code 8 copies positions 4 to 10 of the sample number "8123456789", which gives "3456789", and
// puts "+7" in front: "+73456789". Turning copying off only greys out the fields. The entry still
// keeps its prefix and positions, and they are stored with the flag "0".
TEST_F(OptionsTest, CopyingOffDisablesTheClipboardFieldsButKeepsTheirValues)
{
    writeSettings(kThreeGates);
    start();
    withDialog([&](TfrmOptions &d) {
        showSmsPage();
        codes()->selectRow(1); // 8: copies from 4 to 10 after "+7"
        EXPECT_TRUE(control<QGroupBox>("gbClipboard")->isEnabled());
        EXPECT_EQ(d.sampleNumber(), "8123456789");
        EXPECT_EQ(d.preview(), "+73456789");
        clickCheck("cbCopyToClipboard");
        for (const char *name : {"edtFrom", "edtTo", "edtPrefix", "lblPreviewWindow"})
            EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;
        EXPECT_EQ(control<QLineEdit>("edtPrefix")->text(), "+7");
        const TSMSGateEntry entry = codes()->entry(1);
        EXPECT_EQ(entry.CopyFlag, "0");
        EXPECT_EQ(entry.Prefix, "+7");
        EXPECT_EQ(entry.DigitsFrom, "4");
        EXPECT_EQ(entry.DigitsTo, "10");

        // Another entry and back: the fields show what the entry keeps.
        codes()->selectRow(0);
        EXPECT_TRUE(control<QLineEdit>("edtFrom")->isEnabled());
        codes()->selectRow(1);
        EXPECT_FALSE(control<QCheckBox>("cbCopyToClipboard")->isChecked());
        EXPECT_EQ(control<QLineEdit>("edtTo")->text(), "10");
        clickOk();
    });
    // OK writes the settings file: the copy flag is the only field of code 8 that changed.
    EXPECT_EQ(
        IniFile(dir.file(QStringLiteral("settings.ini"))).readString(QStringLiteral("SMSGates"), QStringLiteral("8")),
        "http://eight.example;0;+7;4;10;");
}

// Code 7 is renamed by double click and code 8 by F2, and both become "5". Saving keeps one key
// for the code, which takes the value of the later entry (the former 8). So the file holds two
// keys, 5 and 9, and the settings in memory match the file.
TEST_F(OptionsTest, TwoCodesEditedToTheSameTextAreStoredAsOneKey)
{
    writeSettings(kThreeGates);
    start();
    TSMSGateEntry last;
    withDialog([&](TfrmOptions &) {
        // A double click on 7, then F2 on 8; both become 5.
        showSmsPage();
        QListWidget *list = codes();
        const QPoint onSeven = list->visualItemRect(list->item(0)).center();
        // The press selects row 0 before the double click's event, which opens the editor on code
        // 7.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onSeven); // a double click's first half
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onSeven);
        typeCode(QStringLiteral("5"));
        ASSERT_EQ(codeTexts(), (QStringList{QStringLiteral("5"), QStringLiteral("8"), QStringLiteral("9")}));
        codes()->selectRow(1);
        QTest::keyClick(list, Qt::Key_F2);
        typeCode(QStringLiteral("5"));
        ASSERT_EQ(codeTexts(), (QStringList{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("9")}));
        last = codes()->entry(1);
        clickOk();
    });
    const QList<IniFile::KeyValue> stored =
        IniFile(dir.file(QStringLiteral("settings.ini"))).sectionValues(QStringLiteral("SMSGates"));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0], qMakePair(QStringLiteral("5"), GateValueOf(last))) << "the value of the last of them";
    EXPECT_EQ(stored[1].first, "9");
    EXPECT_EQ(settings.SMSGates, stored);
}

// Code 9 is selected (row 2). A letter key is ignored, while a digit opens the editor with that
// digit in place of the code, so Return turns 9 into 4. The list then sorts to 4, 7, 8, and the
// selection moves with the entry to row 0.
TEST_F(OptionsTest, CodesAreEditedByDigitsAndBackspaceAndRefusedWhenTheyCannotBeKeys)
{
    writeSettings(kThreeGates);
    start();
    withDialog([&](TfrmOptions &) {
        showSmsPage();
        QListWidget *list = codes();
        list->setFocus();
        codes()->selectRow(2);
        QTest::keyClick(list, Qt::Key_A);
        EXPECT_FALSE(codes()->isEditingCode()) << "letters do nothing in the list";
        QTest::keyClick(list, Qt::Key_4);
        ASSERT_TRUE(codes()->isEditingCode()) << "a digit starts the edit";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(codeTexts(), (QStringList{QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("8")}))
            << "the typed digit replaced the code, and the list sorted again";
        EXPECT_EQ(codes()->selectedRow(), 0) << "the selection follows the entry";
        EXPECT_EQ(control<QComboBox>("cbGateURL")->currentText(), "nine.example");

        // Backspace opens the editor with the code cleared. Confirming an empty code keeps the old
        // one and shows no message.
        QTest::keyClick(list, Qt::Key_Backspace);
        ASSERT_TRUE(codes()->isEditingCode()) << "Backspace starts the edit";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(codeTexts().first(), "4") << "an empty code is refused";
        EXPECT_TRUE(prompt.messages.isEmpty());

        // Each of these texts holds a character that cannot be part of a key in the settings file:
        // an equals sign, brackets, a leading space or a semicolon. Each is refused with exactly
        // one message that names it, so four messages in all.
        for (const char *bad : {"4=1", "[4]", " 4", "4;"}) {
            codes()->editCode(0);
            typeCode(QString::fromLatin1(bad));
            EXPECT_EQ(codeTexts().first(), "4") << bad;
            ASSERT_FALSE(prompt.messages.isEmpty()) << bad;
            EXPECT_TRUE(prompt.messages.last().contains(QString::fromLatin1(bad)))
                << prompt.messages.last().toStdString();
        }
        EXPECT_EQ(prompt.messages.size(), 4);

        // ";" separates the stored fields: the fields refuse it.
        codes()->selectRow(1); // 7, which copies: its clipboard fields are open
        // Typed semicolons are dropped from the prefix and the URL as the keys arrive: "00;1"
        // becomes "001". The entry takes the filtered text at once.
        auto *prefix = control<QLineEdit>("edtPrefix");
        prefix->clear();
        QTest::keyClicks(prefix, QStringLiteral("00;1"));
        EXPECT_EQ(prefix->text(), "001");
        auto *url = control<QComboBox>("cbGateURL");
        url->lineEdit()->clear();
        QTest::keyClicks(url->lineEdit(), QStringLiteral("a.example/x;y"));
        EXPECT_EQ(url->currentText(), "a.example/xy");
        EXPECT_EQ(codes()->entry(1).URL, "a.example/xy");
        EXPECT_EQ(codes()->entry(1).Prefix, "001");
    });
}

// The work lambda changes every area of the dialog: it adds and deletes gateways, edits a URL, and
// changes the recent count, the language and mask switching. Cancel, and then Esc while the focus
// is in the spin box, must both leave the settings and the file byte for byte unchanged.
TEST_F(OptionsTest, CancelAndEscStoreNothing)
{
    writeSettings(QByteArray("[common]\nRecentListCount=7\nLanguage=english\n") + kThreeGates);
    start();
    const QByteArray before = settingsFile();
    const TSMSGateTable gates = settings.SMSGates;
    const auto work = [&] {
        showSmsPage();
        QTest::mouseClick(control<QPushButton>("btnAddSMSGate"), Qt::LeftButton);
        typeCode(QStringLiteral("66"));
        control<QComboBox>("cbGateURL")->setEditText(QStringLiteral("changed.example"));
        codes()->selectRow(codes()->count() - 1);
        QTest::mouseClick(control<QPushButton>("btnDeleteSMSGate"), Qt::LeftButton);
        control<QSpinBox>("seRecentListCount")->setValue(3);
        control<QComboBox>("cbLanguage")
            ->setCurrentIndex(control<QComboBox>("cbLanguage")->findText(QStringLiteral("german")));
        clickCheck("cbPhoneMasked");
    };
    withDialog([&](TfrmOptions &) {
        work();
        clickCancel();
    });
    // The second opening must show the stored three codes, not the list left behind by the
    // cancelled opening.
    withDialog([&](TfrmOptions &d) {
        EXPECT_EQ(codeTexts(), (QStringList{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")}))
            << "the next opening shows the table again";
        work();
        control<QSpinBox>("seRecentListCount")->setFocus();
        QTest::keyClick(control<QSpinBox>("seRecentListCount"), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
    });
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(settings.SMSGates, gates);
    EXPECT_EQ(settings.RecentListCount, 7);
    EXPECT_EQ(settings.Language.Name(), "english");
    EXPECT_TRUE(settings.PhoneMasked);
}

// The new 999 code is replaced by "31" in its editor. Ctrl+Enter both confirms that edit and
// accepts the dialog, so the stored table holds 31 and not 999.
TEST_F(OptionsTest, CtrlEnterIsOkEvenWhileACodeIsBeingEdited)
{
    start();
    withDialog([&](TfrmOptions &d) {
        showSmsPage();
        QTest::mouseClick(control<QPushButton>("btnAddSMSGate"), Qt::LeftButton);
        QLineEdit *editor = codes()->codeEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("31"));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    ASSERT_EQ(settings.SMSGates.size(), 1);
    EXPECT_EQ(settings.SMSGates[0].first, "31");
}

// Loads German beside the English in use, and first makes sure the two differ for "File" so the
// checks below can tell them apart. After OK, the menu, the commands and the dialog, with its
// title, check box and tab, all show the German texts without a restart.
TEST_F(OptionsTest, SwitchingTheLanguageRenamesTheOpenWindowAtOnce)
{
    start();
    TLanguage german;
    german.Load(settings.Files.dataFolder(), QStringLiteral("german"));
    ASSERT_NE(german.Text(QStringLiteral("File")), settings.Language.Text(QStringLiteral("File")));
    withDialog([&](TfrmOptions &) {
        auto *languages = control<QComboBox>("cbLanguage");
        EXPECT_EQ(languages->currentText(), "english");
        EXPECT_GE(languages->findText(QStringLiteral("german")), 0);
        languages->setCurrentIndex(languages->findText(QStringLiteral("german")));
        clickOk();
    });
    EXPECT_EQ(settings.Language.Name(), "german");
    EXPECT_EQ(window->menuBar()->actions().first()->text(), german.Text(QStringLiteral("File")));
    EXPECT_EQ(window->commands()[CommandId::FileOpen]->caption(), german.Text(QStringLiteral("FileOpen")));
    EXPECT_EQ(dialog().windowTitle(), german.Text(QStringLiteral("frmOptions")));
    EXPECT_EQ(control<QCheckBox>("cbPhoneMasked")->text(), german.Text(QStringLiteral("cbPhoneMasked")));
    EXPECT_EQ(dialog().pages()->tabText(0), german.Text(QStringLiteral("sheetGeneral")));
}

// Adding then Esc leaves code 999 selected with no edit open. Its sample number "9991234567" is
// shown through the default mask as "(999)123-4567". Positions 1 to 99 give the whole number as
// the preview.
TEST_F(OptionsTest, ThePreviewFollowsTheFieldsThroughThePhoneMask)
{
    start();
    withDialog([&](TfrmOptions &d) {
        showSmsPage();
        QTest::mouseClick(control<QPushButton>("btnAddSMSGate"), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(d.sampleNumber(), "9991234567");
        EXPECT_EQ(control<QLineEdit>("edtPhoneSample")->text(), "(999)123-4567");
        EXPECT_EQ(d.preview(), "9991234567");

        auto *from = control<QLineEdit>("edtFrom");
        auto *to = control<QLineEdit>("edtTo");
        from->clear();
        QTest::keyClicks(from, QStringLiteral("4"));
        to->clear();
        QTest::keyClicks(to, QStringLiteral("10"));
        // Positions 4 to 10 of "9991234567" are "1234567". The prefix is then put in front of
        // them.
        EXPECT_EQ(d.preview(), "1234567");
        QTest::keyClicks(control<QLineEdit>("edtPrefix"), QStringLiteral("+7"));
        EXPECT_EQ(d.preview(), "+71234567");
        QTest::keyClicks(to, QStringLiteral("5"));
        // The position fields take at most two digits, so a third digit typed into "10" is
        // refused.
        EXPECT_EQ(to->text(), "10") << "two digits at most";
        to->clear();
        // While a position is empty, the preview keeps its last value instead of going blank.
        EXPECT_EQ(d.preview(), "+71234567") << "an empty position leaves the preview";

        // Changing the code to 8 changes the sample to "8123456789". With positions 4 to 99 this
        // gives "3456789" after the prefix.
        codes()->editCode(0);
        typeCode(QStringLiteral("8"));
        to->setText(QStringLiteral("99"));
        EXPECT_EQ(d.sampleNumber(), "8123456789");
        EXPECT_EQ(d.preview(), "+73456789");
    });
}

// The first position of gateway 888 is "four". Opening the dialog reports it once, naming the
// code, the field and the value, and still opens. While the value is bad, the preview is empty.
// Typing 4 gives positions 4 to 10 of "8881234567", which are "1234567". The corrected entry is
// stored, and OK adds no second message and no error.
TEST_F(OptionsTest, BadPositionsAreNamedOnceAndCanBeCorrected)
{
    writeSettings("[SMSGates]\n7=seven.example;1;;1;99;\n888=eight.example;1;;four;10;\n");
    start();
    ASSERT_TRUE(withDialog([&](TfrmOptions &d) {
        ASSERT_EQ(prompt.messages.size(), 1);
        const QString message = prompt.messages.first();
        EXPECT_TRUE(message.contains(QStringLiteral("\"888\""))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("first"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("\"four\""))) << message.toStdString();

        codes()->selectRow(1);
        auto *from = control<QLineEdit>("edtFrom");
        EXPECT_EQ(from->text(), "four");
        EXPECT_EQ(d.preview(), "");
        from->clear();
        QTest::keyClicks(from, QStringLiteral("4"));
        EXPECT_EQ(d.preview(), "1234567");
        clickOk();
    })) << "the dialog opens all the same";
    EXPECT_EQ(settings.SMSGates.value(1), qMakePair(QStringLiteral("888"), QStringLiteral("eight.example;1;;4;10;")));
    EXPECT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.errors.isEmpty());
}

// Without the mask list file, the command shows one error naming that file, and withDialog reports
// that no dialog opened.
TEST_F(OptionsTest, WithoutThePhoneMaskListTheDialogDoesNotOpen)
{
    QFile::remove(dir.file(QStringLiteral("phonemasks.txt")));
    start();
    EXPECT_FALSE(withDialog([](TfrmOptions &) {}));
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_TRUE(prompt.errors.first().contains(QStringLiteral("phonemasks.txt")))
        << prompt.errors.first().toStdString();
}

// A folder at the path of the settings file makes the write fail. The error names the path and
// comes with a non-empty detail. The deletion of code 7 still applies to the gateways in use, and
// the folder is left where it was until the cleanup removes it.
TEST_F(OptionsTest, AFailedGatewayWriteIsReportedAndTheGatewaysStayInUse)
{
    writeSettings(kThreeGates);
    start();
    // A folder where the file was: nothing can be written in its place.
    const QString path = dir.file(QStringLiteral("settings.ini"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    withDialog([&](TfrmOptions &) {
        codes()->selectRow(0);
        QTest::mouseClick(control<QPushButton>("btnDeleteSMSGate"), Qt::LeftButton);
        clickOk();
    });
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_TRUE(prompt.errors.first().contains(path)) << prompt.errors.first().toStdString();
    EXPECT_FALSE(prompt.details.first().isEmpty()) << "the reason goes with it";
    EXPECT_TRUE(QFileInfo(path).isDir());
    const TSMSGateTable expected = {{QStringLiteral("8"), QStringLiteral("http://eight.example;1;+7;4;10;")},
                                    {QStringLiteral("9"), QStringLiteral("nine.example;0;;2;5;")}};
    EXPECT_EQ(settings.SMSGates, expected);
    QDir(path).removeRecursively();
}

// The real modal loop: Esc from inside it ends it without storing.
TEST_F(OptionsTest, TheCommandShowsTheDialogModally)
{
    start();
    const TSMSGateTable gates = settings.SMSGates;
    bool wasModal = false;
    // A zero-delay timer runs only once an event loop runs, which is inside the dialog's own modal
    // loop started by run. From there it checks which widget is modal and sends Esc to it.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        wasModal = modal == &dialog();
        if (modal)
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTimer guard; // ends the loop should the key not arrive, so the test fails instead of hanging
    guard.setSingleShot(true);
    // Rejecting ends the modal loop after ten seconds, so run returns and the checks below fail if
    // the Esc never arrives.
    QObject::connect(&guard, &QTimer::timeout, [&] { dialog().reject(); });
    guard.start(10000);
    window->run(CommandId::OptionsAdditional);
    guard.stop();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(dialog().result(), QDialog::Rejected);
    // Esc rejects the dialog, so the gateway table must be the same as before the command.
    EXPECT_EQ(settings.SMSGates, gates);
}

} // namespace
