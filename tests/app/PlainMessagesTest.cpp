// Failures the window and its dialogs tell the user: the message says in plain words what
// did not happen, naming what it concerns; the technical reason is its detail only.
#include "ClipboardFixture.h"
#include "ContactFormFixture.h"

#include "app/print/PrintCommands.h"
#include "gui/Failure.h"
#include "export/ui/PrintPreview.h"

#include <QClipboard>
#include <QPrinter>

namespace WindowTests {
namespace {

// Prints into a PDF file at the path given, as the preview's "save as PDF" does.
class PdfPreview : public IPrintPreview
{
public:
    explicit PdfPreview(QString path) : m_path(std::move(path)) {}
    void show(QPrinter &printer, const std::function<void(QPrinter &)> &render) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_path);
        render(printer);
    }
    void beginProgress(int) override {}
    bool progress(int) override { return true; }
    void endProgress() override {}

private:
    QString m_path;
};

class PlainMessagesTest : public ContactFormTest
{
protected:
    void SetUp() override
    {
        ContactFormTest::SetUp();
        if (HasFatalFailure())
            return;
        window->findChild<ClipboardCommands *>()->setProgress(std::make_unique<ScriptedProgress>());
        // A regular file where a folder is expected: no user, not even root, writes below it.
        dir.write(QStringLiteral("plain.txt"), "not a folder");
    }

    // Every write to the book's working database fails from now on, as on a full or
    // failing disk; the engine says why in its own words.
    void failWrites(bool fail)
    {
        storage->connection().execute(fail ? QStringLiteral("PRAGMA query_only = ON")
                                           : QStringLiteral("PRAGMA query_only = OFF"));
    }
    // The grid's cell of a field in the current row.
    QModelIndex cell(const QString &field) const
    {
        return window->grid()->contactModel()->index(storage->contacts().recNo() - 1,
                                                     window->grid()->columnOfField(field));
    }
    QString unwritable(const char *name) const { return dir.file(QStringLiteral("plain.txt/")) + QLatin1String(name); }
};

// The engine's and the system's words never reach the main text.
const QStringList kTechnical = {QStringLiteral("readonly"),     QStringLiteral("SQLite"),
                                QStringLiteral("sqlite"),       QStringLiteral("Not a directory"),
                                QStringLiteral("No such file"), QStringLiteral("printer cannot")};

TEST_F(PlainMessagesTest, FailuresNameWhatFailedAndKeepTheReasonForTheDetail)
{
    struct Case
    {
        const char *label;
        std::function<void()> run;
        QString names;  // what the main text names
        QString reason; // what the detail holds
    };
    const QString exportPath = unwritable("out.csv");
    const QString pdfPath = unwritable("out.pdf");
    const QString missingCards = dir.file(QStringLiteral("gone.vcf"));
    const Case cases[] = {
        {"a grid row whose write fails",
         [&] {
             selectContact(1, QStringLiteral("Ann"));
             const QModelIndex note = cell(QStringLiteral("note"));
             window->grid()->contactModel()->setData(note, QStringLiteral("moved"));
             failWrites(true);
             window->run(CommandId::NavigatorPost);
             failWrites(false);
             storage->contacts().cancel();
         },
         QStringLiteral("\"Ann\""), QStringLiteral("readonly")},
        {"saving the book while the row being edited cannot be written",
         [&] {
             selectContact(1, QStringLiteral("Ann"));
             window->grid()->contactModel()->setData(cell(QStringLiteral("note")), QStringLiteral("kept"));
             failWrites(true);
             window->run(CommandId::FileSave);
             failWrites(false);
             storage->contacts().cancel();
         },
         QStringLiteral("\"Ann\""), QStringLiteral("readonly")},
        {"the contact form's save",
         [&] {
             selectContact(1, QStringLiteral("Ann"));
             openForm(QStringLiteral("GridEditAbonent"));
             form()->nameEdit()->setPlainText(QStringLiteral("Ann Smith"));
             failWrites(true);
             QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
             failWrites(false);
             EXPECT_TRUE(form()->isVisible()) << "nothing is lost: the form stays";
             QTest::mouseClick(form()->cancelButton(), Qt::LeftButton);
         },
         QStringLiteral("\"Ann Smith\""), QStringLiteral("readonly")},
        {"a new group",
         [&] {
             window->tree()->setFocus();
             QApplication::processEvents();
             failWrites(true);
             window->run(CommandId::GroupsAddNew);
             failWrites(false);
         },
         QStringLiteral("group"), QStringLiteral("readonly")},
        {"deleting a contact",
         [&] {
             selectContact(3, QStringLiteral("Dan"));
             prompt.answers.append(IPrompt::Answer::Ok);
             failWrites(true);
             window->run(CommandId::GridDelete);
             failWrites(false);
         },
         QStringLiteral("contacts"), QStringLiteral("readonly")},
        {"a paste",
         [&] {
             selectContact(3, QStringLiteral("Dan"));
             window->grid()->setCurrentIndex(cell(QStringLiteral("name")));
             QGuiApplication::clipboard()->setText(QStringLiteral("Zed\r\n"));
             failWrites(true);
             window->run(CommandId::GridPaste);
             failWrites(false);
         },
         QStringLiteral("Pasting"), QStringLiteral("readonly")},
        {"an export into a folder that cannot be",
         [&] {
             selectContact(1, QStringLiteral("Ann"));
             window->grid()->selectAll();
             prompt.fileNames.append(exportPath);
             prompt.filterIndexes.append(2); // CSV
             window->run(CommandId::GridSaveAs);
         },
         exportPath, QStringLiteral("Not a directory")},
        {"a print into a PDF that cannot be written",
         [&] {
             window->tree()->selectGroup(group(1));
             window->printCommands().setPreview(std::make_unique<PdfPreview>(pdfPath));
             window->run(CommandId::FilePrint);
         },
         QStringLiteral("\"Friends\""), pdfPath},
        {"a vCard file that cannot be read",
         [&] {
             prompt.fileNames.append(missingCards);
             window->run(CommandId::FileImportVCard);
         },
         missingCards, QStringLiteral("No such file")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        prompt.errors.clear();
        prompt.details.clear();
        QApplication::setActiveWindow(window.get());
        c.run();
        QApplication::processEvents();
        ASSERT_EQ(prompt.errors.size(), 1) << prompt.shown().join(u'\n').toStdString();
        const QString text = prompt.errors[0];
        const QString detail = prompt.details[0];
        EXPECT_TRUE(text.contains(c.names)) << text.toStdString();
        EXPECT_TRUE(detail.contains(c.reason)) << detail.toStdString();
        for (const QString &word : kTechnical)
            EXPECT_FALSE(text.contains(word)) << text.toStdString();
        EXPECT_FALSE(text.contains(detail)) << text.toStdString();
        EXPECT_TRUE(prompt.unexpected.isEmpty()) << prompt.unexpected.join(u'\n').toStdString();
    }
    // What failed changed nothing that was there.
    EXPECT_EQ(storage->contacts().state(), DataSetState::Browse);
    EXPECT_FALSE(storage->connection().inTransaction());
    EXPECT_EQ(groups.groupCount(), 3);
}

// The texts live in the language files; the program's own English, used when a file lacks
// one, is the English file's text.
TEST_F(PlainMessagesTest, TheBuiltInEnglishIsTheEnglishFilesText)
{
    ASSERT_EQ(settings.Language.Name(), QStringLiteral("english"));
    for (const FailureText &text : Failures::kAll)
        EXPECT_EQ(settings.Language.Text(QLatin1String(text.key)), QString::fromUtf8(text.english)) << text.key;
}

} // namespace
} // namespace WindowTests
