#include "app/print/PrintCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/shell/MainWindow.h"

void PrintCommands::registerCommands(CommandRegistry &c)
{
    c.add({CommandId::FilePrint, QKeySequence(Qt::CTRL | Qt::Key_P), 6, [this] { return w.grid()->isEnabled(); },
           notAvailable(CommandId::FilePrint)});
}
