/*
 * Installs a width provider that asks the primary screen on every call, and a Shell handler that
 * opens targets through QDesktopServices. The checked handler is left as it was.
 */
#include "platform/ui/GuiPlatform.h"

#include "platform/Screen.h"
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

void InstallGuiPlatform()
{
    Screen::setWidthProvider([] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // With no primary screen the design width is returned.
        return screen ? screen->geometry().width() : Screen::kDesignWidth;
    });
    Shell::setHandler([](const QString &target) { return QDesktopServices::openUrl(QUrl::fromUserInput(target)); });
}
