#include "book/DataStorage.h"

#include "book/Book.h"
#include "book/ContactGridInterface.h"
#include "book/GridLayout.h"
#include "book/SchemaNames.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QHash>

const QString TDataStorage::FilterLine =
    QStringLiteral("and ((%1 <> -1) or ((%1 = -1) and (%2 = True)))").arg(BookColumn::ExpandValue, BookColumn::IsMain);
// The ini section of the grid layout, prefixed with LayoutPrefix ("mt_" under multi-level titles),
// so the two title styles keep separate layouts.
const QString TDataStorage::GroupsSection = QStringLiteral("DBGrid");

namespace {

// Joins subscribers to their data rows and leaves "in (" open; RebuildContactQuery appends the
// parameter marks and the closing "))".
const QString kContactQueryHead =
    QStringLiteral("SELECT * FROM %1 s, %2 d WHERE (%3 = %4) and ( %5 in (")
        .arg(BookTable::Subscribers, BookTable::Data, BookJoin::ContactId, BookJoin::RowContactId, BookColumn::GroupId);

// Fields the grid never shows.
const QStringList kHiddenFields = {BookJoin::ContactId,   BookJoin::RowContactId,  BookColumn::GroupId,
                                   BookColumn::DatarecId, BookColumn::ExpandValue, BookColumn::IsMain};

// Ties each active flag to the text field whose presence decides its default in
// DefaultActiveFlags.
struct ActivePair
{
    QLatin1StringView flag;
    QLatin1StringView text;
};
constexpr ActivePair kActivePairs[] = {{BookColumn::PActive, BookColumn::Phone},
                                       {BookColumn::AActive, BookColumn::Address},
                                       {BookColumn::EActive, BookColumn::EMail},
                                       {BookColumn::UActive, BookColumn::Url}};

// "(1, 5, 9)": built from integers, so nothing but numbers reaches the statement.
QString idList(const QList<qint64> &ids)
{
    // ids {1, 5, 9} give "(1, 5, 9)"; the reserve assumes about eight characters per id.
    QString text;
    text.reserve(ids.size() * 8 + 2);
    text += u'(';
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            text += QStringLiteral(", ");
        text += QString::number(ids[i]);
    }
    text += u')';
    return text;
}

} // namespace

TDataStorage::TDataStorage(TSettings &settings, GroupTree &tree, IPrompt &prompt)
    : m_settings(settings), m_tree(tree), m_prompt(prompt)
{
    // All three queries share the one connection, so a transaction on it covers them all.
    qContacts.setConnection(&m_connection);
    qData.setConnection(&m_connection);
    qUpdate.setConnection(&m_connection);
    qData.setSql(
        QStringLiteral("select * from %1 where %2 = :pSubscriber_id").arg(BookTable::Data, BookColumn::SubscriberId));

    // Routes the queries' events to this object's handlers; each data event of the contact query
    // is passed on to OnContactDataChange when it is set.
    qContacts.onNewRecord = [this](Query &q) { qContactsNewRecord(q); };
    qContacts.afterEdit = [this](Query &q) { qContactsAfterEdit(q); };
    qContacts.beforePost = [this](Query &q) { qContactsBeforePost(q); };
    qContacts.afterPost = [this](Query &q) { qContactsAfterPost(q); };
    qContacts.afterCancel = [this](Query &q) { qContactsAfterCancel(q); };
    qContacts.afterOpen = [this](Query &q) { qContactsAfterOpen(q); };
    qContacts.beforeClose = [this](Query &q) { qContactsBeforeClose(q); };
    qData.onNewRecord = [this](Query &q) { qDataNewRecord(q); };
    qData.beforePost = [this](Query &q) { qDataBeforePost(q); };
    qContacts.addObserver([this](DataEvent) {
        if (OnContactDataChange)
            OnContactDataChange();
    });
}

TDataStorage::~TDataStorage()
{
    // The handlers point back here; the queries must not call them while going away.
    qContacts.beforeClose = nullptr;
    qContacts.afterCancel = nullptr;
    m_connection.close();
}

// --- Opening and closing ------------------------------------------------------------------

void TDataStorage::OpenDatabase(const QString &fileName, bool connectOnly)
{
    m_connection.openFile(fileName, m_settings.BookPassword);
    // Any failure after the file opens closes the connection again, so a half-checked book is
    // never left open. connectOnly stops after the integrity check.
    try {
        m_connection.checkIntegrity();
        if (connectOnly)
            return;
        m_connection.requireTables({BookTable::Subscribers, BookTable::Data, BookTable::Groups});
        // Every column the program reads: a book without one would open with a grid that
        // lays its columns out anew and stores that layout for every later book.
        m_connection.requireColumns(BookTable::Subscribers,
                                    {BookColumn::SubscriberId, BookColumn::Name, BookColumn::Note,
                                     BookColumn::Datefield, BookColumn::GroupId, BookColumn::ExpandValue});
        m_connection.requireColumns(
            BookTable::Data, {BookColumn::DatarecId, BookColumn::SubscriberId, BookColumn::Phone, BookColumn::PNote,
                              BookColumn::PActive, BookColumn::Address, BookColumn::ANote, BookColumn::AActive,
                              BookColumn::EMail, BookColumn::ENote, BookColumn::EActive, BookColumn::Url,
                              BookColumn::UNote, BookColumn::UActive, BookColumn::Icq, BookColumn::IsMain});
        m_connection.requireColumns(BookTable::Groups, {BookColumn::GroupId, BookColumn::IsExpanded});

        // Reads every groups row into a map from group id to its expansion flag.
        qUpdate.setSql(QStringLiteral("select * from %1").arg(BookTable::Groups));
        qUpdate.open();
        QHash<qint64, QVariant> expanded;
        {
            Field &id = qUpdate.fieldByName(BookColumn::GroupId);
            Field &flag = qUpdate.fieldByName(BookColumn::IsExpanded);
            for (qUpdate.first(); !qUpdate.eof(); qUpdate.next())
                expanded.insert(id.asInteger(), flag.value());
        }
        qUpdate.close();
        // The capacity starts as the size of the largest subtree under a root group; roots whose
        // subtrees hold 3 and 7 groups give 7.
        ParamCapacity = 0;
        for (GroupNode *node : m_tree.groupsInTreeOrder()) {
            if (!node->parent())
                ParamCapacity = std::max(ParamCapacity, GroupTree::SubtreeSize(node));
            // Only groups with children need a flag. A missing row throws, and the catch below
            // closes the connection.
            if (node->childCount() > 0) {
                const QVariant value = expanded.value(node->id());
                if (!value.isValid())
                    throw QvError(QStringLiteral("The group \"%1\" (id %2) has no row in table groups, so whether it "
                                                 "is expanded is unknown.")
                                      .arg(node->name())
                                      .arg(node->id()));
                m_tree.setExpanded(node, value.toBool());
            }
        }
        GroupBound = ParamCapacity;

        qData.open();
        QStringList lines = qContacts.sqlLines();
        while (lines.size() < 3)
            lines.append(QString());
        qContacts.setSqlLines(lines);
        RebuildContactQuery();
    } catch (...) {
        m_connection.close();
        throw;
    }
}

void TDataStorage::CloseDatabase()
{
    qContacts.close();
    // Closing the contact query discards the grid's columns: the next book's sort rule
    // then runs before the grid has any, as it does for the first book of a run.
    if (m_grid)
        m_grid->resetColumns({});
    m_connection.close();
    RowMap.clear();
    EditMode = emIdle;
}

void TDataStorage::RebuildContactQuery()
{
    // Grows by at least 10 on every call, then in steps of 10 until the bound fits. Capacity 7 and
    // bound 7 give 17; capacity 17 and bound 25 give 27. The marks are :p0 to :p(capacity-1).
    ParamCapacity += 10;
    while (ParamCapacity < GroupBound)
        ParamCapacity += 10;
    QStringList marks;
    marks.reserve(ParamCapacity);
    for (int i = 0; i < ParamCapacity; ++i)
        marks.append(QStringLiteral(":p%1").arg(i));
    qContacts.setSqlLine(0, kContactQueryHead + marks.join(u',') + QStringLiteral("))"));
    SortMarkingChanged();
}

void TDataStorage::RaiseGroupBound(int by)
{
    // The query is rebuilt only when the bound passes the capacity: capacity 17, bound 17, then +1
    // gives 18 and a rebuild to 27.
    GroupBound += by;
    if (GroupBound > ParamCapacity)
        RebuildContactQuery();
}

void TDataStorage::ShowGroups(const QList<qint32> &ids)
{
    // Every parameter gets a value. Ids past the end of the list get -100.
    if (ids.size() > ParamCapacity) { // the bound should prevent this; never fail for it
        GroupBound = std::max(GroupBound, int(ids.size()));
        RebuildContactQuery();
    }
    for (int i = 0; i < ParamCapacity; ++i)
        qContacts.setParameter(QStringLiteral("p%1").arg(i),
                               i < ids.size() ? QVariant(qint64(ids[i])) : QVariant(qint64(-100)));
    if (m_grid)
        m_grid->clearSelection();
    if (qContacts.isOpen())
        qContacts.requery();
    else
        qContacts.open();
    BuildRowMap();
}

// RowMap[0] is a placeholder 0 and RowMap[r + 1] holds the contact id of row r. Three rows with
// ids 4, 4 and 9 give {0, 4, 4, 9}; a closed query gives {0}. Controls are off while it runs, and
// it leaves the query on its first row.
void TDataStorage::BuildRowMap()
{
    RowMap.clear();
    if (!qContacts.isOpen()) {
        RowMap.append(0);
        return;
    }
    qContacts.disableControls();
    const int rows = qContacts.recordCount();
    RowMap.resize(rows + 1);
    RowMap[0] = 0;
    const int idField = qContacts.fieldByName(BookJoin::ContactId).index();
    for (int r = 0; r < rows; ++r)
        RowMap[r + 1] = qContacts.value(r, idField).toLongLong();
    qContacts.first();
    qContacts.enableControls();
}

void TDataStorage::RefreshContacts()
{
    // A closed or empty query is not queried again here; ContactsAdded handles the empty case.
    if (!qContacts.isOpen() || qContacts.isEmpty())
        return;
    const int row = qContacts.recNo();
    qContacts.requery();
    BuildRowMap();
    if (!qContacts.isEmpty())
        qContacts.setRecNo(row);
}

void TDataStorage::ContactsAdded()
{
    dataChanged();
    if (!qContacts.isOpen())
        return;
    // Unlike RefreshContacts, an empty query is queried again too. The position is restored only
    // when it is past 0.
    const int row = qContacts.recNo();
    qContacts.requery();
    BuildRowMap();
    if (row > 0 && !qContacts.isEmpty())
        qContacts.setRecNo(row);
}

// --- Grid columns -----------------------------------------------------------------------------

int TDataStorage::gridColumnOf(const QString &fieldName) const
{
    if (!m_grid)
        return -1;
    // The first column whose field matches without case, or -1.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        if (m_grid->columnField(c).compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString TDataStorage::columnCaption(const QString &fieldName) const
{
    const int c = gridColumnOf(fieldName);
    // Without a grid column, the caption comes from the language text under the same key that
    // SetupGridColumns uses.
    return c >= 0 ? m_grid->columnCaption(c) : m_settings.Language.Text(LayoutPrefix + fieldName);
}

void TDataStorage::SetupGridColumns()
{
    for (const QString &name : kHiddenFields)
        if (Field *f = qContacts.findField(name))
            f->setVisible(false);
    // An empty mask turns masking off when phone masking is not set.
    if (Field *phone = qContacts.findField(BookColumn::Phone))
        phone->setEditMask(m_settings.PhoneMasked ? m_settings.PhoneMask : QString());
    if (Field *icq = qContacts.findField(BookColumn::Icq))
        icq->setEditMask(m_settings.ICQMask);
    if (!m_grid)
        return;

    IContactGrid &g = *m_grid;
    for (const QString &name : kHiddenFields)
        if (const int c = gridColumnOf(name); c >= 0)
            g.setColumnVisible(c, false);
    struct PictureColumn
    {
        QLatin1StringView field;
        int titlePicture;
        IContactGrid::PictureList list;
    };
    // The numbers are title picture indexes in the grid's title picture list.
    const PictureColumn pictures[] = {{BookColumn::PActive, 2, IContactGrid::PictureList::Phones},
                                      {BookColumn::AActive, 3, IContactGrid::PictureList::Address},
                                      {BookColumn::EActive, 4, IContactGrid::PictureList::E_mail},
                                      {BookColumn::UActive, 5, IContactGrid::PictureList::Web}};
    for (const PictureColumn &p : pictures)
        if (const int c = gridColumnOf(p.field); c >= 0)
            g.setPictureColumn(c, p.titlePicture, p.list);
    if (const int c = gridColumnOf(BookColumn::Name); c >= 0)
        g.setExpandColumn(c);

    LayoutPrefix = g.multiTitles() ? QStringLiteral("mt_") : QString();
    // The stored layout is restored before the sort is applied, so the sort follows the restored
    // markers. Captions are set after it, from the language text.
    if (IniFile *file = m_settings.File())
        GridLayout::Restore(g, *file, LayoutPrefix + GroupsSection);
    applyGridSort();

    const TLanguage &lang = m_settings.Language;
    for (int c = 0; c < g.columnCount(); ++c) {
        const QString name = g.columnField(c);
        g.setColumnMinWidth(c, 10);
        const Field *f = qContacts.findField(name);
        if (f && f->type() == FieldType::Boolean)
            g.setColumnTitleHint(c, lang.Text(name));
        g.setColumnCaption(c, lang.Text(LayoutPrefix + name));
    }
}

QString TDataStorage::GridSortText() const
{
    if (!m_grid)
        return {};
    // Name up with sort index 2 and note down with index 1 give "note DESC, name". The stable sort
    // keeps column order among equal indexes.
    QList<std::pair<int, int>> marked; // sort index, column
    for (int c = 0; c < m_grid->columnCount(); ++c)
        if (m_grid->sortMarker(c) != IContactGrid::smNone)
            marked.append({m_grid->sortIndex(c), c});
    std::stable_sort(marked.begin(), marked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList parts;
    for (const auto &[index, c] : marked)
        parts.append(m_grid->columnField(c)
                     + (m_grid->sortMarker(c) == IContactGrid::smDown ? QStringLiteral(" DESC") : QString()));
    return parts.join(QStringLiteral(", "));
}

void TDataStorage::applyGridSort()
{
    if (qContacts.isOpen())
        qContacts.sort(GridSortText());
}

void TDataStorage::SaveGridLayout()
{
    // A grid without columns, as CloseDatabase leaves it, is not saved, so its empty layout never
    // replaces the stored one.
    if (!m_grid || !m_settings.File() || m_grid->columnCount() == 0)
        return;
    GridLayout::Save(*m_grid, *m_settings.File(), LayoutPrefix + GroupsSection); // failures ignored
}

void TDataStorage::SortMarkingChanged()
{
    const QString sortText = GridSortText();
    // Only the first sort term counts: "name DESC, note" gives "name", so byName is true. No sort
    // at all counts as by name too.
    const bool byName =
        sortText.isEmpty() || sortText.section(u',', 0, 0).trimmed().section(u' ', 0, 0) == BookColumn::Name;
    const QString line = byName ? FilterLine : QString();
    if (qContacts.isOpen() && qContacts.sqlLines().value(1) == line) {
        // The same rows in another order: re-running the query would only read them again
        // (half a second on a large group), so the open rows are sorted where they are.
        SaveGridLayout();
        applyGridSort();
        BuildRowMap();
    } else {
        // A different filter changes the rows, so the query is opened with the new line.
        qContacts.setSqlLine(1, line);
        qContacts.open();
    }
    // Without a sort marker the flags are off; the rows sorted in place above keep their
    // columns, so the flags are set either way.
    if (m_grid) {
        // Read again after the query may have opened, so the flags follow the markers the grid has
        // now. They are on only under an explicit sort by name.
        const bool hide = byName && !GridSortText().isEmpty();
        for (QLatin1StringView name : {BookColumn::Name, BookColumn::Note, BookColumn::Datefield})
            if (const int c = gridColumnOf(name); c >= 0)
                m_grid->setHideDuplicates(c, hide);
    }
}

// --- Group rows and deletions -----------------------------------------------------------------

void TDataStorage::AddGroupRow(qint64 groupId)
{
    // A new group starts collapsed.
    qUpdate.setSql(QStringLiteral("insert into %1 (%2, %3) values (:pGroup_id, :pIsExpanded)")
                       .arg(BookTable::Groups, BookColumn::GroupId, BookColumn::IsExpanded));
    qUpdate.setParameter(QStringLiteral("pGroup_id"), groupId);
    qUpdate.setParameter(QStringLiteral("pIsExpanded"), false);
    qUpdate.execute();
}

void TDataStorage::runWithIds(const QString &statement, const QList<qint64> &ids)
{
    // An empty list runs nothing; the statement ends with "IN " and needs the list.
    if (ids.isEmpty())
        return;
    m_connection.execute(statement + idList(ids));
}

void TDataStorage::DeleteGroupRows(const QList<qint32> &ids)
{
    // The 32-bit group ids are widened to fit idList.
    runWithIds(QStringLiteral("delete from %1 where %2 IN ").arg(BookTable::Groups, BookColumn::GroupId),
               QList<qint64>(ids.begin(), ids.end()));
}

void TDataStorage::DeleteContacts(const QList<qint64> &ids)
{
    runWithIds(QStringLiteral("delete from %1 where %2 IN ").arg(BookTable::Subscribers, BookColumn::SubscriberId),
               ids);
}

void TDataStorage::dataChanged()
{
    if (m_book)
        m_book->DataChanged();
}

void TDataStorage::MoveContacts(const QList<qint64> &ids, qint32 groupId)
{
    if (ids.isEmpty())
        return;
    runWithIds(
        QStringLiteral("update %1 set %2 = %3 where %4 IN ")
            .arg(BookTable::Subscribers, BookColumn::GroupId, QString::number(groupId), BookColumn::SubscriberId),
        ids);
    dataChanged();
    RefreshContacts();
}

void TDataStorage::MoveGroupContacts(qint32 fromGroupId, qint32 toGroupId)
{
    if (fromGroupId == toGroupId)
        return;
    // Moves every contact of one group; the ids are formatted as numbers.
    m_connection.execute(QStringLiteral("update %1 set %2 = %3 where %2 = %4")
                             .arg(BookTable::Subscribers, BookColumn::GroupId, QString::number(toGroupId),
                                  QString::number(fromGroupId)));
    dataChanged();
    RefreshContacts();
}

void TDataStorage::DeleteContactsAndRefresh(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    DeleteContacts(ids);
    dataChanged();
    // The selection is cleared before the rows it names are reloaded.
    if (m_grid)
        m_grid->clearSelection();
    RefreshContacts();
}

GroupNode *TDataStorage::AddGroup(GroupNode *parent, const QString &name)
{
    // The tree node comes first and its row second; if the row fails, the node is removed, so the
    // tree and the table stay in step.
    GroupNode *node = m_tree.addNewGroup(parent, name);
    try {
        AddGroupRow(node->id());
    } catch (...) {
        m_tree.removeGroup(node);
        throw;
    }
    // One more group can be shown, so the bound rises by one.
    RaiseGroupBound(1);
    dataChanged();
    return node;
}

void TDataStorage::RenameGroup(GroupNode *group, const QString &name)
{
    if (!group || group->name() == name)
        return;
    m_tree.setGroupName(group, name);
    dataChanged();
}

void TDataStorage::DeleteGroup(GroupNode *group)
{
    if (!group)
        return;
    // Deletes the groups rows of the whole subtree. The bound is not lowered.
    DeleteGroupRows(GroupTree::SubtreeIds(group));
    m_tree.removeGroup(group);
    dataChanged();
}

void TDataStorage::MoveGroup(GroupNode *group, GroupNode *target)
{
    if (!group || !m_tree.moveGroup(group, target))
        return;
    // The target's subtree grows by the moved subtree, so the bound rises by that size.
    RaiseGroupBound(GroupTree::SubtreeSize(group));
    dataChanged();
}

qint64 TDataStorage::contactIdOfRow(int row) const
{
    // row counts from 0: with RowMap {0, 4, 9}, row 1 gives 9 and row 2 gives -1.
    return row >= 0 && row + 1 < RowMap.size() ? RowMap[row + 1] : -1;
}

qint64 TDataStorage::currentContactId() const
{
    // recNo counts from 1, so it picks RowMap[recNo].
    return hasContacts() ? contactIdOfRow(qContacts.recNo() - 1) : -1;
}

void TDataStorage::SaveGroupExpansion()
{
    // One transaction for all groups. Transactions do not nest, so this throws if one is already
    // open.
    m_connection.beginTransaction();
    try {
        qUpdate.setSql(QStringLiteral("update %1 set %2 = :pIsExpanded where %3 = :pGroup_id")
                           .arg(BookTable::Groups, BookColumn::IsExpanded, BookColumn::GroupId));
        // Prepared once and run once per group, with only the parameters changed.
        qUpdate.prepare();
        for (const GroupNode *node : m_tree.groupsInTreeOrder()) {
            qUpdate.setParameter(QStringLiteral("pGroup_id"), qint64(node->id()));
            qUpdate.setParameter(QStringLiteral("pIsExpanded"), node->isExpanded());
            qUpdate.execute();
        }
        qUpdate.unprepare();
        m_connection.commitTransaction();
    } catch (...) {
        qUpdate.unprepare();
        // Rolled back only if the engine has not ended the transaction already; the error is then
        // passed on.
        if (m_connection.inTransaction())
            m_connection.rollbackTransaction();
        throw;
    }
}

void TDataStorage::DefaultActiveFlags(Query &query)
{
    for (const ActivePair &p : kActivePairs) {
        Field &flag = query.fieldByName(p.flag);
        // Only a null flag is set: a filled phone with a null phone flag gives true.
        if (flag.isNull())
            flag.setValue(!query.fieldByName(p.text).isNull());
    }
}

qint64 TDataStorage::NextContactId()
{
    qUpdate.setSql(QStringLiteral("select max(%1) from %2").arg(BookColumn::SubscriberId, BookTable::Subscribers));
    qUpdate.open();
    const QVariant largest = qUpdate.field(0).value();
    qUpdate.close();
    // The largest id plus one; with no valid value (no largest id), 0.
    return largest.isValid() ? largest.toLongLong() + 1 : 0;
}
