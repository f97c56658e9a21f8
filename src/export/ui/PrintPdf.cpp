/*
 * Prints a book's group into a PDF file from the command line. Requested spots the option before
 * Qt starts and chooses offscreen drawing when no display is set. Run parses the arguments, loads
 * the settings and calls PrintBook, and turns each kind of exception into a message on standard
 * error and exit code 1. PrintBook opens a working copy of the book in a temporary folder and
 * picks the group. It hooks a print grid to the storage, shows the group's contacts and draws them
 * through TGridPrinter into a QPdfWriter on a QSaveFile, which is committed only after a started
 * printout.
 */
#include "export/ui/PrintPdf.h"

#include "book/BookError.h"
#include "book/DataStorage.h"
#include "book/WorkingCopy.h"
#include "export/ui/ContactPrintGrid.h"
#include "export/ui/GridPrinter.h"
#include "export/ui/PrintPreview.h"
#include "gui/GridAppearance.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "platform/WorkFolder.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace PrintPdf {

namespace {

const char kUsage[] = "usage: qvphonebook --print-pdf BOOK -o OUT.pdf [--group ID] [--underlying]";

// Nobody is there to answer: messages go to standard error, questions get the cautious
// answer.
class ConsolePrompt : public DecliningPrompt
{
public:
    // Questions are answered by DecliningPrompt; only the text output is routed to standard error.
    void message(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void error(const QString &text, const QString &detail = {}) override
    {
        message(detail.isEmpty() ? text : text + u'\n' + detail);
    }
};

struct UsageError
{
    QString message;
};

struct Arguments
{
    QString book;
    QString output;
    int group = -1;
    bool underlying = false;

    explicit Arguments(const QStringList &args)
    {
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString &a = args[i];
            // Takes the argument after the option and advances i past it, so the loop never reads
            // a value as an option; an option given last throws.
            auto value = [&]() -> QString {
                if (i + 1 >= args.size())
                    throw UsageError{a + QStringLiteral(" needs a value")};
                return args[++i];
            };
            if (a == QLatin1String(kOption)) {
                // A second --print-pdf is refused rather than silently replacing the first book.
                if (!book.isEmpty())
                    throw UsageError{QStringLiteral("only one book can be printed")};
                book = value();
            } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
                output = value();
            } else if (a == QLatin1String("--group")) {
                const QString text = value();
                bool ok = false;
                group = text.toInt(&ok);
                // A negative id is refused, so "--group -1" fails here even though -1 is the
                // member's meaning of no group given.
                if (!ok || group < 0)
                    throw UsageError{QStringLiteral("--group needs a group id, not \"%1\"").arg(text)};
            } else if (a == QLatin1String("--underlying")) {
                underlying = true;
            } else {
                throw UsageError{QStringLiteral("unknown argument %1").arg(a)};
            }
        }
        // The book is checked before the output, so with both missing only the book is reported.
        if (book.isEmpty())
            throw UsageError{QStringLiteral("the book file is missing")};
        if (output.isEmpty())
            throw UsageError{QStringLiteral("-o OUT.pdf is missing")};
    }
};

} // namespace

bool Requested(int argc, char **argv)
{
    bool requested = false;
    // argv[0] is skipped, and the loop stops at the first match.
    for (int i = 1; i < argc && !requested; ++i)
        requested = std::strcmp(argv[i], kOption) == 0;
    // An explicit QT_QPA_PLATFORM, or either display variable, leaves the platform choice to Qt.
    if (requested && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return requested;
}

void PrintBook(TSettings &settings, const QString &book, const QString &output, int groupId, bool underlying)
{
    // Made and cleaned up as the window's working folders are.
    const std::unique_ptr<WorkFolder> temp = WorkFolder::afterCleanup(QDir::tempPath());

    // The book unpacked into the temporary folder (read in pieces, a regular file only);
    // the book file is only read.
    const QString db = temp->file(QStringLiteral("phonedata.mdb"));
    GroupTree tree;
    try {
        WorkingCopy::Open(book, tree, db, settings);
    } catch (const BookError &e) {
        // The book error becomes a QvError: the language's text first, then the underlying message
        // on its own line.
        throw QvError(BookErrorText(settings.Language, e, book, settings.TempFolder) + QLatin1Char('\n') + e.message());
    }

    // A given id is looked up; without one, the group the book has selected is used.
    GroupNode *group = groupId >= 0 ? tree.FindGroupNode(groupId) : tree.groupAtTag();
    // A given id that matches nothing is reported separately from a book with no group at all.
    if (groupId >= 0 && !group)
        throw QvError(QStringLiteral("The book \"%1\" has no group with the id %2.").arg(book).arg(groupId));
    if (!group)
        throw QvError(QStringLiteral("The book \"%1\" has no groups.").arg(book));

    ConsolePrompt prompt;
    TDataStorage storage(settings, tree, prompt);
    // The columns, fonts and options the window's grid would have; fonts are not scaled for
    // the screen: paper has no screen.
    TContactPrintGrid grid(storage.contacts(), ReadGridAppearance(settings));
    storage.setGrid(&grid);
    // Declared after the grid, so it is destroyed first: the storage lets go of the grid before
    // the grid goes, on every exit, exceptions included.
    struct Detach
    {
        TDataStorage &storage;
        ~Detach()
        {
            storage.setGrid(nullptr);
            // Anything CloseDatabase throws is swallowed, because an exception escaping a
            // destructor during unwinding would end the program.
            try {
                storage.CloseDatabase();
            } catch (...) {
                // Only the temporary copy is closed; it goes with its folder.
            }
        }
    } detach{storage};
    storage.OpenDatabase(db, false);
    // The group is selected before its ids are asked for, and --underlying is passed through to
    // that request.
    tree.setSelectedGroup(group);
    storage.ShowGroups(tree.SelectedGroupIds(underlying));

    TGridPrinter printer;
    // This path has no grid selection, so the footer always reads "Contents of group".
    printer.settings.footerLeft = QStringList{PrintFooterGroupText(group->name(), false)};
    printer.settings.footerRight = QStringList{QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)};

    // Written beside the target and renamed over it only when complete.
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly))
        throw QvError(QStringLiteral("Cannot create \"%1\": %2").arg(output, out.errorString()));
    {
        // The writer lives only in this block, so it is gone before the file is committed.
        QPdfWriter writer(&out);
        writer.setCreator(QStringLiteral("Quorvel Phonebook"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        // Kept in this scope because options holds only its address while Print runs.
        const ContactGridPictures pictures = grid.pictures();
        PrintOptions options;
        options.pictures = &pictures;
        const PrintOutcome outcome = printer.Print(grid.dataGrid(), writer, options);
        // Throwing here skips commit(); the QSaveFile then discards what it wrote, and an existing
        // file at the target stays as it was.
        if (!outcome.started)
            throw QvError(QStringLiteral("The group has nothing to print."));
    }
    // The target is replaced only here, by renaming the completed temporary file over it.
    if (!out.commit())
        throw QvError(QStringLiteral("Cannot write \"%1\": %2").arg(output, out.errorString()));
}

int Run(const QStringList &arguments)
{
    try {
        const Arguments a(arguments);
        TSettings settings;
        settings.LoadSettings();
        PrintBook(settings, a.book, a.output, a.group, a.underlying);
        // Exceptions of other types are not caught here and leave Run.
        return 0;
    } catch (const UsageError &e) {
        // Only a usage error is followed by the usage line.
        std::fprintf(stderr, "qvphonebook: %s\n%s\n", qPrintable(e.message), kUsage);
    } catch (const QvError &e) {
        std::fprintf(stderr, "qvphonebook: %s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qvphonebook: %s\n", e.what());
    }
    return 1;
}

} // namespace PrintPdf
