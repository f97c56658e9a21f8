#pragma once

#include "book/BookFile.h"
#include "platform/ReplaceFile.h"

#include <QString>
#include <QStringList>

#include <memory>

class GroupTree;
class IPrompt;
class IBookView;
class TDataStorage;
class TSettings;
class WorkFolder;

// The change state of the open book.
enum TBookState : quint8 { bsClean = 0, bsViewChanged = 1, bsModified = 2 };

// The open book: opens a book file into the working database, saves it back, closes it
// (asking when there are changes) and starts new books from the template beside the
// program. At most one book is open.
class Book
{
public:
    static const QString ApplicationTitle;   // "Quorvel Software Phonebook Pro"
    static const QString UnnamedName;        // "Unnamed", the FileName of a book from the template
    static const QString TemplateName;       // "phonebook.package"
    static const QString WorkingFileName;    // "phonedata.mdb"
    static const QStringList BookFileFilter; // the open and save dialogs' filter

    Book(TSettings &settings, TDataStorage &storage, GroupTree &tree, IPrompt &prompt, IBookView &view);
    ~Book();

    bool IsOpen = false;
    QString FileName;
    qint32 Version = 0;
    // The kind of database the book held when it was opened (a Jet book is rewritten as
    // one of ours right after).
    DatabaseKind Database = DatabaseKind::SQLite;

    // The change mark. The book object owns it: opening and saving clear it, the data
    // module's operations set it; the window only shows it.
    TBookState State() const { return m_state; }
    // A new book whose first group the window has just named and shown starts clean.
    void MarkClean() { m_state = bsClean; }
    bool TrackChanges() const { return m_trackChanges; }

    // While one lives, posts of the contact query are no data change (expanding and
    // collapsing a contact posts expand_value, which is a view change).
    class UntrackedChanges
    {
    public:
        explicit UntrackedChanges(Book *book) : m_book(book), m_was(book && book->m_trackChanges)
        {
            if (m_book)
                m_book->m_trackChanges = false;
        }
        ~UntrackedChanges()
        {
            if (m_book)
                m_book->m_trackChanges = m_was;
        }
        UntrackedChanges(const UntrackedChanges &) = delete;
        UntrackedChanges &operator=(const UntrackedChanges &) = delete;

    private:
        Book *m_book;
        bool m_was;
    };

    bool Open(const QString &fileName);
    // When the save fails, says why; a book whose folder or file may not be written is
    // offered a save under another name.
    bool Save(const QString &fileName);
    // A book whose save at closing fails asks: save as, close without saving, or cancel.
    bool Close();
    bool NewBook();
    void MarkOpened(const QString &fileName);

    // A view change: a clean book becomes bsViewChanged.
    void ViewChanged();
    // A data change: the book becomes bsModified (not while changes are untracked).
    void DataChanged();

    // The working database of the open book, in a private folder made for this open
    // under the temporary folder; empty while no book is open.
    QString WorkingDatabase() const;
    QString WorkingFolder() const;

    // Where Save writes the book's bytes through (tests inject failing devices).
    BookFile::DeviceWrapper WriteFilter;

private:
    enum class SaveResult { Saved, Cancelled, CloseWithoutSaving };
    SaveResult save(const QString &fileName, bool closing);
    QString askSaveName();
    bool isOwnFile(const QString &name, const FileStamp &now) const;
    bool changedOnDisk(const QString &name) const;
    void discardAfterFailedOpen();
    void clearView();

    TBookState m_state = bsClean;
    bool m_trackChanges = false;
    TSettings &m_settings;
    TDataStorage &m_storage;
    GroupTree &m_tree;
    IPrompt &m_prompt;
    IBookView &m_view;
    std::unique_ptr<WorkFolder> m_work;
    bool m_staleRemoved = false; // the first open clears what crashed runs left
    // The book file as it was read or last written: a later difference means another
    // program changed it.
    FileStamp m_stamp;
};
