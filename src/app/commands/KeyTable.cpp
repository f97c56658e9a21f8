#include "app/commands/KeyTable.h"

namespace {

constexpr KeyScope Window = KeyScope::Window;
constexpr KeyScope Tree = KeyScope::Tree;
constexpr KeyScope Grid = KeyScope::Grid;

// The order matters only among rows of one key that apply in one place: the first
// enabled one takes the key.
constexpr KeyBinding kKeys[] = {
    // Anywhere in the window.
    {CommandId::FileNew, Qt::CTRL | Qt::ALT | Qt::Key_N, Window},
    {CommandId::FileOpen, Qt::CTRL | Qt::Key_O, Window},
    {CommandId::FileSave, Qt::CTRL | Qt::Key_S, Window},
    {CommandId::FileSaveAs, Qt::CTRL | Qt::ALT | Qt::Key_S, Window},
    {CommandId::FilePrint, Qt::CTRL | Qt::Key_P, Window},
    {CommandId::FileExit, QKeyCombination(Qt::Key_F10), Window},
    {CommandId::SearchFind, Qt::CTRL | Qt::Key_F, Window},
    {CommandId::SearchFindNext, QKeyCombination(Qt::Key_F3), Window},
    {CommandId::SearchFindIncremental, Qt::CTRL | Qt::ALT | Qt::Key_F, Window},
    {CommandId::OptionsShowUnderlying, Qt::CTRL | Qt::Key_U, Window},
    {CommandId::OptionsAdditional, Qt::CTRL | Qt::ALT | Qt::Key_O, Window},
    // Help is F1 everywhere, as in any program; the menu does not repeat it.
    {CommandId::HelpContents, QKeyCombination(Qt::Key_F1), Window, false},
    {CommandId::HelpAbout, Qt::CTRL | Qt::ALT | Qt::Key_A, Window},
    // The contacts' commands act on the grid's rows wherever the focus is.
    {CommandId::GridEditAbonent, Qt::CTRL | Qt::Key_E, Window},
    {CommandId::GridCopy, Qt::CTRL | Qt::Key_C, Window},
    {CommandId::GridPaste, Qt::CTRL | Qt::Key_V, Window},
    {CommandId::GridSelectAll, Qt::CTRL | Qt::Key_A, Window},
    {CommandId::GridSaveAs, QKeyCombination(Qt::Key_F5), Window},

    // The group tree.
    {CommandId::GroupsAddNew, Qt::CTRL | Qt::Key_N, Tree},
    {CommandId::GroupsRename, QKeyCombination(Qt::Key_F2), Tree},
    {CommandId::GroupsDelete, QKeyCombination(Qt::Key_Delete), Tree},
    {CommandId::GroupsCollapseAll, Qt::KeypadModifier | Qt::Key_Slash, Tree},
    {CommandId::GroupsExpandAll, Qt::KeypadModifier | Qt::Key_Asterisk, Tree},

    // The contact grid; moving, editing, expanding and Ctrl+R are the grid's own keys
    // (ContactGridKeys.cpp).
    {CommandId::GridNewAbonent, Qt::CTRL | Qt::Key_N, Grid},
    {CommandId::GridDelete, QKeyCombination(Qt::Key_Delete), Grid},
    // The keypad's Del deletes contacts too (in the tree only the main keyboard's Del
    // deletes a group).
    {CommandId::GridDelete, Qt::KeypadModifier | Qt::Key_Delete, Grid, false},
    {CommandId::GridTitlesToggleVisibility, Qt::CTRL | Qt::Key_H, Grid},
    // Both hold Ctrl+Q and at most one is enabled: sending when the current number has a
    // gateway, adding one when it has none.
    {CommandId::ToolsSendSMS, Qt::CTRL | Qt::Key_Q, Grid},
    {CommandId::ToolsAddSMSGate, Qt::CTRL | Qt::Key_Q, Grid},
};

} // namespace

std::span<const KeyBinding> windowKeys()
{
    return kKeys;
}

QKeySequence shownKey(CommandId id)
{
    for (const KeyBinding &binding : kKeys)
        if (binding.command == id && binding.shown)
            return QKeySequence(binding.key);
    return {};
}
