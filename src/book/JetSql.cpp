/*
 * Reads SQL text as a flat list of tokens and answers the few questions the rest of the program
 * asks of its statements: which statement needs special handling, which named placeholders it
 * holds and how to number them, which aliases its first top-level FROM clause gives, and how to
 * rewrite a CREATE TABLE for one column's new type. Every public method starts from tokenize,
 * directly or through codeTokens, so text in quotes, brackets and comments is never taken for a
 * keyword or a placeholder. Token positions index into the original string, so results are cut out
 * of, or spliced into, that same text. No state is kept between calls.
 */
#include "book/JetSql.h"

#include "platform/Error.h"

#include <QList>
#include <QSet>

namespace {

// A span of the source text by position, not a copy: text() and name() read it back from the same
// string it was cut from, and rewriteCreateTable splices the original at these positions.
struct Token
{
    // Word covers keywords, names and numbers alike. Quoted is an identifier in double quotes,
    // backquotes or brackets. String is a single-quoted literal. Param keeps its sigil. Punct is
    // always one character.
    enum Kind { Space, Comment, Word, Quoted, String, Param, Punct };
    Kind kind;
    qsizetype begin;
    qsizetype end; // one past the last character

    bool isCode() const { return kind != Space && kind != Comment; }
};

bool isWordChar(QChar c)
{
    // Any non-ASCII character counts as part of a word, so a name in another script stays one Word
    // token. Digits count too, so "12abc" is a single Word.
    return c.isLetterOrNumber() || c == u'_' || c.unicode() > 127;
}

// Splits SQL text into tokens; an unterminated quote or comment runs to the end.
QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Scans from the character after the opening quote. For 'it''s' the doubled quote is skipped
    // and the result is one past the final quote. A ']' is never doubled, so in [a]]b] the token
    // ends at the first ']'.
    auto upTo = [&](qsizetype from, QChar close) {
        // Index one past the closing character; a doubled closing character is an escape.
        qsizetype j = from;
        while (j < n) {
            if (s[j] == close) {
                if (j + 1 < n && s[j + 1] == close && close != u']') {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        // An unterminated quote returns n, so its token runs to the end of the text.
        return n;
    };
    while (i < n) {
        const QChar c = s[i];
        // j starts one past c, so a character that matches none of the cases below becomes a
        // one-character Punct token. Every pass therefore advances at least one character, and the
        // loop ends.
        qsizetype j = i + 1;
        Token::Kind kind = Token::Punct;
        if (c.isSpace()) {
            while (j < n && s[j].isSpace())
                ++j;
            kind = Token::Space;
        } else if (c == u'-' && j < n && s[j] == u'-') {
            while (j < n && s[j] != u'\n')
                ++j;
            kind = Token::Comment;
        } else if (c == u'/' && j < n && s[j] == u'*') {
            const qsizetype close = s.indexOf(QLatin1String("*/"), j + 1);
            j = close < 0 ? n : close + 2;
            kind = Token::Comment;
        } else if (c == u'\'') {
            j = upTo(j, u'\'');
            kind = Token::String;
        } else if (c == u'"' || c == u'`') {
            j = upTo(j, c);
            kind = Token::Quoted;
        } else if (c == u'[') {
            j = upTo(j, u']');
            kind = Token::Quoted;
        } else if ((c == u':' || c == u'@' || c == u'$') && j < n && isWordChar(s[j])) {
            while (j < n && isWordChar(s[j]))
                ++j;
            kind = Token::Param;
        } else if (c == u'?') {
            while (j < n && s[j].isDigit())
                ++j;
            kind = Token::Param;
        } else if (isWordChar(c)) {
            while (j < n && isWordChar(s[j]))
                ++j;
            kind = Token::Word;
        }
        out.append({kind, i, j});
        i = j;
    }
    return out;
}

// The code tokens only (no blanks, no comments).
QList<Token> codeTokens(const QString &s)
{
    QList<Token> all = tokenize(s);
    QList<Token> code;
    for (const Token &t : all)
        if (t.isCode())
            code.append(t);
    return code;
}

QString text(const QString &s, const Token &t)
{
    return s.mid(t.begin, t.end - t.begin);
}

// The name a word or quoted identifier stands for.
QString name(const QString &s, const Token &t)
{
    // Unquoting: [a b] gives "a b", and "x""y" gives x"y. Bracket contents are returned as they
    // are. A one-character quoted token, such as an unterminated "[" at the end, is returned raw.
    QString raw = text(s, t);
    if (t.kind != Token::Quoted || raw.size() < 2)
        return raw;
    const QChar open = raw.front();
    const QChar close = open == u'[' ? u']' : open;
    QString inner = raw.mid(1, raw.size() - 2);
    if (close != u']')
        inner.replace(QString(2, close), QString(close));
    return inner;
}

bool isKeyword(const QString &s, const Token &t, const char *keyword)
{
    // Only Word tokens can match, so a quoted [from] is never read as a keyword.
    return t.kind == Token::Word && text(s, t).compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool isName(const Token &t)
{
    return t.kind == Token::Word || t.kind == Token::Quoted;
}

} // namespace

JetSql::Statement JetSql::translate(const QString &statement)
{
    Statement result;
    result.sql = statement;
    // Comments and blanks are dropped, so words split by a comment or a newline still match the
    // patterns below.
    const QList<Token> t = codeTokens(statement);
    // alter table T alter column C type...  |  alter table T drop constraint X
    if (t.size() >= 6 && isKeyword(statement, t[0], "alter") && isKeyword(statement, t[1], "table") && isName(t[2])) {
        if (t.size() >= 7 && isKeyword(statement, t[3], "alter") && isKeyword(statement, t[4], "column")
            && isName(t[5])) {
            result.kind = Statement::AlterColumn;
            result.table = name(statement, t[2]);
            result.column = name(statement, t[5]);
            // The type is the text from the seventh code token to the end of the last one, kept as
            // written. For "alter table t alter column c varchar(50);" this is "varchar(50);", and
            // the trailing ';' is then chopped.
            result.type = statement.mid(t[6].begin, t.last().end - t[6].begin).trimmed();
            if (result.type.endsWith(u';'))
                result.type.chop(1);
            result.type = result.type.trimmed();
        } else if (t.size() == 6 && isKeyword(statement, t[3], "drop") && isKeyword(statement, t[4], "constraint")
                   && isName(t[5])) {
            // Only the constraint's name carries over; the table name is not part of the new text.
            result.sql = QStringLiteral("DROP INDEX ") + quote(name(statement, t[5]));
        }
    }
    return result;
}

QStringList JetSql::parameterNames(const QString &sql)
{
    // The contact query has one placeholder per group of the largest subtree (tens of
    // thousands in a big book): the names seen are kept in a set, not searched in a list.
    QStringList names;
    QSet<QString> seen;
    // Only ':' placeholders are collected. The key is case-folded, so ":Id … :ID" gives ["Id"],
    // and the first spelling is kept.
    for (const Token &t : tokenize(sql)) {
        if (t.kind != Token::Param || sql[t.begin] != u':')
            continue;
        const QString n = sql.mid(t.begin + 1, t.end - t.begin - 1);
        const QString key = n.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        names.append(n);
    }
    return names;
}

QString JetSql::numberParameters(const QString &sql, const QStringList &names)
{
    // Each name is mapped to its 1-based position in names, case-folded. A duplicate in names
    // keeps the later position.
    QHash<QString, int> number;
    number.reserve(names.size());
    for (int i = 0; i < names.size(); ++i)
        number.insert(names[i].toCaseFolded(), i + 1);
    QString out;
    out.reserve(sql.size());
    int highest = 0;
    for (const Token &t : tokenize(sql)) {
        if (t.kind != Token::Param) {
            // Every token that is not a placeholder, comments and string literals included, is
            // copied unchanged.
            out += QStringView(sql).mid(t.begin, t.end - t.begin);
            continue;
        }
        // A placeholder of any other form makes the whole result empty. The caller reads empty as
        // "not numbered".
        if (sql[t.begin] != u':')
            return {};
        const int n = number.value(sql.mid(t.begin + 1, t.end - t.begin - 1).toCaseFolded(), 0);
        if (n == 0)
            return {};
        // A bare "?" takes the next number; the engine looks up the written name of any
        // other form each time it codes it, so only a repeated name gets "?n".
        out += u'?';
        // Worked example with names [a, b]. ":a :b :a" becomes "? ? ?1", because the first two
        // take the next number and the repeat needs its own. ":b :a" becomes "?2 ?1".
        if (n != highest + 1)
            out += QString::number(n);
        highest = std::max(highest, n);
    }
    return out;
}

QHash<QString, QString> JetSql::tableAliases(const QString &sql)
{
    QHash<QString, QString> aliases;
    const QList<Token> t = codeTokens(sql);
    static const char *const clauseEnds[] = {"where",  "group",     "order", "having", "limit", "union",
                                             "except", "intersect", "on",    "using",  "window"};
    static const char *const joinWords[] = {"join", "inner", "left", "right", "full", "outer", "cross", "natural"};
    // Shared by both keyword tables below; words is any array of C strings.
    auto isOneOf = [&](const Token &tok, const auto &words) {
        for (const char *w : words)
            if (isKeyword(sql, tok, w))
                return true;
        return false;
    };
    int depth = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = sql[t[i].begin];
        if (t[i].kind == Token::Punct && c == u'(')
            ++depth;
        else if (t[i].kind == Token::Punct && c == u')')
            --depth;
        // A FROM inside parentheses, such as in a subquery, is skipped. The first FROM at depth 0
        // is the only one read, because the loop ends after it.
        if (depth != 0 || !isKeyword(sql, t[i], "from"))
            continue;
        // Items "table [as] alias" separated by "," or join words, up to the clause end.
        qsizetype j = i + 1;
        // Reading stops at the first token that is not a name, such as the '(' of a subquery.
        while (j < t.size() && isName(t[j])) {
            const QString table = name(sql, t[j]);
            QString alias = table;
            qsizetype k = j + 1;
            if (k < t.size() && isKeyword(sql, t[k], "as"))
                ++k;
            // A following name becomes the alias only if it is not a clause or join word. So in
            // "from a left join b", 'left' is not taken as a's alias.
            if (k < t.size() && isName(t[k]) && !isOneOf(t[k], clauseEnds) && !isOneOf(t[k], joinWords)) {
                alias = name(sql, t[k]);
                ++k;
            }
            // Keys are lower-cased table names. A table listed twice keeps the alias of its later
            // item.
            aliases.insert(table.toLower(), alias);
            const qsizetype afterItem = k;
            // Skips a whole run of separators, such as "left outer join" or ",".
            while (k < t.size() && (isOneOf(t[k], joinWords) || (t[k].kind == Token::Punct && sql[t[k].begin] == u',')))
                ++k;
            // Example: for "from subscribers s, data d where …", the ',' leads on to data. After d
            // no separator follows (k == afterItem), so reading ends. This gives subscribers -> s
            // and data -> d.
            if (k == afterItem || k >= t.size() || isOneOf(t[k], clauseEnds))
                break;
            j = k;
        }
        break;
    }
    return aliases;
}

QString JetSql::rewriteCreateTable(const QString &createSql, const QString &newTable, const QString &column,
                                   const QString &type)
{
    // The first two code tokens are taken as CREATE TABLE without being checked.
    const QList<Token> t = codeTokens(createSql);
    // CREATE TABLE [IF NOT EXISTS] name ( ...
    qsizetype i = 2;
    // "IF NOT EXISTS" takes three tokens, so the name is at index 5.
    if (t.size() > 4 && isKeyword(createSql, t[2], "if"))
        i = 5;
    if (t.size() <= i + 1 || !isName(t[i]) || createSql[t[i + 1].begin] != u'(')
        throw QvError(QStringLiteral("Cannot read the definition of the table: %1").arg(createSql));
    const Token tableName = t[i];
    // A column definition's type ends at the first of these words.
    static const char *const constraintWords[] = {"constraint", "primary", "not",        "null",      "unique", "check",
                                                  "default",    "collate", "references", "generated", "as"};
    auto isConstraintWord = [&](const Token &tok) {
        for (const char *w : constraintWords)
            if (isKeyword(createSql, tok, w))
                return true;
        return false;
    };

    qsizetype typeBegin = -1, typeEnd = -1;
    int depth = 0;
    // Only the first token of each top-level item is compared with column. A name inside a table
    // constraint, such as PRIMARY KEY (c), or inside a default expression is never taken for the
    // definition.
    bool atItemStart = true;
    for (qsizetype j = i + 1; j < t.size(); ++j) {
        const QChar c = createSql[t[j].begin];
        if (t[j].kind == Token::Punct && c == u'(') {
            ++depth;
            continue;
        }
        if (t[j].kind == Token::Punct && c == u')') {
            --depth;
            continue;
        }
        // Only commas at depth 1 start a new item. The comma in a size list such as (10, 2) sits
        // at depth 2.
        if (depth == 1 && t[j].kind == Token::Punct && c == u',') {
            atItemStart = true;
            continue;
        }
        if (depth != 1 || !atItemStart)
            continue;
        atItemStart = false;
        // Table-level items begin with a constraint word or FOREIGN and are skipped, as is every
        // column whose name differs from column (case ignored).
        if (!isName(t[j]) || isConstraintWord(t[j]) || isKeyword(createSql, t[j], "foreign")
            || name(createSql, t[j]).compare(column, Qt::CaseInsensitive) != 0)
            continue;
        // The type: the words after the column name up to a constraint word, with one
        // parenthesised size list such as (255) or (10, 2).
        qsizetype k = j + 1;
        // The type span starts out empty, right after the column name, which stands for a
        // definition with no declared type.
        typeBegin = typeEnd = t[j].end;
        // Example: for "price decimal(10, 2) not null", "decimal" is taken, the '(' stops the word
        // run, and the size list extends the span to its ')'. The result is "decimal(10, 2)".
        while (k < t.size() && t[k].kind == Token::Word && !isConstraintWord(t[k])) {
            if (typeEnd == t[j].end)
                typeBegin = t[k].begin;
            typeEnd = t[k].end;
            ++k;
        }
        // A size list is only taken after at least one type word, so a bare "c (" is not read as a
        // type.
        if (typeEnd != t[j].end && k < t.size() && createSql[t[k].begin] == u'(') {
            while (k < t.size() && createSql[t[k].begin] != u')')
                ++k;
            if (k < t.size())
                typeEnd = t[k].end;
        }
        break;
    }
    // typeBegin stays -1 only when no column definition matched.
    if (typeBegin < 0)
        throw QvError(QStringLiteral("no such column: %1").arg(column));

    QString out = createSql;
    // With no declared type, the new type is inserted after a space, so "c," becomes "c TEXT,".
    const bool hadType = typeBegin != typeEnd;
    // The type sits after the table name, so it is replaced first. This keeps tableName's
    // positions valid for the next replacement.
    out.replace(typeBegin, typeEnd - typeBegin, hadType ? type : QStringLiteral(" ") + type);
    out.replace(tableName.begin, tableName.end - tableName.begin, quote(newTable));
    return out;
}

QString JetSql::quote(const QString &identifier)
{
    QString q = identifier;
    // Example: a"b becomes "a""b".
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

bool JetSql::isBlank(const QString &sql)
{
    for (const Token &t : tokenize(sql))
        if (t.isCode() && !(t.kind == Token::Punct && sql[t.begin] == u';'))
            return false;
    return true;
}
