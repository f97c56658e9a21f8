#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The program's statements are written in the Jet (Access) dialect. SQLite reads most of
// them as they are ("[note]", "True", "add" without "column", a tab between words); this
// class finds the few it cannot run and the pieces of text the dataset needs to know
// (placeholder names, table aliases). It works on the program's own fixed statements; no
// outside text is ever turned into SQL here.
class JetSql
{
public:
    struct Statement
    {
        enum Kind {
            Plain,       // run as it is
            AlterColumn, // "alter table T alter column C TYPE": rebuild T with the new type
        };
        Kind kind = Plain;
        QString sql;    // what to run for Plain
        QString table;  // AlterColumn
        QString column; // AlterColumn
        QString type;   // AlterColumn: the new type as written
    };

    // "alter table T drop constraint X" becomes "DROP INDEX X" (Jet names an index a
    // constraint); "alter ... alter column" is handed back for a rebuild.
    static Statement translate(const QString &statement);

    // Names of the ":name" placeholders, in order of first appearance, each once; text in
    // quotes, brackets and comments is skipped.
    static QStringList parameterNames(const QString &sql);

    // The text with the ":name" placeholders numbered: value n is the one of names[n - 1]
    // (case ignored). A name's first placeholder becomes a bare "?" when that gives it its
    // number, any other "?n". The engine looks up every written name and "?n" in a list as
    // it codes the statement, which for tens of thousands of placeholders costs far more
    // than the query. Empty when the text holds placeholders of another kind ("?", "@x",
    // "$x") or a name missing from names.
    static QString numberParameters(const QString &sql, const QStringList &names);

    // Table name (lower case) -> its alias in the FROM clause ("subscribers s, data d"
    // gives subscribers -> s, data -> d); a table without an alias maps to itself.
    static QHash<QString, QString> tableAliases(const QString &sql);

    // The CREATE TABLE statement createSql with its table renamed to newTable and the
    // declared type of column replaced by type; other columns, constraints and clauses
    // stay byte for byte. Throws QvError when the column is not there.
    static QString rewriteCreateTable(const QString &createSql, const QString &newTable, const QString &column,
                                      const QString &type);

    // An identifier in double quotes, inner quotes doubled.
    static QString quote(const QString &identifier);

    // True when the text holds nothing but blanks, ";" and comments.
    static bool isBlank(const QString &sql);
};
