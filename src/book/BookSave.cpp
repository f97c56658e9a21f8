// Saving and closing the open book.
#include "book/Book.h"

#include "book/BookError.h"
#include "book/BookView.h"
#include "book/DataStorage.h"
#include "book/SchemaNames.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "platform/ReplaceFile.h"
#include "platform/WorkFolder.h"
#include "settings/BookNames.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QFileInfo>

namespace {

const QString kLineBreak = QStringLiteral("\n");

QString filePart(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString Book::askSaveName()
{
    int filterIndex = 1;
    const QString chosen = m_prompt.saveFileName(m_settings.Language.Text(QStringLiteral("FileSaveAs")).remove(u'&'),
                                                 BookFileFilter, QString(), QStringLiteral("book"), &filterIndex);
    return chosen.isEmpty() ? chosen : ResolveBookName(chosen, m_settings.ProgramFolder);
}

// Whether name is the open book's file: the one it was opened from or last saved to.
bool Book::isOwnFile(const QString &name, const FileStamp &now) const
{
    return m_stamp.valid && (name == FileName || (now.device == m_stamp.device && now.inode == m_stamp.inode));
}

// Whether the file at name is the book as it was opened or last saved, changed since by
// someone else (an import by the command-line tool, another program, a sync service). A
// file that is gone has nothing to lose.
bool Book::changedOnDisk(const QString &name) const
{
    const FileStamp now = FileStamp::of(name);
    return now.valid && isOwnFile(name, now) && now != m_stamp;
}

bool Book::Save(const QString &fileName)
{
    return save(fileName, false) == SaveResult::Saved;
}

Book::SaveResult Book::save(const QString &fileName, bool closing)
{
    if (!IsOpen)
        return SaveResult::Cancelled;
    const TLanguage &lang = m_settings.Language;
    QString name = fileName;
    if (name == UnnamedName) {
        name = askSaveName();
        if (name.isEmpty())
            return SaveResult::Cancelled;
    }

    Query &contacts = m_storage.contacts();
    try {
        contacts.checkBrowseMode();
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        // The row being edited keeps the book from being saved: say which contact it is.
        const Field *nameField = contacts.findField(BookColumn::Name);
        m_prompt.error(lang.Format(QStringLiteral("ContactNotSaved"), {nameField ? nameField->asString() : QString()}),
                       e.message());
    }
    if (contacts.isEditing())
        return SaveResult::Cancelled;

    try {
        m_storage.SaveGroupExpansion();
    } catch (...) {
    }

    const QStringList saveAsOrCancel = {lang.Text(QStringLiteral("ButtonSaveAs")),
                                        lang.Text(QStringLiteral("ButtonCancel"))};
    // Set when a save found the file changed only as it was about to replace it.
    bool changedWhileSaving = false;
    while (true) {
        // What the save may replace: the book as it was opened or last saved; another file
        // as it is now (the save dialog has asked about replacing it); whatever the user
        // agreed to overwrite. Anything else found there at the last moment is asked about.
        const FileStamp now = FileStamp::of(name);
        BookFile::Expected expected = isOwnFile(name, now) ? m_stamp : now;
        if (changedWhileSaving || changedOnDisk(name)) {
            changedWhileSaving = false;
            const int choice = m_prompt.choose(
                lang.Format(QStringLiteral("BookChangedOnDisk"), {filePart(name), kLineBreak}),
                {lang.Text(QStringLiteral("ButtonSaveAs")), lang.Text(QStringLiteral("ButtonOverwrite")),
                 lang.Text(QStringLiteral("ButtonCancel"))},
                2);
            if (choice == 0) {
                name = askSaveName();
                if (name.isEmpty())
                    return SaveResult::Cancelled;
                continue;
            }
            if (choice != 1)
                return SaveResult::Cancelled;
            expected = FileStamp::of(name);
        }

        QString failure;
        bool notWritable = false;
        try {
            const FileStamp written = BookFile::Save(name, m_tree, WorkingDatabase(), expected, WriteFilter);
            MarkOpened(name);
            m_stamp = written;
            return SaveResult::Saved;
        } catch (const BookChangedError &) {
            changedWhileSaving = true;
            continue;
        } catch (const QvNotWritable &e) {
            notWritable = true;
            switch (e.kind()) {
            case QvNotWritable::What::Folder:
                failure = lang.Format(QStringLiteral("SaveFolderReadOnly"), {filePart(name), e.path()});
                break;
            case QvNotWritable::What::MissingFolder: // removed, renamed or unmounted since the open
                failure = lang.Format(QStringLiteral("SaveFolderMissing"), {filePart(name), e.path()});
                break;
            case QvNotWritable::What::File:
                failure = lang.Format(QStringLiteral("SaveFileReadOnly"), {filePart(name)});
                break;
            }
        } catch (const QvError &e) {
            failure = lang.Format(QStringLiteral("CantSaveFile"), {e.message()});
        }

        int choice = -1;
        if (closing) {
            // Without this question a book that cannot be written could never be closed,
            // nor the program ended.
            choice = m_prompt.choose(lang.Format(QStringLiteral("SaveFailedAtClose"), {failure, kLineBreak}),
                                     {lang.Text(QStringLiteral("ButtonSaveAs")),
                                      lang.Text(QStringLiteral("ButtonCloseWithoutSaving")),
                                      lang.Text(QStringLiteral("ButtonCancel"))},
                                     2);
            if (choice == 1)
                return SaveResult::CloseWithoutSaving;
        } else if (notWritable) {
            choice = m_prompt.choose(lang.Format(QStringLiteral("SaveElsewhereQuestion"), {failure, kLineBreak}),
                                     saveAsOrCancel, 1);
        } else {
            m_prompt.error(failure);
        }
        if (choice != 0)
            return SaveResult::Cancelled;
        name = askSaveName();
        if (name.isEmpty())
            return SaveResult::Cancelled;
    }
}

bool Book::Close()
{
    if (!IsOpen)
        return true;
    Query &contacts = m_storage.contacts();
    if (contacts.isEditing() || (FileName == UnnamedName && m_state == bsViewChanged))
        m_state = bsModified;

    IPrompt::Answer answer = IPrompt::Answer::No;
    if (m_state == bsViewChanged)
        answer = IPrompt::Answer::Yes;
    else if (m_state == bsModified)
        answer =
            m_prompt.yesNoCancel(m_settings.Language.Format(QStringLiteral("ExitWithoutSaving"), {filePart(FileName)}));

    if (answer == IPrompt::Answer::Yes) {
        const SaveResult result = save(FileName, true);
        if (result == SaveResult::Cancelled)
            return false;
        if (result == SaveResult::CloseWithoutSaving)
            contacts.cancel();
    } else if (answer == IPrompt::Answer::No) {
        contacts.cancel();
    } else {
        return false;
    }

    m_view.setTreeEnabled(false);
    m_tree.clear();
    m_storage.CloseDatabase();
    IsOpen = false;
    clearView();
    m_work.reset();
    m_stamp = {};
    return true;
}
