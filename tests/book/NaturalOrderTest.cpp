#include "BookDb.h"

#include "book/NaturalOrder.h"
#include "book/Query.h"

#include <QLocale>

namespace {

TEST(NaturalOrder, DigitRunsCompareAsNumbers)
{
    // Pairs in their natural order; their plain texts compare the other way or equal.
    const std::pair<const char *, const char *> ordered[] = {
        {"Contact 7", "Contact 13"}, {"flat 2b", "flat 10a"}, {"9", "10"},
        {"a1b2", "a1b10"},           {"x 007", "x 8"}, // leading zeros do not make a number bigger
        {"v1.9", "v1.10"},
    };
    for (const auto &[lower, higher] : ordered) {
        SCOPED_TRACE(std::string(lower) + " < " + higher);
        EXPECT_LT(naturalSortText(QString::fromUtf8(lower)), naturalSortText(QString::fromUtf8(higher)));
    }
    EXPECT_EQ(naturalSortText(QStringLiteral("Anna")), QStringLiteral("Anna"));
    EXPECT_EQ(naturalSortText(QStringLiteral("x 0")), naturalSortText(QStringLiteral("x 00")));
}

class NaturalSortTest : public BookDb
{
protected:
    void addContact(int id, const QString &name)
    {
        Query q(&db);
        q.setSql(QStringLiteral("insert into subscribers (subscriber_id, name, group_id) values (:id, :name, 1)"));
        q.setParameter(QStringLiteral("id"), id);
        q.setParameter(QStringLiteral("name"), name);
        q.execute();
        q.setSql(QStringLiteral("insert into data (subscriber_id, phone, isMain) values (:id, '1', 1)"));
        q.setParameter(QStringLiteral("id"), id);
        q.execute();
    }

    QStringList sortedNames(const char *spec)
    {
        Query q(&db);
        q.setSqlLines(contactQuery(1));
        q.setParameter(QStringLiteral("p0"), 1);
        q.open();
        q.sort(QString::fromLatin1(spec));
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out.append(q.displayText(r, q.fieldByName(QStringLiteral("name")).index()));
        return out;
    }
};

// The grid sorts in memory through the data set: the collated names (any locale, also the
// plain "C" one of a bare environment) follow the numbers in them.
TEST_F(NaturalSortTest, NamesSortByTheirNumbersInEveryLocale)
{
    const QStringList names = {"Contact 13", "Contact 7", "Contact 100", "Émile 2", "Contact 7a", "Emile 10"};
    for (int i = 0; i < names.size(); ++i)
        addContact(i, names[i]);
    const QLocale old;
    for (const QLocale &locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QStringList ascending = sortedNames("name");
        EXPECT_LT(ascending.indexOf("Contact 7"), ascending.indexOf("Contact 13"));
        EXPECT_LT(ascending.indexOf("Contact 7a"), ascending.indexOf("Contact 13"));
        EXPECT_LT(ascending.indexOf("Contact 13"), ascending.indexOf("Contact 100"));
        if (locale != QLocale::c()) { // there "É" follows every plain letter
            EXPECT_LT(ascending.indexOf("Émile 2"), ascending.indexOf("Emile 10"));
        }
        QStringList descending = sortedNames("name DESC");
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(descending, ascending);
    }
    QLocale::setDefault(old);
}

} // namespace
