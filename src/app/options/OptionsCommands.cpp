#include "app/options/OptionsCommands.h"

#include "app/groups/GroupCommands.h"
#include "app/shell/MainWindow.h"

void OptionsCommands::registerCommands(CommandRegistry &c)
{
    c.add({CommandId::OptionsLoadLastProfile, {}, -1, {},
           [this] { w.settings().OpenLastProfile = w.commands().isChecked(CommandId::OptionsLoadLastProfile); }, true});
    c.add({CommandId::OptionsShowUnderlying, QKeySequence(Qt::CTRL | Qt::Key_U), -1, {}, [this] {
               w.settings().ShowUnderlying = w.commands().isChecked(CommandId::OptionsShowUnderlying);
               // The rows shown follow at once: the selected group is shown again.
               w.groupCommands().showSelectedGroup();
           }, true});
    c.add({CommandId::OptionsAdditional, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), 25, {},
           notAvailable(CommandId::OptionsAdditional)});
    // The SMS commands share Ctrl+Q; they come with the gateways.
    c.add({CommandId::ToolsSendSMS, QKeySequence(Qt::CTRL | Qt::Key_Q), 20, [] { return false; },
           notAvailable(CommandId::ToolsSendSMS)})
        ->setVisible(false);
    c.add({CommandId::ToolsAddSMSGate, QKeySequence(Qt::CTRL | Qt::Key_Q), 19, [] { return false; },
           notAvailable(CommandId::ToolsAddSMSGate)})
        ->setVisible(false);
}
