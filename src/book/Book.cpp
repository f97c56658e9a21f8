/*
 * Runs the life of the open book. Open resolves the name, closes the current book, makes a fresh
 * working folder and lets WorkingCopy unpack the file into the working database. It backs up and
 * announces a book that needs rewriting, opens the database, fills the view and finally marks the
 * book opened. Every failure on that path goes through discardAfterFailedOpen, so no half-open
 * book remains. m_state and m_trackChanges form the change mark: ViewChanged and DataChanged raise
 * it and MarkOpened clears it.
 */
#include "book/Book.h"

#include "book/BookError.h"
#include "book/BookView.h"
#include "book/DataStorage.h"
#include "book/WorkingCopy.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "platform/ReplaceFile.h"
#include "platform/WorkFolder.h"
#include "settings/BookNames.h"
#include "settings/RecentList.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QFile>
#include <QFileInfo>

const QString Book::ApplicationTitle = QStringLiteral("Quorvel Software Phonebook Pro");
const QString Book::UnnamedName = QStringLiteral("Unnamed");
const QString Book::TemplateName = QStringLiteral("phonebook.package");
const QString Book::WorkingFileName = QStringLiteral("phonedata.mdb");
const QStringList Book::BookFileFilter = {QStringLiteral("Quorvel Phonebooks (*.book)")};

namespace {
// A plain line break, passed as an argument to the formatted messages.
const QString kLineBreak = QStringLiteral("\n");
}

Book::Book(TSettings &settings, TDataStorage &storage, GroupTree &tree, IPrompt &prompt, IBookView &view)
    : m_settings(settings), m_storage(storage), m_tree(tree), m_prompt(prompt), m_view(view)
{
    // Registers this book with the storage; the destructor unregisters it.
    m_storage.setBook(this);
}

Book::~Book()
{
    // The database is closed only while a working folder exists. Errors are swallowed because a
    // destructor must not throw.
    if (m_work) {
        try {
            m_storage.CloseDatabase();
        } catch (...) {
        }
    }
    m_storage.setBook(nullptr);
}

QString Book::WorkingDatabase() const
{
    return m_work ? m_work->file(WorkingFileName) : QString();
}

QString Book::WorkingFolder() const
{
    return m_work ? m_work->path() : QString();
}

void Book::ViewChanged()
{
    // Only a clean book moves to bsViewChanged; a modified book stays bsModified.
    if (m_state == bsClean)
        m_state = bsViewChanged;
}

void Book::DataChanged()
{
    // Ignored while an UntrackedChanges object is alive.
    if (m_trackChanges)
        m_state = bsModified;
}

bool Book::Open(const QString &fileName)
{
    const QString name = ResolveBookName(fileName, m_settings.ProgramFolder);
    // A name that is empty or missing fails before the current book is touched.
    if (name.isEmpty() || !QFileInfo::exists(name))
        return false;
    // Close may be declined, and then the current book stays open.
    if (!Close())
        return false;

    const TLanguage &lang = m_settings.Language;
    // For example, "a.book" is backed up as "a.book.backup".
    const QString backup = name + QStringLiteral(".backup");
    QString backupFailure;
    try {
        // Working folders of earlier runs that ended in a crash hold copies of books.
        if (!m_staleRemoved) {
            WorkFolder::removeStale(m_settings.TempFolder);
            m_staleRemoved = true;
        }
        try {
            // Each open gets its own folder. A full disk becomes TempFolderFull and any other
            // folder error becomes TempFolder.
            m_work = std::make_unique<WorkFolder>(m_settings.TempFolder);
        } catch (const QvDiskFull &e) {
            throw BookError(BookError::TempFolderFull, e.message());
        } catch (const QvError &e) {
            throw BookError(BookError::TempFolder, e.message());
        }
        WorkingCopy::Hooks hooks;
        hooks.stamp = &m_stamp;
        // Conversion progress is forwarded with the book's name.
        hooks.conversionProgress = [this, &name](qint64 done, qint64 total) {
            m_view.conversionProgress(name, done, total);
        };
        WorkingCopy::Opened opened;
        {
            // The destructor reports conversionFinished both when WorkingCopy::Open returns and
            // when it throws.
            struct ProgressEnd
            {
                IBookView &view;
                ~ProgressEnd() { view.conversionFinished(); }
            } progressEnd{m_view};
            // WorkingDatabase already points into the new folder, because m_work was set above.
            opened = WorkingCopy::Open(name, m_tree, WorkingDatabase(), m_settings, hooks);
        }
        Version = opened.version;
        Database = opened.database;
        try {
            if (opened.needsRewrite()) {
                // The copy comes before anything is written: without it the old book is
                // never replaced (the upgrade's phone clean-up loses text for good, a
                // program that reads only Jet cannot read the rewritten book).
                try {
                    // A failed backup does not stop the open. Its text turns the notice into an
                    // error, and later it keeps the book from being saved over its file.
                    ReplaceFile::copy(name, backup);
                } catch (const QvError &e) {
                    backupFailure = e.message();
                }
                const bool jet = opened.database == DatabaseKind::Jet;
                // One of four texts is chosen: the backup succeeded or failed, for a Jet book or
                // an older version.
                if (backupFailure.isEmpty() && jet)
                    m_prompt.message(lang.Format(QStringLiteral("JetBookConverted"), {name, kLineBreak, backup}));
                else if (backupFailure.isEmpty())
                    m_prompt.message(
                        lang.Format(QStringLiteral("UpdateProfileVersion"),
                                    {name, qint64(Version), kLineBreak, qint64(BookFile::kCurrentVersion), backup}));
                else if (jet)
                    m_prompt.error(lang.Format(QStringLiteral("JetBookNoBackup"), {name, kLineBreak, backup}),
                                   backupFailure);
                else
                    m_prompt.error(
                        lang.Format(QStringLiteral("UpdateProfileNoBackup"),
                                    {name, qint64(Version), kLineBreak, qint64(BookFile::kCurrentVersion), backup}),
                        backupFailure);
            }
            m_storage.OpenDatabase(WorkingDatabase(), false);
            m_view.setTreeCaption(lang.Text(QStringLiteral("BookGroups")));
            // With groups, the grid and tree are enabled and the tagged group is selected; with
            // none, the grid is disabled and says so in its caption.
            if (!m_tree.isEmpty()) {
                m_view.setGridEnabled(true);
                m_view.setTreeEnabled(true);
                m_view.selectGroup(m_tree.groupAtTag());
            } else {
                m_view.setGridEnabled(false);
                m_view.setGridCaption(lang.Text(QStringLiteral("NoGroups")));
            }
            m_view.applyGroupsSmallImages();
        } catch (const QvSilentAbort &) {
            throw;
        } catch (...) {
            throw BookError::fromCurrentException();
        }
        MarkOpened(name);
        m_view.focusGrid();
    } catch (const QvSilentAbort &) {
        // A silent abort is cleaned up without any message.
        discardAfterFailedOpen();
        return false;
    } catch (const BookError &e) {
        discardAfterFailedOpen();
        const QString text = BookErrorText(lang, e, name, m_settings.TempFolder);
        // A book from a newer version gets a plain message; other errors also show their detail.
        if (e.kind() == BookError::NewerVersion)
            m_prompt.message(text);
        else
            m_prompt.error(text, e.message());
        return false;
    }

    // An old or Jet book whose backup succeeded is saved over its file and opened afresh. When the
    // backup failed, it stays modified in the working copy.
    if (Version < BookFile::kCurrentVersion || Database == DatabaseKind::Jet) {
        if (!backupFailure.isEmpty()) {
            // Upgraded in the working copy only: the user saves it where they choose.
            m_state = bsModified;
            return true;
        }
        if (Save(name))
            return Open(name);
    }
    return true;
}

void Book::clearView()
{
    m_view.setTreeEnabled(false);
    m_view.setGridEnabled(false);
    m_view.setWindowCaption(ApplicationTitle);
    m_view.setTreeCaption(QString());
    m_view.setGridCaption(QString());
}

// Nothing of a book that failed to open may linger: the next Open starts clean.
void Book::discardAfterFailedOpen()
{
    // Cleared first, so a failure in the cleanup below still leaves the book marked closed.
    IsOpen = false;
    try {
        // Pending edits of the contact query are cancelled before the database closes; every error
        // is ignored so the rest of the cleanup runs.
        m_storage.contacts().cancel();
        m_storage.CloseDatabase();
    } catch (...) {
    }
    m_tree.clear();
    clearView();
    m_work.reset();
    // No stamp of a failed file is left to be compared later.
    m_stamp = {};
}

void Book::MarkOpened(const QString &fileName)
{
    IsOpen = true;
    m_state = bsClean;
    m_trackChanges = true;
    // A name containing the template's name opens as Unnamed. It is kept out of the recent list
    // and the last used profile.
    if (fileName.contains(TemplateName)) {
        FileName = UnnamedName;
        m_view.setWindowCaption(m_settings.Language.Text(QStringLiteral("Unnamed")) + QStringLiteral(" - ")
                                + ApplicationTitle);
    } else {
        // The recent list may be absent, and then only the settings' last profile is updated.
        if (TRecentList *recent = m_settings.RecentList())
            recent->AddBook(fileName);
        m_settings.LastUsedProfile = fileName;
        FileName = fileName;
        m_view.setWindowCaption(QFileInfo(fileName).fileName() + QStringLiteral(" - ") + ApplicationTitle);
    }
}

bool Book::NewBook()
{
    // The template opens like any book, and MarkOpened turns it into an Unnamed one.
    return Open(m_settings.Files.templateBook());
}
