/*
 * Rules the contact and detail queries run from their events, plus expanding and collapsing
 * contacts in the grid. EditMode ties the contact events together. A new record or edit made under
 * emIdle is marked as a grid insert or grid edit. A grid insert opens a transaction that the post
 * commits or the cancel rolls back, and every post ends in emIdle with a data change. Expansion
 * writes the expand column under emInternal, so the post neither commits nor refreshes. PlaceOfRow
 * reads RowMap to give each row's place within its contact.
 */
#include "book/DataStorage.h"

#include "book/Book.h"
#include "book/ContactGridInterface.h"
#include "book/SchemaNames.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

// The data module's rules on its two queries, run by the queries' events, and the
// expansion of contacts in the grid.

// --- Rules on the contact query ---------------------------------------------------------------

void TDataStorage::qContactsNewRecord(Query &q)
{
    // A command that set the mode beforehand (a form add, an internal change) keeps it; only an
    // otherwise idle insert counts as a grid insert.
    if (EditMode == emIdle)
        EditMode = emGridInsert;
    const qint64 id = NextContactId();
    q.fieldByName(BookJoin::ContactId).setValue(id);
    if (GroupNode *group = m_tree.selectedGroup())
        q.fieldByName(BookColumn::GroupId).setValue(qint64(group->id()));
    // Only a grid insert opens a transaction here and makes the new row the contact's main data
    // row; qContactsAfterPost commits it and qContactsAfterCancel rolls it back.
    if (EditMode == emGridInsert) {
        m_connection.beginTransaction();
        q.fieldByName(BookColumn::IsMain).setValue(true);
        q.fieldByName(BookJoin::RowContactId).setValue(id);
    }
}

void TDataStorage::qContactsAfterEdit(Query &)
{
    if (EditMode == emIdle)
        EditMode = emGridEdit;
}

void TDataStorage::qContactsBeforePost(Query &q)
{
    const Field &name = q.fieldByName(BookColumn::Name);
    // A null or empty name refuses the post: the user is told, the grid is pointed at the name
    // column, and the throw abandons the post.
    if (name.isNull() || name.asString().isEmpty()) {
        m_prompt.message(
            m_settings.Language.Format(QStringLiteral("PostErrorEmptyName"), {columnCaption(BookColumn::Name)}));
        if (m_grid)
            m_grid->postRefused(BookColumn::Name);
        throw QvSilentAbort();
    }
    if (EditMode == emGridInsert)
        DefaultActiveFlags(q);
}

void TDataStorage::qContactsAfterPost(Query &)
{
    // emInternal and the form modes neither commit nor refresh here.
    const TEditMode mode = EditMode;
    if (mode == emGridInsert)
        m_connection.commitTransaction();
    if (mode == emGridInsert || mode == emGridEdit)
        RefreshContacts();
    EditMode = emIdle;
    dataChanged();
}

void TDataStorage::qContactsAfterCancel(Query &)
{
    // The rollback is guarded, since the connection may be closed or hold no transaction by the
    // time a cancel arrives.
    if (EditMode == emGridInsert && m_connection.isOpen() && m_connection.inTransaction())
        m_connection.rollbackTransaction();
    EditMode = emIdle;
}

void TDataStorage::qContactsAfterOpen(Query &q)
{
    // The grid gets the field names first, so SetupGridColumns finds its columns; BuildRowMap then
    // maps each row to its contact.
    if (m_grid) {
        QStringList names;
        for (int i = 0; i < q.fieldCount(); ++i)
            names.append(q.field(i).name());
        m_grid->resetColumns(names);
    }
    SetupGridColumns();
    BuildRowMap();
}

void TDataStorage::qContactsBeforeClose(Query &q)
{
    if (q.isOpen() && m_book && m_book->IsOpen)
        SaveGridLayout();
}

// --- Rules on the detail query ----------------------------------------------------------------

void TDataStorage::qDataNewRecord(Query &q)
{
    // A new data row belongs to the contact of the current grid row, and it is main only when
    // recordCount is 1 at this point.
    q.fieldByName(BookColumn::SubscriberId).setValue(qContacts.fieldByName(BookJoin::ContactId).value());
    q.fieldByName(BookColumn::IsMain).setValue(q.recordCount() == 1);
}

void TDataStorage::qDataBeforePost(Query &q)
{
    DefaultActiveFlags(q);
    // A data row posted while its contact is still being inserted posts the contact first.
    if (qContacts.state() == DataSetState::Insert)
        qContacts.post();
}

// --- Expansion of contacts ---------------------------------------------------------------------

bool TDataStorage::ToggleContactExpansion(bool expand, bool refresh)
{
    // emInternal keeps qContactsAfterEdit from taking this write for a grid edit; every exit,
    // normal or thrown, returns to emIdle.
    EditMode = emInternal;
    bool changed = false;
    try {
        // -1 means collapsed; expanding stores the contact's data-row count. A contact of 3 rows
        // goes from -1 to 3 and back to -1, while a value of 0 or 1 is left as it is.
        qint64 v = qContacts.fieldByName(BookColumn::ExpandValue).asInteger();
        if (expand) {
            if (v == -1) {
                qData.close();
                qData.setParameter(QStringLiteral("pSubscriber_id"),
                                   qContacts.fieldByName(BookJoin::ContactId).value());
                qData.open();
                v = qData.recordCount();
                changed = true;
            }
        } else if (v > 1) {
            v = -1;
            changed = true;
        }
        if (changed) {
            {
                // The value is written inside the UntrackedChanges scope, and the book is then
                // told of a view change instead.
                const Book::UntrackedChanges untracked(m_book);
                qContacts.edit();
                qContacts.fieldByName(BookColumn::ExpandValue).setValue(v);
                qContacts.post();
            }
            if (m_book)
                m_book->ViewChanged();
            // SetAllContactsExpansion passes refresh false so it refreshes once after the whole
            // walk.
            if (refresh)
                RefreshContacts();
        }
    } catch (...) {
        EditMode = emIdle;
        throw;
    }
    EditMode = emIdle;
    return changed;
}

bool TDataStorage::SetAllContactsExpansion(bool expand)
{
    if (!qContacts.isOpen())
        return false;
    const int remembered = qContacts.recNo();
    bool any = false;
    qContacts.disableControls();
    try {
        qContacts.first();
        qint64 last = -1;
        const Field &id = qContacts.fieldByName(BookJoin::ContactId);
        while (!qContacts.eof()) {
            const qint64 current = id.asInteger();
            // Only a row whose contact differs from the previous row's toggles: ids 5, 5, 7 toggle
            // contact 5 once and contact 7 once.
            if (current != last) {
                // The call comes before ||, so it still runs once any is already true.
                any = ToggleContactExpansion(expand, false) || any;
                last = current;
            }
            qContacts.next();
        }
        qContacts.setRecNo(remembered);
    } catch (...) {
        qContacts.enableControls();
        throw;
    }
    qContacts.enableControls();
    if (any)
        RefreshContacts();
    return any;
}

RowPlace TDataStorage::PlaceOfRow(int recNo) const
{
    // RowMap's entry 0 is a placeholder, so valid rows are 1 to size-1.
    if (recNo < 1 || recNo >= RowMap.size() || !qContacts.isOpen())
        return RowPlace::None;
    const Field *expand = qContacts.findField(BookColumn::ExpandValue);
    if (!expand || qContacts.value(recNo - 1, expand->index()).toLongLong() == 0)
        return RowPlace::None;
    const qint64 id = RowMap[recNo];
    // Rows 2, 3, 4 of contact 9 give First, Middle and Last.
    return PlaceAmongNeighbours(recNo > 1 && RowMap[recNo - 1] == id,
                                recNo + 1 < RowMap.size() && RowMap[recNo + 1] == id);
}
