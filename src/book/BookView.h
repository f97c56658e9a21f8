#pragma once

#include <QString>
#include <QtGlobal>

class GroupNode;

// What the book object needs of the main window and its group tree. The main window
// implements it; the command-line tool and the tests use plain stand-ins.
class IBookView
{
public:
    virtual ~IBookView() = default;

    // The main window's title bar.
    virtual void setWindowCaption(const QString &caption) = 0;
    // The captions of the frames around the group tree and around the grid.
    virtual void setTreeCaption(const QString &caption) = 0;
    virtual void setGridCaption(const QString &caption) = 0;
    virtual void setTreeEnabled(bool enabled) = 0;
    virtual void setGridEnabled(bool enabled) = 0;
    // Selects the group in the tree widget; the window's group change then runs as for a
    // user's selection (grid caption, TDataStorage::ShowGroups with the group's ids, a
    // view change).
    virtual void selectGroup(GroupNode *group) = 0;
    // Applies the setting GroupsSmallImages to the tree after an open: the command
    // GroupsSmallImages gets the opposite check mark and is run.
    virtual void applyGroupsSmallImages() = 0;
    // Focuses the grid when the window is visible and the grid can take the focus.
    virtual void focusGrid() = 0;
    // While the Jet database of a book is converted (rows done of total, 0 until known),
    // called often, also when nothing changed; then once finished (also after an open
    // without conversion, or a failed one). The window shows progress and keeps painting.
    virtual void conversionProgress(const QString &book, qint64 done, qint64 total)
    {
        Q_UNUSED(book);
        Q_UNUSED(done);
        Q_UNUSED(total);
    }
    virtual void conversionFinished() {}
};
