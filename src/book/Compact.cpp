/*
 * Makes compacted copies of SQLite database files and checks whether compacting would give space
 * back. CompactDatabase opens the source read-only and has the engine write the copy with VACUUM
 * INTO, removing a partial target on failure. CompactDatabaseFile builds connection strings for it
 * and, with no target, puts the copy in a temporary file and renames it over the source.
 * DatabaseHasFreePages reads the free-page count.
 */
#include "book/Compact.h"

#include "book/Connection.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>

#include <sqlite3.h>

void CompactDatabase(const QString &sourceConnection, const QString &targetConnection)
{
    // Both paths are checked before anything is opened: the source must be a regular file and the
    // target must not exist yet.
    const ConnectionString source = ConnectionString::parse(sourceConnection);
    const ConnectionString target = ConnectionString::parse(targetConnection);
    if (!QFileInfo(source.dataSource).isFile())
        throw QvError(QStringLiteral("Could not find file '%1'.").arg(source.dataSource));
    if (QFileInfo::exists(target.dataSource))
        throw QvError(QStringLiteral("Database '%1' already exists.").arg(target.dataSource));

    sqlite3 *raw = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(source.dataSource).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // The handle is closed on every exit, throws included. sqlite3_open_v2 usually hands back a
    // handle even when it fails, so the error message can still be read from raw.
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        throw QvError(QString::fromUtf8(sqlite3_errmsg(raw)));
    // The file comes straight out of a book: trust nothing its schema says.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The copy takes this connection's sync setting. It is a working copy: a crash loses it
    // whether or not it reached the disk, and the book itself is never touched, so waiting
    // for the disk would buy nothing.
    sqlite3_exec(raw, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);

    sqlite3_stmt *stmt = nullptr;
    QString error;
    // The target path goes in as parameter ?1, so quotes in it cannot break the statement.
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
    if (sqlite3_prepare_v2(raw, "VACUUM INTO ?1", -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray path = QFile::encodeName(target.dataSource);
        sqlite3_bind_text(stmt, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            error = QString::fromUtf8(sqlite3_errmsg(raw));
    } else {
        error = QString::fromUtf8(sqlite3_errmsg(raw));
    }
    sqlite3_finalize(stmt);
    if (!error.isEmpty()) {
        // This removes whatever VACUUM INTO left behind before it failed.
        QFile::remove(target.dataSource);
        throw QvError(error);
    }
}

void CompactDatabaseFile(const QString &source, const QString &target, const QString &password)
{
    QString destination = target;
    const bool temporary = target.isEmpty();
    try {
        if (temporary) {
            QTemporaryFile file(QFileInfo(source).path() + QStringLiteral("/mdbXXXXXX"));
            // The file must outlive the QTemporaryFile object, because only its name is used once
            // this block ends.
            file.setAutoRemove(false);
            if (!file.open())
                return;
            destination = file.fileName();
        }
        // Without this, the existence check in CompactDatabase would refuse the empty temporary
        // file just created.
        QFile::remove(destination); // the engine must create it
        CompactDatabase(ConnectionString::forFile(source, password), ConnectionString::forFile(destination, password));
        if (temporary
            && std::rename(QFile::encodeName(destination).constData(), QFile::encodeName(source).constData()) != 0)
            QFile::remove(destination);
    } catch (...) {
        // A target given by the caller is not removed here; CompactDatabase has already removed
        // its own failed copy.
        if (temporary && !destination.isEmpty())
            QFile::remove(destination);
    }
}

bool DatabaseHasFreePages(const QString &file)
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close_v2);
    // A file that cannot be opened reports true, so the caller goes on to compact it and meets the
    // failure there.
    if (rc != SQLITE_OK)
        return true;
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_stmt *stmt = nullptr;
    bool free = true;
    if (sqlite3_prepare_v2(raw, "PRAGMA freelist_count", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        free = sqlite3_column_int64(stmt, 0) > 0;
    sqlite3_finalize(stmt);
    return free;
}
