/*
 * Checks the pure text functions of JetSql that turn Jet-dialect SQL into something SQLite runs.
 * translate passes most statements through and changes only Jet forms SQLite lacks; parameterNames
 * and numberParameters find and renumber named placeholders; tableAliases maps table names to
 * their aliases; rewriteCreateTable changes one column's type in a CREATE TABLE text.
 */
#include "book/JetSql.h"
#include "platform/Error.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One expected translation: for Plain only sql is compared, for AlterColumn only table, column and
// type.
struct Translation
{
    const char *jet;
    JetSql::Statement::Kind kind;
    const char *sql;   // Plain: what runs
    const char *table; // AlterColumn
    const char *column;
    const char *type;
};

// Bracketed names lose their brackets, extra whitespace and a trailing semicolon are dropped, and
// text inside a string literal is never matched as a statement.
TEST(JetSql, TranslatesOnlyWhatSqliteCannotRun)
{
    using K = JetSql::Statement;
    const Translation cases[] = {
        {"alter table subscribers drop constraint name_index", K::Plain, "DROP INDEX \"name_index\"", "", "", ""},
        {"ALTER TABLE subscribers DROP CONSTRAINT [name_index]", K::Plain, "DROP INDEX \"name_index\"", "", "", ""},
        {"alter table subscribers alter column name VARCHAR(255)", K::AlterColumn, "", "subscribers", "name",
         "VARCHAR(255)"},
        {"alter table subscribers alter column [note] LONGTEXT", K::AlterColumn, "", "subscribers", "note", "LONGTEXT"},
        {"alter table data  alter  column e_mail VARCHAR(255);", K::AlterColumn, "", "data", "e_mail", "VARCHAR(255)"},
        {"alter table subscribers\tadd datefield DATETIME", K::Plain, "alter table subscribers\tadd datefield DATETIME",
         "", "", ""},
        {"alter table data add column icq VARCHAR(12)", K::Plain, "alter table data add column icq VARCHAR(12)", "", "",
         ""},
        {"drop table users", K::Plain, "drop table users", "", "", ""},
        {"select 'alter table x alter column y z'", K::Plain, "select 'alter table x alter column y z'", "", "", ""},
    };
    for (const Translation &c : cases) {
        SCOPED_TRACE(c.jet);
        const JetSql::Statement s = JetSql::translate(QString::fromUtf8(c.jet));
        EXPECT_EQ(s.kind, c.kind);
        if (c.kind == K::Plain) {
            EXPECT_EQ(s.sql, QString::fromUtf8(c.sql));
        } else {
            EXPECT_EQ(s.table, QString::fromUtf8(c.table));
            EXPECT_EQ(s.column, QString::fromUtf8(c.column));
            EXPECT_EQ(s.type, QString::fromUtf8(c.type));
        }
    }
}

// Skips names inside single or double quotes, inside brackets and after a -- comment; :P0 repeats
// :p0, so names compare without case and each is listed once in first-seen order.
TEST(JetSql, FindsPlaceholdersOutsideQuotesAndComments)
{
    EXPECT_EQ(
        JetSql::parameterNames(QStringLiteral(
            "select * from t where a in (:p0,:p1,:P0) and b = ':x' and [c:y] = :pGroup_id -- :z\n and d = \":w\"")),
        QStringList({"p0", "p1", "pGroup_id"}));
    EXPECT_TRUE(JetSql::parameterNames(QStringLiteral("select 1")).isEmpty());
}

// Uses a bare ? when SQLite's next automatic number equals the name's 1-based place in the list,
// and ?N otherwise. In "select :p0, :p1, :P0, :pGroup_id, :p1", p0 and p1 become ? and ? (1, 2),
// P0 needs ?1, pGroup_id is the next number 3 so stays ?, and the last p1 needs ?2.
TEST(JetSql, NumbersPlaceholdersByTheirNames)
{
    const QStringList names = {"p0", "p1", "pGroup_id"};
    const struct
    {
        const char *sql;
        const char *numbered; // "" when the text cannot be numbered
    } cases[] = {
        {"select * from t where a in (:p0,:p1) and b = ':x' and c = :pGroup_id",
         "select * from t where a in (?,?) and b = ':x' and c = ?"},
        {"select :P1, :p0, :p1, :pgroup_id", "select ?2, ?1, ?2, ?"},        // out of the names' order
        {"select :p0, :p1, :P0, :pGroup_id, :p1", "select ?, ?, ?1, ?, ?2"}, // repeats keep their number
        {"select * from t where a = ? and b = :p0", ""},                     // another kind of placeholder
        {"select * from t where a = @p0", ""},
        {"select :p0, :p1, :pGroup_id, :other", ""}, // a name the list lacks
        {"select 1 -- :p0\n", "select 1 -- :p0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(JetSql::numberParameters(QString::fromUtf8(c.sql), names), QString::fromUtf8(c.numbered));
    }
}

// Keys are lower-case table names; a table without an alias maps to its own name, AS is accepted,
// and only tables actually named in the statement appear.
TEST(JetSql, ReadsTableAliasesOfTheFromClause)
{
    const auto a = JetSql::tableAliases(QStringLiteral(
        "SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) and ( group_id in (:p0))"));
    EXPECT_EQ(a.value("subscribers"), "s");
    EXPECT_EQ(a.value("data"), "d");
    const auto b = JetSql::tableAliases(QStringLiteral("select * from Subscribers AS x join data on x.a = data.a"));
    EXPECT_EQ(b.value("subscribers"), "x");
    EXPECT_EQ(b.value("data"), "data");
    const auto c = JetSql::tableAliases(QStringLiteral("select * from data where subscriber_id = :p"));
    EXPECT_EQ(c.value("data"), "data");
    EXPECT_EQ(c.size(), 1);
}

// The table is renamed to the quoted new name, the column is matched without case, a column with
// no type gets one, and a type with a parenthesized comma is replaced whole; a constraint name or
// an absent column throws QvError.
TEST(JetSql, RewritesOneColumnTypeOfACreateStatement)
{
    const QString create =
        QStringLiteral("CREATE TABLE subscribers (subscriber_id INTEGER PRIMARY KEY, name VARCHAR(50) NOT NULL, "
                       "[note] MEMO, untyped, price DECIMAL(10, 2) DEFAULT 0, CONSTRAINT c UNIQUE (name))");
    EXPECT_EQ(JetSql::rewriteCreateTable(create, "t2", "NAME", "VARCHAR(255)"),
              "CREATE TABLE \"t2\" (subscriber_id INTEGER PRIMARY KEY, name VARCHAR(255) NOT NULL, "
              "[note] MEMO, untyped, price DECIMAL(10, 2) DEFAULT 0, CONSTRAINT c UNIQUE (name))");
    EXPECT_EQ(JetSql::rewriteCreateTable(create, "t2", "note", "LONGTEXT"),
              "CREATE TABLE \"t2\" (subscriber_id INTEGER PRIMARY KEY, name VARCHAR(50) NOT NULL, "
              "[note] LONGTEXT, untyped, price DECIMAL(10, 2) DEFAULT 0, CONSTRAINT c UNIQUE (name))");
    EXPECT_EQ(JetSql::rewriteCreateTable(create, "t2", "untyped", "TEXT"),
              "CREATE TABLE \"t2\" (subscriber_id INTEGER PRIMARY KEY, name VARCHAR(50) NOT NULL, "
              "[note] MEMO, untyped TEXT, price DECIMAL(10, 2) DEFAULT 0, CONSTRAINT c UNIQUE (name))");
    EXPECT_EQ(JetSql::rewriteCreateTable(create, "t2", "price", "DOUBLE"),
              "CREATE TABLE \"t2\" (subscriber_id INTEGER PRIMARY KEY, name VARCHAR(50) NOT NULL, "
              "[note] MEMO, untyped, price DOUBLE DEFAULT 0, CONSTRAINT c UNIQUE (name))");
    EXPECT_THROW(JetSql::rewriteCreateTable(create, "t2", "c", "TEXT"), QvError);
    EXPECT_THROW(JetSql::rewriteCreateTable(create, "t2", "missing", "TEXT"), QvError);
}

} // namespace
