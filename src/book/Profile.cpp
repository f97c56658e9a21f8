/*
 * Keeps at most one book open at a time. Open reads a book file, unpacks it into the working
 * database in the temporary folder, compacts and upgrades it as needed, opens the storage on it
 * and sets up the view. Save packs the group tree and the working database back into a book file.
 * Close asks about unsaved changes, saves or cancels, and then removes the working file.
 * ViewChanged and DataChanged raise the change state, and MarkOpened resets it to clean after
 * every successful open or save.
 */
#include "book/Profile.h"

#include "book/Compact.h"
#include "book/DataStorage.h"
#include "book/ProfileView.h"
#include "book/Upgrade.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "settings/RecentList.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QFile>
#include <QFileInfo>

const QString TProfile::ApplicationTitle = QStringLiteral("Quorvel Software Phonebook Pro");
const QString TProfile::UnnamedName = QStringLiteral("Unnamed");
// MarkOpened treats any path containing this text as the template, so such a book gets the unnamed
// title.
const QString TProfile::TemplateName = QStringLiteral("phonebook.package");
const QString TProfile::WorkingFileName = QStringLiteral("phonedata.mdb");
const QStringList TProfile::BookFileFilter = {QStringLiteral("Quorvel Phonebooks (*.book)")};

namespace {
const QString kLineBreak = QStringLiteral("\n");
}

TProfile::TProfile(TSettings &settings, TDataStorage &storage, GroupTree &tree, IPrompt &prompt, IProfileView &view)
    : m_settings(settings), m_storage(storage), m_tree(tree), m_prompt(prompt), m_view(view)
{
    // The storage holds a pointer back to this profile. The destructor clears it, so the storage
    // is never left pointing at a destroyed object.
    m_storage.setProfile(this);
}

TProfile::~TProfile()
{
    m_storage.setProfile(nullptr);
}

QString TProfile::WorkingDatabase() const
{
    return m_settings.TempFolder + WorkingFileName;
}

void TProfile::ViewChanged()
{
    // Only a clean book changes here, so a modified book is never lowered to view-changed.
    if (m_state == bsClean)
        m_state = bsViewChanged;
}

void TProfile::DataChanged()
{
    // Tracking is off until the first MarkOpened, so data changes before then leave the state as
    // it is.
    if (m_trackChanges)
        m_state = bsModified;
}

bool TProfile::Open(const QString &fileName)
{
    // A missing path returns false before the open book is touched.
    if (!QFileInfo(fileName).isFile())
        return false;
    // Close may ask the user and be cancelled; then the current book stays open and nothing else
    // happens.
    if (!Close())
        return false;
    QString name = fileName;
    // A path starting with '.' is taken from the program folder with its first two characters
    // dropped, so "./x.book" becomes ProgramFolder + "x.book".
    if (name.startsWith(u'.'))
        name = m_settings.ProgramFolder + name.mid(2);

    const TLanguage &lang = m_settings.Language;
    try {
        {
            // The file's bytes live only inside this block, so they are freed before compaction
            // and the opening of the database.
            QByteArray bytes;
            {
                QFile file(name);
                if (!file.open(QIODevice::ReadOnly))
                    throw QvError(QStringLiteral("Cannot open \"%1\": %2").arg(name, file.errorString()));
                bytes = file.readAll();
                if (file.error() != QFileDevice::NoError)
                    throw QvError(QStringLiteral("Cannot read \"%1\": %2").arg(name, file.errorString()));
            }
            Version = BookFile::ReadVersion(bytes, name);
            // A book newer than this program is refused with a message, and nothing is unpacked.
            if (Version > BookFile::kCurrentVersion) {
                m_prompt.message(lang.Format(QStringLiteral("WrongProfileVersion"),
                                             {name, qint64(Version), kLineBreak, qint64(BookFile::kCurrentVersion)}));
                return false;
            }
            if (m_settings.TempFolder.isEmpty())
                throw QvError(m_settings.TempFolderError.isEmpty() ? QStringLiteral("There is no temporary folder.")
                                                                    : m_settings.TempFolderError);
            BookFile::Unpack(bytes, m_tree, WorkingDatabase(), name);
        }
        // Compaction gives back free pages; a database without any (every book this
        // program saved since its last deletion) would only be copied page for page.
        if (DatabaseHasFreePages(WorkingDatabase()))
            CompactDatabaseFile(WorkingDatabase());
        // An older book is upgraded in an opening of its own (the true flag), closed, and then
        // opened normally below. The phone mask is converted only for books older than version 4.
        if (Version < BookFile::kCurrentVersion) {
            m_prompt.message(lang.Format(QStringLiteral("UpdateProfileVersion"),
                                         {name, qint64(Version), kLineBreak, qint64(BookFile::kCurrentVersion),
                                          name + QStringLiteral(".backup")}));
            m_storage.OpenDatabase(WorkingDatabase(), true);
            Upgrade::run(m_storage.connection(), Version);
            if (Version < 4)
                m_settings.PhoneMask = Upgrade::phoneMaskForVersion4(m_settings.PhoneMask);
            m_storage.CloseDatabase();
        }
        m_storage.OpenDatabase(WorkingDatabase(), false);
        m_view.setTreeCaption(lang.Text(QStringLiteral("BookGroups")));
        if (!m_tree.isEmpty()) {
            m_view.setGridEnabled(true);
            m_view.setTreeEnabled(true);
            m_view.selectGroup(m_tree.groupAtTag());
        } else {
            m_view.setGridEnabled(false);
            m_view.setGridCaption(lang.Text(QStringLiteral("NoGroups")));
        }
        m_view.applyGroupsSmallImages();
        MarkOpened(name);
        m_view.focusGrid();
    } catch (const QvSilentAbort &) {
        discardAfterFailedOpen();
        return false;
    } catch (const QvError &e) {
        discardAfterFailedOpen();
        m_prompt.error(e.message());
        return false;
    }

    // This runs after the try, so the upgraded book is already fully open. Save's MarkOpened
    // leaves the state clean, so the Close inside the second Open asks nothing. The new file has
    // the current version, so the second Open does not come back here.
    if (Version < BookFile::kCurrentVersion) {
        const QString backup = name + QStringLiteral(".backup");
        // QFile::copy does not overwrite an existing file, so any old backup is removed first.
        QFile::remove(backup); // a failed copy is ignored: the rewrite goes on
        QFile::copy(name, backup);
        if (Save(name))
            return Open(name);
    }
    return true;
}

void TProfile::clearView()
{
    m_view.setTreeEnabled(false);
    m_view.setGridEnabled(false);
    m_view.setWindowCaption(ApplicationTitle);
    m_view.setTreeCaption(QString());
    m_view.setGridCaption(QString());
}

// Nothing of a book that failed to open may linger: the next Open starts clean.
void TProfile::discardAfterFailedOpen()
{
    IsOpen = false;
    // Errors while cancelling or closing are swallowed so the rest of the cleanup always runs.
    try {
        m_storage.contacts().cancel();
        m_storage.CloseDatabase();
    } catch (...) {
    }
    m_tree.clear();
    clearView();
    QFile::remove(WorkingDatabase());
}

void TProfile::MarkOpened(const QString &fileName)
{
    IsOpen = true;
    m_state = bsClean;
    m_trackChanges = true;
    if (fileName.contains(TemplateName)) {
        FileName = UnnamedName;
        m_view.setWindowCaption(m_settings.Language.Text(QStringLiteral("Unnamed")) + QStringLiteral(" - ") + ApplicationTitle);
    } else {
        // RecentList may return null, in which case the recent list is not updated.
        if (TRecentList *recent = m_settings.RecentList())
            recent->AddBook(fileName);
        m_settings.LastUsedProfile = fileName;
        FileName = fileName;
        m_view.setWindowCaption(QFileInfo(fileName).fileName() + QStringLiteral(" - ") + ApplicationTitle);
    }
}

bool TProfile::Save(const QString &fileName)
{
    if (!IsOpen)
        return false;
    QString name = fileName;
    // The unnamed book asks for a file name first; an empty answer means the dialog was cancelled.
    if (name == UnnamedName) {
        int filterIndex = 1;
        name = m_prompt.saveFileName(m_settings.Language.Text(QStringLiteral("FileSaveAs")).remove(u'&'), BookFileFilter,
                                     QString(), QStringLiteral("book"), &filterIndex);
        if (name.isEmpty())
            return false;
    }

    Query &contacts = m_storage.contacts();
    try {
        // A pending edit is posted, or its error is shown. If the contacts are still editing
        // afterwards, the save is refused.
        contacts.checkBrowseMode();
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        m_prompt.error(e.message());
    }
    if (contacts.isEditing())
        return false;

    try {
        // A failure to store the group expansion does not block saving the book.
        m_storage.SaveGroupExpansion();
    } catch (...) {
    }

    try {
        const QByteArray archive = BookFile::PackArchive(m_tree, WorkingDatabase());
        BookFile::Write(name, archive, WriteFilter);
    } catch (const QvError &e) {
        m_prompt.error(m_settings.Language.Format(QStringLiteral("CantSaveFile"), {e.message()}));
        return false;
    }
    // The saved name becomes FileName, so a save under a new name moves the open book to that
    // file.
    MarkOpened(name);
    return true;
}

bool TProfile::Close()
{
    if (!IsOpen)
        return true;
    Query &contacts = m_storage.contacts();
    // A pending edit, or view changes in an unnamed book, count as modifications, so the user is
    // asked.
    if (contacts.isEditing() || (FileName == UnnamedName && m_state == bsViewChanged))
        m_state = bsModified;

    IPrompt::Answer answer = IPrompt::Answer::No;
    // View-only changes in a named book are saved without asking.
    if (m_state == bsViewChanged)
        answer = IPrompt::Answer::Yes;
    else if (m_state == bsModified)
        answer = m_prompt.yesNoCancel(
            m_settings.Language.Format(QStringLiteral("ExitWithoutSaving"), {QFileInfo(FileName).fileName()}));

    if (answer == IPrompt::Answer::Yes) {
        if (!Save(FileName))
            return false;
    } else if (answer == IPrompt::Answer::No) {
        // "No" discards the pending edit and closes without saving.
        contacts.cancel();
    } else {
        // Cancel, or a save that fails, leaves the book open.
        return false;
    }

    m_view.setTreeEnabled(false);
    m_tree.clear();
    m_storage.CloseDatabase();
    IsOpen = false;
    clearView();
    // The working file is removed only after the database on it is closed.
    QFile::remove(WorkingDatabase());
    return true;
}

bool TProfile::NewBook()
{
    return Open(m_settings.Files.templateBook());
}
