// The contact form driven through its widgets and keys on the sample book; the book's
// database is read afterwards.
#include "ContactFormFixture.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QCompleter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTextCursor>

namespace WindowTests {
namespace {

TEST_F(ContactFormTest, ANewContactWithOnlyANameGetsOneEmptyRow)
{
    window->tree()->selectGroup(group(3));
    openForm(QStringLiteral("GridNewAbonent"));
    EXPECT_EQ(form()->windowTitle(), QStringLiteral("New contact"));
    EXPECT_FALSE(form()->saveButton()->isEnabled());
    type(QStringLiteral("Eve"));
    EXPECT_TRUE(form()->saveButton()->isEnabled());
    key(Qt::Key_Return); // no data row in editing: Enter saves
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select group_id from subscribers where name = 'Eve'")), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("select subscriber_id from subscribers where name = 'Eve'")), QStringLiteral("4"));
    EXPECT_EQ(dataRows(QStringLiteral("Eve")), (QList<QStringList>{{"<null>", "False", "True"}}));
    EXPECT_EQ(expandValue(QStringLiteral("Eve")), QStringLiteral("0"));
    EXPECT_EQ(window->book().State(), bsModified);
    EXPECT_EQ(gridNames(), (QStringList{"Dan", "Eve"}));
    EXPECT_EQ(storage->currentContactId(), 4);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
}

TEST_F(ContactFormTest, ASecondPhoneCollapsesAOneRowContact)
{
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    EXPECT_EQ(form()->windowTitle(), QStringLiteral("Edit contact"));
    EXPECT_EQ(form()->nameEdit()->toPlainText(), QStringLiteral("Ann"));
    EXPECT_EQ(form()->rowsAtShow(), 1);
    focusGrid(Kind::Phones);
    ASSERT_NE(grid(Kind::Phones)->cellEditor(), nullptr);
    EXPECT_EQ(currentField(Kind::Phones), QStringLiteral("phone"));
    key(Qt::Key_Down); // after the last row: a new one
    EXPECT_EQ(grid(Kind::Phones)->model()->rowCount(), 2);
    EXPECT_EQ(grid(Kind::Phones)->currentIndex().row(), 1);
    type(QStringLiteral("2125551234"));
    key(Qt::Key_Return, Qt::ControlModifier);
    expectClosedCleanly();
    EXPECT_EQ(dataRows(QStringLiteral("Ann")),
              (QList<QStringList>{{"111", "<null>", "True"}, {"2125551234", "True", "False"}}));
    EXPECT_EQ(expandValue(QStringLiteral("Ann")), QStringLiteral("-1"));
}

TEST_F(ContactFormTest, ThreeRowsToTwoKeepTheExpansionAndAMainRow)
{
    storage->connection().execute(
        QStringLiteral("insert into data (subscriber_id, phone, isMain) values (3, '777', 0)"));
    storage->connection().execute(
        QStringLiteral("insert into data (subscriber_id, phone, isMain) values (3, '888', 0)"));
    storage->connection().execute(QStringLiteral("update subscribers set expand_value = 3 where subscriber_id = 3"));
    selectContact(3, QStringLiteral("Dan"));
    openForm(QStringLiteral("GridEditAbonent"));
    EXPECT_EQ(form()->rowsAtShow(), 3);
    QAbstractItemModelTester tester(form()->dataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    focusGrid(Kind::Phones);
    ASSERT_EQ(grid(Kind::Phones)->currentIndex().row(), 0); // "666", the main row

    prompt.answers = {IPrompt::Answer::Cancel, IPrompt::Answer::Ok};
    key(Qt::Key_Delete, Qt::ControlModifier); // asked, and not confirmed
    EXPECT_EQ(grid(Kind::Phones)->model()->rowCount(), 3);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(prompt.questions.size(), 2);
    EXPECT_EQ(prompt.questions.last(), settings.Language.Text(QStringLiteral("DeleteDataRowPrompt")));
    EXPECT_EQ(grid(Kind::Address)->model()->rowCount(), 2);

    key(Qt::Key_Return, Qt::ControlModifier);
    expectClosedCleanly();
    // The first row left becomes the main one, so the contact still shows collapsed.
    EXPECT_EQ(dataRows(QStringLiteral("Dan")),
              (QList<QStringList>{{"777", "True", "True"}, {"888", "<null>", "False"}}));
    EXPECT_EQ(expandValue(QStringLiteral("Dan")), QStringLiteral("3"));
}

TEST_F(ContactFormTest, APhoneTypedIntoAnEmptyCellMarksItActiveAChangedOneDoesNot)
{
    storage->connection().execute(QStringLiteral("update data set phone = NULL, pActive = 0 where subscriber_id = 0"));
    storage->connection().execute(QStringLiteral("update data set pActive = 0 where subscriber_id = 3"));
    struct Case
    {
        qint32 group;
        const char *name;
        const char *flag;
    };
    for (const Case &c : {Case{1, "Ann", "True"}, Case{3, "Dan", "False"}}) {
        selectContact(c.group, QLatin1String(c.name));
        openForm(QStringLiteral("GridEditAbonent"));
        focusGrid(Kind::Phones);
        type(QStringLiteral("2125550000"));
        key(Qt::Key_Return, Qt::ControlModifier);
        expectClosedCleanly();
        const QList<QStringList> rows = dataRows(QLatin1String(c.name));
        ASSERT_EQ(rows.size(), 1) << c.name;
        EXPECT_EQ(rows[0].value(0), QStringLiteral("2125550000")) << c.name;
        EXPECT_EQ(rows[0].value(1), QLatin1String(c.flag)) << c.name;
    }
}

TEST_F(ContactFormTest, EscInAFreshFormChangesNothing)
{
    selectContact(1, QStringLiteral("Ann"));
    const auto contactsBefore = rows(QStringLiteral("select * from subscribers"));
    const auto dataBefore = rows(QStringLiteral("select * from data"));
    const TBookState state = window->book().State();
    const QStringList names = gridNames();
    for (const QString &command : {QStringLiteral("GridNewAbonent"), QStringLiteral("GridEditAbonent")}) {
        openForm(command);
        key(Qt::Key_Escape);
        expectClosedCleanly();
        EXPECT_EQ(rows(QStringLiteral("select * from subscribers")), contactsBefore) << command.toStdString();
        EXPECT_EQ(rows(QStringLiteral("select * from data")), dataBefore) << command.toStdString();
        EXPECT_EQ(window->book().State(), state) << command.toStdString();
        EXPECT_EQ(gridNames(), names) << command.toStdString();
    }
}

TEST_F(ContactFormTest, EscInTheNameEditUndoesTheChangeThenCloses)
{
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    form()->nameEdit()->moveCursor(QTextCursor::End);
    type(QStringLiteral(" Smith"));
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("name")).asString(), QStringLiteral("Ann Smith"));
    key(Qt::Key_Escape);
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(form()->nameEdit()->toPlainText(), QStringLiteral("Ann"));
    key(Qt::Key_Escape);
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select name from subscribers where subscriber_id = 0")), QStringLiteral("Ann"));
}

TEST_F(ContactFormTest, EscAwayFromTheNameAndNoteCancelsTheChanges)
{
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    type(QStringLiteral("Anna "));
    focusGrid(Kind::Email); // no data row is being edited
    key(Qt::Key_Escape);
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select name from subscribers where subscriber_id = 0")), QStringLiteral("Ann"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from data where subscriber_id = 0")), QStringLiteral("1"));
}

TEST_F(ContactFormTest, EnterInAPhoneCellMovesOnAndCtrlEnterSaves)
{
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    focusGrid(Kind::Phones);
    type(QStringLiteral("2125559999"));
    key(Qt::Key_Return);
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(currentField(Kind::Phones), QStringLiteral("pNote"));
    ASSERT_NE(grid(Kind::Phones)->cellEditor(), nullptr);
    type(QStringLiteral("mobile"));
    key(Qt::Key_Return);
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(currentField(Kind::Phones), QStringLiteral("pActive"));
    key(Qt::Key_Return, Qt::ControlModifier);
    expectClosedCleanly();
    EXPECT_EQ(rows(QStringLiteral("select phone, pNote from data where subscriber_id = 0")),
              (QList<QStringList>{{"2125559999", "mobile"}}));
}

TEST_F(ContactFormTest, CancelRemovesPostedRowsAndTheNewContact)
{
    window->tree()->selectGroup(group(3));
    QApplication::processEvents();
    const TBookState state = window->book().State();
    const QStringList names = gridNames();
    openForm(QStringLiteral("GridNewAbonent"));
    QAbstractItemModelTester tester(form()->dataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    type(QStringLiteral("Zed"));
    focusGrid(Kind::Phones);
    type(QStringLiteral("2125550001"));
    key(Qt::Key_Down); // the row is posted, the contact first
    type(QStringLiteral("2125550002"));
    key(Qt::Key_Down);
    type(QStringLiteral("2125550003"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from data where subscriber_id = 4")), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select name from subscribers where subscriber_id = 4")), QStringLiteral("Zed"));

    QTest::mouseClick(form()->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select count(*) from subscribers where subscriber_id = 4")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from data where subscriber_id = 4")), QStringLiteral("0"));
    EXPECT_EQ(window->book().State(), state);
    EXPECT_EQ(gridNames(), names);
}

TEST_F(ContactFormTest, ADatabaseErrorKeepsTheFormOpenWithItsTransaction)
{
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    form()->nameEdit()->setPlainText(QString(300, u'N')); // a paste
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(form()->isVisible());
    ASSERT_FALSE(prompt.errors.isEmpty());
    EXPECT_TRUE(prompt.details.last().contains(QStringLiteral("255"))) << prompt.details.last().toStdString();
    EXPECT_TRUE(storage->connection().inTransaction());
    EXPECT_EQ(form()->nameEdit()->toPlainText().size(), 300); // nothing lost

    form()->nameEdit()->setPlainText(QStringLiteral("Ann Smith"));
    key(Qt::Key_Return, Qt::ControlModifier);
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select name from subscribers where subscriber_id = 0")),
              QStringLiteral("Ann Smith"));
}

TEST_F(ContactFormTest, CancelAfterAFailedSaveLeavesNothingOfANewContact)
{
    window->tree()->selectGroup(group(3));
    openForm(QStringLiteral("GridNewAbonent"));
    type(QStringLiteral("Yul"));
    focusGrid(Kind::Phones);
    type(QStringLiteral("2125550001"));
    key(Qt::Key_Down); // posts the contact and its first row
    focusGrid(Kind::Address);
    form()->nameEdit()->setPlainText(QString(256, u'Y'));
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(form()->isVisible());
    EXPECT_EQ(prompt.errors.size(), 1);
    QTest::mouseClick(form()->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select count(*) from subscribers where subscriber_id = 4")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from data where subscriber_id = 4")), QStringLiteral("0"));
}

TEST_F(ContactFormTest, BadInputIsSaidAndKept)
{
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    // A phone with letters: the mask gives way to plain text and keeps what was typed.
    focusGrid(Kind::Phones);
    type(QStringLiteral("2a1b2c5551234"));
    // A note longer than its column: said when the row is posted, the row and text stay.
    key(Qt::Key_Tab);
    grid(Kind::Phones)->cellEditor()->insert(QString(300, u'n')); // a paste
    key(Qt::Key_Down);
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_TRUE(prompt.details.last().contains(QStringLiteral("pNote"))) << prompt.details.last().toStdString();
    EXPECT_EQ(grid(Kind::Phones)->model()->rowCount(), 1);
    EXPECT_EQ(storage->contactData().state(), DataSetState::Edit);
    EXPECT_EQ(storage->contactData().fieldByName(QStringLiteral("pNote")).asString().size(), 300);
    grid(Kind::Phones)->cellEditor()->setText(QStringLiteral("short"));
    emit grid(Kind::Phones)->cellEditor()->textEdited(QStringLiteral("short"));
    prompt.errors.clear();
    // A date typed wrong: said at Save, the form stays, the text stays.
    form()->dateEdit()->lineEdit()->setFocus();
    QApplication::processEvents();
    type(QStringLiteral("not a date"));
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(form()->isVisible());
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_TRUE(prompt.errors.first().contains(QStringLiteral("\"not a date\" is not a date")))
        << prompt.errors.first().toStdString();
    EXPECT_EQ(form()->dateEdit()->text(), QStringLiteral("not a date"));
    EXPECT_EQ(focused(), form()->dateEdit()->lineEdit());
    // Leaving the field marks the wrong text; putting it right takes the mark away and
    // leaves the field in the form's own font.
    QLineEdit *dateText = form()->dateEdit()->lineEdit();
    const QFont formFont = form()->font();
    focusGrid(Kind::Email);
    EXPECT_EQ(dateText->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(dateText->font(), formFont);
    // A right one, and a note of 10,000 characters pasted.
    dateText->setFocus();
    QApplication::processEvents();
    dateText->clear();
    type(QLocale().toString(QDate(2024, 2, 29), DateEdit::displayFormat()));
    focusGrid(Kind::Email);
    EXPECT_NE(dateText->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(dateText->font(), formFont);
    form()->noteEdit()->setPlainText(QString(10000, u'x'));
    key(Qt::Key_Return, Qt::ControlModifier);
    expectClosedCleanly();
    EXPECT_EQ(
        rows(QStringLiteral("select substr(datefield, 1, 10), length(note) from subscribers where subscriber_id = 0")),
        (QList<QStringList>{{"2024-02-29", "10000"}}));
    EXPECT_EQ(rows(QStringLiteral("select phone, pNote from data where subscriber_id = 0")),
              (QList<QStringList>{{"2a1b2c5551234", "short"}}));
}

// The phone mask helps typing a number and never cuts one: a number the user only passes
// through is stored as it was, one that does not fit the mask is edited as plain text and
// kept as typed; the form shows it as stored.
TEST_F(ContactFormTest, PhoneNumbersAreKeptAsStoredOrAsTyped)
{
    struct Case
    {
        const char *stored; // nullptr: no number
        const char *typed;  // nullptr: Tab through the cell
        bool masked;        // the editor opens with the mask
        const char *shown;  // the cell's text in the form when it opens
        const char *expected;
    };
    const Case cases[] = {
        {"+34 612 34 56 78", nullptr, false, "+34 612 34 56 78", "+34 612 34 56 78"},
        {"+49 171 9876543", nullptr, false, "+49 171 9876543", "+49 171 9876543"},
        {"111", nullptr, false, "111", "111"},
        {"8881234567", nullptr, true, "(888)123-4567", "8881234567"},
        {"1234567", nullptr, true, "(   )123-4567", "1234567"},
        {nullptr, "2125551234", true, "", "2125551234"},
        {nullptr, "01719876543", true, "", "01719876543"},
        {nullptr, "+49 171 9876543", true, "", "+49 171 9876543"},
        {nullptr, "0800FLOWERS", true, "", "0800FLOWERS"},
        {"8881234567", "+1 555 0100", true, "(888)123-4567", "+1 555 0100"},
        {"+34 612 34 56 78", "+34 612 34 56 79", false, "+34 612 34 56 78", "+34 612 34 56 79"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "<null>") + " / " + (c.typed ? c.typed : "<tab>"));
        storage->connection().execute(
            c.stored
                ? QStringLiteral("update data set phone = '%1' where subscriber_id = 0").arg(QLatin1String(c.stored))
                : QStringLiteral("update data set phone = NULL where subscriber_id = 0"));
        selectContact(1, QStringLiteral("Ann"));
        openForm(QStringLiteral("GridEditAbonent"));
        ContactDataModel *model = form()->dataModel();
        EXPECT_EQ(model->index(0, model->columnOfField(QStringLiteral("phone"))).data().toString(),
                  QLatin1String(c.shown));
        focusGrid(Kind::Phones);
        QLineEdit *editor = grid(Kind::Phones)->cellEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(!editor->inputMask().isEmpty(), c.masked);
        if (c.typed)
            type(QLatin1String(c.typed));
        else
            key(Qt::Key_Tab);
        key(Qt::Key_Return, Qt::ControlModifier);
        expectClosedCleanly();
        EXPECT_EQ(value(QStringLiteral("select phone from data where subscriber_id = 0")), QLatin1String(c.expected));
        EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
    }
}

// Ctrl+Enter saves also while a value history's drop-down is open; the drop-down closes
// without putting its entry in place of what was typed.
TEST_F(ContactFormTest, CtrlEnterSavesWhileAHistoryDropDownIsOpenAndKeepsTheTypedText)
{
    form()->histories().list(TValueHistories::PhonesNote).add(QStringLiteral("work"));
    form()->histories().list(TValueHistories::SubscribersNote).add(QStringLiteral("friend from school"));
    struct Case
    {
        const char *place;
        const char *typed;
        const char *sql;
    };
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
        QTest::keyClick(completer->popup(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        expectClosedCleanly();
        EXPECT_EQ(value(QLatin1String(c.sql)), QLatin1String(c.typed));
    }
}

// The check box beside a value is drawn anew when typing into the empty value cell sets
// its flag: the model tells its views of the flag's cell.
TEST_F(ContactFormTest, AFlagSetByAValueTypedBesideItIsRedrawn)
{
    storage->connection().execute(QStringLiteral("update data set phone = NULL, pActive = 0, e_mail = NULL, "
                                                 "eActive = 0 where subscriber_id = 0"));
    struct Case
    {
        Kind grid;
        const char *value;
        const char *flag;
        const char *typed;
    };
    const Case cases[] = {{Kind::Phones, "phone", "pActive", "2125550000"},
                          {Kind::Email, "e_mail", "eActive", "ann@example.org"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        selectContact(1, QStringLiteral("Ann"));
        openForm(QStringLiteral("GridEditAbonent"));
        ContactDataModel *model = form()->dataModel();
        const QModelIndex flag = model->index(0, model->columnOfField(QLatin1String(c.flag)));
        ASSERT_EQ(flag.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        focusGrid(c.grid);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        type(QLatin1String(c.typed));
        key(Qt::Key_Tab); // the value is stored, and sets the flag
        EXPECT_EQ(flag.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        bool told = false;
        for (const QList<QVariant> &signal : std::as_const(changed)) {
            const QModelIndex from = signal.value(0).toModelIndex();
            const QModelIndex to = signal.value(1).toModelIndex();
            told = told
                   || (from.row() <= flag.row() && flag.row() <= to.row() && from.column() <= flag.column()
                       && flag.column() <= to.column());
        }
        EXPECT_TRUE(told);
        QTest::mouseClick(form()->cancelButton(), Qt::LeftButton);
        QApplication::processEvents();
        expectClosedCleanly();
    }
}

// The form takes the room its font and the contact's rows need, within the screen; a grid
// shows all its rows or scrolls to them.
TEST_F(ContactFormTest, TheFormIsSizedFromItsFontAndRowsWithinTheScreenAndEveryGridScrolls)
{
    for (int i = 1; i <= 6; ++i)
        storage->connection().execute(
            QStringLiteral(
                "insert into data (subscriber_id, phone, address, e_mail, url, icq, isMain) values "
                "(0, '212555000%1', 'Street %1', 'ann%1@example.org', 'http://example.org/%1', '12345678%1', 0)")
                .arg(i));
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    ASSERT_EQ(form()->dataModel()->rowCount(), 7);
    auto everyRowShownOrScrolled = [this](const char *label) {
        SCOPED_TRACE(label);
        for (Kind kind : {Kind::Phones, Kind::Address, Kind::Email, Kind::Url, Kind::ICQ}) {
            DataRowGrid *g = grid(kind);
            const int last = g->model()->rowCount() - 1;
            const bool allShown = g->rowViewportPosition(last) + g->rowHeight(last) <= g->viewport()->height()
                                  && g->rowViewportPosition(0) >= 0;
            const QScrollBar *bar = g->verticalScrollBar();
            const bool scrolls = bar->isVisible() && bar->isEnabled() && bar->maximum() > 0;
            EXPECT_TRUE(allShown || scrolls) << g->objectName().toStdString();
        }
    };
    const QRect large(0, 0, 4000, 3000);
    form()->fitInto(large);
    QApplication::processEvents();
    const QSize normal = form()->size();
    everyRowShownOrScrolled("as designed");
    // Seven rows fit into a large screen.
    DataRowGrid *phones = grid(Kind::Phones);
    EXPECT_LE(phones->rowViewportPosition(6) + phones->rowHeight(6), phones->viewport()->height());

    QFont big = form()->font();
    big.setPixelSize(big.pixelSize() * 2);
    form()->setFont(big);
    form()->fitInto(large);
    QApplication::processEvents();
    EXPECT_GT(form()->width(), normal.width());
    EXPECT_GT(form()->height(), normal.height());
    everyRowShownOrScrolled("a bigger font");

    const QRect small(0, 0, 640, 400);
    form()->fitInto(small);
    QApplication::processEvents();
    EXPECT_TRUE(small.contains(form()->frameGeometry()))
        << form()->frameGeometry().x() << "," << form()->frameGeometry().y() << " " << form()->frameGeometry().width()
        << "x" << form()->frameGeometry().height();
    everyRowShownOrScrolled("a small screen");
    key(Qt::Key_Escape);
    expectClosedCleanly();
}

TEST_F(ContactFormTest, TheFiveGridsShareOneCurrentRow)
{
    selectContact(2, QStringLiteral("Bob"));
    openForm(QStringLiteral("GridEditAbonent"));
    QAbstractItemModelTester tester(form()->dataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    focusGrid(Kind::Address);
    EXPECT_EQ(currentField(Kind::Address), QStringLiteral("address"));
    key(Qt::Key_Down);
    for (Kind kind : {Kind::Phones, Kind::Address, Kind::Email, Kind::Url, Kind::ICQ})
        EXPECT_EQ(grid(kind)->currentIndex().row(), 1) << int(kind);
    EXPECT_EQ(storage->contactData().recNo(), 2);

    // Insert puts a new row before the current one; typed into, Esc takes it away again.
    const QString phoneOfRow1 = grid(Kind::Phones)
                                    ->model()
                                    ->index(1, form()->dataModel()->columnOfField(QStringLiteral("phone")))
                                    .data()
                                    .toString();
    key(Qt::Key_Insert);
    EXPECT_EQ(grid(Kind::Url)->model()->rowCount(), 3);
    EXPECT_EQ(grid(Kind::Url)->currentIndex().row(), 1);
    EXPECT_EQ(grid(Kind::Phones)
                  ->model()
                  ->index(2, form()->dataModel()->columnOfField(QStringLiteral("phone")))
                  .data()
                  .toString(),
              phoneOfRow1);
    type(QStringLiteral("Side"));
    key(Qt::Key_Escape);
    EXPECT_EQ(grid(Kind::Url)->model()->rowCount(), 2);
    EXPECT_TRUE(form()->isVisible());

    // A row added in one grid shows, empty, in all; left untouched, it goes with the focus.
    key(Qt::Key_Down);
    EXPECT_EQ(grid(Kind::Email)->model()->rowCount(), 3);
    EXPECT_EQ(grid(Kind::ICQ)->currentIndex().row(), 2);
    focusGrid(Kind::Email);
    EXPECT_EQ(grid(Kind::Email)->model()->rowCount(), 2);
    EXPECT_FALSE(storage->contactData().isEditing());
    key(Qt::Key_Escape);
    expectClosedCleanly();
}

TEST_F(ContactFormTest, FlagColumnsPicturesAndToolTips)
{
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    ContactDataModel *model = form()->dataModel();
    for (const char *flag : {"pActive", "aActive", "eActive", "uActive"}) {
        const int column = model->columnOfField(QLatin1String(flag));
        EXPECT_FALSE(model->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull()) << flag;
        EXPECT_EQ(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), QString()) << flag;
    }
    for (Kind kind : {Kind::Phones, Kind::Address, Kind::Email, Kind::Url, Kind::ICQ})
        EXPECT_EQ(grid(kind)->viewport()->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1000) << int(kind);

    // The phone's flag is a check box with its own texts; Space turns it.
    focusGrid(Kind::Phones);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(currentField(Kind::Phones), QStringLiteral("pActive"));
    const QModelIndex flag = grid(Kind::Phones)->currentIndex();
    key(Qt::Key_Space);
    EXPECT_EQ(flag.data(Qt::DisplayRole).toString(), QStringLiteral("Active"));
    EXPECT_EQ(flag.data(Qt::ToolTipRole).toString(), QStringLiteral("Active"));
    EXPECT_EQ(flag.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    key(Qt::Key_Space);
    EXPECT_EQ(flag.data(Qt::DisplayRole).toString(), QStringLiteral("Nonoperating"));
    const QModelIndex phone = model->index(0, model->columnOfField(QStringLiteral("phone")));
    EXPECT_EQ(phone.data(Qt::ToolTipRole).toString(), phone.data(Qt::DisplayRole).toString());
    key(Qt::Key_Return, Qt::ControlModifier);
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select pActive from data where subscriber_id = 0")), QStringLiteral("False"));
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
    EXPECT_EQ(TestDir::read(dir.file(QStringLiteral("phones.note.mru.txt"))), QByteArray("Office\r\n"));
    EXPECT_EQ(TestDir::read(dir.file(QStringLiteral("subscribers.note.mru.txt"))),
              QByteArray("Friend from school\r\n"));

    selectContact(3, QStringLiteral("Dan"));
    openForm(QStringLiteral("GridEditAbonent"));
    focusGrid(Kind::Phones);
    key(Qt::Key_Tab);
    QLineEdit *editor = grid(Kind::Phones)->cellEditor();
    ASSERT_NE(editor, nullptr);
    type(QStringLiteral("oF"));
    auto *completer = editor->findChild<QCompleter *>();
    ASSERT_NE(completer, nullptr);
    ASSERT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->completionModel()->rowCount(), 1);
    EXPECT_EQ(completer->maxVisibleItems(), 7);
    EXPECT_EQ(completer->popup()->font(), editor->font());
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
    window->run(QStringLiteral("GridUseMRUs")); // off
    EXPECT_FALSE(settings.Appearance.UseMRUs);
    window->run(QStringLiteral("GridUseMRUs")); // on again: the files are read
    EXPECT_TRUE(settings.Appearance.UseMRUs);
    EXPECT_EQ(form()->histories().list(TValueHistories::PhonesNote).entries(), QStringList{QStringLiteral("Office")});

    ASSERT_TRUE(form()->optionsMenu()->actions().size() == 2);
    EXPECT_EQ(form()->optionsMenu()->actions()[0]->objectName(), QStringLiteral("GridUseMRUs"));
    EXPECT_EQ(form()->optionsMenu()->actions()[1]->objectName(), QStringLiteral("GridClearMRUs"));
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
    window->book().MarkClean();
    window->close();
    window.reset();
    EXPECT_EQ(TestDir::read(dir.file(QStringLiteral("phones.note.mru.txt"))), QByteArray("Office\r\nHome\r\n"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("address.mru.txt"))));
}

// The form at 80 per cent on a screen 1024 pixels wide.
class ContactFormScaleTest : public MainWindowTest
{
protected:
    void startOnScreen(int width)
    {
        storage = std::make_unique<TDataStorage>(settings, groups, prompt);
        window = std::make_unique<MainWindow>(
            settings, *storage, groups, prompt, std::make_unique<UserStore>(dir.file(QStringLiteral("user.conf"))),
            TSettings::Environment{dir.path() + u'/', dir.file(QStringLiteral("tmp")), width});
        window->ApplyLanguage();
        window->show();
        QApplication::processEvents();
    }
};

TEST_F(ContactFormScaleTest, At1024PixelsTheFormIsScaledTo80PerCent)
{
    struct Case
    {
        bool scaledPictures;
        const char *suffix;
        int subscriberPicture;
    };
    for (const Case &c : {Case{true, "80", 38}, Case{false, "100", 48}}) {
        if (!c.scaledPictures)
            QFile::remove(dir.file(QStringLiteral("graphics/imgSubscriber80.gif")));
        startOnScreen(1024);
        ASSERT_TRUE(window->book().Open(sampleBook()));
        auto *form = window->findChild<ContactForm *>();
        EXPECT_EQ(form->pictureSuffix(), QLatin1String(c.suffix));
        EXPECT_EQ(form->picture(QStringLiteral("imgSubscriber"))->pixmap().width(), c.subscriberPicture);
        ASSERT_TRUE(window->run(QStringLiteral("GridEditAbonent")));
        EXPECT_EQ(form->font().pixelSize(), 10); // 13 pixels as designed, at 80 per cent, once
        DataRowGrid *phones = form->grid(ContactForm::GridKind::Phones);
        DataRowGrid *mail = form->grid(ContactForm::GridKind::Email);
        EXPECT_EQ(phones->horizontalHeader()->sectionSize(phones->columnOfField(QStringLiteral("phone"))), 96);
        EXPECT_EQ(mail->horizontalHeader()->sectionSize(mail->columnOfField(QStringLiteral("e_mail"))), 160);
        form->cancelEdit();
        window->book().MarkClean();
        window->close();
        window.reset();
        storage.reset();
    }
}

} // namespace
} // namespace WindowTests

namespace {

// What the date field takes in locales whose short form has no digits for the month (the
// C locale writes "2 Mar 2021"): digits in the locale's order, ISO 8601, and what the
// calendar writes.
TEST(DateEditText, TakesDigitsInTheLocalesOrderIsoAndTheCalendarsText)
{
    const QLocale before;
    struct Case
    {
        QLocale locale;
        const char *typed;
        QDate expected;
    };
    const Case cases[] = {
        {QLocale::c(), "2/3/2021", QDate(2021, 3, 2)},
        {QLocale::c(), "02.03.2021", QDate(2021, 3, 2)},
        {QLocale::c(), "2021-03-02", QDate(2021, 3, 2)},
        {QLocale::c(), "2 Mar 2021", QDate(2021, 3, 2)},
        {QLocale::c(), "31/2/2021", QDate()},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2/3/2021", QDate(2021, 2, 3)},
        {QLocale(QLocale::German, QLocale::Germany), "2.3.2021", QDate(2021, 3, 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QLocale::setDefault(c.locale);
        EXPECT_EQ(DateEdit::parseText(QString::fromLatin1(c.typed)), c.expected);
        // What the calendar writes is read back.
        const QDate day(1999, 12, 31);
        EXPECT_EQ(DateEdit::parseText(QLocale().toString(day, DateEdit::displayFormat())), day);
    }
    QLocale::setDefault(before);
}

} // namespace
