#pragma once

// The main window as the book object sees it, for tests and benchmarks: it records what
// the book shows, and when it is given the tree and the data module, selecting a group
// shows that group's contacts as the window does.
#include "book/Book.h"
#include "book/BookView.h"
#include "book/DataStorage.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QString>

class RecordingView : public IBookView
{
public:
    // Selecting a group records nothing and shows nothing.
    RecordingView() = default;
    // Selecting a group shows its contacts, with those of its subgroups when the settings
    // say so (always without settings).
    RecordingView(GroupTree &tree, TDataStorage &storage, const TSettings *settings = nullptr)
        : m_tree(&tree), m_storage(&storage), m_settings(settings)
    {}

    // Told of the view change a group selection is, when set.
    Book *profile = nullptr;
    QString windowCaption, treeCaption, gridCaption;
    bool treeEnabled = false, gridEnabled = false;
    int smallImagesApplied = 0;

    void setWindowCaption(const QString &c) override { windowCaption = c; }
    void setTreeCaption(const QString &c) override { treeCaption = c; }
    void setGridCaption(const QString &c) override { gridCaption = c; }
    void setTreeEnabled(bool e) override { treeEnabled = e; }
    void setGridEnabled(bool e) override { gridEnabled = e; }
    void selectGroup(GroupNode *group) override
    {
        if (!m_tree)
            return;
        m_tree->setSelectedGroup(group);
        gridCaption = group ? group->name() : QString();
        m_storage->ShowGroups(m_tree->SelectedGroupIds(m_settings ? m_settings->ShowUnderlying : true));
        if (profile)
            profile->ViewChanged();
    }
    void applyGroupsSmallImages() override { ++smallImagesApplied; }
    void focusGrid() override {}

private:
    GroupTree *m_tree = nullptr;
    TDataStorage *m_storage = nullptr;
    const TSettings *m_settings = nullptr;
};
