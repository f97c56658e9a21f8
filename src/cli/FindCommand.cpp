// qvphonebook-cli find: every matching cell of the whole book, found by the find dialog's
// own engine.
#include "cli/BookSession.h"
#include "cli/Commands.h"
#include "export/DataSetGrid.h"
#include "platform/Error.h"
#include "search/BookQuery.h"
#include "search/FindEngine.h"
#include "search/GridFind.h"
#include "search/SearchRows.h"

#include <QTextStream>

#include <cstdio>

namespace Cli {

namespace {

// Tabs and line breaks inside a value would break the columns (as `list` writes them).
QString escaped(QStringView text)
{
    // Writes the same escapes as the list command's cell, in one pass over the text; the reserve
    // is only a lower bound, since each escape adds a character.
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            s += QLatin1String("\\\\");
            break;
        case u'\t':
            s += QLatin1String("\\t");
            break;
        case u'\n':
            s += QLatin1String("\\n");
            break;
        case u'\r':
            s += QLatin1String("\\r");
            break;
        default:
            s += c;
        }
    }
    return s;
}

struct FindArguments
{
    QString book;
    QString text;
    MatchType matchType = MatchType::AnyPart;
    bool matchCase = false;
    bool formatted = true;

    // Options may stand anywhere among the positionals and take no values. Exactly two positionals
    // are needed, book then text. An empty text such as "" is refused, and so is --whole together
    // with --starts, since each names its own match type; with neither, the match type is AnyPart.
    explicit FindArguments(const QStringList &args)
    {
        QStringList positional;
        bool whole = false, starts = false;
        for (const QString &a : args) {
            if (a == QLatin1String("--whole"))
                whole = true;
            else if (a == QLatin1String("--starts"))
                starts = true;
            else if (a == QLatin1String("--case"))
                matchCase = true;
            else if (a == QLatin1String("--plain"))
                formatted = false;
            else if (a.startsWith(QLatin1String("--")))
                throw UsageError{QStringLiteral("unknown option %1").arg(a)};
            else
                positional.append(a);
        }
        if (positional.size() != 2)
            throw UsageError{QStringLiteral("expected a book file and a text")};
        if (whole && starts)
            throw UsageError{QStringLiteral("--whole and --starts exclude each other")};
        book = positional[0];
        text = positional[1];
        if (text.isEmpty())
            throw UsageError{QStringLiteral("the text to find is empty")};
        matchType = whole ? MatchType::WholeField : starts ? MatchType::FromBeginning : MatchType::AnyPart;
    }
};

// The search itself; returns how many cells matched.
int findInBook(const FindArguments &a, QTextStream &out)
{
    BookSession session;
    session.open(a.book);
    TDataStorage &storage = session.storage();
    const TLanguage &language = session.settings().Language;

    // The grid's columns as the data module sets them up, hidden ones included, titled
    // from the language: the dialog's column list with every column and hidden columns.
    Query &contacts = storage.contacts();
    // Every field becomes a column, hidden ones too with visible set false, and titles are looked
    // up without the mt_ prefix that export uses.
    QList<GridColumn> columns;
    for (int i = 0; i < contacts.fieldCount(); ++i) {
        const Field &f = contacts.field(i);
        GridColumn c;
        c.fieldName = f.name();
        c.titleCaption = language.Text(f.name());
        if (c.titleCaption.isEmpty())
            c.titleCaption = f.name();
        c.visible = f.isVisible();
        columns.append(c);
    }
    TDataSetGrid grid(contacts);
    grid.setColumns(columns);

    TFindEngine engine;
    QStringList titles;
    BookSearchSpec search;
    // The engine's search columns, the titles and the spec's field names are filled in the same
    // order, so the column index a result reports also picks its title.
    for (const FindInEntry &e : FindInEntries(grid, true)) {
        engine.searchColumns.append(SearchColumn{columns[e.gridColumn].fieldName, e.gridColumn, false});
        titles.append(e.caption);
        search.fieldNames.append(columns[e.gridColumn].fieldName);
    }
    engine.reset(FindDirection::All);
    search.matcher = TextMatcher(a.text, a.matchType, a.matchCase);
    search.formatted = a.formatted;
    search.masks = TBookQuery::masksOf(grid);

    TBookQuery book;
    // The book query is refreshed with the search spec, and rowsThatMayMatch then limits the rows
    // the engine walks.
    book.refresh(storage.connection(), &search);

    FindOptions options;
    options.text = a.text;
    options.direction = FindDirection::All;
    options.matchType = a.matchType;
    options.matchCase = a.matchCase;
    options.formatted = a.formatted;
    const TextMatcher &matcher = search.matcher;
    QuerySearchRows rows(book.query());
    rows.limitTo(book.rowsThatMayMatch(search));
    int found = 0;
    // findNext is called until it reports anything other than Found. Each hit becomes one output
    // line, with its group and contact read from the book query's current row at that moment.
    for (;;) {
        const TFindEngine::Result r = engine.findNext(rows, matcher, options);
        if (r.kind != TFindEngine::Result::Found)
            break;
        ++found;
        const TBookQuery::Row row = book.currentRow();
        out << row.groupId << '\t' << row.contactId << '\t' << escaped(row.name) << '\t' << escaped(titles[r.column])
            << '\t' << escaped(rows.cellText(r.row, r.column, options.formatted).toString()) << '\n';
    }
    return found;
}

} // namespace

// Argument errors leave as UsageError, and main exits 2 for them. A QvError is caught here to
// return 2 as well, where main would give 1. The stream is flushed first so the matches already
// found are written out.
int runFind(const QStringList &args)
{
    const FindArguments a(args);
    QTextStream out(stdout);
    try {
        return findInBook(a, out) > 0 ? 0 : 1;
    } catch (const QvError &e) {
        out.flush();
        std::fprintf(stderr, "qvphonebook-cli find: %s\n", qPrintable(e.message()));
        return 2;
    }
}

} // namespace Cli
