// The contact and file commands through the real window: new, edit, delete, select all,
// the book's dialogs, and a book made, filled, saved, closed and opened again.
#include "ContactFormFixture.h"

#include "app/GuiPrompt.h"

#include <QFileDialog>
#include <QToolBar>

namespace WindowTests {
namespace {

using ContactCommandsTest = ContactFormTest;

// The grid rows (from 0) of a contact.
QList<int> rowsOf(TDataStorage &storage, qint64 id)
{
    // Collects every row index whose contact id matches. The bound r + 1 < size never visits the
    // map's last entry, and an empty map gives an empty list.
    QList<int> out;
    for (int r = 0; r + 1 < storage.rowMap().size(); ++r)
        if (storage.contactIdOfRow(r) == id)
            out.append(r);
    return out;
}

TEST_F(ContactCommandsTest, ThreeSelectedRowsOfOneContactDeleteItOnce)
{
    // The row is inserted straight into the database before the group is shown and refreshed. This
    // way the grid's rows for contact 2 include the new phone.
    storage->connection().execute(
        QStringLiteral("insert into data (subscriber_id, phone, isMain) values (2, '556', 0)"));
    window->tree()->selectGroup(group(2));
    // RefreshContacts runs after selectGroup so the grid re-reads the group with the row inserted
    // above. Without it rowsOf would see only the rows loaded before the insert.
    storage->RefreshContacts();
    const QList<int> cid = rowsOf(*storage, 2);
    ASSERT_EQ(cid.size(), 3); // Cid is expanded
    window->grid()->selectRows(cid);

    // A single Ok answer is queued, and the test expects exactly one question. So selecting three
    // rows of one contact must ask once and delete once, not once per row.
    prompt.answers = {IPrompt::Answer::Ok};
    ASSERT_TRUE(window->run(QStringLiteral("GridDelete")));
    // The three rows are one contact: the question names it.
    EXPECT_EQ(prompt.questions,
              QStringList{settings.Language.Format(QStringLiteral("DeleteContactPrompt"), {QStringLiteral("Cid")})});
    EXPECT_EQ(gridNames(), (QStringList{"Bob"}));
    // Contact 2 is gone with every data row it had, while contact 1 keeps both of its data rows.
    EXPECT_EQ(value(QStringLiteral("select count(*) from subscribers where subscriber_id = 2")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from data where subscriber_id = 2")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from data where subscriber_id = 1")), QStringLiteral("2"));
    // The deletion goes into the open book and marks it modified.
    EXPECT_EQ(window->book().State(), bsModified);
}

TEST_F(ContactCommandsTest, WithEverythingSelectedOnlyTheCurrentContactGoes)
{
    selectContact(2, QStringLiteral("Bob"));
    ASSERT_TRUE(window->run(QStringLiteral("GridSelectAll")));
    // GridSelectAll leaves a selection of kind All, not a list of rows, and the delete below gets
    // that kind.
    ASSERT_EQ(window->grid()->gridSelection().kind, GridSelectionKind::All);

    prompt.answers = {IPrompt::Answer::Cancel}; // not confirmed: nothing happens
    // After Cancel the grid still shows Bob and both of Cid's rows.
    window->run(QStringLiteral("GridDelete"));
    EXPECT_EQ(gridNames(), (QStringList{"Bob", "Cid", "Cid"}));

    prompt.answers = {IPrompt::Answer::Ok};
    window->run(QStringLiteral("GridDelete"));
    // Even with everything selected, the delete removes only the current contact Bob and keeps
    // Cid's two rows.
    EXPECT_EQ(gridNames(), (QStringList{"Cid", "Cid"}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from subscribers")), QStringLiteral("3"));
}

TEST_F(ContactCommandsTest, EditInAnEmptyGroupAddsAContact)
{
    // A freshly added group holds no contacts, so the grid shown for it has no current row to
    // edit.
    GroupNode *empty = storage->AddGroup(nullptr, QStringLiteral("Empty"));
    window->tree()->selectGroup(empty);
    // Events are processed so the grid reloads for the new group before hasRows is checked.
    QApplication::processEvents();
    ASSERT_FALSE(window->hasRows());
    // With no row to edit, GridEditAbonent opens the form in add mode rather than failing.
    openForm(QStringLiteral("GridEditAbonent"));
    EXPECT_EQ(form()->windowTitle(), QStringLiteral("New contact"));
    EXPECT_EQ(storage->editMode(), emFormAdd);
    type(QStringLiteral("Gus"));
    key(Qt::Key_Return);
    expectClosedCleanly();
    // The contact added this way is stored in the group that was shown, by the group's id.
    EXPECT_EQ(value(QStringLiteral("select group_id from subscribers where name = 'Gus'")),
              QString::number(empty->id()));
    EXPECT_EQ(gridNames(), QStringList{QStringLiteral("Gus")});
}

TEST_F(ContactCommandsTest, TheNavigatorButtonsRunTheContactCommands)
{
    selectContact(1, QStringLiteral("Ann"));
    // Finds a navigator action by its object name. It returns a null QAction pointer when no
    // action matches.
    auto button = [this](const char *name) {
        for (QAction *a : window->navigator()->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return static_cast<QAction *>(nullptr);
    };
    // Each button must open the form. cancelEdit closes it cleanly before the next button is
    // tried.
    for (const char *name : {"navGridNewAbonent", "navGridEditAbonent"}) {
        QAction *a = button(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(form()->isVisible()) << name;
        form()->cancelEdit();
        expectClosedCleanly();
    }
    // Cancel is queued so the delete button raises its one question and then removes nothing.
    prompt.answers = {IPrompt::Answer::Cancel};
    button("navGridDelete")->trigger();
    EXPECT_EQ(prompt.questions.size(), 1);
    EXPECT_TRUE(prompt.unexpected.isEmpty());
}

TEST_F(ContactCommandsTest, OpenAndSaveAsDialogs)
{
    const QStringList filter = {QStringLiteral("Quorvel Phonebooks (*.book)")};
    // The queued name answers the fake open dialog. The filter list is checked to be exactly the
    // one book filter for both open and save.
    prompt.fileNames = {book};
    ASSERT_TRUE(window->run(QStringLiteral("FileOpen")));
    EXPECT_EQ(prompt.fileDialogTitles.last(), QStringLiteral("open: Open"));
    EXPECT_EQ(prompt.lastFilters, filter);

    prompt.fileNames = {dir.file(QStringLiteral("copy.book"))};
    ASSERT_TRUE(window->run(QStringLiteral("FileSaveAs")));
    EXPECT_EQ(prompt.fileDialogTitles.last(), QStringLiteral("save: Save as"));
    EXPECT_EQ(prompt.lastFilters, filter);
    // Save As asks for the default extension book and starts on the first filter.
    EXPECT_EQ(prompt.lastDefaultExtension, QStringLiteral("book"));
    EXPECT_EQ(prompt.lastFilterIndex, 1);
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("copy.book"))));
    // After Save As the copy exists on disk and the book now carries the copy's name.
    EXPECT_EQ(window->book().FileName, dir.file(QStringLiteral("copy.book")));

    // Cancelling either dialog changes nothing.
    ASSERT_TRUE(window->run(QStringLiteral("FileOpen")));
    ASSERT_TRUE(window->run(QStringLiteral("FileSaveAs")));
    // Both commands reported success, yet the book keeps the copy's name and stays open.
    EXPECT_EQ(window->book().FileName, dir.file(QStringLiteral("copy.book")));
    EXPECT_TRUE(window->book().IsOpen);

    // The real dialogs: an open one takes existing files only; a save one adds the
    // extension and asks before overwriting.
    QFileDialog open;
    // The static setup helpers are checked on real QFileDialog objects that are never shown.
    GuiPrompt::setUpOpenDialog(open, filter);
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open.nameFilters(), filter);
    QFileDialog save;
    GuiPrompt::setUpSaveDialog(save, filter, QStringLiteral("book"));
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    // With DontConfirmOverwrite unset, Qt's save dialog asks before replacing an existing file.
    // The default suffix book is appended to a name typed without an extension.
    EXPECT_FALSE(save.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(save.defaultSuffix(), QStringLiteral("book"));
    EXPECT_EQ(save.nameFilters(), filter);
}

TEST_F(ContactCommandsTest, SavingAnUnnamedBookAsksForAFileAndCancelKeepsItOpen)
{
    ASSERT_TRUE(window->run(QStringLiteral("FileNew")));
    ASSERT_EQ(window->book().FileName, QStringLiteral("Unnamed"));
    const int dialogs = prompt.fileDialogs;
    // Saving an unnamed book must open a save dialog, counted by fileDialogs. The dialog is
    // answered by no file, and the book then stays open under its placeholder name without any
    // error.
    ASSERT_TRUE(window->run(QStringLiteral("FileSave")));
    EXPECT_EQ(prompt.fileDialogs, dialogs + 1);
    EXPECT_TRUE(prompt.fileDialogTitles.last().startsWith(QStringLiteral("save: ")));
    EXPECT_EQ(prompt.lastFilters, QStringList{QStringLiteral("Quorvel Phonebooks (*.book)")});
    EXPECT_TRUE(window->book().IsOpen);
    EXPECT_EQ(window->book().FileName, QStringLiteral("Unnamed"));
    EXPECT_TRUE(prompt.errors.isEmpty());
}

TEST_F(ContactCommandsTest, LoadLastProfileFollowsItsCheckMark)
{
    // The option starts unchecked. Each run flips both the setting and the command's check mark.
    EXPECT_FALSE(window->commands().isChecked(CommandId::OptionsLoadLastProfile));
    ASSERT_TRUE(window->run(QStringLiteral("OptionsLoadLastProfile")));
    EXPECT_TRUE(settings.OpenLastProfile);
    EXPECT_TRUE(window->commands().isChecked(CommandId::OptionsLoadLastProfile));
    ASSERT_TRUE(window->run(QStringLiteral("OptionsLoadLastProfile")));
    EXPECT_FALSE(settings.OpenLastProfile);
}

// A user makes a new book, adds three contacts with phones, saves, closes and opens it
// again, and finds them.
TEST_F(ContactCommandsTest, ANewBookFilledSavedClosedAndOpenedAgain)
{
    // The sample book is closed first so FileNew starts from no open book.
    ASSERT_TRUE(window->run(QStringLiteral("FileClose")));
    ASSERT_FALSE(window->book().IsOpen);
    ASSERT_TRUE(window->run(QStringLiteral("FileNew")));
    ASSERT_TRUE(window->book().IsOpen);

    const QList<std::pair<QString, QString>> people = {{QStringLiteral("Mia"), QStringLiteral("2125550101")},
                                                       {QStringLiteral("Leo"), QStringLiteral("2125550102")},
                                                       {QStringLiteral("Ivy"), QStringLiteral("2125550103")}};
    // Each person is added through the form: name typed in the name edit, phone typed in the
    // phones grid's cell editor, and Ctrl+Return saves and closes.
    for (const auto &[name, phone] : people) {
        openForm(QStringLiteral("GridNewAbonent"));
        type(name);
        focusGrid(Kind::Phones);
        type(phone);
        key(Qt::Key_Return, Qt::ControlModifier);
        expectClosedCleanly();
    }
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
    EXPECT_EQ(window->book().State(), bsModified);

    const QString path = dir.file(QStringLiteral("family.book"));
    prompt.fileNames = {path};
    // FileSave on the new, unnamed book asks for a file, answered here with family.book.
    ASSERT_TRUE(window->run(QStringLiteral("FileSave")));
    ASSERT_TRUE(QFile::exists(path));
    ASSERT_TRUE(window->run(QStringLiteral("FileClose")));
    EXPECT_FALSE(window->book().IsOpen);
    EXPECT_TRUE(prompt.unexpected.isEmpty()) << prompt.unexpected.join(u'\n').toStdString();

    prompt.fileNames = {path};
    ASSERT_TRUE(window->run(QStringLiteral("FileOpen")));
    ASSERT_TRUE(window->book().IsOpen);
    // The grid order is not asserted, so the names are sorted before comparing.
    QStringList names = gridNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"Ivy", "Leo", "Mia"}));
    for (const auto &[name, phone] : people)
        EXPECT_EQ(dataRows(name), (QList<QStringList>{{phone, "True", "True"}})) << name.toStdString();
    // And the grid shows each phone through the mask.
    Query &q = storage->contacts();
    // locate makes Leo current. The stored 2125550102 is then displayed through the phone mask as
    // (212)555-0102.
    ASSERT_TRUE(q.locate(QStringLiteral("name"), QStringLiteral("Leo")));
    EXPECT_EQ(q.fieldByName(QStringLiteral("phone")).displayText(), QStringLiteral("(212)555-0102"));
}

} // namespace
} // namespace WindowTests
