/*
 * Finds a statement's closing ORDER BY of plain column names and splits it off. tokens() breaks
 * the text into words, quoted names and single other characters, skipping whitespace and comments
 * and recording each token's offset and parenthesis depth. splitTrailingOrder() then uses those
 * depths to find the last top-level ORDER BY and reads its terms. It cuts the statement at that
 * token's offset.
 */
#include "book/QueryOrder.h"

namespace QueryOrder {

namespace {

struct Token
{
    enum Kind { Word, Name, Other } kind; // Name: an identifier in brackets or quotes
    QString text;
    // Offset in the statement of the token's first character, the opening quote for a quoted one;
    // used to cut the statement before ORDER BY.
    qsizetype at;
    // Both parentheses of a pair carry the inner depth: in "f(x)", f has 0 and "(", x and ")" have
    // 1.
    int depth;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The statement's tokens outside comments; texts in single quotes are one token.
QList<Token> tokens(const QString &sql)
{
    QList<Token> out;
    int depth = 0;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed comment runs to the end of the statement.
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            QString text;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] == close) {
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) { // a doubled quote stands for one
                        text += close;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += sql[j];
            }
            // A text in single quotes is Other, so it can never pass as a column name; an unclosed
            // quote takes the rest of the statement.
            out.append({c == u'\'' ? Token::Other : Token::Name, text, i, depth});
            i = j + 1;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(sql[j]))
                ++j;
            out.append({Token::Word, sql.mid(i, j - i), i, depth});
            i = j;
        } else {
            if (c == u'(')
                ++depth;
            out.append({Token::Other, QString(c), i, depth});
            if (c == u')')
                --depth;
            ++i;
        }
    }
    return out;
}

bool isWord(const Token &t, const char *word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<Split> splitTrailingOrder(const QString &sql)
{
    const QList<Token> list = tokens(sql);
    qsizetype order = -1;
    // The last top-level ORDER BY wins, and one inside parentheses is skipped. Any top-level
    // UNION, INTERSECT or EXCEPT refuses the split.
    for (qsizetype i = 0; i + 1 < list.size(); ++i) {
        const Token &t = list[i];
        if (t.depth != 0)
            continue;
        if (isWord(t, "UNION") || isWord(t, "INTERSECT") || isWord(t, "EXCEPT"))
            return std::nullopt;
        if (isWord(t, "ORDER") && isWord(list[i + 1], "BY") && list[i + 1].depth == 0)
            order = i;
    }
    if (order < 0)
        return std::nullopt;

    Split split;
    split.statement = sql.left(list[order].at);
    qsizetype i = order + 2;
    for (;;) {
        if (i >= list.size())
            return std::nullopt;
        const Token &name = list[i++];
        // A term starting with a digit, such as "ORDER BY 2", is a column number and stays with
        // SQLite, as does an empty bracketed name.
        const bool plainWord =
            name.kind == Token::Word && !name.text[0].isDigit() && !isWord(name, "ASC") && !isWord(name, "DESC");
        if (!(plainWord || (name.kind == Token::Name && !name.text.isEmpty())))
            return std::nullopt;
        Term term{name.text, false};
        if (i < list.size() && (isWord(list[i], "ASC") || isWord(list[i], "DESC")))
            term.descending = isWord(list[i++], "DESC");
        split.terms.append(term);
        if (i < list.size() && list[i].kind == Token::Other && list[i].text == QLatin1String(",")) {
            ++i;
            continue;
        }
        break;
    }
    // Only semicolons may follow the terms, so "LIMIT 5" or "COLLATE NOCASE" refuses the split.
    for (; i < list.size(); ++i)
        if (!(list[i].kind == Token::Other && list[i].text == QLatin1String(";")))
            return std::nullopt;
    return split;
}

} // namespace QueryOrder
