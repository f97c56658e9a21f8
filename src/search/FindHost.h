#pragma once

#include <QString>

#include <optional>

class Connection;
class IDataGrid;
class IPrompt;
class TLanguage;

// What the find dialog and the Search commands need of the main window. The window
// implements it over its grid, group tree, data module and book; tests implement it
// over a book of their own.
class IFindHost
{
public:
    struct Group
    {
        qint64 id = -1;
        QString name;
    };

    virtual ~IFindHost() = default;

    // The contact grid as search walks it (its columns, hidden ones included, and the rows
    // of the selected group); null while no book is open.
    virtual IDataGrid *findGrid() = 0;
    // The open book's database connection, on which the book query runs; null while no
    // book is open.
    virtual Connection *bookConnection() = 0;
    virtual const TLanguage &language() const = 0;
    virtual IPrompt &prompt() = 0;

    // Selects the first group of the tree (in tree order) with this id; the grid then
    // shows that group's rows. False, and nothing changes, when no group has the id.
    virtual bool selectGroupById(qint64 groupId) = 0;
    // The group selected in the tree; none when nothing is selected.
    virtual std::optional<Group> selectedGroup() const = 0;
    // Expands the contact of the grid's current row and shows its rows again (the book
    // becomes view-changed when it was clean). False when the contact did not change.
    virtual bool expandCurrentContact() = 0;
    // Makes the grid column (an index among all of the grid's columns) the current one.
    virtual void setGridCurrentColumn(int gridColumn) = 0;
    // The command GridTitlesToggleVisibility on the grid's current column (shows a hidden
    // column, checks its menu entry, stores the layout).
    virtual void toggleCurrentColumnVisibility() = 0;
    // Gives the grid the keyboard focus when it can take it.
    virtual void focusGrid() = 0;
    // Puts the contact into the group: a data change (the book becomes modified), after
    // which the grid shows its group's rows again.
    virtual void moveContactToGroup(qint64 contactId, qint64 groupId) = 0;
    // Ends the grid's incremental search when one is running.
    virtual void endIncrementalSearch() = 0;
};
