#include "book/DataStorage.h"

#include "book/ContactGrid.h"
#include "book/Profile.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

// The data module's rules on its two queries, run by the queries' events, and the
// expansion of contacts in the grid.

// --- Rules on the contact query ---------------------------------------------------------------

void TDataStorage::qSubscribersNewRecord(Query &q)
{
    if (EditMode == emIdle)
        EditMode = emGridInsert;
    const qint64 id = NextSubscriberId();
    q.fieldByName(QStringLiteral("s.subscriber_id")).setValue(id);
    if (GroupNode *group = m_tree.selectedGroup())
        q.fieldByName(QStringLiteral("group_id")).setValue(qint64(group->id()));
    if (EditMode == emGridInsert) {
        ADOConnection.BeginTrans();
        q.fieldByName(QStringLiteral("isMain")).setValue(true);
        q.fieldByName(QStringLiteral("d.subscriber_id")).setValue(id);
    }
}

void TDataStorage::qSubscribersAfterEdit(Query &)
{
    if (EditMode == emIdle)
        EditMode = emGridEdit;
}

void TDataStorage::qSubscribersBeforePost(Query &q)
{
    const Field &name = q.fieldByName(QStringLiteral("name"));
    if (name.isNull() || name.asString().isEmpty()) {
        m_prompt.message(m_settings.Language.Format(QStringLiteral("PostErrorEmptyName"), {columnCaption(QStringLiteral("name"))}));
        if (m_grid) {
            if (const int c = gridColumnOf(QStringLiteral("name")); c >= 0) {
                m_grid->setCurrentColumn(c);
                if (!m_grid->columnVisible(c)) {
                    m_grid->setColumnVisible(c, true);
                    SaveGridLayout();
                }
            }
            m_grid->focusGrid();
        }
        throw QvSilentAbort();
    }
    if (EditMode == emGridInsert)
        DefaultActiveFlags(q);
}

void TDataStorage::qSubscribersAfterPost(Query &)
{
    const TEditMode mode = EditMode;
    if (mode == emGridInsert)
        ADOConnection.CommitTrans();
    if (mode == emGridInsert || mode == emGridEdit)
        RefreshContacts();
    EditMode = emIdle;
    dataChanged();
}

void TDataStorage::qSubscribersAfterCancel(Query &)
{
    if (EditMode == emGridInsert && ADOConnection.isOpen() && ADOConnection.inTransaction())
        ADOConnection.RollbackTrans();
    EditMode = emIdle;
}

void TDataStorage::qSubscribersAfterOpen(Query &q)
{
    if (m_grid) {
        QStringList names;
        for (int i = 0; i < q.fieldCount(); ++i)
            names.append(q.field(i).name());
        m_grid->resetColumns(names);
    }
    SetupGridColumns();
    BuildRowMap();
}

void TDataStorage::qSubscribersBeforeClose(Query &q)
{
    if (q.isOpen() && m_profile && m_profile->IsOpen)
        SaveGridLayout();
}

// --- Rules on the detail query ----------------------------------------------------------------

void TDataStorage::qDataNewRecord(Query &q)
{
    q.fieldByName(QStringLiteral("subscriber_id")).setValue(qSubscribers.fieldByName(QStringLiteral("s.subscriber_id")).value());
    q.fieldByName(QStringLiteral("isMain")).setValue(q.recordCount() == 1);
}

void TDataStorage::qDataBeforePost(Query &q)
{
    DefaultActiveFlags(q);
    if (qSubscribers.state() == DataSetState::Insert)
        qSubscribers.post();
}

// --- Expansion of contacts ---------------------------------------------------------------------

bool TDataStorage::ToggleContactExpansion(bool expand, bool refresh)
{
    EditMode = emInternal;
    bool changed = false;
    try {
        qint64 v = qSubscribers.fieldByName(QStringLiteral("expand_value")).asInteger();
        if (expand) {
            if (v == -1) {
                qData.close();
                qData.setParameter(QStringLiteral("pSubscriber_id"),
                                   qSubscribers.fieldByName(QStringLiteral("s.subscriber_id")).value());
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
                const TProfile::UntrackedChanges untracked(m_profile);
                qSubscribers.edit();
                qSubscribers.fieldByName(QStringLiteral("expand_value")).setValue(v);
                qSubscribers.post();
            }
            if (m_profile)
                m_profile->ViewChanged();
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
    if (!qSubscribers.isOpen())
        return false;
    const int remembered = qSubscribers.recNo();
    bool any = false;
    qSubscribers.disableControls();
    try {
        qSubscribers.first();
        qint64 last = -1;
        const Field &id = qSubscribers.fieldByName(QStringLiteral("s.subscriber_id"));
        while (!qSubscribers.eof()) {
            const qint64 current = id.asInteger();
            if (current != last) {
                any = ToggleContactExpansion(expand, false) || any;
                last = current;
            }
            qSubscribers.next();
        }
        qSubscribers.setRecNo(remembered);
    } catch (...) {
        qSubscribers.enableControls();
        throw;
    }
    qSubscribers.enableControls();
    if (any)
        RefreshContacts();
    return any;
}

RowPlace TDataStorage::PlaceOfRow(int recNo) const
{
    if (recNo < 1 || recNo >= RowMap.size() || !qSubscribers.isOpen())
        return RowPlace::None;
    const Field *expand = qSubscribers.findField(QStringLiteral("expand_value"));
    if (!expand || qSubscribers.value(recNo - 1, expand->index()).toLongLong() == 0)
        return RowPlace::None;
    const qint64 id = RowMap[recNo];
    return PlaceAmongNeighbours(recNo > 1 && RowMap[recNo - 1] == id, recNo + 1 < RowMap.size() && RowMap[recNo + 1] == id);
}
