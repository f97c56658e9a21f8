#pragma once

#include "app/commands/Commands.h"

#include <QObject>
#include <functional>

class MainWindow;

// One feature of the main window (file, groups, grid, contact, search, ...): it registers
// its commands with their keys, pictures, rules and handlers, and reaches the book through
// the core objects the window holds (the book object, the data module and its typed
// operations). A feature never looks another's command up by name; the command ids and
// the registry connect them.
class WindowFeature : public QObject
{
    Q_OBJECT

public:
    explicit WindowFeature(MainWindow &window);

    virtual void registerCommands(CommandRegistry &commands) = 0;
    // The window has its widgets, menus and book object: connect to them.
    virtual void connectWindow() {}
    // The language changed: put its texts on what the feature owns.
    virtual void translate() {}

protected:
    MainWindow &w;
};
