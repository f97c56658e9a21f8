/*
 * Implements IFindHost for the find commands, which the constructor creates with this feature as
 * their host, and registers the search commands that call into them. Each host method maps one
 * request onto the window's grid, group tree, storage, settings or prompt. findGrid and
 * bookConnection return null while no book is open.
 */
#include "app/search/SearchCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/MainWindow.h"
#include "book/DataStorage.h"
#include "search/ui/FindCommands.h"
#include "search/ui/GridFindDlg.h"
#include "streams/GroupTree.h"

SearchCommands::SearchCommands(MainWindow &window)
    : WindowFeature(window), m_find(std::make_unique<TFindCommands>(*this, &window))
{}

SearchCommands::~SearchCommands() = default;

void SearchCommands::registerCommands(CommandRegistry &c)
{
    auto gridOn = [this] { return w.grid()->isEnabled(); };
    // Find and find next run inside w.guarded with SearchFailed. Incremental search is not guarded
    // and gives the grid focus before it starts.
    c.add({CommandId::SearchFind, 22, gridOn,
           [this] { w.guarded(Failures::SearchFailed, [this] { m_find->SearchFind(); }); }});
    c.add({CommandId::SearchFindNext, 23, gridOn,
           [this] { w.guarded(Failures::SearchFailed, [this] { m_find->SearchFindNext(); }); }});
    c.add({CommandId::SearchFindIncremental, 24, gridOn, [this] {
               w.grid()->setFocus();
               w.grid()->startIncrementalSearch();
           }});
    c.add({CommandId::SearchReplace, 32, {}, [] {}})->setVisible(false);
}

IDataGrid *SearchCommands::findGrid()
{
    return w.bookOpen() ? &w.grid()->dataGrid() : nullptr;
}

Connection *SearchCommands::bookConnection()
{
    return w.bookOpen() ? &w.storage().connection() : nullptr;
}

const TLanguage &SearchCommands::language() const
{
    return w.settings().Language;
}

IPrompt &SearchCommands::prompt()
{
    return w.prompt();
}

// The id is converted to qint32 for the tree lookup. An unknown id returns false and leaves the
// selection as it was.
bool SearchCommands::selectGroupById(qint64 groupId)
{
    GroupNode *node = w.groups().FindGroupNode(qint32(groupId));
    if (!node)
        return false;
    w.tree()->selectGroup(node);
    return true;
}

std::optional<IFindHost::Group> SearchCommands::selectedGroup() const
{
    const GroupNode *g = w.groups().selectedGroup();
    // Copies the id and name out, so the caller keeps no pointer into the tree.
    return g ? std::optional<Group>(Group{g->id(), g->name()}) : std::nullopt;
}

bool SearchCommands::expandCurrentContact()
{
    return w.storage().ToggleContactExpansion(true, true);
}

void SearchCommands::setGridCurrentColumn(int gridColumn)
{
    w.grid()->setCurrentColumn(gridColumn);
}

void SearchCommands::toggleCurrentColumnVisibility()
{
    // Runs through the command, so the toggle behaves exactly as it does from its menu.
    w.run(CommandId::GridTitlesToggleVisibility);
}

void SearchCommands::focusGrid()
{
    // Only a grid that is both enabled and visible takes focus; otherwise the request is dropped.
    if (w.grid()->isEnabled() && w.grid()->isVisible())
        w.grid()->setFocus();
}

void SearchCommands::moveContactToGroup(qint64 contactId, qint64 groupId)
{
    // Moves a single contact through the same storage call that takes a list of ids.
    w.storage().MoveContacts({contactId}, qint32(groupId));
}

void SearchCommands::endIncrementalSearch()
{
    w.grid()->endIncrementalSearch();
}
