#include "app/shell/WindowFeature.h"

#include "app/shell/MainWindow.h"
#include "platform/Prompt.h"

WindowFeature::WindowFeature(TfrmMainQVPhonebookWindow &window) : QObject(&window), w(window)
{
}

std::function<void()> WindowFeature::notAvailable(CommandId id) const
{
    return [this, id] {
        TCommand *command = w.commands()[id];
        const QString caption = command ? command->caption() : commandName(id);
        w.prompt().message(QStringLiteral("\"%1\" is not available yet in this version of the program.")
                               .arg(QString(caption).remove(QLatin1Char('&')).trimmed()));
    };
}
