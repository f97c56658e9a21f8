#pragma once

#include "app/shell/WindowFeature.h"
#include "search/FindHost.h"

#include <memory>

class TFindCommands;

// The search commands: find, find next and the grid's incremental search. The find
// dialog reaches the window's grid, tree and book through this feature.
class SearchCommands : public WindowFeature, public IFindHost
{
    Q_OBJECT

public:
    explicit SearchCommands(MainWindow &window);
    ~SearchCommands() override;
    void registerCommands(CommandRegistry &commands) override;

    TFindCommands &find() { return *m_find; }

    IDataGrid *findGrid() override;
    Connection *bookConnection() override;
    const TLanguage &language() const override;
    IPrompt &prompt() override;
    bool selectGroupById(qint64 groupId) override;
    std::optional<Group> selectedGroup() const override;
    bool expandCurrentContact() override;
    void setGridCurrentColumn(int gridColumn) override;
    void toggleCurrentColumnVisibility() override;
    void focusGrid() override;
    void moveContactToGroup(qint64 contactId, qint64 groupId) override;
    void endIncrementalSearch() override;

private:
    std::unique_ptr<TFindCommands> m_find;
};
