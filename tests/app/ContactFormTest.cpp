// The contact form driven through its widgets and keys on the sample book, the book's
// database read afterwards: what a save writes of the contact and its data rows.
#include "ContactFormFixture.h"

#include <QAbstractItemModelTester>

namespace WindowTests {
namespace {

TEST_F(ContactFormTest, ANewContactWithOnlyANameGetsOneEmptyRow)
{
    window->tree()->selectGroup(group(3));
    // The new contact goes into group 3, the group selected in the tree.
    openForm(QStringLiteral("GridNewAbonent"));
    EXPECT_EQ(form()->windowTitle(), QStringLiteral("New contact"));
    // Save stays disabled until a name is typed.
    EXPECT_FALSE(form()->saveButton()->isEnabled());
    type(QStringLiteral("Eve"));
    EXPECT_TRUE(form()->saveButton()->isEnabled());
    key(Qt::Key_Return); // no data row in editing: Enter saves
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select group_id from subscribers where name = 'Eve'")), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("select subscriber_id from subscribers where name = 'Eve'")), QStringLiteral("4"));
    // One empty data row is written: no phone, pActive False, isMain True.
    EXPECT_EQ(dataRows(QStringLiteral("Eve")), (QList<QStringList>{{"<null>", "False", "True"}}));
    // A contact with one row gets expand_value 0.
    EXPECT_EQ(expandValue(QStringLiteral("Eve")), QStringLiteral("0"));
    EXPECT_EQ(window->book().State(), bsModified);
    // The grid shows group 3's contacts, and the new one is current.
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
    // Ann's first row stays main, while the typed row gets pActive True and isMain False.
    EXPECT_EQ(dataRows(QStringLiteral("Ann")),
              (QList<QStringList>{{"111", "<null>", "True"}, {"2125551234", "True", "False"}}));
    // A second row sets expand_value to -1, the collapsed state the test name speaks of.
    EXPECT_EQ(expandValue(QStringLiteral("Ann")), QStringLiteral("-1"));
}

TEST_F(ContactFormTest, ThreeRowsToTwoKeepTheExpansionAndAMainRow)
{
    // Dan gets two rows after his main "666", three in all, shown expanded.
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

    // The answers are used in order: the first Ctrl+Delete gets Cancel and keeps the row, the
    // second gets Ok and removes the current main row.
    prompt.answers = {IPrompt::Answer::Cancel, IPrompt::Answer::Ok};
    key(Qt::Key_Delete, Qt::ControlModifier); // asked, and not confirmed
    EXPECT_EQ(grid(Kind::Phones)->model()->rowCount(), 3);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(prompt.questions.size(), 2);
    EXPECT_EQ(prompt.questions.last(), settings.Language.Text(QStringLiteral("DeleteDataRowPrompt")));
    // The address grid sees two rows because all grids share one model.
    EXPECT_EQ(grid(Kind::Address)->model()->rowCount(), 2);

    key(Qt::Key_Return, Qt::ControlModifier);
    expectClosedCleanly();
    // The first row left becomes the main one, so the contact still shows collapsed.
    EXPECT_EQ(dataRows(QStringLiteral("Dan")),
              (QList<QStringList>{{"777", "True", "True"}, {"888", "<null>", "False"}}));
    // With two rows left, expand_value stays 3.
    EXPECT_EQ(expandValue(QStringLiteral("Dan")), QStringLiteral("3"));
}

TEST_F(ContactFormTest, APhoneTypedIntoAnEmptyCellMarksItActiveAChangedOneDoesNot)
{
    // Ann's phone cell is emptied, while Dan keeps his phone with its flag cleared.
    storage->connection().execute(QStringLiteral("update data set phone = NULL, pActive = 0 where subscriber_id = 0"));
    storage->connection().execute(QStringLiteral("update data set pActive = 0 where subscriber_id = 3"));
    struct Case
    {
        qint32 group;
        const char *name;
        const char *flag;
    };
    // Ann's value is typed into an empty cell and sets the flag to True; Dan's changed phone
    // leaves it False.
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

} // namespace
} // namespace WindowTests
