#include "app/search/SearchCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/shell/MainWindow.h"

void SearchCommands::registerCommands(CommandRegistry &c)
{
    auto gridOn = [this] { return w.grid()->isEnabled(); };
    c.add({CommandId::SearchFind, QKeySequence(Qt::CTRL | Qt::Key_F), 22, gridOn, notAvailable(CommandId::SearchFind)});
    c.add({CommandId::SearchFindNext, QKeySequence(Qt::Key_F3), 23, gridOn, notAvailable(CommandId::SearchFindNext)});
    c.add({CommandId::SearchFindIncremental, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), 24, gridOn, [this] {
               w.grid()->setFocus();
               w.grid()->startIncrementalSearch();
           }});
    c.add({CommandId::SearchReplace, {}, 32, {}, [] {}})->setVisible(false);
}
