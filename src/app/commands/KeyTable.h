#pragma once

#include "app/commands/CommandIds.h"

#include <QKeyCombination>
#include <QKeySequence>
#include <span>

// Where a key of the window applies: anywhere in the main window, or only while the key
// goes to one pane (the group tree or the contact area, including a cell editor or the
// empty state inside it). The contact form is a window of its own and takes none of them.
enum class KeyScope { Window, Tree, Grid };

// One key of a command.
struct KeyBinding
{
    CommandId command;
    QKeyCombination key;
    KeyScope scope;
    // The menu shows the command's first shown key after its caption; a second key of the
    // same command (the keypad's Del) and F1 for the help are not shown.
    bool shown = true;
};

// Every key of the window in one table (KeyTable.cpp). A key goes to the first row, in
// the table's order, that holds it, applies where the key goes and whose command is
// enabled (and takes keys now, see TCommand::keyRule); with none, the key reaches the
// focused control.
std::span<const KeyBinding> windowKeys();

// The key the menus show for a command; empty when it has none.
QKeySequence shownKey(CommandId id);
