#include "BookDb.h"

#include "book/Query.h"
#include "book/QueryCells.h"

#include <QRegularExpression>

#include <functional>

#include <sqlite3.h>

namespace {

// A statement's own ORDER BY, when the dataset does it in memory, gives the rows in the
// order SQLite gives them.
class QueryOrderTest : public BookDb
{
protected:
    void SetUp() override
    {
        BookDb::SetUp();
        // Names that UTF-16 order, letter case and accents would put elsewhere; equal names
        // of several contacts; a flag stored as -1 (the old engine's True).
        const char *names[] = {"bob", "Bob", "😀 smile", "\uFFFD mark", "émile", nullptr, "bob", "Adam 10", "Adam 9"};
        int id = 0;
        for (const char *name : names) {
            Query q(&db);
            q.setSql(QStringLiteral("insert into subscribers (subscriber_id, name, group_id) values (:id, :name, 1)"));
            q.setParameter(QStringLiteral("id"), id);
            q.setParameter(QStringLiteral("name"), name ? QVariant(QString::fromUtf8(name)) : QVariant());
            q.execute();
            q.setSql(QStringLiteral("insert into data (subscriber_id, phone, isMain) values (:id, :phone, :main)"));
            for (int r = 0; r < 3; ++r) {
                q.setParameter(QStringLiteral("id"), id);
                q.setParameter(QStringLiteral("phone"), QString::number(id * 10 + r));
                q.setParameter(QStringLiteral("main"), r == 1 ? QVariant(qint64(-1)) : QVariant(qint64(r == 2)));
                q.execute();
            }
            ++id;
        }
    }

    // name|isMain of each row, and the data rows' ids.
    static QStringList keys(Query &q)
    {
        QStringList out;
        const int name = q.fieldByName(QStringLiteral("name")).index();
        const int main = q.fieldByName(QStringLiteral("isMain")).index();
        for (int r = 0; r < q.recordCount(); ++r)
            out.append(q.value(r, name).toString() + u'|' + QString::number(q.storedCell(r, main).integer));
        return out;
    }
    static QStringList ids(Query &q)
    {
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out.append(q.displayText(r, q.fieldByName(QStringLiteral("datarec_id")).index()));
        return out;
    }
    // The rows as SQLite itself gives them, cells joined by "|".
    static QStringList sqliteRows(Connection &db, const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK);
        QStringList out;
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                cells.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i))));
            out.append(cells.join(u'|'));
        }
        sqlite3_finalize(stmt);
        return out;
    }
};

TEST_F(QueryOrderTest, OrderInMemoryMatchesTheDatabase)
{
    const QString join =
        QStringLiteral("SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id)");
    for (const QString &order :
         {QStringLiteral(" ORDER BY name, isMain"), QStringLiteral(" ORDER BY name DESC, isMain"),
          QStringLiteral(" order by [isMain] desc, name")}) {
        Query q(&db);
        q.setSql(join + order);
        q.open();
        EXPECT_EQ(q.sql(), join + order); // the text stays as written
        // The order of the engine the statements were written for: Yes is -1 there, so an
        // ascending order puts Yes before No, whatever number a book stored for it.
        QString jetOrder = order;
        jetOrder.replace(QRegularExpression(QStringLiteral("\\[?isMain\\]?")),
                         QStringLiteral("(CASE WHEN isMain IS NULL THEN NULL WHEN isMain <> 0 THEN -1 ELSE 0 END)"));
        EXPECT_EQ(keys(q), sqliteRows(db, QStringLiteral("SELECT name, isMain FROM subscribers s, data d WHERE "
                                                         "(s.subscriber_id = d.subscriber_id)")
                                              + jetOrder))
            << qPrintable(order);

        // Rows of equal keys keep the statement's own order.
        Query plain(&db);
        plain.setSql(join);
        plain.open();
        const QStringList scan = ids(plain);
        const QStringList sortedKeys = keys(q), sortedIds = ids(q);
        for (int r = 1; r < q.recordCount(); ++r)
            if (sortedKeys[r] == sortedKeys[r - 1])
                EXPECT_LT(scan.indexOf(sortedIds[r - 1]), scan.indexOf(sortedIds[r])) << qPrintable(order);

        // A sort by the user and back; a requery keeps the statement's order.
        const QStringList before = ids(q);
        q.sort(QStringLiteral("phone DESC"));
        q.sort(QString());
        EXPECT_EQ(ids(q), before);
        q.requery();
        EXPECT_EQ(ids(q), before);
    }
}

TEST_F(QueryOrderTest, ColumnsTheDatabaseComparesOtherwiseStayWithIt)
{
    db.execute(QStringLiteral("create table t (a varchar(10) collate nocase, b integer)"));
    int i = 0;
    for (const char *v : {"b", "A", "a", "B", "c", "C"})
        db.execute(QStringLiteral("insert into t values ('%1', %2)").arg(QLatin1String(v)).arg(i++));
    for (const QString &sql :
         {QStringLiteral("select a, b from t order by a"), QStringLiteral("select a as x, b from t order by x"),
          QStringLiteral("select upper(a) as a, b from t order by a")}) {
        Query q(&db);
        q.setSql(sql);
        q.open();
        QStringList got;
        for (int r = 0; r < q.recordCount(); ++r)
            got.append(q.displayText(r, 0) + q.displayText(r, 1));
        EXPECT_EQ(got, sqliteRows(db, sql).replaceInStrings(QStringLiteral("|"), QString())) << qPrintable(sql);
    }
}

// A reader that looks at the rows as they are read learns where each one was placed,
// through the statement's order done in memory and the user's sort alike, whether the
// order is applied as the rows are read or when a row is first needed.
TEST_F(QueryOrderTest, ARowReaderLearnsWhereEachRowReadWasPlaced)
{
    struct Reader : Query::IRowReader
    {
        int idColumn = -1;
        std::vector<qint64> readIds;
        int fieldsReadyCalls = 0;
        bool done = false;
        void fieldsReady(Query &q) override
        {
            ++fieldsReadyCalls;
            idColumn = q.fieldByName(QStringLiteral("datarec_id")).index();
        }
        void rowRead(const CellStore &store, int row) override
        {
            EXPECT_EQ(row, int(readIds.size()));
            readIds.push_back(store.view(row, idColumn).integer);
        }
        void rowsDone() override { done = true; }
    };
    for (const bool whenNeeded : {false, true}) {
        Query q(&db);
        q.orderRowsWhenNeeded(whenNeeded);
        q.setSql(QStringLiteral(
            "SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) ORDER BY name, isMain"));
        for (const QString &userSort : {QString(), QStringLiteral("phone DESC")}) {
            Reader reader;
            q.readNextRowsWith(&reader);
            if (q.isOpen())
                q.requery();
            else
                q.open();
            if (!userSort.isEmpty()) { // kept across the next read
                q.sort(userSort);
                reader = Reader();
                q.readNextRowsWith(&reader);
                q.requery();
            }
            EXPECT_EQ(reader.fieldsReadyCalls, 1);
            EXPECT_TRUE(reader.done);
            ASSERT_EQ(reader.readIds.size(), size_t(q.recordCount()));
            const int id = q.fieldByName(QStringLiteral("datarec_id")).index();
            for (int r = 0; r < q.recordCount(); ++r)
                EXPECT_EQ(reader.readIds[size_t(q.readNumber(r))], q.storedCell(r, id).integer) << r << whenNeeded;

            // The reader served that read only.
            const size_t seen = reader.readIds.size();
            q.requery();
            EXPECT_EQ(reader.readIds.size(), seen);

            // Rows still kept as read are shown again as they were read; once put in
            // order (a user's sort needs the statement's order first) they are not.
            Reader again;
            const quint64 run = q.rowsRead();
            const bool asRead = whenNeeded && userSort.isEmpty();
            EXPECT_EQ(q.showRowsAsRead(again), asRead) << qPrintable(userSort);
            EXPECT_EQ(q.rowsRead(), run) << "not read again";
            if (asRead) {
                EXPECT_TRUE(again.done);
                EXPECT_EQ(again.readIds, reader.readIds);
                (void)q.storedCell(0, 0);
                Reader late;
                EXPECT_FALSE(q.showRowsAsRead(late));
                EXPECT_EQ(late.fieldsReadyCalls + int(late.readIds.size()) + int(late.done), 0);
            }
        }
    }
}

// The statement's order applied when a row is first needed is the order applied as the
// rows are read, whatever first asks for a row.
TEST_F(QueryOrderTest, TheOrderAppliedWhenNeededIsTheOrderAppliedAsRead)
{
    const QString sql = QStringLiteral(
        "SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) ORDER BY name, isMain");
    Query eager(&db);
    eager.setSql(sql);
    eager.open();
    const auto rowsOf = [](const Query &q) {
        QStringList rows;
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < q.fieldCount(); ++f)
                cells.append(q.value(r, f).toString());
            rows.append(cells.join(u'|'));
        }
        return rows;
    };
    const QStringList expected = rowsOf(eager);
    ASSERT_GT(expected.size(), 2);
    const int phone = eager.fieldByName(QStringLiteral("phone")).index();
    const QVariant lastPhone = eager.value(eager.recordCount() - 1, phone);

    // Each way in reads the rows in order first thing after the open.
    const std::vector<std::pair<const char *, std::function<void(Query &)>>> firstAsks = {
        {"a cell in place", [](Query &q) { (void)q.storedCell(1, 0); }},
        {"a value", [](Query &q) { (void)q.value(1, 0); }},
        {"the current row's field",
         [](Query &q) {
             q.setRecNo(2);
             (void)q.field(0).value();
         }},
        {"a bookmark", [](Query &q) { (void)q.bookmarkAt(1); }},
        {"locate", [&](Query &q) { EXPECT_TRUE(q.locate(QStringLiteral("phone"), lastPhone)); }},
        {"a read number", [](Query &q) { (void)q.readNumber(0); }},
        {"nothing", [](Query &) {}},
    };
    for (const auto &[name, ask] : firstAsks) {
        Query q(&db);
        q.orderRowsWhenNeeded(true);
        q.setSql(sql);
        q.open();
        ask(q);
        EXPECT_EQ(rowsOf(q), expected) << name;
    }

    // The cursor's place stands for the same row before and after.
    Query q(&db);
    q.orderRowsWhenNeeded(true);
    q.setSql(sql);
    q.open();
    q.last();
    EXPECT_EQ(q.fieldByName(QStringLiteral("phone")).value(), lastPhone);
    q.sort(QStringLiteral("phone DESC"));
    eager.sort(QStringLiteral("phone DESC"));
    EXPECT_EQ(rowsOf(q), rowsOf(eager));
}

// Ranks of several columns give one order whether they fit in one number per row or not.
TEST(OrderByRanks, LargeRanksOrderAsSmallOnes)
{
    struct Case
    {
        std::vector<int> first, second;
        bool firstDescending;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {{2, 0, 1, -1, 0}, {0, 1, 0, 0, 0}, false, {3, 4, 1, 2, 0}}, // Null first; ties keep their places
        {{2, 0, 1, -1, 0}, {0, 1, 0, 0, 0}, true, {0, 2, 4, 1, 3}},  // Null last when descending
        {{1, 1, 1}, {2, -1, 0}, false, {1, 2, 0}},
    };
    for (const Case &c : cases) {
        for (int scale : {1, 100000}) { // 100000: two columns need more than 32 bits together
            auto scaled = [&](const std::vector<int> &v) {
                LargeVector<int> out(v.begin(), v.end());
                for (int &x : out)
                    if (x >= 0)
                        x *= scale;
                return out;
            };
            const std::vector<QueryCells::RankedColumn> columns = {{scaled(c.first), c.firstDescending},
                                                                   {scaled(c.second), false}};
            const LargeVector<int> order = QueryCells::orderByRanks(columns, int(c.first.size()));
            EXPECT_EQ(std::vector<int>(order.begin(), order.end()), c.expected) << "scale " << scale;
        }
    }
}

} // namespace
