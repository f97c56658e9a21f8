// The command FilePrint through a preview that prints to a PDF file instead of showing
// a window: the footer's texts, the selection, progress and cancel, errors; and Qt's own
// preview dialog, closed as soon as it has asked for the pages.

#include "PrintFixture.h"
#include "platform/Paths.h"

#include "app/grid/ContactGrid.h"
#include "export/ui/ContactGridPictures.h"
#include "export/ui/PrintPreview.h"
#include "gui/GridAppearance.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

namespace {

// Renders the pages once into a PDF file; the progress can cancel at a page.
class PdfPreview : public IPrintPreview
{
public:
    // Every show writes to this one path, so each print replaces the previous file.
    explicit PdfPreview(QString path) : path(std::move(path)) {}

    // Counts shows and records the document name, then renders once straight into an A4 PDF
    // instead of opening a window.
    void show(QPrinter &printer, const std::function<void(QPrinter &)> &render) override
    {
        ++shows;
        docName = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        render(printer);
    }
    void beginProgress(int pages) override
    {
        ++begun;
        total = pages;
    }
    // Records each page asked about. With cancelAt 0 every page goes on; otherwise only pages
    // before cancelAt do, so cancelAt 2 lets page 1 through and stops at 2.
    bool progress(int page) override
    {
        pagesAsked.append(page);
        return cancelAt == 0 || page < cancelAt;
    }
    // Tests compare begun with ended to show that each progress begun is ended, on errors too.
    void endProgress() override { ++ended; }

    QString path;
    int shows = 0;
    QString docName;
    int begun = 0;
    int ended = 0;
    int total = 0;
    int cancelAt = 0;
    QList<int> pagesAsked;
};

class FilePrintTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // Four rows and four columns, so tests can check that the hidden column stays off paper.
        addRows(4);
        openGrid();
    }

    void openGrid()
    {
        open();
        QList<GridColumn> columns = {column(QStringLiteral("name"), QStringLiteral("Name"), 100),
                                     column(QStringLiteral("n"), QStringLiteral("Count"), 60),
                                     column(QStringLiteral("phone"), QStringLiteral("Phone"), 90),
                                     column(QStringLiteral("note"), QStringLiteral("Remark"), 90)};
        // The hidden column: its title Count must never appear in the PDF.
        columns[1].visible = false;
        grid->setColumns(columns);
        // Row 3 is current before printing, and each test checks it is current again afterwards.
        grid->setCurrentRow(3);
    }

    TGridPrinter printer;
    ScriptedPrompt prompt;
    PdfPreview preview{dir.file(QStringLiteral("preview.pdf"))};
};

TEST_F(FilePrintTest, WithoutASelectionEveryRowOfTheGroupPrints)
{
    // With no selection the footer reads Contents of group, and all four rows fit on one page.
    RunFilePrint(printer, *grid, QStringLiteral("Friends"), preview, prompt);
    EXPECT_EQ(preview.shows, 1);
    EXPECT_EQ(preview.docName, QStringLiteral("Tabular information"));
    const QString text = Pdf::text(preview.path);
    EXPECT_TRUE(text.contains(QLatin1String("Contents of group 'Friends'"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)));
    EXPECT_TRUE(text.contains(QLatin1String("Page 1 of 1")));
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("Row %1").arg(i)));
    EXPECT_FALSE(text.contains(QLatin1String("Count"))) << "a hidden column";
    EXPECT_TRUE(prompt.errors.isEmpty());
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(preview.begun, preview.ended);
}

TEST_F(FilePrintTest, ARectanglePrintsItsVisibleColumnsAndRowsOnly)
{
    // By the checks below this block covers rows 1 to 2 and columns 0 to 2. It prints Row 2, Row 3
    // and the Name and Phone titles, while Count is hidden and Remark lies outside.
    grid->setSelection(GridSelection{GridSelectionKind::Rectangle, {}, 1, 2, 0, 2, {}});
    RunFilePrint(printer, *grid, QStringLiteral("Friends"), preview, prompt);
    const QString text = Pdf::text(preview.path);
    EXPECT_TRUE(text.contains(QLatin1String("Selection from group 'Friends'"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String("Name")));
    EXPECT_TRUE(text.contains(QLatin1String("Phone")));
    EXPECT_FALSE(text.contains(QLatin1String("Count"))) << "hidden inside the block";
    EXPECT_FALSE(text.contains(QLatin1String("Remark"))) << "outside the block";
    EXPECT_TRUE(text.contains(QLatin1String("Row 2")));
    EXPECT_TRUE(text.contains(QLatin1String("Row 3")));
    EXPECT_FALSE(text.contains(QLatin1String("Row 1")));
    EXPECT_FALSE(text.contains(QLatin1String("Row 4")));
    EXPECT_EQ(grid->currentRow(), 3);

    // The footer's group text is the command's own each time, not the last one's.
    grid->setSelection({});
    RunFilePrint(printer, *grid, QStringLiteral("Work"), preview, prompt);
    // footerLeft is rebuilt on each run, not appended to, so the second run holds only the Work
    // text.
    EXPECT_EQ(printer.settings.footerLeft, QStringList{QStringLiteral("Contents of group 'Work'")});
}

TEST_F(FilePrintTest, ACancelInTheProgressStopsBeforeTheNextPage)
{
    // 150 more rows make at least three pages; the query is closed and the grid reopened so the
    // new rows are read.
    addRows(150, QStringLiteral("More"));
    query.close();
    openGrid();
    preview.cancelAt = 2;
    RunFilePrint(printer, *grid, QStringLiteral("Friends"), preview, prompt);
    EXPECT_GE(preview.total, 3);
    // Progress is asked before pages 1 and 2, and cancelling at 2 leaves only page 1 in the file.
    EXPECT_EQ(preview.pagesAsked, (QList<int>{1, 2}));
    EXPECT_EQ(preview.begun, 1);
    EXPECT_EQ(preview.ended, 1);
    EXPECT_EQ(Pdf::pages(preview.path), 1);
    EXPECT_TRUE(prompt.errors.isEmpty());
    EXPECT_EQ(grid->currentRow(), 3);
}

TEST_F(FilePrintTest, AnErrorIsShownAndTheGridKeepsItsRow)
{
    // A grid whose reading fails at row 2; the error must reach the prompt, and every disable must
    // be matched by an enable.
    FaultyGrid faulty(query);
    faulty.setColumns({column(QStringLiteral("name"), QStringLiteral("Name"))});
    faulty.setCurrentRow(1);
    faulty.failRow = 2;
    RunFilePrint(printer, faulty, QStringLiteral("Friends"), preview, prompt);
    EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("The row cannot be read.")});
    EXPECT_EQ(faulty.currentRow(), 1);
    EXPECT_EQ(faulty.disabled, faulty.enabled);
    EXPECT_EQ(preview.begun, preview.ended);
}

TEST_F(FilePrintTest, AGridWithoutDataOpensNoPreview)
{
    // No columns means nothing to print, so no preview opens and no error is shown.
    grid->setColumns({});
    RunFilePrint(printer, *grid, QStringLiteral("Friends"), preview, prompt);
    EXPECT_EQ(preview.shows, 0);
    EXPECT_TRUE(prompt.errors.isEmpty());
}

TEST_F(FilePrintTest, TheContactGridPrintsItsBlockWithItsFlagPictures)
{
    for (int i = 0; i < 6; ++i)
        addRow(QStringLiteral("Flagged %1").arg(i), i, {}, i % 2 == 0);
    query.close();
    open();
    TContactGrid contacts;
    contacts.setDataSet(&query);
    contacts.setDefaultColumns();
    const int flag = contacts.columnOfField(QStringLiteral("flag"));
    const int name = contacts.columnOfField(QStringLiteral("name"));
    ASSERT_GE(flag, 0);
    ASSERT_GE(name, 0);
    // The flag column draws from the Phones picture list, the same list the pictures below are
    // given for that column.
    contacts.setPictureColumn(flag, 2, IContactGrid::PictureList::Phones);
    contacts.dataGrid().setCurrentRow(1);
    // Rows 5 to 7, and the columns from whichever of name and flag comes first to whichever comes
    // last.
    contacts.selectBlock(5, std::min(name, flag), 7, std::max(name, flag));
    // The pictures as the window has them: the grid's picture columns, the settings' files.
    QList<PictureColumn> columns(contacts.columnCount());
    columns[flag] = PictureColumn{int(IContactGrid::PictureList::Phones), 2};
    // Picture files are read from the build folder, treated as a portable location.
    const ContactGridPictures pictures(ReadGridPictures(Paths::Locations::portable(QStringLiteral(QV_BUILD_DIR "/"))),
                                       columns);

    RunFilePrint(printer, contacts.dataGrid(), QStringLiteral("Friends"), preview, prompt, &pictures);
    ASSERT_EQ(preview.shows, 1);
    const QString text = Pdf::text(preview.path);
    EXPECT_TRUE(text.contains(QLatin1String("Selection from group 'Friends'"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String("Flagged 1")));
    EXPECT_TRUE(text.contains(QLatin1String("Flagged 3")));
    EXPECT_FALSE(text.contains(QLatin1String("Flagged 0")));
    EXPECT_FALSE(text.contains(QLatin1String("Flagged 4")));
    // A picture in each of the three cells and one in the title; True and False are one
    // image each.
    const Pdf::Images images = Pdf::images(preview.path);
    EXPECT_EQ(images.uses, 3 + 1) << qPrintable(images.listing);
    EXPECT_EQ(images.objects.size(), 3) << qPrintable(images.listing);
    EXPECT_EQ(contacts.dataGrid().currentRow(), 1);
    EXPECT_TRUE(prompt.errors.isEmpty());
}

TEST_F(FilePrintTest, QtsPreviewAsksForThePagesItShows)
{
    // Closes the preview once it is up (it asks for the pages while it opens).
    QTimer closer;
    // Fires from the event loop the preview dialog runs, rejecting it once it is the active modal
    // widget; with interval 0 the timer repeats until then.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    closer.start(0);
    QtPrintPreview qtPreview;
    QPrinter device(QPrinter::HighResolution);
    device.setDocName(QStringLiteral("Tabular information"));
    int renders = 0;
    // show returns only after the dialog is closed, by which time render must have run at least
    // once.
    qtPreview.show(device, [&](QPrinter &target) {
        ++renders;
        QPainter painter(&target);
        painter.drawText(100, 100, QStringLiteral("page"));
    });
    EXPECT_GE(renders, 1);

    // A short printout shows no progress window; any printout can be asked to go on.
    qtPreview.beginProgress(1);
    EXPECT_TRUE(qtPreview.progress(1));
    qtPreview.endProgress();
}

} // namespace
