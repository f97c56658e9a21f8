#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class UserStore;

// The books opened or saved most recently, newest first, kept in the user's own store as
// "RecentBook0" (newest) to "RecentBook19". Holds up to 20 paths; the File menu shows the
// first ShownCount() of them as numbered entries. The menu itself follows changed().
class TRecentList : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxEntries = 20;
    static constexpr int kMaxPathLength = 40;
    // Where the list's separator goes in the File menu; the entries follow it.
    static constexpr int kMenuPosition = 8;

    using OpenBook = std::function<bool(const QString &path)>;

    // Reads the stored list, then shows shownCount entries.
    TRecentList(UserStore &store, int shownCount, OpenBook openBook, QObject *parent = nullptr);

    // Puts the path on top; the same path (letter case counts) further down goes away,
    // and the oldest entry drops off beyond 20. An empty path is ignored.
    void AddBook(const QString &path);
    void RemoveBook(const QString &path);
    // At most 20.
    void SetShownCount(int count);

    int Count() const { return int(m_paths.size()); }
    int ShownCount() const { return m_shownCount; }
    QString Path(int index) const { return m_paths.value(index); }
    const QStringList &Paths() const { return m_paths; }
    // "&" + number + " " + the shortened path; the number is the menu accelerator.
    QString MenuCaption(int index) const;
    bool IsVisible(int index) const { return index >= 0 && index < m_shownCount && index < Count(); }
    // Visible and the book is still there.
    bool IsEnabled(int index) const;
    bool SeparatorVisible() const { return m_shownCount != 0; }

    // Opens the entry's book; a book that vanished is dropped from the list, silently.
    void Choose(int index);

    // Writes every entry (shown or not) to the store, empties the others, then clears the
    // list. Called once, when the settings are saved at exit.
    void Store();

    // The path cut to fit maxLength characters: leading folders while they fit, "..." for
    // the rest, and the file name without its extension.
    static QString ShortenPath(const QString &path, int maxLength, QChar separator = QLatin1Char('/'));

signals:
    void changed();

private:
    UserStore &m_store;
    OpenBook m_openBook;
    QStringList m_paths;
    int m_shownCount = 0;
};
