#include "app/help/HelpCommands.h"

#include "about/AboutBox.h"
#include "app/shell/MainWindow.h"
#include "platform/Shell.h"

void HelpCommands::registerCommands(CommandRegistry &c)
{
    c.add({CommandId::HelpContents, {}, 11, {}, [this] {
               Shell::open(w.settings().ProgramFolder + QStringLiteral("help/qvphonebook.html"));
           }});
    c.add({CommandId::HelpAbout, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), 10, {}, [this] { w.aboutBox()->exec(); }});
}

void HelpCommands::translate()
{
    // The menu shows the about entry wide, as the program has always done.
    TCommand *about = w.commands()[CommandId::HelpAbout];
    about->setCaption(about->caption().leftJustified(30, QLatin1Char(' ')));
}
