#include "app/contact/ContactCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/shell/MainWindow.h"

void ContactCommands::registerCommands(CommandRegistry &c)
{
    c.add({CommandId::GridEditAbonent, QKeySequence(Qt::CTRL | Qt::Key_E), 17,
           [this] { return w.grid()->isEnabled() && w.browse(); },
           notAvailable(CommandId::GridEditAbonent)});
    c.add({CommandId::GridNewAbonent, QKeySequence(Qt::CTRL | Qt::Key_N), 16, [this] { return w.bookOpen() && w.browse(); },
           notAvailable(CommandId::GridNewAbonent)});
    c.add({CommandId::GridUseMRUs, {}, -1, {},
           [this] { w.settings().Appearance.UseMRUs = w.commands().isChecked(CommandId::GridUseMRUs); }, true});
    c.add({CommandId::GridClearMRUs, {}, -1, {}, notAvailable(CommandId::GridClearMRUs)});
}
