// The menus and context menus of the main window, as tables of command ids.
#include "app/grid/ColumnCommands.h"
#include "app/grid/ContactGrid.h"
#include "app/shell/MainWindow.h"

#include <QMenu>
#include <QMenuBar>
#include <optional>

namespace {

// A menu's entries; nullopt is a separator.
using MenuTable = std::initializer_list<std::optional<CommandId>>;
// A nullopt entry makes fill add a separator where an action would go.
constexpr std::nullopt_t separator = std::nullopt;

using C = CommandId;

// Entries appear in the menu in the order they are listed here.
const MenuTable kFileMenu = {C::FileNew,         C::FileOpen, C::FileClose, separator, C::FileSave, C::FileSaveAs,
                             C::FileImportVCard, separator,   C::FilePrint, separator, C::FileExit};
const MenuTable kSearchMenu = {C::SearchFind, C::SearchFindNext, C::SearchReplace, C::SearchFindIncremental};
const MenuTable kGridMenu = {C::GridSelectFont,    separator,           C::GridTitlesSelectFont,
                             C::GridShowTitle,     C::GridMultiTitles,  separator,
                             C::GridShowVertLines, C::GridShowHorLines, C::GridShowIndicator};
const MenuTable kTreeMenu = {C::GroupsSetFont, C::GroupsSmallImages};
const MenuTable kOptionsMenu = {C::OptionsLoadLastProfile, C::OptionsShowUnderlying, C::OptionsAdditional};
const MenuTable kHelpMenu = {C::HelpContents, separator, C::HelpAbout};
const MenuTable kGroupsPopup = {C::GroupsAddNew, C::GroupsRename,      C::GroupsDelete,
                                separator,       C::GroupsCollapseAll, C::GroupsExpandAll};
// These are the same action objects as in the main menus (FilePrint, for one), so enabling and
// checking follow the one command wherever it is shown.
const MenuTable kGridDataPopup = {C::GridEditAbonent, C::GridNewAbonent, C::GridDelete, separator,   C::ToolsAddSMSGate,
                                  C::ToolsSendSMS,    separator,         C::GridCut,    C::GridCopy, C::GridPaste,
                                  C::GridSelectAll,   separator,         C::GridSaveAs, C::FilePrint};

// An id whose registry lookup yields null adds nothing, while the separators around it stay.
void fill(QMenu *menu, MenuTable table, CommandRegistry &commands)
{
    for (const std::optional<CommandId> &entry : table) {
        if (!entry)
            menu->addSeparator();
        else if (TCommand *command = commands[*entry])
            menu->addAction(command->action());
    }
}

} // namespace

// m_commands must already hold the commands and m_grid must exist, because the grid receives the
// two popups below.
void MainWindow::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("ActionMainMenuBar"));
    QFont menuFont(QStringLiteral("Tahoma"));
    menuFont.setPixelSize(11);
    bar->setFont(menuFont);

    m_fileMenu = bar->addMenu(QStringLiteral("File"));
    fill(m_fileMenu, kFileMenu, m_commands);
    m_searchMenu = bar->addMenu(QStringLiteral("Search"));
    fill(m_searchMenu, kSearchMenu, m_commands);
    // View holds no commands of its own, only the Grid and Tree submenus.
    m_viewMenu = bar->addMenu(QStringLiteral("View"));
    m_gridMenu = m_viewMenu->addMenu(QStringLiteral("Grid"));
    fill(m_gridMenu, kGridMenu, m_commands);
    m_treeMenu = m_viewMenu->addMenu(QStringLiteral("Tree"));
    fill(m_treeMenu, kTreeMenu, m_commands);
    m_optionsMenu = bar->addMenu(QStringLiteral("Options"));
    fill(m_optionsMenu, kOptionsMenu, m_commands);
    bar->addSeparator();
    m_helpMenu = bar->addMenu(QStringLiteral("Help"));
    fill(m_helpMenu, kHelpMenu, m_commands);

    // The popups are parented to the window, so Qt deletes them with it. They are also found by
    // findChildren below.
    m_pmGroups = new QMenu(this);
    m_pmGroups->setObjectName(QStringLiteral("pmGroups"));
    fill(m_pmGroups, kGroupsPopup, m_commands);

    m_pmGridData = new QMenu(this);
    m_pmGridData->setObjectName(QStringLiteral("pmGridData"));
    fill(m_pmGridData, kGridDataPopup, m_commands);

    m_pmGridTitle = new QMenu(this);
    m_pmGridTitle->setObjectName(QStringLiteral("pmGridTitle"));
    // Each column command adds its action, preceded by a separator where the entry asks for one.
    for (const ColumnCommand &column : kColumnCommands) {
        if (column.separatorBefore)
            m_pmGridTitle->addSeparator();
        m_pmGridTitle->addAction(m_commands[column.id]->action());
    }
    // The grid is handed the popups and decides itself when to show them.
    m_grid->setDataMenu(m_pmGridData);
    m_grid->setTitleMenu(m_pmGridTitle);

    // The search is recursive, so it reaches menu bar menus, submenus and popups alike. Just
    // before any of them opens, every command's enabled and checked state is brought up to date.
    // Only menus that exist at this point get this hook.
    for (QMenu *menu : findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, [this] { m_commands.updateAll(); });
}
