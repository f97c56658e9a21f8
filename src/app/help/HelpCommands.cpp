#include "app/help/HelpCommands.h"

#include "about/AboutBox.h"
#include "app/shell/MainWindow.h"
#include "platform/ui/HelpViewer.h"

void HelpCommands::registerCommands(CommandRegistry &c)
{
    // Without a browser the help opens in a window of the program's own.
    c.add({CommandId::HelpContents, {}, 11, {}, [this] { OpenHelp(w.settings().Files.helpFile(), &w); }});
    c.add({CommandId::HelpAbout, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), 10, {}, [this] { w.aboutBox()->exec(); }});
}

void HelpCommands::translate()
{
    // The menu shows the about entry wide, as the program has always done.
    TCommand *about = w.commands()[CommandId::HelpAbout];
    about->setCaption(about->caption().leftJustified(30, QLatin1Char(' ')));
}
