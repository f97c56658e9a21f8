#include "cli/BookSession.h"

#include "book/BookError.h"
#include "book/BookFile.h"
#include "book/WorkingCopy.h"
#include "platform/Error.h"
#include "platform/ReplaceFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// The language's text for key, or the English one when the language lacks it.
QString textOr(const TLanguage &language, const char *key, const char *english, const QList<FormatArg> &args)
{
    const QString k = QString::fromLatin1(key);
    if (!language.Text(k).isEmpty())
        return language.Format(k, args);
    return Format(QString::fromUtf8(english), args);
}

} // namespace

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
    m_path = path;
    try {
        WorkingCopy::Hooks hooks;
        hooks.stamp = &m_stamp;
        m_opened = WorkingCopy::Open(path, m_tree, db, m_settings, hooks);
        try {
            m_storage.OpenDatabase(db, false);
        } catch (...) {
            throw BookError::fromCurrentException();
        }
    } catch (const BookError &e) {
        // In plain words first, naming the book; the technical reason after it.
        throw QvError(BookErrorText(m_settings.Language, e, path, m_settings.TempFolder) + QLatin1Char('\n')
                      + e.message());
    }
}

void BookSession::save(const QString &command)
{
    try {
        m_storage.SaveGroupExpansion();
    } catch (const QvError &) { // as the program's save: the states are a convenience
    }
    // A book another program has saved since it was read is not replaced: neither is it
    // copied to the backup, which keeps the original of an old book.
    if (BookFile::StillAsExpected(m_stamp, FileStamp::of(m_path))) {
        if (m_opened.needsRewrite()) {
            const QString backup = m_path + QStringLiteral(".backup");
            try {
                ReplaceFile::copy(m_path, backup); // an older backup stays until the new one is complete
            } catch (const QvError &e) {
                throw QvError(QStringLiteral("Cannot keep the old book as \"%1\" before rewriting it: %2")
                                  .arg(backup, e.message()));
            }
        }
        try {
            BookFile::Save(m_path, m_tree, m_work->file(QStringLiteral("phonedata.mdb")), m_stamp);
            return;
        } catch (const BookChangedError &) {
        }
    }
    const TLanguage &lang = m_settings.Language;
    QString kept;
    try {
        kept = keepBeside(command);
    } catch (const QvError &e) {
        throw QvError(
            textOr(lang, "BookChangedNotKept",
                   "The book \"%s\" has been changed by another program while this one worked on it, and is left "
                   "as that program saved it.%sThe result of this run could not be kept: %s",
                   {m_path, QStringLiteral("\n"), e.message()}));
    }
    throw QvError(
        textOr(lang, "BookChangedKeptAside",
               "The book \"%s\" has been changed by another program while this one worked on it, and is left as "
               "that program saved it.%sThe result of this run is kept beside it as \"%s\".",
               {m_path, QStringLiteral("\n"), kept}));
}

// A new book beside the one that was read: "name (command 2026-12-13 10-22-05).book",
// with a number added when that name is taken.
QString BookSession::keepBeside(const QString &command)
{
    const QFileInfo book(m_path);
    // In the folder the book was named with (none: the current one, as the book's name has).
    const QString folder = m_path.contains(u'/') ? book.path() + u'/' : QString();
    const QString suffix = book.suffix().isEmpty() ? QString() : QLatin1Char('.') + book.suffix();
    const QString stem = QStringLiteral("%1 (%2 %3")
                             .arg(book.completeBaseName(), command,
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
    for (int n = 1;; ++n) {
        QString name =
            folder + stem + (n == 1 ? QString() : QStringLiteral(" %1").arg(n)) + QLatin1Char(')') + suffix;
        try {
            BookFile::Save(name, m_tree, m_work->file(QStringLiteral("phonedata.mdb")), BookFile::kNoFile);
            return name;
        } catch (const BookChangedError &) {
            if (n == 1000)
                throw;
        }
    }
}
