/*
 * Ties vCard import and export to the main window. Import asks for a file, opens it, asks where
 * the cards go, then runs VCardImport inside the window's guarded call under a wait cursor. When
 * the clipboard feature is present, the import also feeds that feature's progress window through
 * ProgressOfCards. Afterwards the grid moves to the first new contact and a summary is shown.
 * Export takes the contacts the grid's selection means and hands them to VCardExport, as bytes for
 * the clipboard or as a version 4.0 file. m_folder carries the folder of the last import from one
 * import to the next.
 */
#include "app/vcard/VCardCommands.h"

#include "app/clipboard/ClipboardCommands.h"
#include "app/clipboard/Progress.h"
#include "app/grid/ContactGrid.h"
#include "app/shell/MainWindow.h"
#include "book/Book.h"
#include "book/DataStorage.h"
#include "book/Query.h"
#include "gui/WaitCursor.h"
#include "platform/Prompt.h"
#include "settings/Language.h"
#include "streams/GroupTree.h"
#include "vcard/VCardExport.h"
#include "vcard/VCardImport.h"
#include "vcard/VCardProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

namespace {

// What the import did, in the user's language; the cards left out follow with their line
// numbers, so the user can find them in the file.
QString importSummary(const TLanguage &language, const VCardImportResult &result, const QString &file)
{
    // The first line is the count or the no-cards text. Only when cards were left out do a blank
    // line, the heading and one line per problem follow; for example, two problems give five lines
    // in all.
    QStringList lines;
    if (result.cards == 0)
        lines.append(language.Format(QStringLiteral("VCardNoCards"), {file}));
    else
        lines.append(
            language.Format(QStringLiteral("VCardImported"), {qint64(result.imported()), qint64(result.cards), file}));
    if (!result.problems.isEmpty()) {
        lines.append(QString());
        lines.append(language.Text(QStringLiteral("VCardSkipped")));
        for (const VCardProblem &p : result.problems)
            lines.append(p.text());
    }
    // The lines are joined with single newlines, so the summary has no trailing line break.
    return lines.join(u'\n');
}

// The card stages as the window's progress window shows them: one bar for each stage,
// shown only when the stage takes long.
class ProgressOfCards : public IVCardProgress
{
public:
    // Only references are held: the progress window and the language must outlive this object.
    ProgressOfCards(IProgress &progress, const TLanguage &language) : m_progress(progress), m_language(language) {}
    // A bar is ended only when one was begun, so the progress window never gets an end without a
    // begin, even when no card was reported.
    ~ProgressOfCards() override
    {
        if (m_begun)
            m_progress.end();
    }
    ProgressOfCards(const ProgressOfCards &) = delete;
    ProgressOfCards &operator=(const ProgressOfCards &) = delete;

    bool progress(Stage stage, qint64 done, qint64 total) override
    {
        // A bar begins on the first call and again whenever the stage changes, after the previous
        // one is ended. For example, Reading, Reading, Writing gives begin, step, step, end,
        // begin, step.
        if (!m_begun || stage != m_stage) {
            if (m_begun)
                m_progress.end();
            m_stage = stage;
            m_begun = true;
            // The Writing stage shows the export text and every other stage shows the import text;
            // total sets the bar's length.
            m_progress.begin(m_language.Text(stage == Stage::Writing ? QStringLiteral("VCardExportProgress")
                                                                     : QStringLiteral("VCardImportProgress")),
                             total);
        }
        // The result of step is handed back unchanged to the card code.
        return m_progress.step(done);
    }

private:
    IProgress &m_progress;
    const TLanguage &m_language;
    // Meaningful only once m_begun is true; the first call always begins a bar whatever this
    // holds.
    Stage m_stage = Stage::Reading;
    bool m_begun = false;
};

} // namespace

void VCardCommands::registerCommands(CommandRegistry &c)
{
    // The command is enabled only while a book is open and neither a cell editor nor an insertion
    // is active.
    c.add({CommandId::FileImportVCard, -1, [this] { return w.bookOpen() && !w.cellEditor() && !w.inserting(); },
           [this] { importVCard(); }});
}

QList<qint64> VCardCommands::selectedContacts() const
{
    TContactGrid *grid = w.grid();
    // Any selection other than whole columns uses the grid's drag list of contacts as it stands.
    if (grid->gridSelection().kind != GridSelectionKind::Columns)
        return grid->contactsDrag().ids;
    // Whole columns span every row, as the grid's own formats read them.
    QList<qint64> ids;
    // The set drops ids already taken, so each contact appears once, in the order of its first
    // row.
    std::set<qint64> seen;
    // A closed contact query gives zero rows and so an empty list.
    const int rows = w.storage().contacts().isOpen() ? w.storage().contacts().recordCount() : 0;
    for (int r = 0; r < rows; ++r) {
        const qint64 id = w.storage().contactIdOfRow(r);
        // Negative ids are rows without a contact and are skipped.
        if (id >= 0 && seen.insert(id).second)
            ids.append(id);
    }
    return ids;
}

QByteArray VCardCommands::selectionAsCards() const
{
    const QList<qint64> ids = selectedContacts();
    // With no contacts the exporter is not called and the clipboard gets no cards.
    if (ids.isEmpty())
        return {};
    return VCardExport::toBytes(w.storage().connection(), w.groups(), ids);
}

void VCardCommands::saveSelection(const QString &path, IProgress &progress) const
{
    const QList<qint64> ids = selectedContacts();
    // Lives on the stack so its destructor ends the bar even when toFile throws.
    ProgressOfCards cards(progress, w.settings().Language);
    VCardExport::toFile(w.storage().connection(), w.groups(), ids, path, VCardVersion::V4_0, &cards);
}

void VCardCommands::importVCard()
{
    // Without an open book nothing is asked.
    if (!w.bookOpen())
        return;
    const TLanguage &language = w.settings().Language;
    QString folder = m_folder;
    // The first import starts in the home folder; later ones start where the last chosen file was.
    if (folder.isEmpty())
        folder = QDir::homePath();
    // Strips the accelerator mark and the ellipsis from the menu text; a text like "&Import
    // vCard..." becomes "Import vCard".
    const QString title =
        language.Text(QStringLiteral("FileImportVCard")).remove(u'&').remove(QStringLiteral("...")).trimmed();
    const QString path = w.prompt().openFileName(
        title, {VCardExport::kFileFilter, language.Text(QStringLiteral("VCardAllFiles"))}, folder);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // The folder is remembered even when the file then fails to open.
    m_folder = QFileInfo(path).absolutePath();

    // Opened first: a file that cannot be read is said before anything is asked, and apart
    // from an import that fails. The import reads it as a stream.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        w.prompt().error(PlainText(language, Failures::VCardNotRead, {path}), file.errorString());
        return;
    }

    VCardImportTarget target;
    const GroupNode *group = w.groups().selectedGroup();
    if (group)
        target.groupId = group->id();
    // With no group selected only the categories can say where the cards go.
    const int where = group ? w.prompt().choose(language.Format(QStringLiteral("VCardImportWhere"), {group->name()}),
                                                {language.Text(QStringLiteral("VCardImportIntoGroup")),
                                                 language.Text(QStringLiteral("VCardImportByCategories")),
                                                 language.Text(QStringLiteral("ProgressCancel"))},
                                                2)
                            : 1;
    if (where == 2)
        return;
    target.byCategories = where == 1;
    // Without a selected group, the group at position 0, if there is one, receives the cards the
    // categories do not place.
    if (!group && w.groups().groupAtPosition(0))
        target.groupId = w.groups().groupAtPosition(0)->id();

    w.guarded(Failures::VCardNotImported, {QFileInfo(path).fileName()}, [&] {
        // The progress window belongs to the clipboard feature; without that child the import runs
        // with no bars.
        ClipboardCommands *clipboard = w.findChild<ClipboardCommands *>();
        IProgress *progress = clipboard ? &clipboard->progress() : nullptr;
        const WaitCursor wait;
        VCardImport import(w.storage(), w.groups());
        std::unique_ptr<ProgressOfCards> cards;
        if (progress) {
            cards = std::make_unique<ProgressOfCards>(*progress, language);
            import.setProgress(cards.get());
        }
        const VCardImportResult result = import.importDevice(file, path, target);
        // Reset before the summary, so the bar is closed before the message appears.
        cards.reset();
        // A cancelled import shows no summary and leaves the grid where it was.
        if (result.cancelled)
            return;
        // The grid stands on the first new contact when its group is the one shown.
        if (!result.contactIds.isEmpty()) {
            const Query &contacts = w.storage().contacts();
            const int rows = contacts.isOpen() ? contacts.recordCount() : 0;
            // A linear search of the shown rows; when the id is not found, the grid keeps its
            // current row.
            for (int r = 0; r < rows; ++r)
                if (w.storage().contactIdOfRow(r) == result.contactIds.first()) {
                    w.grid()->dataGrid().setCurrentRow(r);
                    break;
                }
        }
        w.prompt().message(importSummary(language, result, QFileInfo(path).fileName()));
    });
}
