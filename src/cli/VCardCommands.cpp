// The tool's vCard commands: import into a book, export a group's contacts.
#include "cli/Commands.h"

#include "cli/BookSession.h"
#include "platform/Error.h"
#include "vcard/BookContacts.h"
#include "vcard/VCardExport.h"
#include "vcard/VCardImport.h"

#include <cstdio>

namespace Cli {

namespace {

// --name VALUE, --flag and positional arguments; anything else is refused.
struct Options
{
    QStringList positional;
    QHash<QString, QString> values;

    // Each -o is read as --output before it is checked. A valued option needs a following item, so
    // one at the end is refused with "needs a value"; any other two-dash item not listed is
    // refused as unknown.
    Options(const QStringList &args, const QStringList &flags, const QStringList &valued)
    {
        for (int i = 0; i < args.size(); ++i) {
            const QString a = args[i] == QLatin1String("-o") ? QStringLiteral("--output") : args[i];
            if (!a.startsWith(QLatin1String("--")))
                positional.append(a);
            else if (flags.contains(a))
                values.insert(a, QString());
            else if (valued.contains(a) && i + 1 < args.size())
                values.insert(a, args[++i]);
            else
                throw UsageError{valued.contains(a) ? QStringLiteral("%1 needs a value").arg(a)
                                                    : QStringLiteral("unknown option %1").arg(a)};
        }
    }
    // Both take the option's name with its dashes, such as "--group", as a Latin-1 string.
    bool has(const char *name) const { return values.contains(QLatin1String(name)); }
    QString value(const char *name) const { return values.value(QLatin1String(name)); }
};

// The group --group names, else the one the book opens on.
GroupNode *chosenGroup(BookSession &session, const Options &o)
{
    GroupTree &tree = session.tree();
    if (o.has("--group")) {
        bool ok = false;
        const qint32 id = o.value("--group").toInt(&ok);
        GroupNode *group = ok ? tree.FindGroupNode(id) : nullptr;
        if (!group)
            throw QvError(QStringLiteral("The book has no group with the id %1.").arg(o.value("--group")));
        return group;
    }
    if (GroupNode *group = tree.groupAtTag())
        return group;
    throw QvError(QStringLiteral("The book \"%1\" has no groups.").arg(session.path()));
}

void printLine(FILE *to, const QString &text)
{
    // The text is written as UTF-8 bytes followed by a line break.
    std::fprintf(to, "%s\n", text.toUtf8().constData());
}

} // namespace

int runImport(const QStringList &args)
{
    const Options o(args, {QStringLiteral("--categories")}, {QStringLiteral("--group")});
    if (o.positional.size() != 2)
        throw UsageError{QStringLiteral("expected a book and a vCard file")};
    const QString book = o.positional[0];
    const QString cards = o.positional[1];

    BookSession session;
    session.open(book);
    GroupTree &tree = session.tree();
    // The book keeps opening on the group it opened on, wherever new groups go.
    tree.setSelectedGroup(tree.groupAtTag());
    GroupNode *target = chosenGroup(session, o);

    VCardImport import(session.storage(), tree);
    // The import is given the target group's id and whether --categories was given, which sends
    // cards to the groups they name instead of the target.
    const VCardImportResult result = import.importFile(cards, {target->id(), o.has("--categories")});
    // The skipped cards first: they are worth knowing also when the book cannot be saved.
    for (const VCardProblem &p : result.problems)
        printLine(stderr, p.text());
    // The book is rewritten only when at least one card went in, so a file whose cards were all
    // skipped leaves the book untouched.
    if (result.imported() > 0)
        session.save(QStringLiteral("import"));
    printLine(
        stdout,
        QStringLiteral("%1 of %2 cards imported into \"%3\".").arg(result.imported()).arg(result.cards).arg(book));
    // Exit 3 means at least one card was skipped, even when others were imported and the book was
    // saved.
    return result.problems.isEmpty() ? 0 : 3;
}

int runExportVCard(const QStringList &args)
{
    // --format is accepted and ignored here, because runExport hands over its whole list, which
    // still holds --format vcf.
    const Options o(args, {QStringLiteral("--underlying")},
                    {QStringLiteral("--group"), QStringLiteral("--format"), QStringLiteral("--output"),
                     QStringLiteral("--vcard-version")});
    if (o.positional.size() != 1)
        throw UsageError{QStringLiteral("expected one book file")};
    const QString output = o.value("--output");
    if (output.isEmpty())
        throw UsageError{QStringLiteral("-o FILE is needed")};
    // Without --vcard-version the export writes 4.0; only the exact texts 3.0 and 4.0 are
    // accepted.
    VCardVersion version = VCardVersion::V4_0;
    if (o.has("--vcard-version")) {
        if (o.value("--vcard-version") == QLatin1String("3.0"))
            version = VCardVersion::V3_0;
        else if (o.value("--vcard-version") != QLatin1String("4.0"))
            throw UsageError{QStringLiteral("--vcard-version must be 3.0 or 4.0")};
    }

    BookSession session;
    session.open(o.positional[0]);
    GroupTree &tree = session.tree();
    tree.setSelectedGroup(chosenGroup(session, o));
    // The ids are those of the contacts in the selected group, or in it and its sub-groups when
    // --underlying is given.
    const QList<qint64> ids =
        BookContacts::IdsInGroups(session.storage().connection(), tree.SelectedGroupIds(o.has("--underlying")));
    VCardExport::toFile(session.storage().connection(), tree, ids, output, version);
    return 0;
}

} // namespace Cli
