/*
 * Prints the grid of the current group through a print preview. print reads the grid's open data
 * set, its columns and their pictures, and hands them to RunFilePrint. It also passes the member
 * printer, which keeps its settings between calls, and the preview, which the constructor creates
 * and setPreview can replace. Errors raised while printing go through PrintPrompt, a wrapper
 * around the window's prompt.
 */
#include "app/print/PrintCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/grid/ContactGridModel.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/MainWindow.h"
#include "book/Query.h"
#include "export/ui/ContactGridPictures.h"
#include "export/ui/PrintPreview.h"
#include "gui/Failure.h"
#include "gui/GridAppearance.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

namespace {

// The window's prompt while printing: a failed printout is said in plain words, naming the
// group, and the printer's own words become the detail.
class PrintPrompt : public IPrompt
{
public:
    // failure is the ready-made headline for a failed printout. Every other question passes to the
    // wrapped prompt unchanged.
    PrintPrompt(IPrompt &prompt, QString failure) : m_prompt(prompt), m_failure(std::move(failure)) {}

    void message(const QString &text) override { m_prompt.message(text); }
    // The headline takes the place of the printer's text, which moves into the detail. For
    // example, text "Paper jam" with detail "tray 2" gives the detail "Paper jam\ntray 2"; with an
    // empty detail it is just "Paper jam".
    void error(const QString &text, const QString &detail) override
    {
        m_prompt.error(m_failure, detail.isEmpty() ? text : text + u'\n' + detail);
    }
    Answer okCancel(const QString &text) override { return m_prompt.okCancel(text); }
    Answer yesNoCancel(const QString &text) override { return m_prompt.yesNoCancel(text); }
    Answer yesNo(const QString &text) override { return m_prompt.yesNo(text); }
    Answer yesNoAll(const QString &text) override { return m_prompt.yesNoAll(text); }
    int choose(const QString &text, const QStringList &buttons, int escapeIndex) override
    {
        return m_prompt.choose(text, buttons, escapeIndex);
    }
    QString openFileName(const QString &title, const QStringList &filters, const QString &folder) override
    {
        return m_prompt.openFileName(title, filters, folder);
    }
    QString saveFileName(const QString &title, const QStringList &filters, const QString &folder,
                         const QString &defaultExtension, int *filterIndex) override
    {
        return m_prompt.saveFileName(title, filters, folder, defaultExtension, filterIndex);
    }
    std::optional<FontSpec> chooseFont(const FontSpec &initial) override { return m_prompt.chooseFont(initial); }

private:
    // Held by reference: the wrapper is a local of print and lives only for one printout.
    IPrompt &m_prompt;
    QString m_failure;
};

} // namespace

PrintCommands::PrintCommands(MainWindow &window)
    : WindowFeature(window), m_preview(std::make_unique<QtPrintPreview>(&window))
{}

// Defined here, where the includes make IPrintPreview complete, so the unique_ptr can destroy it;
// the header only declares the class.
PrintCommands::~PrintCommands() = default;

void PrintCommands::registerCommands(CommandRegistry &c)
{
    // Enabled while the grid is enabled. print still returns quietly when the data set is missing
    // or not open.
    c.add({CommandId::FilePrint, 6, [this] { return w.grid()->isEnabled(); }, [this] { print(); }});
}

void PrintCommands::setPreview(std::unique_ptr<IPrintPreview> preview)
{
    m_preview = std::move(preview);
}

void PrintCommands::print()
{
    // With no current group the name is empty, and the failure headline names no group.
    const GroupNode *group = w.tree()->currentGroup();
    const QString name = group ? group->name() : QString();
    TContactGrid &grid = *w.grid();
    const Query *dataSet = grid.dataSet();
    if (!dataSet || !dataSet->isOpen())
        return;
    PrintPrompt prompt(w.prompt(), PlainText(w.settings().Language, Failures::NotPrinted, {name}));
    // The grid's columns as they are now, widths the user dragged included; the pictures
    // are the ones the grid loaded from the same files.
    QList<PictureColumn> columns;
    // One entry per column, in the grid model's order, carrying that column's picture list and
    // title picture.
    for (const ContactGridColumn &c : grid.contactModel()->columns())
        columns.append(PictureColumn{c.pictureList, c.titlePicture});
    const ContactGridPictures pictures(ReadGridPictures(w.settings().Files), columns);
    // m_printDBGrid keeps its state across printouts. The prompt and the pictures are locals and
    // are valid only for this call.
    RunFilePrint(m_printDBGrid, grid.dataGrid(), name, *m_preview, prompt, &pictures);
}
