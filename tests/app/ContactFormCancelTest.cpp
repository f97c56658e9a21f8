// The contact form's Esc, Cancel and failed saves: what they leave of the contact in the
// book's database and in the form.
#include "ContactFormFixture.h"

#include <QAbstractItemModelTester>
#include <QTextCursor>

namespace WindowTests {
namespace {

TEST_F(ContactFormTest, EscInAFreshFormChangesNothing)
{
    selectContact(1, QStringLiteral("Ann"));
    // Both tables, the book state and the grid names are captured once. Each command's Esc must
    // leave all four as they were.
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
    // Typed text reaches the contact's name field at once, before any save.
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("name")).asString(), QStringLiteral("Ann Smith"));
    key(Qt::Key_Escape);
    // The first Esc only reverts the name edit to Ann and keeps the form open. The second one
    // closes the form, and the database still holds Ann.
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
    // Esc from the email grid, with no data row in edit, cancels the whole form. The name change
    // is dropped and the contact keeps its single data row.
    key(Qt::Key_Escape);
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select name from subscribers where subscriber_id = 0")), QStringLiteral("Ann"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from data where subscriber_id = 0")), QStringLiteral("1"));
}

TEST_F(ContactFormTest, CancelRemovesPostedRowsAndTheNewContact)
{
    window->tree()->selectGroup(group(3));
    QApplication::processEvents();
    const TBookState state = window->book().State();
    const QStringList names = gridNames();
    openForm(QStringLiteral("GridNewAbonent"));
    // The Fatal model tester aborts the test on any inconsistent signal from the form's data model
    // while rows are posted and later removed.
    QAbstractItemModelTester tester(form()->dataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    type(QStringLiteral("Zed"));
    focusGrid(Kind::Phones);
    type(QStringLiteral("2125550001"));
    key(Qt::Key_Down); // the row is posted, the contact first
    type(QStringLiteral("2125550002"));
    key(Qt::Key_Down);
    type(QStringLiteral("2125550003"));
    // Two phones are already written to the database while the third is still in edit. The new
    // contact 4 exists as Zed before any save.
    EXPECT_EQ(value(QStringLiteral("select count(*) from data where subscriber_id = 4")), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select name from subscribers where subscriber_id = 4")), QStringLiteral("Zed"));

    // Cancel must delete the posted rows and the contact written for them. The book state and grid
    // return to their values from before the form opened.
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
    // The save fails because the 300-character name exceeds the limit its error details report as
    // 255.
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(form()->isVisible());
    ASSERT_FALSE(prompt.errors.isEmpty());
    EXPECT_TRUE(prompt.details.last().contains(QStringLiteral("255"))) << prompt.details.last().toStdString();
    // The form stays open with its transaction still running, so a corrected name can be saved
    // within the same transaction.
    EXPECT_TRUE(storage->connection().inTransaction());
    EXPECT_EQ(form()->nameEdit()->toPlainText().size(), 300); // nothing lost

    form()->nameEdit()->setPlainText(QStringLiteral("Ann Smith"));
    // With a name short enough, the same Ctrl+Return commits and the form closes cleanly.
    key(Qt::Key_Return, Qt::ControlModifier);
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select name from subscribers where subscriber_id = 0")),
              QStringLiteral("Ann Smith"));
}

TEST_F(ContactFormTest, CancelAfterAFailedSaveLeavesNothingOfANewContact)
{
    // A new contact in group 3 gets id 4 here, as the earlier cancel test also expects.
    window->tree()->selectGroup(group(3));
    openForm(QStringLiteral("GridNewAbonent"));
    type(QStringLiteral("Yul"));
    focusGrid(Kind::Phones);
    type(QStringLiteral("2125550001"));
    key(Qt::Key_Down); // posts the contact and its first row
    focusGrid(Kind::Address);
    // 256 characters is one more than the 255 named in the error details above, enough to make the
    // save fail.
    form()->nameEdit()->setPlainText(QString(256, u'Y'));
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(form()->isVisible());
    EXPECT_EQ(prompt.errors.size(), 1);
    // Cancel after the failed save removes both the posted contact and its first phone row.
    QTest::mouseClick(form()->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select count(*) from subscribers where subscriber_id = 4")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from data where subscriber_id = 4")), QStringLiteral("0"));
}

} // namespace
} // namespace WindowTests
