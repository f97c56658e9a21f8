#include "app/clipboard/ClipboardCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/shell/MainWindow.h"

void ClipboardCommands::registerCommands(CommandRegistry &c)
{
    auto rowsToCopy = [this] { return w.grid()->isEnabled() && !w.cellEditor() && w.hasRows() && !w.inserting(); };
    c.add({CommandId::GridCut, {}, -1, {}, [] {}})->setVisible(false);
    c.add({CommandId::GridCopy, QKeySequence(Qt::CTRL | Qt::Key_C), 5, rowsToCopy, notAvailable(CommandId::GridCopy)});
    c.add({CommandId::GridPaste, QKeySequence(Qt::CTRL | Qt::Key_V), 18,
           [this] {
               if (!w.grid()->isEnabled() || !w.bookOpen())
                   return false;
               const GridSelectionKind kind = w.grid()->gridSelection().kind;
               return kind != GridSelectionKind::Rows && kind != GridSelectionKind::All;
           },
           notAvailable(CommandId::GridPaste)});
    c.add({CommandId::GridSaveAs, QKeySequence(Qt::Key_F5), 9,
           [this] { return !w.cellEditor() && w.hasRows() && !w.inserting(); }, notAvailable(CommandId::GridSaveAs)});
}
