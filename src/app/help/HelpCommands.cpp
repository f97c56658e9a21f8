#include "app/help/HelpCommands.h"

#include "about/AboutBox.h"
#include "app/shell/MainWindow.h"
#include "gui/Failure.h"
#include "platform/ui/HelpViewer.h"

#include <QFileInfo>

void HelpCommands::registerCommands(CommandRegistry &c)
{
    // Without a browser the help opens in a window of the program's own.
    c.add({CommandId::HelpContents, 11, {}, [this] {
               const QString file = helpFile();
               OpenHelp(file, &w, PlainText(w.settings().Language, Failures::HelpNotFound, {file}));
           }});
    c.add({CommandId::HelpAbout, 10, {}, [this] { w.aboutBox()->exec(); }});
}

QString HelpCommands::helpFile() const
{
    // The help in the program's language where there is one ("help/qvphonebook.german.html").
    const QString language = w.settings().Language.Name();
    if (!language.isEmpty() && !language.contains(u'/') && !language.contains(u'\\') && !language.startsWith(u'.')) {
        QString own =
            w.settings().Files.dataFile(QStringLiteral("help/qvphonebook.") + language + QStringLiteral(".html"));
        if (QFileInfo::exists(own))
            return own;
    }
    return w.settings().Files.helpFile();
}

void HelpCommands::translate()
{
    // The menu shows the about entry wide, as the program has always done.
    TCommand *about = w.commands()[CommandId::HelpAbout];
    about->setCaption(about->caption().leftJustified(30, QLatin1Char(' ')));
}
