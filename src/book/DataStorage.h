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
class TProfile;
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
    void setProfile(TProfile *profile) { m_profile = profile; }

    Connection ADOConnection;
    Query qSubscribers; // the grid's contacts: one row per data row
    Query qData;        // the data rows of one contact (parameter pSubscriber_id)
    Query qUpdate;      // utility statements

    TEditMode EditMode = emIdle;
    QString LayoutPrefix;
    int ParamCapacity = 0;
    int GroupBound = 0;
    // Entry n: the contact id of row n of the contact query (rows from 1); entry 0 is 0.
    QList<qint64> RowMap;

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
    // Ids separated by ", " (the forms the tree and grid commands build); anything but
    // integers in the text is refused with QvError.
    void DeleteGroupRows(const QString &idText);
    void DeleteContacts(const QString &idText);
    void SaveGroupExpansion();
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
    qint64 NextSubscriberId();

private:
    void qSubscribersNewRecord(Query &q);
    void qSubscribersAfterEdit(Query &q);
    void qSubscribersBeforePost(Query &q);
    void qSubscribersAfterPost(Query &q);
    void qSubscribersAfterCancel(Query &q);
    void qSubscribersAfterOpen(Query &q);
    void qSubscribersBeforeClose(Query &q);
    void qDataNewRecord(Query &q);
    void qDataBeforePost(Query &q);

    void runDelete(const QString &prefix, const QString &idText);
    int gridColumnOf(const QString &fieldName) const;
    void applyGridSort();
    QString columnCaption(const QString &fieldName) const;

    TSettings &m_settings;
    GroupTree &m_tree;
    IPrompt &m_prompt;
    IContactGrid *m_grid = nullptr;
    TProfile *m_profile = nullptr;
};
