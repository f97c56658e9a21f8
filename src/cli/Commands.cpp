/*
 * Runs the book sub-commands other than find and the vCard ones, and holds the table of every
 * sub-command that main uses for dispatch and for help. Each run function here reads its arguments
 * through Arguments; export first hands a vcf request to the vCard export. info, tree and list
 * write tab-separated lines to one shared stdout stream. list and export first call
 * showChosenGroup, which selects a group and limits the storage to it, and only then read
 * storage.contacts(). Bad arguments throw UsageError and book problems throw QvError, and the
 * caller reports both.
 */
#include "cli/Commands.h"

#include "book/BookError.h"
#include "book/BookFile.h"
#include "book/Connection.h"
#include "book/Schema.h"
#include "book/SchemaNames.h"
#include "cli/BookSession.h"
#include "export/DataSetGrid.h"
#include "export/GridExport.h"
#include "platform/Error.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace Cli {

namespace {

// One stream on stdout serves every command here and is built on first use; as a function-local
// static it lives until program exit, when its destructor flushes whatever is still buffered.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The positional arguments and --options of a sub-command; unknown options are refused.
struct Arguments
{
    QStringList positional;
    QHash<QString, QString> options; // name -> value ("" for a flag)

    // Walks the list once. An item not starting with two dashes is positional, a flag is stored
    // with an empty value, and a valued option takes the next item by moving i past it. Example:
    // book.qvp --group 3 gives positional [book.qvp] and options {--group: 3}. If an option is
    // repeated, its last value is kept. A single-dash item such as -o counts as positional.
    Arguments(const QStringList &args, const QStringList &flags, const QStringList &valued)
    {
        for (int i = 0; i < args.size(); ++i) {
            const QString &a = args[i];
            if (!a.startsWith(QLatin1String("--"))) {
                positional.append(a);
            } else if (flags.contains(a)) {
                options.insert(a, QString());
            } else if (valued.contains(a)) {
                if (i + 1 >= args.size())
                    throw UsageError{QStringLiteral("%1 needs a value").arg(a)};
                options.insert(a, args[++i]);
            } else {
                throw UsageError{QStringLiteral("unknown option %1").arg(a)};
            }
        }
    }
    // Returns the first positional argument once exactly `expected` of them were given; every
    // caller here uses the default of one.
    QString book(int expected = 1) const
    {
        if (positional.size() != expected)
            throw UsageError{QStringLiteral("expected one book file")};
        return positional[0];
    }
};

// The table name is pasted into the SQL, so callers pass only the schema's own table constants;
// the count is the first column of the single result row.
qint64 count(Connection &c, const QString &table)
{
    Query q(&c);
    q.setSql(QStringLiteral("select count(*) from ") + table);
    q.open();
    return q.field(0).asInteger();
}

// Tabs and line breaks inside a value would break the columns.
QString cell(const QString &text)
{
    // Backslashes are doubled first; if this came later, the backslashes added by the other
    // escapes would be doubled again. Example: a, tab, b becomes the four characters a, backslash,
    // t, b.
    QString s = text;
    s.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\t', QStringLiteral("\\t"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\r"));
    return s;
}

} // namespace

const QList<Command> &commands()
{
    // The list is built once, on the first call. Its order is the order the help uses, and main
    // runs the entry whose name equals the typed command exactly.
    static const QList<Command> list = {
        {QStringLiteral("new"), QStringLiteral("BOOK [--group NAME]"),
         QStringLiteral("create an empty book with one group (id 1)"), runNew},
        {QStringLiteral("info"), QStringLiteral("BOOK"),
         QStringLiteral("format version, the kind of database (SQLite or Jet 4) and the numbers of groups, contacts "
                        "and data rows"),
         runInfo},
        {QStringLiteral("tree"), QStringLiteral("BOOK"), QStringLiteral("the group tree: id, tab, indented name"),
         runTree},
        {QStringLiteral("export"),
         QStringLiteral("BOOK --format txt|csv|htm|rtf|xls|vcf [--group ID] [--underlying] "
                        "[--vcard-version 3.0|4.0] -o FILE"),
         QStringLiteral("a group's rows with the grid's default columns and titles, in an export format; "
                        "vcf: one vCard per contact of the group"),
         runExport},
        {QStringLiteral("list"), QStringLiteral("BOOK [--group ID] [--underlying]"),
         QStringLiteral("a group's contacts with their rows as the grid shows them unsorted, tab-separated"), runList},
        {QStringLiteral("import"), QStringLiteral("BOOK FILE.vcf [--group ID] [--categories]"),
         QStringLiteral("add the cards of a vCard file to a group (the one the book opens on without --group), or with "
                        "--categories to the groups they name, made when missing; the book is rewritten. Exit code 3: "
                        "some cards were skipped (listed on standard error). When another program saved the book while "
                        "the import ran, the book is left as it is and the result is kept beside it as a new book, "
                        "named on standard error (exit code 1)"),
         runImport},
        {QStringLiteral("find"), QStringLiteral("BOOK TEXT [--whole | --starts] [--case] [--plain]"),
         QStringLiteral("every cell of the whole book that matches, as the find dialog searches: group id, contact id, "
                        "name, column, cell text (tab-separated); exit code 0 found, 1 none, 2 error"),
         runFind},
    };
    return list;
}

// An existing path is refused before anything is made. The database is then built in a temporary
// work folder with the schema and one group row, and saved together with a one-group tree as the
// book file.
int runNew(const QStringList &args)
{
    const Arguments a(args, {}, {QStringLiteral("--group")});
    const QString path = a.book();
    if (QFileInfo::exists(path))
        throw QvError(QStringLiteral("\"%1\" already exists; it is left alone.").arg(path));
    // The unique_ptr keeps the work folder until runNew returns, so the database inside it is
    // still there when the book is saved.
    const std::unique_ptr<WorkFolder> temp = WorkFolder::afterCleanup(QDir::tempPath());
    const QString db = temp->file(QStringLiteral("phonedata.mdb"));
    {
        Connection c;
        c.openFile(db, {}, Connection::OpenMode::Create);
        Schema::create(c);
        c.execute(QStringLiteral("insert into %1 (%2, %3) values (1, False)")
                      .arg(BookTable::Groups, BookColumn::GroupId, BookColumn::IsExpanded));
    }
    GroupTree tree;
    tree.addGroup(nullptr, a.options.value(QStringLiteral("--group"), QStringLiteral("Contacts")), 1);
    try {
        // BookChangedError here means a file appeared at the path after the existence check above,
        // so it is reported with the same message.
        BookFile::Save(path, tree, db, BookFile::kNoFile); // made by someone else meanwhile: theirs
    } catch (const BookChangedError &) {
        throw QvError(QStringLiteral("\"%1\" already exists; it is left alone.").arg(path));
    }
    return 0;
}

int runInfo(const QStringList &args)
{
    BookSession session;
    session.open(Arguments(args, {}, {}).book());
    Connection &c = session.storage().connection();
    out() << "format version\t" << session.version() << "\n"
          << "database\t" << WorkingCopy::DatabaseName(session.database()) << "\n"
          << "groups\t" << session.tree().groupCount() << "\n"
          << "contacts\t" << count(c, BookTable::Subscribers) << "\n"
          << "data rows\t" << count(c, BookTable::Data) << "\n";
    return 0;
}

int runTree(const QStringList &args)
{
    BookSession session;
    session.open(Arguments(args, {}, {}).book());
    // Depth is the number of ancestors: a top-level group has none and is not indented, and a
    // group two levels down gets four spaces. The name passes through cell so the tab after the id
    // stays the only separator.
    for (const GroupNode *node : session.tree().groupsInTreeOrder()) {
        int depth = 0;
        for (const GroupNode *p = node->parent(); p; p = p->parent())
            ++depth;
        out() << node->id() << '\t' << QString(qsizetype(depth) * 2, u' ') << cell(node->name()) << '\n';
    }
    return 0;
}

namespace {

// Shows the contacts of the group --group names (the stored selection without it), with
// those of its sub-groups when --underlying is given.
void showChosenGroup(BookSession &session, const Arguments &a)
{
    GroupTree &tree = session.tree();
    GroupNode *group = tree.groupAtTag();
    if (a.options.contains(QStringLiteral("--group"))) {
        bool ok = false;
        // A value that is not a number makes toInt fail and leaves ok false, so --group x is
        // reported as no group with the id x.
        const qint32 id = a.options.value(QStringLiteral("--group")).toInt(&ok);
        group = ok ? tree.FindGroupNode(id) : nullptr;
        if (!group)
            throw QvError(QStringLiteral("The book has no group with the id %1.")
                              .arg(a.options.value(QStringLiteral("--group"))));
    }
    if (!group)
        throw QvError(QStringLiteral("The book \"%1\" has no groups.").arg(session.path()));
    // The group is selected before SelectedGroupIds is asked for ids. ShowGroups then limits the
    // rows that storage.contacts() holds for the caller.
    tree.setSelectedGroup(group);
    session.storage().ShowGroups(tree.SelectedGroupIds(a.options.contains(QStringLiteral("--underlying"))));
}

} // namespace

int runList(const QStringList &args)
{
    const Arguments a(args, {QStringLiteral("--underlying")}, {QStringLiteral("--group")});
    BookSession session;
    session.open(a.book());
    showChosenGroup(session, a);
    TDataStorage &storage = session.storage();

    Query &q = storage.contacts();
    QList<int> fields;
    QStringList header;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const Field &f = q.field(i);
        // The contact id and group id are always written along with the visible fields, even when
        // they are hidden; the contact id column is headed with the SubscriberId column name.
        if (f.isVisible() || f.name() == BookJoin::ContactId || f.name() == BookColumn::GroupId) {
            fields.append(i);
            header.append(f.name() == BookJoin::ContactId ? QString(BookColumn::SubscriberId) : f.name());
        }
    }
    out() << header.join(u'\t') << '\n';
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList values;
        for (int i : std::as_const(fields))
            values.append(cell(q.displayText(r, i)));
        out() << values.join(u'\t') << '\n';
    }
    return 0;
}

int runExport(const QStringList &rawArgs)
{
    // The vCard export is picked from the raw list before any parsing, because Arguments here
    // would refuse its --vcard-version option. Only --format directly followed by vcf, in any
    // case, selects it.
    for (int i = 0; i + 1 < rawArgs.size(); ++i)
        if (rawArgs[i] == QLatin1String("--format")
            && rawArgs[i + 1].compare(QLatin1String("vcf"), Qt::CaseInsensitive) == 0)
            return runExportVCard(rawArgs);
    QStringList args = rawArgs;
    // Arguments treats only two-dash items as options, so -o is renamed first. Left as it is, -o
    // and the file name would both count as positionals, and book() would refuse them.
    for (QString &arg : args)
        if (arg == QLatin1String("-o"))
            arg = QStringLiteral("--output");
    const Arguments a(args, {QStringLiteral("--underlying")},
                      {QStringLiteral("--group"), QStringLiteral("--format"), QStringLiteral("--output")});
    const QStringList formats = {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("htm"),
                                 QStringLiteral("rtf"), QStringLiteral("xls")};
    // indexOf gives -1 for a missing or unknown format, which becomes 0 and is refused. Otherwise
    // the number runs 1 to 5 in list order: CSV is lowered to csv, index 1, format 2.
    const int format = int(formats.indexOf(a.options.value(QStringLiteral("--format")).toLower())) + 1;
    if (format < 1)
        throw UsageError{QStringLiteral("--format must be one of txt, csv, htm, rtf, xls")};
    const QString output = a.options.value(QStringLiteral("--output"));
    if (output.isEmpty())
        throw UsageError{QStringLiteral("-o FILE is needed")};

    BookSession session;
    session.open(a.book());
    showChosenGroup(session, a);

    // The grid's default columns: every field the grid shows, titled from the language
    // (multi-level titles as the settings say), the active flags as pictures (no text).
    const TSettings &settings = session.settings();
    const QString prefix = settings.Appearance.GridMultiTitles ? QStringLiteral("mt_") : QString();
    Query &q = session.storage().contacts();
    QList<GridColumn> columns;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const Field &f = q.field(i);
        if (!f.isVisible())
            continue;
        GridColumn c;
        c.fieldName = f.name();
        // With multi-level titles on, the language text is looked up under mt_ plus the field
        // name; a field with no text keeps its own name as its title.
        c.titleCaption = settings.Language.Text(prefix + f.name());
        if (c.titleCaption.isEmpty())
            c.titleCaption = f.name();
        c.showsPictures = f.name().endsWith(QLatin1String("Active"));
        c.alignment = f.type() == FieldType::Integer ? CellAlignment::Right : CellAlignment::Left;
        columns.append(c);
    }
    TDataSetGrid grid(q);
    grid.setColumns(columns);
    GridLook look;
    look.titleFont = columns.isEmpty() ? FontSpec{} : columns.first().titleFont;
    grid.setLook(look);
    // Selection kind All asks for the whole grid, so the remaining fields of the selection carry
    // no range.
    grid.setSelection(GridSelection{GridSelectionKind::All, {}, -1, -1, -1, -1, {}});
    ExportGridToFile(ExportFormat(format), grid, output);
    return 0;
}

} // namespace Cli
