#pragma once

// A fresh book database for the query's tests, with contacts added in a line each and the
// contact query as the data module opens it.
#include "BookDb.h"
#include "OldLayouts.h"

#include "book/Query.h"
#include "platform/Error.h"

class QueryTest : public BookDb
{
protected:
    // A contact and one data row per phone (Null for a null QString), the first its main row.
    void addContact(int id, const QVariant &name, int group, const QStringList &phones)
    {
        Query q(&db);
        q.setSql(QStringLiteral("insert into subscribers (subscriber_id, name, group_id) values (:id, :name, :g)"));
        q.setParameter(QStringLiteral("id"), id);
        q.setParameter(QStringLiteral("name"), name);
        q.setParameter(QStringLiteral("g"), group);
        q.execute();
        q.setSql(QStringLiteral("insert into data (subscriber_id, phone, isMain) values (:id, :phone, :main)"));
        for (int i = 0; i < phones.size(); ++i) {
            q.setParameter(QStringLiteral("id"), id);
            q.setParameter(QStringLiteral("phone"), phones[i].isNull() ? QVariant() : QVariant(phones[i]));
            q.setParameter(QStringLiteral("main"), i == 0);
            q.execute();
        }
    }

    // Opens the contact query on groups 1 and 2.
    void openContacts(Query &q)
    {
        q.setSqlLines(contactQuery(3));
        q.setParameter(QStringLiteral("p0"), 1);
        q.setParameter(QStringLiteral("p1"), 2);
        q.setParameter(QStringLiteral("p2"), -100);
        q.open();
    }
};
