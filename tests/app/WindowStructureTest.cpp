#include "WindowFixture.h"

#include "app/grid/MultiTitleHeader.h"
#include "app/print/PrintCommands.h"
#include "export/ui/PrintPreview.h"

#include <QPrinter>

namespace {
using namespace WindowTests;

// View > Multi-level titles changes the grid's titles at once, and back again.
TEST_F(OpenBookTest, MultiLevelTitlesFollowTheCommandAtOnce)
{
    TContactGrid *grid = window->grid();
    auto phoneCaption = [grid] { return grid->columnCaption(grid->columnOfField(QStringLiteral("phone"))); };
    const bool initially = window->commands()[CommandId::GridMultiTitles]->isChecked();
    ASSERT_EQ(grid->multiTitles(), initially);
    for (const bool on : {!initially, initially}) {
        SCOPED_TRACE(on);
        ASSERT_TRUE(window->run(CommandId::GridMultiTitles));
        EXPECT_EQ(window->commands()[CommandId::GridMultiTitles]->isChecked(), on);
        EXPECT_EQ(grid->multiTitles(), on);
        EXPECT_EQ(phoneCaption(), on ? QStringLiteral("Phone|Number") : QStringLiteral("Phone"));
        EXPECT_EQ(grid->titleHeader()->levelCount(), on ? 2 : 1);
        EXPECT_EQ(settings.Appearance.GridMultiTitles, on);
    }
}

// Collapse all hides the selected sub-group: the selection moves to the group in view,
// which then shows its contacts, and the group commands act on it.
TEST_F(OpenBookTest, CollapseAllMovesTheSelectionToTheVisibleGroup)
{
    window->tree()->selectGroup(group(2));
    ASSERT_EQ(window->tree()->currentGroup(), group(2));
    ASSERT_EQ(gridNames().size(), 3) << "School: Bob's main row, Cid's two rows";
    window->tree()->setFocus();
    ASSERT_TRUE(window->run(CommandId::GroupsCollapseAll));
    EXPECT_FALSE(group(1)->isExpanded());
    EXPECT_EQ(window->tree()->currentGroup(), group(1));
    EXPECT_EQ(groups.selectedGroup(), group(1));
    EXPECT_EQ(window->gridFrame()->title(),
              settings.Language.Format(QStringLiteral("ContentsCaption"), {QStringLiteral("Friends")}));
    EXPECT_EQ(gridNames().size(), 4) << "Friends with its sub-group";
}

// A book opened after another in the same run follows the same sort rule as the first:
// the rule runs before the grid has columns (filter line in force), and the stored
// marker brings back the hidden duplicates.
TEST_F(OpenBookTest, ASecondOpenSortsLikeTheFirst)
{
    TContactGrid *grid = window->grid();
    grid->markSortColumn(grid->columnOfField(QStringLiteral("phone")), Qt::NoModifier);
    ASSERT_TRUE(storage->contacts().sqlLines().value(1).isEmpty()) << "sorted by phone: every data row";
    ASSERT_TRUE(window->book().Close());

    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        ASSERT_TRUE(window->book().Open(book));
        EXPECT_EQ(storage->contacts().sqlLines().value(1), TDataStorage::FilterLine);
        const int phone = grid->columnOfField(QStringLiteral("phone"));
        EXPECT_EQ(grid->sortMarker(phone), IContactGrid::smUp) << "the stored marker";
        EXPECT_TRUE(grid->hideDuplicates(grid->columnOfField(QStringLiteral("name"))));
        ASSERT_TRUE(window->book().Close());
    }
}

} // namespace

namespace {
using namespace WindowTests;

// Renders what the preview is given into a PDF file.
class PdfPreview : public IPrintPreview
{
public:
    explicit PdfPreview(QString path) : path(std::move(path)) {}
    void show(QPrinter &printer, const std::function<void(QPrinter &)> &render) override
    {
        ++shows;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        render(printer);
    }
    void beginProgress(int) override {}
    bool progress(int) override { return true; }
    void endProgress() override {}

    QString path;
    int shows = 0;
};

// Ctrl+P in the window prints the group's rows into the preview.
TEST_F(OpenBookTest, CtrlPPrintsTheGroupIntoThePreview)
{
    auto preview = std::make_unique<PdfPreview>(dir.file(QStringLiteral("out.pdf")));
    PdfPreview *seen = preview.get();
    window->printCommands().setPreview(std::move(preview));
    window->grid()->setFocus();
    press(window->grid(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(seen->shows, 1);
    EXPECT_TRUE(TestDir::read(seen->path).startsWith("%PDF"));
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
}

} // namespace
