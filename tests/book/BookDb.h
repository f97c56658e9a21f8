#pragma once

#include "book/Connection.h"
#include "book/Schema.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

// A fresh database in a temporary folder, open on a connection; the current layout
// unless a test builds its own.
class BookDb : public ::testing::Test
{
protected:
    void SetUp() override { openNew(true); }

    void openNew(bool withSchema)
    {
        path = dir.file(QStringLiteral("phonedata.mdb"));
        db.open(ConnectionString::forFile(path, QStringLiteral("Q")), Connection::OpenMode::Create);
        if (withSchema)
            Schema::create(db);
    }

    // The joined contact query with the given number of group placeholders, as the data
    // module writes it, and an empty filter line.
    static QStringList contactQuery(int placeholders)
    {
        QStringList marks;
        for (int i = 0; i < placeholders; ++i)
            marks.append(QStringLiteral(":p%1").arg(i));
        return {QStringLiteral("SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) "
                               "and ( group_id in (")
                    + marks.join(u',') + QStringLiteral("))"),
                QString()};
    }

    TestDir dir;
    QString path;
    Connection db;
};
