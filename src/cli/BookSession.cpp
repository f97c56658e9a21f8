#include "cli/BookSession.h"

#include "book/BookError.h"
#include "book/BookFile.h"
#include "book/WorkingCopy.h"
#include "platform/Error.h"
#include "platform/ReplaceFile.h"

#include <QDir>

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
    // The working folder is made and cleaned up as the window's are: what a killed run
    // left behind (a copy of a whole book) goes with the next run of either.
    m_work = WorkFolder::afterCleanup(QDir::tempPath());
    // The same settings and data as the window (an empty folder: where the program finds
    // them); the tool only reads them.
    m_settings.LoadSettings({QString(), m_work->path(), 1280});
}

void BookSession::open(const QString &path)
{
    const QString db = m_work->file(QStringLiteral("phonedata.mdb"));
    try {
        m_opened = WorkingCopy::Open(path, m_tree, db, m_settings);
        try {
            m_storage.OpenDatabase(db, false);
        } catch (...) {
            throw BookError::fromCurrentException();
        }
    } catch (const BookError &e) {
        // In plain words first, naming the book; the technical reason after it.
        throw QvError(BookErrorText(m_settings.Language, e, path, m_settings.TempFolder) + QLatin1Char('\n') + e.message());
    }
}

void BookSession::save(const QString &path)
{
    if (m_opened.needsRewrite()) {
        const QString backup = path + QStringLiteral(".backup");
        try {
            ReplaceFile::copy(path, backup); // an older backup stays until the new one is complete
        } catch (const QvError &e) {
            throw QvError(QStringLiteral("Cannot keep the old book as \"%1\" before rewriting it: %2").arg(backup, e.message()));
        }
    }
    try {
        m_storage.SaveGroupExpansion();
    } catch (const QvError &) { // as the program's save: the states are a convenience
    }
    BookFile::Save(path, m_tree, m_work->file(QStringLiteral("phonedata.mdb")));
}
