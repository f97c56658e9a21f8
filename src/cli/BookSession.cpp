#include "cli/BookSession.h"

#include "book/BookFile.h"
#include "book/Upgrade.h"
#include "platform/Error.h"

#include <QFile>
#include <cstdio>

void StderrPrompt::message(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void StderrPrompt::error(const QString &text, const QString &detail)
{
    message(detail.isEmpty() ? text : text + QLatin1Char('\n') + detail);
}

BookSession::BookSession()
{
    if (!m_temp.isValid())
        throw QvError(QStringLiteral("Cannot create a temporary folder: %1").arg(m_temp.errorString()));
    // The same settings and data as the window (an empty folder: where the program finds
    // them); the tool only reads them.
    m_settings.LoadSettings({QString(), m_temp.path(), 1280});
}

void BookSession::open(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QvError(QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw QvError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    m_version = BookFile::ReadVersion(bytes, path);
    const QString db = m_temp.filePath(QStringLiteral("phonedata.mdb"));
    BookFile::Unpack(bytes, m_tree, db, path);
    if (m_version < BookFile::kCurrentVersion) {
        m_storage.OpenDatabase(db, true);
        Upgrade::run(m_storage.connection(), m_version);
        m_storage.CloseDatabase();
    }
    m_storage.OpenDatabase(db, false);
}

void BookSession::save(const QString &path)
{
    if (m_version < BookFile::kCurrentVersion) {
        const QString backup = path + QStringLiteral(".backup");
        QFile::remove(backup);
        if (!QFile::copy(path, backup))
            throw QvError(QStringLiteral("Cannot keep the old book as \"%1\" before rewriting it.").arg(backup));
    }
    try {
        m_storage.SaveGroupExpansion();
    } catch (const QvError &) { // as the program's save: the states are a convenience
    }
    BookFile::Write(path, BookFile::PackArchive(m_tree, m_temp.filePath(QStringLiteral("phonedata.mdb"))));
}
