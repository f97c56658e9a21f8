#include "app/GuiPrompt.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "book/DataStorage.h"
#include "book/Profile.h"
#include "platform/VersionInfo.h"
#include "platform/ui/GuiPlatform.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QApplication>
#include <QFont>

namespace {

// The fonts the windows ask for by name, where the system has them under other names.
void substituteFonts()
{
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    SingleInstance instance;
    if (instance.anotherIsRunning())
        return 0;

    QApplication::setApplicationName(TProfile::ApplicationTitle);
    QApplication::setApplicationDisplayName(QString());
    InstallGuiPlatform();
    substituteFonts();

    GuiPrompt prompt;
    TSettings settings;
    GroupTree groups;
    TDataStorage storage(settings, groups, prompt);
    TfrmMainQVPhonebookWindow window(settings, storage, groups, prompt);
    prompt.setParent(&window);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });

    window.ApplyLanguage();
    window.show();
    window.OpenStartBook(app.arguments().mid(1));
    const int result = app.exec();
    UnloadAllVersionInfo();
    return result;
}
