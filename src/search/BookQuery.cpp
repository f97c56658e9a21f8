#include "search/BookQuery.h"

#include "book/Connection.h"
#include "export/DataGrid.h"

const QString TBookQuery::Text =
    QStringLiteral("SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) ORDER BY name, isMain");

TBookQuery::TBookQuery()
{
    qBook.setSql(Text);
}

void TBookQuery::refresh(Connection &connection)
{
    qBook.setConnection(&connection);
    if (!qBook.isOpen()) {
        qBook.open();
        m_readAt = connection.changeCount();
        return;
    }
    const qint64 now = connection.changeCount();
    if (now == m_readAt)
        return;
    const int recNo = qBook.recNo();
    const Field *rowId = qBook.findField(QStringLiteral("datarec_id"));
    const QVariant row = rowId && recNo > 0 ? rowId->value() : QVariant();
    qBook.requery();
    m_readAt = now;
    if (!row.isValid() || !qBook.locate(QStringLiteral("datarec_id"), row))
        qBook.setRecNo(recNo);
}

void TBookQuery::copyMasks(IDataGrid &grid)
{
    if (!qBook.isOpen())
        return;
    for (const QString &name : {QStringLiteral("phone"), QStringLiteral("icq")}) {
        Field *target = qBook.findField(name);
        IGridField *source = grid.fieldByName(name);
        if (target && source)
            target->setEditMask(source->editMask());
    }
}

TBookQuery::Row TBookQuery::currentRow() const
{
    Row r;
    if (!qBook.isOpen() || qBook.recNo() < 1)
        return r;
    auto integer = [&](const char *name, qint64 fallback) {
        const Field *f = qBook.findField(QLatin1String(name));
        return f && !f->isNull() ? f->asInteger() : fallback;
    };
    r.contactId = integer("s.subscriber_id", -1);
    r.groupId = integer("group_id", -1);
    r.datarecId = integer("datarec_id", -1);
    r.expandValue = integer("expand_value", 0);
    if (const Field *f = qBook.findField(QStringLiteral("isMain")))
        r.isMain = f->asBoolean();
    if (const Field *f = qBook.findField(QStringLiteral("name")))
        r.name = f->asString();
    return r;
}
