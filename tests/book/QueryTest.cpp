// The query over the book's tables: the joined contact query's columns, how a join is read,
// and values as they are stored and shown.
#include "QueryFixture.h"

using OldLayouts::rows;

namespace {

// Both tables have subscriber_id, so each copy is named with its table's alias, while the other
// columns keep their plain names.
TEST_F(QueryTest, JoinedSelectNamesTheSharedColumnByAlias)
{
    Query q(&db);
    openContacts(q);
    QStringList names;
    for (int i = 0; i < q.fieldCount(); ++i)
        names.append(q.field(i).name());
    EXPECT_EQ(names, QStringList({"s.subscriber_id", "name",      "note",       "group_id",
                                  "expand_value",    "datefield", "datarec_id", "d.subscriber_id",
                                  "phone",           "pNote",     "pActive",    "address",
                                  "aNote",           "aActive",   "e_mail",     "eNote",
                                  "eActive",         "url",       "uNote",      "uActive",
                                  "isMain",          "icq"}));
    // Lookup ignores case, and the alias resolves to the real table name.
    EXPECT_EQ(q.fieldByName("S.SUBSCRIBER_ID").tableName(), "subscribers");
    EXPECT_EQ(q.fieldByName("d.subscriber_id").tableName(), "data");
    EXPECT_EQ(q.fieldByName("pActive").type(), FieldType::Boolean);
    EXPECT_EQ(q.fieldByName("note").type(), FieldType::LongText);
    EXPECT_EQ(q.fieldByName("datefield").type(), FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("name").type(), FieldType::Text);
    // Only the contact's subscriber_id counts as a key, not the data row's copy.
    EXPECT_TRUE(q.fieldByName("s.subscriber_id").isKey());
    EXPECT_FALSE(q.fieldByName("d.subscriber_id").isKey());
    // The bare name fits both copies, so the lookup throws instead of picking one.
    EXPECT_THROW(q.fieldByName("subscriber_id"), QvError);
}

// Each row's cells as type and value, in the query's order.
QStringList allRows(const Query &q)
{
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < q.fieldCount(); ++f) {
            const QVariant v = q.value(r, f);
            // The type name goes before each value, so two reads that agree as text but differ in
            // type, such as 12 against "12", do not compare equal.
            cells.append(QString::fromLatin1(v.typeName()) + u':' + v.toString());
        }
        out.append(cells.join(u'|'));
    }
    return out;
}

// A query told to read the join as two table scans must give exactly what the statement gives: the
// same rows, the same order, the same value types.
TEST_F(QueryTest, AJoinReadAsTwoScansGivesTheStatementsRowsInItsOrder)
{
    const auto exec = [&](const char *sql) {
        Query q(&db);
        q.setSql(QString::fromUtf8(sql));
        q.execute();
    };
    // Contacts out of key order, one without rows, two of the same name (the order's ties);
    // data rows out of contact order, with a gap, and rows whose key finds no contact: a
    // contact that is gone, Null, a text, a real (a numeric text is stored as a number).
    exec("insert into subscribers (subscriber_id, name, note, group_id, datefield) values "
         "(3, 'Ann', 'n', 1, '2024-01-02 03:04:05'), (1, 'Zoë', null, 2, null), (7, 'Bob', 'Жук', 1, null), "
         "(9, 'No rows', null, 1, null), (12, 'Ann', 'second Ann', 1, null)");
    exec("insert into data (subscriber_id, phone, pActive, isMain, icq) values "
         "(7, '555', 1, 1, '123'), (3, null, 0, 1, null), (7, 'gone', 0, 0, null), (3, 'x', 1, 0, null), "
         "(1, 'é', null, 1, null), (44, 'orphan', 1, 1, null), (null, 'no contact', 1, 1, null), "
         "('x7', 'text key', 1, 1, null), (7.5, 'real key', 1, 1, null), ('12', 'numeric text', 1, 0, null), "
         "(12, 'Ann 2', 1, 1, null), (7, 'Bob 2', 0, 0, null)");
    // Deleting a data row leaves a gap in its keys.
    exec("delete from data where phone = 'gone'");

    // The fields are the one-side table and its key, then the many-side table and its key.
    const Query::KeyJoin book{QStringLiteral("subscribers"), QStringLiteral("subscriber_id"), QStringLiteral("data"),
                              QStringLiteral("subscriber_id")};
    // The join is tried once with the closing ORDER BY and once without it.
    for (const char *text : {"SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) "
                             "ORDER BY name, isMain",
                             "SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id)"}) {
        SCOPED_TRACE(text);
        Query statement(&db), joined(&db);
        statement.setSql(QString::fromUtf8(text));
        joined.setSql(QString::fromUtf8(text));
        joined.readAsKeyJoin(book);
        statement.open();
        joined.open();
        // The call without arguments reports whether the two-scan read was used; a query given no
        // declaration answers false.
        EXPECT_FALSE(statement.readAsKeyJoin());
        EXPECT_TRUE(joined.readAsKeyJoin());
        // Seven rows: keys 3, 3, 7, 7, 1, 12 and 12. The numeric text '12' joins contact 12, while
        // 44, Null, 'x7' and 7.5 find no contact, and contact 9 has no rows.
        EXPECT_EQ(allRows(statement).size(), 7);
        EXPECT_EQ(allRows(joined), allRows(statement));

        // Read again after a change, inside the connection's transaction as well.
        exec("update subscribers set name = 'Bobby' where subscriber_id = 7");
        // The rename is read inside the transaction by both queries before the rollback, so both
        // see the same uncommitted state.
        db.beginTransaction();
        joined.requery();
        statement.close();
        statement.open();
        db.rollbackTransaction();
        EXPECT_TRUE(joined.readAsKeyJoin());
        EXPECT_EQ(allRows(joined), allRows(statement));
        // The name is set back so the next text in the loop starts from the same rows.
        exec("update subscribers set name = 'Bob' where subscriber_id = 7");
    }

    // What does not fit the tables runs the statement.
    const QString text =
        QStringLiteral("SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id)");
    Query statement(&db);
    statement.setSql(text);
    statement.open();
    // Each declaration does not fit in some way: the wrong one-side table, a key that is not the
    // join's, a data column that is not the key, or a column that does not exist.
    for (const Query::KeyJoin &wrong : {Query::KeyJoin{"groups", "group_id", "data", "subscriber_id"},
                                        Query::KeyJoin{"subscribers", "group_id", "data", "subscriber_id"},
                                        Query::KeyJoin{"subscribers", "subscriber_id", "data", "phone"},
                                        Query::KeyJoin{"subscribers", "subscriber_id", "data", "no_such_column"}}) {
        SCOPED_TRACE((wrong.one + u'.' + wrong.oneKey + u' ' + wrong.many + u'.' + wrong.manyKey).toStdString());
        Query q(&db);
        q.setSql(text);
        q.readAsKeyJoin(wrong);
        q.open();
        // In every such case the query falls back to running the statement, with the same rows as
        // a plain query.
        EXPECT_FALSE(q.readAsKeyJoin());
        EXPECT_EQ(allRows(q), allRows(statement));
    }
    // Another text drops the declaration.
    Query q(&db);
    q.setSql(text);
    q.readAsKeyJoin(book);
    // The new text starts the same as before, yet any change of text drops the declaration.
    q.setSql(text + QStringLiteral(" AND isMain"));
    q.open();
    EXPECT_FALSE(q.readAsKeyJoin());
}

// An aggregate over an empty table gives one row whose cell is Null and whose value is an invalid
// QVariant, not zero rows.
TEST_F(QueryTest, MaxOfEmptyTableIsOneNullRow)
{
    Query q(&db);
    q.setSql(QStringLiteral("select max(subscriber_id) from subscribers"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.field(0).isNull());
    EXPECT_FALSE(q.field(0).value().isValid());
    addContact(4, "A", 1, {"1"});
    // requery() picks up the contact added after the query was opened.
    q.requery();
    EXPECT_EQ(q.field(0).asInteger(), 4);
}

TEST_F(QueryTest, ValuesRoundTrip)
{
    const QString quotes = QStringLiteral("O'Brien \"the\" ; -- ' or 1=1");
    const QString unicode = QStringLiteral("Ёжик 北京 😀 é");
    const QString longNote = QString(100 * 1024, u'n') + u'é';
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10));
    Query q(&db);
    openContacts(q);
    q.append();
    // Both key columns get the same id, so the post writes a contact and a data row for it.
    q.fieldByName("s.subscriber_id").setValue(0);
    q.fieldByName("d.subscriber_id").setValue(0);
    q.fieldByName("group_id").setValue(1);
    q.fieldByName("name").setValue(quotes);
    q.fieldByName("note").setValue(longNote);
    q.fieldByName("datefield").setValue(when);
    q.fieldByName("address").setValue(unicode);
    q.fieldByName("pActive").setValue(true);
    q.fieldByName("aActive").setValue(false);
    // An empty string stays an empty text and is not stored as Null; the typeof check below
    // confirms "text".
    q.fieldByName("phone").setValue(QString(""));
    q.fieldByName("e_mail").setNull();
    // The text "True" given to the flag column reads back as the value true.
    q.fieldByName("isMain").setText("True");
    q.post();

    Query r(&db);
    openContacts(r);
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.fieldByName("name").value().toString(), quotes);
    EXPECT_EQ(r.fieldByName("note").value().toString(), longNote);
    EXPECT_EQ(r.fieldByName("address").value().toString(), unicode);
    EXPECT_EQ(r.fieldByName("datefield").asDateTime(), when);
    EXPECT_EQ(r.fieldByName("pActive").value(), QVariant(true));
    EXPECT_EQ(r.fieldByName("aActive").value(), QVariant(false));
    EXPECT_EQ(r.fieldByName("isMain").value(), QVariant(true));
    EXPECT_FALSE(r.fieldByName("phone").isNull());
    EXPECT_EQ(r.fieldByName("phone").asString(), "");
    EXPECT_TRUE(r.fieldByName("e_mail").isNull());
    EXPECT_TRUE(r.fieldByName("url").isNull());
    // A date and time is stored as text in the form "yyyy-MM-dd HH:mm:ss".
    EXPECT_EQ(rows(db, "select typeof(phone), typeof(e_mail), datefield from data, subscribers"),
              QStringList({"text|null|2024-02-29 13:45:10"}));

    // A date without time, and dates given as text.
    r.edit();
    // A date without a time is stored at midnight.
    r.fieldByName("datefield").setValue(QDate(1999, 12, 31));
    r.post();
    EXPECT_EQ(rows(db, "select datefield from subscribers"), QStringList({"1999-12-31 00:00:00"}));
    r.edit();
    // Values that do not parse for the column's type throw while the row is being edited.
    EXPECT_THROW(r.fieldByName("datefield").setValue("tomorrow"), QvError);
    EXPECT_THROW(r.fieldByName("group_id").setValue("x1"), QvError);
    EXPECT_THROW(r.fieldByName("pActive").setText("maybe"), QvError);
    // Blanks around a number are accepted; the stored value is 12.
    r.fieldByName("group_id").setText(" 12 ");
    r.fieldByName("datefield").setText("2001-02-03 04:05:06");
    // An empty text for the flag column stores Null.
    r.fieldByName("uActive").setText("");
    r.post();
    EXPECT_EQ(rows(db, "select group_id, datefield, typeof(uActive) from subscribers, data"),
              QStringList({"12|2001-02-03 04:05:06|null"}));
}

TEST_F(QueryTest, DisplayTextGoesThroughEditMaskAndFormats)
{
    addContact(0, "Ann", 1, {"8881234567"});
    Query q(&db);
    openContacts(q);
    Field &phone = q.fieldByName("phone");
    EXPECT_EQ(phone.displayText(), "8881234567");
    // With the mask set, the stored digits display as "(888)123-4567", and the field and the
    // query's displayText(row, index) agree.
    phone.setEditMask(QStringLiteral("!\\(999\\)000-0000;0;"));
    EXPECT_EQ(phone.displayText(), "(888)123-4567");
    EXPECT_EQ(q.displayText(0, phone.index()), "(888)123-4567");
    q.edit();
    q.fieldByName("datefield").setValue(QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    q.fieldByName("pActive").setValue(true);
    q.fieldByName("datefield").setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_EQ(q.fieldByName("datefield").displayText(), "06.05.2020 07:08");
    // A true flag displays as "True", and a Null flag displays as empty.
    EXPECT_EQ(q.fieldByName("pActive").displayText(), "True");
    EXPECT_EQ(q.fieldByName("aActive").displayText(), "");
}

} // namespace
