#pragma once

#include "book/BookFile.h"

#include <QString>
#include <QStringList>

class GroupTree;
class IPrompt;
class IProfileView;
class TDataStorage;
class TSettings;

// The change state of the open book.
enum TBookState : quint8 { bsClean = 0, bsViewChanged = 1, bsModified = 2 };

// The open book: opens a book file into the working database, saves it back, closes it
// (asking when there are changes) and starts new books from the template beside the
// program. At most one book is open.
class TProfile
{
public:
    static const QString ApplicationTitle; // "Quorvel Software Phonebook Pro"
    static const QString UnnamedName;      // "Unnamed", the FileName of a book from the template
    static const QString TemplateName;     // "phonebook.package"
    static const QString WorkingFileName;  // "phonedata.mdb"
    static const QStringList BookFileFilter; // the open and save dialogs' filter

    TProfile(TSettings &settings, TDataStorage &storage, GroupTree &tree, IPrompt &prompt, IProfileView &view);
    ~TProfile();

    bool IsOpen = false;
    QString FileName;
    TBookState State = bsClean;
    bool TrackChanges = false;
    qint32 Version = 0;

    bool Open(const QString &fileName);
    bool Save(const QString &fileName);
    bool Close();
    bool NewBook();
    void MarkOpened(const QString &fileName);

    // A view change: a clean book becomes bsViewChanged.
    void ViewChanged();
    // A data change: the book becomes bsModified.
    void DataChanged();

    QString WorkingDatabase() const;

    // Where Save writes the book's bytes through (tests inject failing devices).
    BookFile::DeviceWrapper WriteFilter;

private:
    void discardAfterFailedOpen();
    void clearView();

    TSettings &m_settings;
    TDataStorage &m_storage;
    GroupTree &m_tree;
    IPrompt &m_prompt;
    IProfileView &m_view;
};
