#include "app/print/PrintCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/MainWindow.h"
#include "export/ui/ContactGridPictures.h"
#include "export/ui/PrintPreview.h"
#include "streams/GroupTree.h"

PrintCommands::PrintCommands(TfrmMainQVPhonebookWindow &window)
    : WindowFeature(window), m_preview(std::make_unique<QtPrintPreview>(&window))
{
}

PrintCommands::~PrintCommands() = default;

void PrintCommands::registerCommands(CommandRegistry &c)
{
    c.add({CommandId::FilePrint, QKeySequence(Qt::CTRL | Qt::Key_P), 6, [this] { return w.grid()->isEnabled(); },
           [this] { print(); }});
}

void PrintCommands::setPreview(std::unique_ptr<IPrintPreview> preview)
{
    m_preview = std::move(preview);
}

void PrintCommands::print()
{
    const GroupNode *group = w.tree()->currentGroup();
    PrintContactGrid(m_printDBGrid, *w.grid(), group ? group->name() : QString(), *m_preview, w.prompt());
}
