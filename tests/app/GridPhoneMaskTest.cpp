// The main grid's phone column under the phone mask: what it shows of a stored number and
// what its cell editor stores, as the user meets them in the window.
#include "ClipboardFixture.h"

namespace WindowTests {
namespace {

class GridPhoneMask : public ClipboardTest
{
protected:
    void SetUp() override
    {
        ClipboardTest::SetUp();
        if (HasFatalFailure())
            return;
        window->tree()->selectGroup(group(3)); // Dan alone
        QApplication::processEvents();
    }

    int phoneColumn() const { return grid()->columnOfField(QStringLiteral("phone")); }

    void storePhone(const char *phone)
    {
        storage->connection().execute(
            phone ? QStringLiteral("update data set phone = '%1' where subscriber_id = 3").arg(QLatin1String(phone))
                  : QStringLiteral("update data set phone = NULL where subscriber_id = 3"));
        storage->RefreshContacts();
        QApplication::processEvents();
    }

    // Opens the cell editor on Dan's phone.
    QLineEdit *editPhone()
    {
        grid()->setCurrentIndex(grid()->contactModel()->index(0, phoneColumn()));
        grid()->setFocus();
        press(grid(), Qt::Key_F2);
        return qobject_cast<QLineEdit *>(QApplication::focusWidget());
    }
};

// A stored number is laid through the mask only when it fills it; otherwise the grid and
// its export show it as stored, never padded with the mask's blanks.
TEST_F(GridPhoneMask, AStoredNumberShowsThroughTheMaskOnlyWhenItFits)
{
    struct Case
    {
        const char *stored;
        const char *shown;
    };
    const Case cases[] = {
        {"8881234567", "(888)123-4567"}, {"1234567", "(   )123-4567"},         {"111", "111"}, {"123456", "123456"},
        {"01719876543", "01719876543"},  {"+49 40 5551234", "+49 40 5551234"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        storePhone(c.stored);
        EXPECT_EQ(grid()->contactModel()->index(0, phoneColumn()).data().toString(), QLatin1String(c.shown));
        // The text export of the row writes what the grid shows.
        setCurrent(0, "phone");
        const QString path = dir.file(QStringLiteral("row.txt"));
        prompt.fileNames.append(path);
        prompt.filterIndexes.append(int(ExportFormat::Text));
        ASSERT_TRUE(window->run(QStringLiteral("GridSaveAs")));
        const QStringList lines = QString::fromUtf8(TestDir::read(path)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[1].split(u'\t').contains(QLatin1String(c.shown))) << lines[1].toStdString();
    }
}

// The editor types through the mask while the number fits it; a number that does not is
// edited and stored as plain text, and a cell the user only passed through keeps its value.
TEST_F(GridPhoneMask, TheCellEditorKeepsWhatDoesNotFitTheMask)
{
    struct Case
    {
        const char *stored;
        const char *typed; // nullptr: Enter without typing
        bool masked;       // the editor opens with the mask
        const char *expected;
    };
    const Case cases[] = {
        {"+34 612 34 56 78", nullptr, false, "+34 612 34 56 78"},
        {"111", nullptr, false, "111"},
        {"8881234567", nullptr, true, "8881234567"},
        {"1234567", nullptr, true, "1234567"},
        {"666", "2125551234", false, "2125551234"},
        {"8881234567", "2125551234", true, "2125551234"},
        {"8881234567", "01719876543", true, "01719876543"},
        {"8881234567", "+49 (40) 555-1234", true, "+49 (40) 555-1234"},
        {"8881234567", "0800FLOWERS", true, "0800FLOWERS"},
        {nullptr, "+49 171 9876543", true, "+49 171 9876543"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "<null>") + " / " + (c.typed ? c.typed : "<enter>"));
        storePhone(c.stored);
        QLineEdit *editor = editPhone();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(!editor->inputMask().isEmpty(), c.masked);
        if (c.typed)
            QTest::keyClicks(editor, QLatin1String(c.typed));
        press(editor, Qt::Key_Return);
        EXPECT_FALSE(grid()->isEditorOpen());
        Query &q = storage->contacts();
        EXPECT_EQ(q.fieldByName(QStringLiteral("phone")).asString(), QLatin1String(c.expected));
        if (!c.typed)
            EXPECT_EQ(q.state(), DataSetState::Browse) << "nothing typed, nothing changed";
        if (q.isEditing())
            q.post();
        Query probe(&storage->connection());
        probe.setSql(QStringLiteral("select phone from data where subscriber_id = 3"));
        probe.open();
        EXPECT_EQ(probe.field(0).asString(), QLatin1String(c.expected));
        EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
    }
}

} // namespace
} // namespace WindowTests
