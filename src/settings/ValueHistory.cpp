/*
 * Keeps per-field lists of typed texts in memory and in files of one line per entry. TValueHistory
 * compares texts through folded(), the lower case of the default locale, both when adding and when
 * matching. TValueHistories maps each Kind to a file in its folder and uses m_loaded to decide
 * whether SaveMRUs may overwrite those files.
 */
#include "settings/ValueHistory.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace {

QString folded(const QString &text)
{
    return QLocale().toLower(text);
}

} // namespace

void TValueHistory::add(const QString &text)
{
    // Only the blank test trims; the text itself is stored untrimmed.
    if (!m_active || text.trimmed().isEmpty())
        return;
    const QString key = folded(text);
    qsizetype found = -1;
    for (qsizetype i = 0; i < m_entries.size() && found < 0; ++i)
        if (folded(m_entries[i]) == key)
            found = i;
    // For ["Oslo", "Rome"], adding "oslo" gives ["Rome", "Oslo"]: the found entry moves to the end
    // with its own case.
    if (found >= 0)
        m_entries.move(found, m_entries.size() - 1);
    else
        m_entries.append(text);
    while (m_entries.size() > kLimit)
        m_entries.removeFirst();
}

QStringList TValueHistory::matches(const QString &typed) const
{
    if (!m_active || typed.isEmpty())
        return {};
    const QString prefix = folded(typed);
    QStringList out;
    for (const QString &entry : m_entries)
        if (folded(entry).startsWith(prefix))
            out.append(entry);
    return out;
}

bool TValueHistory::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QString text = QString::fromUtf8(bytes);
    QStringList lines;
    if (!text.isEmpty()) {
        // Lines end with CR LF; a file edited elsewhere may end them with LF alone.
        lines = text.split(u'\n');
        // Only the one empty piece after a final newline is dropped, so "a\r\n\r\n" reads as "a"
        // and an empty entry.
        if (lines.last().isEmpty())
            lines.removeLast();
        for (QString &line : lines)
            if (line.endsWith(u'\r'))
                line.chop(1);
    }
    m_entries = lines;
    return true;
}

bool TValueHistory::save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &entry : m_entries) {
        bytes += entry.toUtf8();
        bytes += "\r\n";
    }
    // A short write returns before commit, and QSaveFile then discards its temporary file, leaving
    // the old one.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

QString TValueHistories::fileName(Kind kind)
{
    switch (kind) {
    case PhonesNote:
        return QStringLiteral("phones.note.mru.txt");
    case AddressNote:
        return QStringLiteral("address.note.mru.txt");
    case EmailNote:
        return QStringLiteral("email.note.mru.txt");
    case WebNote:
        return QStringLiteral("web.note.mru.txt");
    case Address:
        return QStringLiteral("address.mru.txt");
    case SubscribersNote:
        return QStringLiteral("subscribers.note.mru.txt");
    case KindCount:
        break;
    }
    return {};
}

void TValueHistories::LoadMRUs(bool on)
{
    for (TValueHistory &list : m_lists)
        list.setActive(on);
    if (!on)
        return;
    // Missing files leave their lists as they were, yet m_loaded becomes true, so the next
    // SaveMRUs writes all six files.
    for (Kind kind : {SubscribersNote, PhonesNote, AddressNote, EmailNote, WebNote, Address})
        list(kind).load(path(kind));
    m_loaded = true;
}

void TValueHistories::SaveMRUs()
{
    if (!m_loaded)
        return;
    for (Kind kind : {PhonesNote, AddressNote, EmailNote, WebNote, Address, SubscribersNote})
        if (!list(kind).save(path(kind)))
            return;
}

void TValueHistories::ClearMRUs()
{
    for (TValueHistory &list : m_lists)
        list.clear();
    // Set so that SaveMRUs writes the empty lists even when the files were never loaded.
    m_loaded = true;
    SaveMRUs();
}
