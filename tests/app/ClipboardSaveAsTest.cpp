// GridSaveAs from the window: the dialog's filters and proposal, the extension rules, the
// selection kinds, errors and the progress with its Cancel.
#include "ClipboardFixture.h"
#include "app/GuiPrompt.h"
#include "app/clipboard/GridSaveAs.h"

#include <QFileDialog>

namespace WindowTests {

using SaveAs = ClipboardTest;

TEST_F(SaveAs, EachFormatGetsItsExtensionAndTheWritersBytes)
{
    struct Case
    {
        int filter;
        const char *typed;
        const char *written;
    };
    const Case cases[] = {
        {1, "Friends", "Friends.txt"},
        {2, "list", "list.csv"},
        {2, "LIST.CSV", "LIST.CSV"},       // kept as typed
        {3, "page.html", "page.html.htm"}, // ".html" is not ".htm"
        {4, "doc", "doc.rtf"},
        {5, "book.xls", "book.xls"},
    };
    grid()->selectAll();
    int previousFilter = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        prompt.fileNames.append(dir.file(QLatin1String(c.typed)));
        prompt.filterIndexes.append(c.filter);
        ASSERT_TRUE(window->run(QStringLiteral("GridSaveAs")));
        EXPECT_EQ(prompt.lastFilters.mid(0, kGridSaveFilter.size()), kGridSaveFilter);
        EXPECT_EQ(prompt.lastDefaultExtension, QString()) << "the extension follows the filter chosen";
        EXPECT_EQ(prompt.lastFilterIndex, previousFilter) << "the dialog starts with the last filter";
        // The group's name proposed, in the book's folder (the first time) or the last export's.
        EXPECT_EQ(prompt.fileDialogFolders.last(), dir.path() + QStringLiteral("/Friends"));
        EXPECT_EQ(TestDir::read(dir.file(QLatin1String(c.written))), fileOutput(c.filter));
        previousFilter = c.filter;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("page.html"))));
    EXPECT_EQ(progress->begun.size(), 6);
    EXPECT_EQ(progress->begun.first(), std::make_pair(language("ExportProgress"), qsizetype(4)));
    EXPECT_EQ(progress->ended, 6);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
    EXPECT_TRUE(prompt.unexpected.isEmpty());
}

TEST_F(SaveAs, TheSelectionOrElseTheCurrentRowAlone)
{
    // Friends shows Ann, Bob, Cid, Cid.
    const QString path = dir.file(QStringLiteral("out.txt"));
    auto exportText = [&] {
        prompt.fileNames.append(path);
        prompt.filterIndexes.append(1);
        EXPECT_TRUE(window->run(QStringLiteral("GridSaveAs")));
        return QString::fromUtf8(TestDir::read(path)).split(QStringLiteral("\r\n"));
    };
    const int name = col("name");

    grid()->selectRows({3, 0});
    QStringList lines = exportText();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Ann\t")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Cid\t")));
    EXPECT_EQ(lines.join(QStringLiteral("\r\n")).toUtf8(), writerOutput(1));

    // A block: the visible columns from name to phone (the hidden ones between stay out).
    grid()->selectBlock(1, name, 2, col("phone"));
    lines = exportText();
    ASSERT_EQ(lines.size(), 3);
    const QStringList titles = lines[0].split(u'\t');
    ASSERT_EQ(titles.size(), 4);
    EXPECT_EQ(titles.first(), grid()->columnCaption(name));
    EXPECT_EQ(titles.last(), grid()->columnCaption(col("phone")));
    EXPECT_EQ(lines[1].section(u'\t', 0, 0), QStringLiteral("Bob"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("222"))) << lines[1].toStdString(); // as the mask shows it

    // Nothing selected: the title line and the current row alone; the grid keeps its row
    // and stays without a selection.
    setCurrent(2, "phone");
    lines = exportText();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Cid\t")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\t444\t")))
        << lines[1].toStdString(); // too short for the mask: as stored
    EXPECT_EQ(grid()->gridSelection().kind, GridSelectionKind::None);
    EXPECT_EQ(storage->contacts().recNo(), 3);
    EXPECT_EQ(progress->begun.last().second, 1);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
}

TEST_F(SaveAs, ErrorsNameTheFileAndCancelLeavesNoFile)
{
    grid()->selectAll();
    // A file that cannot be created: the standard error with its name and the reason.
    const QString missing = dir.file(QStringLiteral("no such folder/x.txt"));
    prompt.fileNames.append(missing);
    prompt.filterIndexes.append(1);
    window->run(QStringLiteral("GridSaveAs"));
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_TRUE(prompt.errors[0].contains(missing)) << prompt.errors[0].toStdString();
    EXPECT_TRUE(prompt.details[0].contains(QStringLiteral("No such file or directory")))
        << prompt.details[0].toStdString();

    // A disk that fills half-way: what was written stays and the message says so.
    const QString full = dir.file(QStringLiteral("full.csv"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));
    prompt.fileNames.append(full);
    prompt.filterIndexes.append(2);
    window->run(QStringLiteral("GridSaveAs"));
    ASSERT_EQ(prompt.errors.size(), 2);
    EXPECT_TRUE(prompt.errors[1].startsWith(language("ExportIncomplete").section(QStringLiteral("%s"), 0, 0)));
    EXPECT_TRUE(prompt.errors[1].contains(full)) << prompt.errors[1].toStdString();
    EXPECT_TRUE(prompt.details[1].contains(QStringLiteral("No space left on device")))
        << prompt.details[1].toStdString();

    // The extension leads to a file that exists: asked first; No leaves it.
    const QString existing = dir.file(QStringLiteral("Friends.txt"));
    dir.write(QStringLiteral("Friends.txt"), "old");
    prompt.fileNames.append(dir.file(QStringLiteral("Friends")));
    prompt.filterIndexes.append(1);
    prompt.answers.append(IPrompt::Answer::No);
    window->run(QStringLiteral("GridSaveAs"));
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(prompt.questions[0], settings.Language.Format(QStringLiteral("ExportReplaceFile"), {existing}));
    EXPECT_EQ(TestDir::read(existing), "old");
    prompt.fileNames.append(dir.file(QStringLiteral("Friends")));
    prompt.filterIndexes.append(1);
    prompt.answers.append(IPrompt::Answer::Yes);
    window->run(QStringLiteral("GridSaveAs"));
    EXPECT_EQ(TestDir::read(existing), fileOutput(1));

    // Cancel in the progress window: the unfinished file goes, nothing is said.
    const QString cancelled = dir.file(QStringLiteral("cancelled.rtf"));
    progress->cancelAt = 3;
    prompt.fileNames.append(cancelled);
    prompt.filterIndexes.append(4);
    window->run(QStringLiteral("GridSaveAs"));
    EXPECT_EQ(progress->lastStep, 3);
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    EXPECT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(progress->begun.size(), progress->ended);
    EXPECT_EQ(storage->contacts().state(), DataSetState::Browse);
    EXPECT_FALSE(storage->contacts().controlsDisabled());
    EXPECT_TRUE(prompt.unexpected.isEmpty());
}

// The program's own save dialog (a Qt file dialog offscreen), answered by a timer the
// moment it opens: the group's name is proposed; a name typed without an extension gets
// the one of the filter picked in the dialog, a name typed with the extension of another
// format is written in that format under that name.
TEST_F(SaveAs, ThroughTheRealSaveDialog)
{
    struct Case
    {
        int picked; // the filter selected in the dialog
        const char *typed;
        const char *written;
        int format;
        const char *notWritten;
    };
    const Case cases[] = {
        {2, "contacts", "contacts.csv", 2, "contacts.txt"},
        {1, "typed.csv", "typed.csv", 2, "typed.csv.txt"},
    };
    grid()->selectAll();
    GuiPrompt gui(window.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QString proposed;
        int attempts = 0;
        std::function<void()> answer = [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                if (++attempts < 100)
                    QTimer::singleShot(0, answer);
                return;
            }
            proposed = dialog->selectedFiles().value(0);
            dialog->selectNameFilter(kGridSaveFilter[c.picked - 1]);
            dialog->selectFile(QLatin1String(c.typed));
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog checks the name, then accepts
        };
        QTimer::singleShot(0, answer);
        int filter = 1;
        const QString written =
            SaveGridAs(dataGrid(), dir.file(QStringLiteral("Friends")), filter, gui, *progress, settings.Language);
        EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Friends"));
        EXPECT_EQ(filter, c.picked);
        EXPECT_EQ(written, dir.file(QLatin1String(c.written)));
        EXPECT_EQ(TestDir::read(written), fileOutput(c.format));
        EXPECT_FALSE(QFileInfo::exists(dir.file(QLatin1String(c.notWritten))));
    }
}

// A name typed with the extension of an export format chooses that format, whatever the
// filter, and keeps its name; an unknown or missing extension follows the filter.
TEST_F(SaveAs, ATypedExtensionOfAFormatChoosesIt)
{
    struct Case
    {
        int filter;
        const char *typed;
        const char *written;
        int format; // 6: the vCards offered after the grid's formats
    };
    const Case cases[] = {
        {1, "typed.csv", "typed.csv", 2}, {2, "notes.TXT", "notes.TXT", 1},     {1, "page.htm", "page.htm", 3},
        {5, "doc.Rtf", "doc.Rtf", 4},     {3, "sheet.xls", "sheet.xls", 5},     {1, "cards.vcf", "cards.vcf", 6},
        {6, "back.txt", "back.txt", 1},   {4, "page.html", "page.html.rtf", 4}, {5, "v1.2", "v1.2.xls", 5},
        {2, "plain", "plain.csv", 2},
    };
    grid()->selectAll();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A file of the typed name exists: the dialog asked about it, so nothing more is asked.
        const QString path = dir.file(QLatin1String(c.written));
        if (QLatin1String(c.written) == QLatin1String(c.typed))
            dir.write(QLatin1String(c.written), "old");
        prompt.fileNames.append(dir.file(QLatin1String(c.typed)));
        prompt.filterIndexes.append(c.filter);
        ASSERT_TRUE(window->run(QStringLiteral("GridSaveAs")));
        const QByteArray bytes = TestDir::read(path);
        if (c.format == 6)
            EXPECT_TRUE(bytes.startsWith("BEGIN:VCARD")) << bytes.constData();
        else
            EXPECT_EQ(bytes, fileOutput(c.format));
    }
    for (const char *notWritten : {"typed.csv.txt", "notes.TXT.csv", "cards.vcf.txt", "back.txt.vcf", "sheet.xls.htm"})
        EXPECT_FALSE(QFileInfo::exists(dir.file(QLatin1String(notWritten)))) << notWritten;
    EXPECT_TRUE(prompt.questions.isEmpty()) << prompt.questions.join(u'\n').toStdString();
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
    EXPECT_TRUE(prompt.unexpected.isEmpty());
}

} // namespace WindowTests
