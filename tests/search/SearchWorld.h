#pragma once

#include "book/BookFakes.h"
#include "book/BookMaker.h"

#include "export/DataSetGrid.h"
#include "search/BookQuery.h"
#include "search/FindHost.h"

#include <QFile>

// The contact grid as search walks it: the data module's contact query with the columns
// the data module set up on the fake grid (order, captions, visibility, hide-duplicates),
// read live, as the grid widget's own IDataGrid does.
class ContactGridView : public TDataSetGrid
{
public:
    ContactGridView(FakeGrid &grid, Query &contacts) : TDataSetGrid(contacts), m_grid(grid) {}

    int columnCount() const override { return m_grid.columnCount(); }
    GridColumn column(int index) const override
    {
        const FakeGrid::Column &c = m_grid.columns.at(index);
        GridColumn g;
        g.fieldName = c.field;
        g.titleCaption = c.caption;
        g.visible = c.visible;
        g.hideDuplicates = c.hideDuplicates;
        return g;
    }
    IGridField *columnField(int index) override { return fieldByName(m_grid.columns.at(index).field); }
    int currentColumn() const override { return m_grid.currentColumn(); }

private:
    FakeGrid &m_grid;
};

// The main window's side of the find dialog, over the objects of a BookWorld.
class FakeFindHost : public IFindHost
{
public:
    explicit FakeFindHost(BookWorld &world) : w(world), view(world.grid, world.storage.contacts()) {}

    IDataGrid *findGrid() override { return w.storage.contacts().isOpen() ? &view : nullptr; }
    Connection *bookConnection() override { return &w.storage.connection(); }
    const TLanguage &language() const override { return w.settings.Language; }
    IPrompt &prompt() override { return w.prompt; }
    bool selectGroupById(qint64 groupId) override
    {
        GroupNode *node = w.tree.FindGroupNode(qint32(groupId));
        if (!node)
            return false;
        selections.append(groupId);
        w.view.selectGroup(node);
        return true;
    }
    std::optional<Group> selectedGroup() const override
    {
        const GroupNode *g = w.tree.selectedGroup();
        return g ? std::optional<Group>(Group{g->id(), g->name()}) : std::nullopt;
    }
    bool expandCurrentContact() override
    {
        ++expansions;
        return w.storage.ToggleContactExpansion(true, true);
    }
    void setGridCurrentColumn(int column) override { w.grid.setCurrentColumn(column); }
    void toggleCurrentColumnVisibility() override
    {
        FakeGrid::Column &c = w.grid.columns[w.grid.current];
        c.visible = !c.visible;
        w.storage.SaveGridLayout();
    }
    void focusGrid() override { w.grid.focusGrid(); }
    void moveContactToGroup(qint64 contactId, qint64 groupId) override
    {
        w.storage.MoveContacts({contactId}, qint32(groupId));
    }
    void endIncrementalSearch() override { ++incrementalEnds; }

    BookWorld &w;
    ContactGridView view;
    QList<qint64> selections;
    int expansions = 0;
    int incrementalEnds = 0;
};

// A small book opened by the data module: two groups of the tree and a contact whose group
// is gone from it. Bob is collapsed with three phones, the last one masked in the grid;
// Cid is expanded; Dan belongs to group 7, which the tree lacks.
struct SearchBook
{
    static QList<BookMaker::Group> groups()
    {
        return {{1, 0, QStringLiteral("Friends")}, {2, 0, QStringLiteral("Work")}};
    }
    static QList<BookMaker::Contact> contacts()
    {
        return {
            {0, QStringLiteral("Ann Lee"), 1, {QStringLiteral("5550001")}},
            {1,
             QStringLiteral("Bob Stone"),
             1,
             {QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("8881234567")},
             -1},
            {2, QStringLiteral("Cid Moss"), 2, {QStringLiteral("333"), QStringLiteral("444")}, 2},
            {3, QStringLiteral("Dan Ray"), 7, {QStringLiteral("999")}},
            {4, QStringLiteral("Eve Stoner"), 2, {QStringLiteral("555")}},
        };
    }

    // The book's database, with further statements run on it.
    static void writeDatabase(const QString &db, const QStringList &extraSql = {})
    {
        QFile::remove(db);
        Connection c;
        c.open(ConnectionString::forFile(db), Connection::OpenMode::Create);
        Schema::create(c);
        BookMaker::fillDatabase(c, groups(), contacts());
        c.execute(QStringLiteral("update subscribers set [note] = 'Stonemason' where subscriber_id = 1"));
        c.execute(QStringLiteral("update data set pNote = 'Stone wall' where phone = '8881234567'"));
        c.execute(QStringLiteral("update data set e_mail = 'cid@moss.example' where phone = '444'"));
        for (const QString &sql : extraSql)
            c.execute(sql);
    }

    // The book as a file.
    static void writeBook(const QString &path, const QString &scratch)
    {
        writeDatabase(scratch);
        GroupTree tree;
        BookMaker::fillTree(tree, groups());
        BookFile::Write(path, BookFile::PackArchive(tree, scratch));
        QFile::remove(scratch);
    }

    // Opens the book in the world, as a book open does, with the first group selected.
    static void open(BookWorld &w, const QStringList &extraSql = {})
    {
        const QString db = w.dir.file(QStringLiteral("work.mdb"));
        writeDatabase(db, extraSql);
        BookMaker::fillTree(w.tree, groups());
        w.storage.OpenDatabase(db, false);
        w.profile.MarkOpened(db);
        w.view.selectGroup(w.tree.FindGroupNode(1));
        w.profile.MarkClean();
    }
};
