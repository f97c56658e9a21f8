// Typing into the contact form: moving through a row's cells, phone numbers and the mask,
// the flags beside values, dates, and input the book cannot take.
#include "ContactFormFixture.h"

#include <QSignalSpy>

namespace WindowTests {
namespace {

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
