#pragma once

// The prompt and the view the benchmarks run the book object with: no windows, messages
// to standard error, every question answered the cautious way.
#include "book/DataStorage.h"
#include "book/ProfileView.h"
#include "platform/Prompt.h"
#include "streams/GroupTree.h"

#include <cstdio>

namespace BenchFakes {

class QuietPrompt : public IPrompt
{
public:
    void message(const QString &t) override { std::fprintf(stderr, "%s\n", qPrintable(t)); }
    void error(const QString &t, const QString & = {}) override { std::fprintf(stderr, "%s\n", qPrintable(t)); }
    int choose(const QString &, const QStringList &, int escapeIndex) override { return escapeIndex; }
    Answer okCancel(const QString &) override { return Answer::Cancel; }
    Answer yesNoCancel(const QString &) override { return Answer::No; }
    Answer yesNo(const QString &) override { return Answer::No; }
    Answer yesNoAll(const QString &) override { return Answer::No; }
    QString openFileName(const QString &, const QStringList &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QStringList &, const QString &, const QString &, int *) override { return {}; }
    std::optional<FontSpec> chooseFont(const FontSpec &) override { return std::nullopt; }
};

class HeadlessView : public IProfileView
{
public:
    HeadlessView(GroupTree &tree, TDataStorage &storage) : m_tree(tree), m_storage(storage) {}
    void setWindowCaption(const QString &) override {}
    void setTreeCaption(const QString &) override {}
    void setGridCaption(const QString &) override {}
    void setTreeEnabled(bool) override {}
    void setGridEnabled(bool) override {}
    void selectGroup(GroupNode *group) override
    {
        m_tree.setSelectedGroup(group);
        m_storage.ShowGroups(m_tree.SelectedGroupIds(true));
    }
    void applyGroupsSmallImages() override {}
    void focusGrid() override {}

private:
    GroupTree &m_tree;
    TDataStorage &m_storage;
};

} // namespace BenchFakes
