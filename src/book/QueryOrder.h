#pragma once

#include <QList>
#include <QString>

#include <optional>

// A statement's closing ORDER BY, for the dataset to do itself. The dataset holds every
// row in memory anyway; ordering them there by precomputed ranks costs a fraction of
// what SQLite's sorter spends on a result of a whole book (it copies each row into a
// sort record and out again). Only the plainest form is taken: "ORDER BY" at the top
// level of the statement, followed by nothing but column names, each optionally ASC or
// DESC. Anything else (expressions, COLLATE, NULLS FIRST, LIMIT, a compound SELECT) stays
// with SQLite.
namespace QueryOrder {

struct Term
{
    QString name; // as written, without brackets or quotes
    bool descending = false;
};

struct Split
{
    QString statement; // the text before ORDER BY
    QList<Term> terms;
};

std::optional<Split> splitTrailingOrder(const QString &sql);

} // namespace QueryOrder
