#include "platform/ui/GuiPlatform.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstallGuiPlatform();

    // Stands in until the main window is built.
    QLabel placeholder(QStringLiteral("Quorvel Software Phonebook\n\nThe main window is not built yet."));
    placeholder.setAlignment(Qt::AlignCenter);
    placeholder.setWindowTitle(QStringLiteral("Quorvel Software Phonebook"));
    placeholder.resize(480, 240);
    placeholder.show();
    return app.exec();
}
