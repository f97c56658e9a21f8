#include "book/QueryStore.h"
#include "book/QueryCells.h"
#include "book/QueryOrder.h"

#include <QDate>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

std::vector<int> ranks(const CellStore &store, int column, QueryCells::Ranking ranking)
{
    const LargeVector<int> r = QueryCells::ranksOf(store, column, ranking);
    return {r.begin(), r.end()};
}

// Every kind of value a cell can hold comes back as it went in, with its type.
TEST(CellStore, ValuesComeBackWithTheirTypes)
{
    const QString longText = QString(300 * 1024, u'x') + QStringLiteral("😀");
    const QList<QVariant> values = {
        QVariant(),
        QVariant(qint64(0)),
        QVariant(std::numeric_limits<qint64>::min()),
        QVariant(std::numeric_limits<qint64>::max()),
        QVariant(true),
        QVariant(false),
        QVariant(-0.5),
        QVariant(1e300),
        QVariant(QString()),
        QVariant(QStringLiteral("")),
        QVariant(QStringLiteral("Ёжик 北京 😀 é")),
        QVariant(QStringLiteral("2024-02-29 13:45:10")),
        QVariant(longText),
        QVariant(QByteArray("\0\1blob", 6)),
        QVariant(QDate(2020, 1, 2)),
        QVariant(int(7)),
        // Either side of what a cell keeps in place.
        QVariant(qint64(std::numeric_limits<qint32>::max())),
        QVariant(qint64(std::numeric_limits<qint32>::min())),
        QVariant(qint64(std::numeric_limits<qint32>::max()) + 1),
        QVariant(qint64(std::numeric_limits<qint32>::min()) - 1),
    };
    CellStore store(int(values.size()));
    for (int r = 0; r < 3; ++r) {
        const int row = store.addRow();
        for (int c = 0; c < values.size(); ++c)
            store.setValue(row, c, values[c]);
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < values.size(); ++c) {
            const QVariant back = store.value(r, c);
            EXPECT_EQ(back.metaType(), values[c].metaType()) << "column " << c;
            EXPECT_EQ(back, values[c]) << "column " << c;
            EXPECT_EQ(store.isNull(r, c), !values[c].isValid()) << "column " << c;
        }
    }
    EXPECT_EQ(store.view(0, 10).text, values[10].toString());
    EXPECT_EQ(store.view(0, 12).text.size(), longText.size());
}

// Texts as SQLite hands them over decode as QString::fromUtf8 decodes them, malformed
// bytes and a leading byte order mark included, and a text repeated in the row below
// stays right whether it is short or long.
TEST(CellStore, Utf8DecodesAsQStringDoes)
{
    const QList<QByteArray> texts = {
        QByteArray(""),
        QByteArray("Hans Meyer"),
        QByteArray("Ren\xc3\xa9 M\xc3\xbcller"),
        QByteArray("\xef\xbb\xbf"
                   "bom"),
        QByteArray("bad \xff byte"),
        QByteArray("cut \xe2\x82"),
        QByteArray("\xf0\x9f\x98\x80 face"),
        QByteArray("ascii then \xc3\xa9 and a long ascii tail of some length"),
        QByteArray(70000, 'a'),
        QByteArray(70000, 'a') + "\xc3\xa9",
    };
    CellStore store(1);
    for (const QByteArray &t : texts) {
        for (int twice = 0; twice < 2; ++twice) {
            const int row = store.addUnsetRow();
            store.setUtf8(row, 0, t.constData(), t.size());
        }
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (int twice = 0; twice < 2; ++twice) {
            const QVariant v = store.value(int(i) * 2 + twice, 0);
            EXPECT_EQ(v.toString(), QString::fromUtf8(texts[i])) << "text " << i;
            EXPECT_FALSE(v.toString().isNull());
        }
    }
    // The repeated text is kept once.
    EXPECT_TRUE(store.view(2, 0).text.samePlace(store.view(3, 0).text));
}

// A text is kept one byte a character when every character allows it, else as UTF-16
// (on an even address whatever went before), with a head of one byte or five: each comes
// back whole, and texts compare and rank the same whichever way they are kept.
TEST(CellStore, TextsKeptNarrowOrWideReadTheSame)
{
    struct Case
    {
        QString text;
        bool wide;
    };
    const QList<Case> cases = {
        {QStringLiteral("a"), false},
        {QString(63, u'n'), false}, // the longest with a one-byte head
        {QStringLiteral("\u00e9") + QString(63, u'n'), false},
        {QStringLiteral("Stra\u00dfe \u00ff"), false},
        {QStringLiteral("\u0100"), true},
        {QStringLiteral("x\u20ac"), true},
        {QString(62, u'w') + QStringLiteral("\u20ac"), true},
        {QStringLiteral("\U0001F600"), true},
        {QString(40000, u'l'), false},
        {QString(40000, u'l') + QStringLiteral("\u20ac"), true},
    };
    CellStore store(2);
    for (const Case &c : cases) {
        // Through the reader's path and through an edit's, each after an odd-sized text.
        const int row = store.addRow();
        store.setText(row, 0, QStringLiteral("odd"));
        const QByteArray utf8 = c.text.toUtf8();
        store.setUtf8(row, 1, utf8.constData(), utf8.size());
        const int edited = store.addRow();
        store.setText(edited, 0, QStringLiteral("od"));
        store.setValue(edited, 1, c.text);
        for (const int r : {row, edited}) {
            const CellText kept = store.view(r, 1).text;
            SCOPED_TRACE(c.text.left(20).toStdString());
            EXPECT_EQ(kept.isWide(), c.wide);
            EXPECT_EQ(kept.toString(), c.text);
            if (kept.isWide()) {
                EXPECT_EQ(reinterpret_cast<quintptr>(kept.data()) % 2, 0u);
            }
            EXPECT_TRUE(kept == CellText(c.text)) << "against the same text in UTF-16";
            EXPECT_TRUE(QueryCells::cellsEqual(store.view(r, 1), CellView::of(QVariant(c.text))));
            EXPECT_EQ(QueryCells::compareCells(store.view(r, 1), CellView::of(QVariant(c.text + u'a')), nullptr), -1);
        }
    }
    // Malformed UTF-8 from the database reads as the decoder gives it, also where it
    // starts like an accented letter.
    for (const QByteArray &bytes : {QByteArray("caf\xc3"), QByteArray("\xc3(x"), QByteArray("\xc0\x80"),
                                    QByteArray("a\x80"
                                               "b"),
                                    QByteArray("\xc3\xa9\xe2\x82"), QByteArray("\xc2\xa0\xc3\xbf")}) {
        const int row = store.addRow();
        store.setUtf8(row, 1, bytes.constData(), bytes.size());
        EXPECT_EQ(store.view(row, 1).text.toString(), QString::fromUtf8(bytes)) << bytes.toHex().constData();
    }
    // Code point order across the two ways: U+00FF before U+0100 before U+1F600.
    CellStore order(1);
    for (const QString &t :
         {QStringLiteral("\U0001F600"), QStringLiteral("\u0100"), QStringLiteral("\u00ff"), QStringLiteral("z")})
        order.setValue(order.addRow(), 0, t);
    EXPECT_EQ(ranks(order, 0, QueryCells::Ranking::Database), (std::vector<int>{3, 2, 1, 0}));
}

// Rows across several blocks: a permutation, a removal and a row put back keep every
// row's cells together.
TEST(CellStore, RowsMoveWithAllTheirCells)
{
    const int rows = 5000;
    CellStore store(3);
    for (int r = 0; r < rows; ++r) {
        const int row = store.addRow();
        store.setInteger(row, 0, r);
        store.setText(row, 1, QString::number(r));
        if (r % 3)
            store.setFloat(row, 2, r / 2.0);
    }
    std::vector<int> order(rows);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
    store.permute(order);
    for (int r = 0; r < rows; ++r) {
        const int was = order[size_t(r)];
        ASSERT_EQ(store.view(r, 0).integer, was);
        ASSERT_EQ(store.view(r, 1).text, QString::number(was));
        ASSERT_EQ(store.isNull(r, 2), was % 3 == 0);
    }
    const auto kept = store.rowSlots(4000);
    store.setText(4000, 1, QStringLiteral("changed"));
    store.setNull(4000, 0);
    store.setRowSlots(4000, kept);
    EXPECT_EQ(store.view(4000, 1).text, QString::number(order[4000]));
    EXPECT_EQ(store.view(4000, 0).integer, order[4000]);

    store.removeRow(2047);
    ASSERT_EQ(store.rows(), rows - 1);
    EXPECT_EQ(store.view(2046, 0).integer, order[2046]);
    EXPECT_EQ(store.view(2047, 0).integer, order[2048]);
    EXPECT_EQ(store.view(rows - 2, 1).text, QString::number(order[size_t(rows - 1)]));
    store.truncate(10);
    EXPECT_EQ(store.rows(), 10);
    EXPECT_EQ(store.addRow(), 10);
    EXPECT_TRUE(store.isNull(10, 1));
}

// The database's order of stored values: Null, numbers by value, texts by code points
// (a character beyond U+FFFF after U+FFFD, which UTF-16 units would put first), flags by
// the number stored.
TEST(CellStore, DatabaseRankingFollowsStoredTextsAndTheEnginesFlags)
{
    CellStore store(2);
    const QStringList texts = {QStringLiteral("b"), QStringLiteral("😀"), QString(),          QStringLiteral("\uFFFD"),
                               QStringLiteral("B"), QStringLiteral("é"), QStringLiteral("b")};
    const qint64 flags[] = {1, 0, -1, 1, 0, -1, qint64(1) << 40};
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const int row = store.addRow();
        if (!texts[i].isNull())
            store.setText(row, 0, texts[i]);
        store.setFlag(row, 1, flags[i]);
    }
    EXPECT_EQ(ranks(store, 0, QueryCells::Ranking::Database), (std::vector<int>{1, 4, -1, 3, 0, 2, 1}));
    // The statements' engine stores Yes as -1: any number but 0 is Yes, and Yes comes first.
    EXPECT_EQ(ranks(store, 1, QueryCells::Ranking::Database), (std::vector<int>{0, 1, 0, 0, 1, 0, 0}));
    // As values, a flag is only true or false.
    EXPECT_EQ(ranks(store, 1, QueryCells::Ranking::Plain), (std::vector<int>{1, 0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(store.value(2, 1), QVariant(true));
}

// Which closing ORDER BY clauses the dataset takes over, and what it runs instead.
TEST(QueryOrder, OnlyAPlainClosingOrderIsSplit)
{
    struct Case
    {
        const char *sql;
        const char *statement; // nullptr: left to the database
        const char *terms;     // "name,isMain DESC"
    };
    const Case cases[] = {
        {"SELECT * FROM s, d WHERE (s.id = d.id) ORDER BY name, isMain", "SELECT * FROM s, d WHERE (s.id = d.id) ",
         "name,isMain"},
        {"select a from t order by [my col] desc, \"b\" asc;", "select a from t ", "my col DESC,b"},
        {"SELECT a FROM t ORDER BY a -- why\n", "SELECT a FROM t ", "a"},
        {"SELECT a FROM t ORDER BY a LIMIT 3", nullptr, ""},
        {"SELECT a FROM t ORDER BY lower(a)", nullptr, ""},
        {"SELECT a FROM t ORDER BY a COLLATE NOCASE", nullptr, ""},
        {"SELECT a FROM t ORDER BY 1", nullptr, ""},
        {"SELECT a FROM t ORDER BY t.a", nullptr, ""},
        {"SELECT a FROM t ORDER BY a NULLS LAST", nullptr, ""},
        {"SELECT a FROM t UNION SELECT b FROM u ORDER BY a", nullptr, ""},
        {"SELECT a FROM (SELECT a FROM t ORDER BY a)", nullptr, ""},
        {"SELECT a FROM t WHERE a = 'x ORDER BY a'", nullptr, ""},
        {"SELECT a FROM t -- ORDER BY a", nullptr, ""},
        {"SELECT a FROM t ORDER BY a; DROP TABLE t", nullptr, ""},
        {"SELECT a FROM t", nullptr, ""},
    };
    for (const Case &c : cases) {
        const auto split = QueryOrder::splitTrailingOrder(QString::fromUtf8(c.sql));
        if (!c.statement) {
            EXPECT_FALSE(split.has_value()) << c.sql;
            continue;
        }
        ASSERT_TRUE(split.has_value()) << c.sql;
        EXPECT_EQ(split->statement, QString::fromUtf8(c.statement)) << c.sql;
        QStringList terms;
        for (const QueryOrder::Term &t : split->terms)
            terms.append(t.name + (t.descending ? QStringLiteral(" DESC") : QString()));
        EXPECT_EQ(terms.join(u','), QString::fromUtf8(c.terms)) << c.sql;
    }
}

} // namespace
