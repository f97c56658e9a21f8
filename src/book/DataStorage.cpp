#include "book/DataStorage.h"

#include "book/Book.h"
#include "book/ContactGridInterface.h"
#include "book/GridLayout.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QHash>

const QString TDataStorage::FilterLine =
    QStringLiteral("and ((expand_value <> -1) or ((expand_value = -1) and (isMain = True)))");
const QString TDataStorage::GroupsSection = QStringLiteral("DBGrid");

namespace {

const QString kContactQueryHead =
    QStringLiteral("SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) and ( group_id in (");

// Fields the grid never shows.
const QStringList kHiddenFields = {QStringLiteral("s.subscriber_id"), QStringLiteral("d.subscriber_id"),
                                   QStringLiteral("group_id"),        QStringLiteral("datarec_id"),
                                   QStringLiteral("expand_value"),    QStringLiteral("isMain")};

struct ActivePair
{
    const char *flag;
    const char *text;
};
constexpr ActivePair kActivePairs[] = {
    {"pActive", "phone"}, {"aActive", "address"}, {"eActive", "e_mail"}, {"uActive", "url"}};

// "(1, 5, 9)": built from integers, so nothing but numbers reaches the statement.
QString idList(const QList<qint64> &ids)
{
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
    qContacts.setConnection(&m_connection);
    qData.setConnection(&m_connection);
    qUpdate.setConnection(&m_connection);
    qData.setSql(QStringLiteral("select * from data where subscriber_id = :pSubscriber_id"));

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
    try {
        m_connection.checkIntegrity();
        if (connectOnly)
            return;
        m_connection.requireTables({QStringLiteral("subscribers"), QStringLiteral("data"), QStringLiteral("groups")});
        // Every column the program reads: a book without one would open with a grid that
        // lays its columns out anew and stores that layout for every later book.
        m_connection.requireColumns(QStringLiteral("subscribers"),
                                    {QStringLiteral("subscriber_id"), QStringLiteral("name"), QStringLiteral("note"),
                                     QStringLiteral("datefield"), QStringLiteral("group_id"),
                                     QStringLiteral("expand_value")});
        m_connection.requireColumns(QStringLiteral("data"),
                                    {QStringLiteral("datarec_id"), QStringLiteral("subscriber_id"),
                                     QStringLiteral("phone"), QStringLiteral("pNote"), QStringLiteral("pActive"),
                                     QStringLiteral("address"), QStringLiteral("aNote"), QStringLiteral("aActive"),
                                     QStringLiteral("e_mail"), QStringLiteral("eNote"), QStringLiteral("eActive"),
                                     QStringLiteral("url"), QStringLiteral("uNote"), QStringLiteral("uActive"),
                                     QStringLiteral("icq"), QStringLiteral("isMain")});
        m_connection.requireColumns(QStringLiteral("groups"),
                                    {QStringLiteral("group_id"), QStringLiteral("isExpanded")});

        qUpdate.setSql(QStringLiteral("select * from groups"));
        qUpdate.open();
        QHash<qint64, QVariant> expanded;
        {
            Field &id = qUpdate.fieldByName(QStringLiteral("group_id"));
            Field &flag = qUpdate.fieldByName(QStringLiteral("isExpanded"));
            for (qUpdate.first(); !qUpdate.eof(); qUpdate.next())
                expanded.insert(id.asInteger(), flag.value());
        }
        qUpdate.close();
        ParamCapacity = 0;
        for (GroupNode *node : m_tree.groupsInTreeOrder()) {
            if (!node->parent())
                ParamCapacity = std::max(ParamCapacity, GroupTree::SubtreeSize(node));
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
    GroupBound += by;
    if (GroupBound > ParamCapacity)
        RebuildContactQuery();
}

void TDataStorage::ShowGroups(const QList<qint32> &ids)
{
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
    const int idField = qContacts.fieldByName(QStringLiteral("s.subscriber_id")).index();
    for (int r = 0; r < rows; ++r)
        RowMap[r + 1] = qContacts.value(r, idField).toLongLong();
    qContacts.first();
    qContacts.enableControls();
}

void TDataStorage::RefreshContacts()
{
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
    for (int c = 0; c < m_grid->columnCount(); ++c)
        if (m_grid->columnField(c).compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString TDataStorage::columnCaption(const QString &fieldName) const
{
    const int c = gridColumnOf(fieldName);
    return c >= 0 ? m_grid->columnCaption(c) : m_settings.Language.Text(LayoutPrefix + fieldName);
}

void TDataStorage::SetupGridColumns()
{
    for (const QString &name : kHiddenFields)
        if (Field *f = qContacts.findField(name))
            f->setVisible(false);
    if (Field *phone = qContacts.findField(QStringLiteral("phone")))
        phone->setEditMask(m_settings.PhoneMasked ? m_settings.PhoneMask : QString());
    if (Field *icq = qContacts.findField(QStringLiteral("icq")))
        icq->setEditMask(m_settings.ICQMask);
    if (!m_grid)
        return;

    IContactGrid &g = *m_grid;
    for (const QString &name : kHiddenFields)
        if (const int c = gridColumnOf(name); c >= 0)
            g.setColumnVisible(c, false);
    struct PictureColumn
    {
        const char *field;
        int titlePicture;
        IContactGrid::PictureList list;
    };
    const PictureColumn pictures[] = {{"pActive", 2, IContactGrid::PictureList::Phones},
                                      {"aActive", 3, IContactGrid::PictureList::Address},
                                      {"eActive", 4, IContactGrid::PictureList::E_mail},
                                      {"uActive", 5, IContactGrid::PictureList::Web}};
    for (const PictureColumn &p : pictures)
        if (const int c = gridColumnOf(QLatin1String(p.field)); c >= 0)
            g.setPictureColumn(c, p.titlePicture, p.list);
    if (const int c = gridColumnOf(QStringLiteral("name")); c >= 0)
        g.setExpandColumn(c);

    LayoutPrefix = g.multiTitles() ? QStringLiteral("mt_") : QString();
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
    if (!m_grid || !m_settings.File() || m_grid->columnCount() == 0)
        return;
    GridLayout::Save(*m_grid, *m_settings.File(), LayoutPrefix + GroupsSection); // failures ignored
}

void TDataStorage::SortMarkingChanged()
{
    const QString sortText = GridSortText();
    const bool byName =
        sortText.isEmpty() || sortText.section(u',', 0, 0).trimmed().section(u' ', 0, 0) == QLatin1String("name");
    const QString line = byName ? FilterLine : QString();
    if (qContacts.isOpen() && qContacts.sqlLines().value(1) == line) {
        // The same rows in another order: re-running the query would only read them again
        // (half a second on a large group), so the open rows are sorted where they are.
        SaveGridLayout();
        applyGridSort();
        BuildRowMap();
    } else {
        qContacts.setSqlLine(1, line);
        qContacts.open();
    }
    // Without a sort marker the flags are off; the rows sorted in place above keep their
    // columns, so the flags are set either way.
    if (m_grid) {
        const bool hide = byName && !GridSortText().isEmpty();
        for (const char *name : {"name", "note", "datefield"})
            if (const int c = gridColumnOf(QLatin1String(name)); c >= 0)
                m_grid->setHideDuplicates(c, hide);
    }
}

// --- Group rows and deletions -----------------------------------------------------------------

void TDataStorage::AddGroupRow(qint64 groupId)
{
    qUpdate.setSql(QStringLiteral("insert into groups (group_id, isExpanded) values (:pGroup_id, :pIsExpanded)"));
    qUpdate.setParameter(QStringLiteral("pGroup_id"), groupId);
    qUpdate.setParameter(QStringLiteral("pIsExpanded"), false);
    qUpdate.execute();
}

void TDataStorage::runWithIds(const QString &statement, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    m_connection.execute(statement + idList(ids));
}

void TDataStorage::DeleteGroupRows(const QList<qint32> &ids)
{
    runWithIds(QStringLiteral("delete from groups where group_id IN "), QList<qint64>(ids.begin(), ids.end()));
}

void TDataStorage::DeleteContacts(const QList<qint64> &ids)
{
    runWithIds(QStringLiteral("delete from subscribers where subscriber_id IN "), ids);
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
    runWithIds(QStringLiteral("update subscribers set group_id = %1 where subscriber_id IN ").arg(groupId), ids);
    dataChanged();
    RefreshContacts();
}

void TDataStorage::MoveGroupContacts(qint32 fromGroupId, qint32 toGroupId)
{
    if (fromGroupId == toGroupId)
        return;
    m_connection.execute(
        QStringLiteral("update subscribers set group_id = %1 where group_id = %2").arg(toGroupId).arg(fromGroupId));
    dataChanged();
    RefreshContacts();
}

void TDataStorage::DeleteContactsAndRefresh(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    DeleteContacts(ids);
    dataChanged();
    if (m_grid)
        m_grid->clearSelection();
    RefreshContacts();
}

GroupNode *TDataStorage::AddGroup(GroupNode *parent, const QString &name)
{
    GroupNode *node = m_tree.addNewGroup(parent, name);
    try {
        AddGroupRow(node->id());
    } catch (...) {
        m_tree.removeGroup(node);
        throw;
    }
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
    DeleteGroupRows(GroupTree::SubtreeIds(group));
    m_tree.removeGroup(group);
    dataChanged();
}

void TDataStorage::MoveGroup(GroupNode *group, GroupNode *target)
{
    if (!group || !m_tree.moveGroup(group, target))
        return;
    RaiseGroupBound(GroupTree::SubtreeSize(group));
    dataChanged();
}

qint64 TDataStorage::contactIdOfRow(int row) const
{
    return row >= 0 && row + 1 < RowMap.size() ? RowMap[row + 1] : -1;
}

qint64 TDataStorage::currentContactId() const
{
    return hasContacts() ? contactIdOfRow(qContacts.recNo() - 1) : -1;
}

void TDataStorage::SaveGroupExpansion()
{
    m_connection.beginTransaction();
    try {
        qUpdate.setSql(QStringLiteral("update groups set isExpanded = :pIsExpanded where Group_id = :pGroup_id"));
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
        if (m_connection.inTransaction())
            m_connection.rollbackTransaction();
        throw;
    }
}

void TDataStorage::DefaultActiveFlags(Query &query)
{
    for (const ActivePair &p : kActivePairs) {
        Field &flag = query.fieldByName(QLatin1String(p.flag));
        if (flag.isNull())
            flag.setValue(!query.fieldByName(QLatin1String(p.text)).isNull());
    }
}

qint64 TDataStorage::NextContactId()
{
    qUpdate.setSql(QStringLiteral("select max(subscriber_id) from subscribers"));
    qUpdate.open();
    const QVariant largest = qUpdate.field(0).value();
    qUpdate.close();
    return largest.isValid() ? largest.toLongLong() + 1 : 0;
}
