#pragma once

#include "book/Connection.h"
#include "book/Query.h"

#include <QList>
#include <QString>
#include <functional>

class GroupTree;
class GroupNode;
class IContactGrid;
class IPrompt;
class Book;
class TSettings;

// What kind of change is under way on the contact query.
enum TEditMode { emIdle = 0, emGridInsert = 1, emGridEdit = 2, emFormAdd = 3, emFormEdit = 4, emInternal = 5 };

// Where a row stands within its contact in the grid (for the expand marks).
enum class RowPlace { None, First, Middle, Last, Single };

// The place of a row of an expandable contact from whether the rows before and after it
// belong to the same contact.
inline RowPlace PlaceAmongNeighbours(bool sameBefore, bool sameAfter)
{
    if (sameBefore && sameAfter)
        return RowPlace::Middle;
    if (sameAfter)
        return RowPlace::First;
    if (sameBefore)
        return RowPlace::Last;
    return RowPlace::Single;
}

// The data module: the one connection to the open book's working database and the three
// queries every other part reads and writes contacts through. It lives from start to
// exit; a book being open only changes whether the connection is open.
//
// The group tree is the model the tree widget shows; the grid is optional (the
// command-line tool runs without one), and so is the book object.
class TDataStorage
{
public:
    TDataStorage(TSettings &settings, GroupTree &tree, IPrompt &prompt);
    ~TDataStorage();
    TDataStorage(const TDataStorage &) = delete;
    TDataStorage &operator=(const TDataStorage &) = delete;

    void setGrid(IContactGrid *grid) { m_grid = grid; }
    IContactGrid *grid() const { return m_grid; }
    // The book object whose change mark the operations below set; it registers itself.
    void setBook(Book *book) { m_book = book; }

    // --- The connection and the queries. The grid and the contact form edit contacts
    // through the datasets (that is what a dataset is for); everything else goes through
    // the operations below.
    Connection &connection() { return m_connection; }
    const Connection &connection() const { return m_connection; }
    // The grid's contacts: one row per data row.
    Query &contacts() { return qContacts; }
    const Query &contacts() const { return qContacts; }
    // The data rows of one contact (parameter pSubscriber_id).
    Query &contactData() { return qData; }

    TEditMode editMode() const { return EditMode; }
    // The kind of change the next edit of the contact query is (the contact commands).
    void setEditMode(TEditMode mode) { EditMode = mode; }
    int groupBound() const { return GroupBound; }
    // Entry n: the contact id of row n of the contact query (rows from 1); entry 0 is 0.
    const QList<qint64> &rowMap() const { return RowMap; }
    // The contact of a grid row (from 0); -1 when there is no such row.
    qint64 contactIdOfRow(int row) const;
    // The contact of the current row; -1 when there is none.
    qint64 currentContactId() const;
    bool hasContacts() const { return qContacts.isOpen() && !qContacts.isEmpty(); }

    // Runs on every change of the contact query's current row or values (the main
    // window re-evaluates GridEditAbonent, GridDelete and GridNewAbonent).
    std::function<void()> OnContactDataChange;

    static const QString FilterLine;
    static const QString GroupsSection; // "DBGrid"

    // --- Operations.
    // Connects to a working database and checks it (quick_check); unless connectOnly,
    // restores the groups' expansion from table groups and builds the contact query.
    void OpenDatabase(const QString &fileName, bool connectOnly);
    void CloseDatabase();
    void ShowGroups(const QList<qint32> &ids);
    void RefreshContacts();
    void RebuildContactQuery();
    void BuildRowMap();
    void SetupGridColumns();
    void SaveGridLayout();
    void AddGroupRow(qint64 groupId);
    void DeleteGroupRows(const QList<qint32> &ids);
    void DeleteContacts(const QList<qint64> &ids);
    void SaveGroupExpansion();

    // --- Operations of the window's commands: each changes the book and sets its change
    // mark (a data change) itself. Contacts and groups are named by their ids.
    // Moves the contacts into the group; the rows are read again.
    void MoveContacts(const QList<qint64> &ids, qint32 groupId);
    // Moves every contact of one group into another (a drop of the whole grid).
    void MoveGroupContacts(qint32 fromGroupId, qint32 toGroupId);
    // Deletes the contacts with their data rows; the rows are read again.
    void DeleteContactsAndRefresh(const QList<qint64> &ids);
    // A new group under parent (or at the top level) with its row in table groups.
    GroupNode *AddGroup(GroupNode *parent, const QString &name);
    void RenameGroup(GroupNode *group, const QString &name);
    // Deletes the group, its sub-groups and their rows of table groups; the contacts stay
    // in the book (as the book has always kept them).
    void DeleteGroup(GroupNode *group);
    // Moves a group under target (null: to the top level); a move into its own subtree
    // changes nothing.
    void MoveGroup(GroupNode *group, GroupNode *target);
    static void DefaultActiveFlags(Query &query);

    // GroupBound += by; the contact query gets more placeholders when it needs them (new
    // group: by 1; a moved group: by its subtree's size).
    void RaiseGroupBound(int by);

    // --- The grid's rules (the grid widget calls these).
    // DBGridSortMarkingChanged: the filter line from the sort markers, open, sort in
    // memory, hide-duplicates flags.
    void SortMarkingChanged();
    // The sort text of the grid's sort markers ("name, phone DESC").
    QString GridSortText() const;
    bool ToggleContactExpansion(bool expand, bool refresh);
    bool SetAllContactsExpansion(bool expand);
    // The place of row recNo (from 1) within its contact.
    RowPlace PlaceOfRow(int recNo) const;

    // The id the next new contact gets.
    qint64 NextContactId();

    // After contacts were added beside the grid (an import): a data change, and the
    // contact query runs again with the groups it shows, also when it showed no row
    // (RefreshContacts leaves an empty list alone). Keeps the current row number where
    // the list still has it.
    void ContactsAdded();

private:
    void qContactsNewRecord(Query &q);
    void qContactsAfterEdit(Query &q);
    void qContactsBeforePost(Query &q);
    void qContactsAfterPost(Query &q);
    void qContactsAfterCancel(Query &q);
    void qContactsAfterOpen(Query &q);
    void qContactsBeforeClose(Query &q);
    void qDataNewRecord(Query &q);
    void qDataBeforePost(Query &q);

    void runWithIds(const QString &statement, const QList<qint64> &ids);
    void dataChanged();
    int gridColumnOf(const QString &fieldName) const;
    void applyGridSort();
    QString columnCaption(const QString &fieldName) const;

    Connection m_connection;
    Query qContacts;
    Query qData;
    Query qUpdate; // utility statements

    TEditMode EditMode = emIdle;
    QString LayoutPrefix;
    int ParamCapacity = 0;
    int GroupBound = 0;
    QList<qint64> RowMap;

    TSettings &m_settings;
    GroupTree &m_tree;
    IPrompt &m_prompt;
    IContactGrid *m_grid = nullptr;
    Book *m_book = nullptr;
};
