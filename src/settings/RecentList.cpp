/*
 * Keeps the recent-books list in memory, seeded from and written back to the user store, and
 * reports every change through changed(). The constructor rebuilds the list through AddBook,
 * SetShownCount limits what the menu shows, Choose opens or drops an entry, and Store writes all
 * twenty values before emptying the list.
 */
#include "settings/RecentList.h"

#include "platform/UserStore.h"

#include <QFileInfo>

namespace {

QString valueName(int i)
{
    return QStringLiteral("RecentBook") + QString::number(i);
}

} // namespace

TRecentList::TRecentList(UserStore &store, int shownCount, OpenBook openBook, QObject *parent)
    : QObject(parent), m_store(store), m_openBook(std::move(openBook))
{
    // Oldest first, so value 0 ends on top.
    for (int i = kMaxEntries - 1; i >= 0; --i) {
        const QString path = m_store.readString(valueName(i));
        if (!path.isEmpty())
            AddBook(path);
    }
    SetShownCount(shownCount);
}

void TRecentList::AddBook(const QString &path)
{
    if (path.isEmpty())
        return;
    m_paths.prepend(path);
    // Searching from 1 skips the copy just prepended; since AddBook keeps paths unique, at most
    // one older copy exists.
    const qsizetype older = m_paths.indexOf(path, 1);
    if (older > 0)
        m_paths.removeAt(older);
    if (m_paths.size() > kMaxEntries)
        m_paths.removeLast();
    emit changed();
}

void TRecentList::RemoveBook(const QString &path)
{
    if (m_paths.removeOne(path))
        emit changed();
}

void TRecentList::SetShownCount(int count)
{
    m_shownCount = std::min(count, int(kMaxEntries));
    emit changed();
}

QString TRecentList::MenuCaption(int index) const
{
    return QLatin1Char('&') + QString::number(index + 1) + QLatin1Char(' ') + ShortenPath(Path(index), kMaxPathLength);
}

bool TRecentList::IsEnabled(int index) const
{
    return IsVisible(index) && QFileInfo(m_paths[index]).isFile();
}

void TRecentList::Choose(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Copied because RemoveBook changes the list the index points into.
    const QString path = m_paths[index];
    if (!QFileInfo(path).isFile()) {
        RemoveBook(path);
        return;
    }
    if (m_openBook)
        m_openBook(path);
}

void TRecentList::Store()
{
    // value(i) gives the empty text past the end, so a list of 3 empties RecentBook3 to
    // RecentBook19.
    for (int i = 0; i < kMaxEntries; ++i)
        m_store.writeString(valueName(i), m_paths.value(i));
    m_store.sync();
    m_paths.clear();
    emit changed();
}

QString TRecentList::ShortenPath(const QString &path, int maxLength, QChar separator)
{
    const qsizetype slash = path.lastIndexOf(separator);
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // The first occurrence of the extension's text goes, as a plain text search would.
        const QString extension = name.mid(dot);
        name.remove(name.indexOf(extension, 0, Qt::CaseInsensitive), extension.size());
    }

    QString head;
    QString rest = path;
    while (true) {
        const qsizetype cut = rest.indexOf(separator);
        if (cut < 0)
            break;
        const QString folder = rest.left(cut + 1);
        rest.remove(0, cut + 1);
        if (name.size() + head.size() + folder.size() < maxLength)
            head += folder;
        else
            break;
    }
    // For "/home/u/books/work.book" and 40, every folder fits and the result is
    // "/home/u/books/work"; "..." appears only when a folder did not fit and another separator
    // still follows it.
    if (rest.contains(separator))
        return head + QStringLiteral("...") + separator + name;
    return head + name;
}
