#pragma once

#include <QString>

// Jet's CompactDatabase: writes a compacted copy of the source database to the target,
// which must not exist. Both are connection strings ("Provider=...;Data Source=<path>").
// Throws QvError with the engine's message; a failed copy is removed. The copy is not
// flushed to disk: it serves working copies, which a crash loses anyway.
void CompactDatabase(const QString &sourceConnection, const QString &targetConnection);

// Compacts a database file. With no target the copy goes to a new unique temporary file
// ("mdb" prefix) in the source's folder and then takes the source's place; the swap is
// one rename, so the source is never missing. A password, when given, is added to both
// connection strings (and has no effect on SQLite files). Every failure is ignored and
// leaves the source as it was; a temporary copy is removed.
void CompactDatabaseFile(const QString &source, const QString &target = {}, const QString &password = {});

// True when the database file has free pages, the space compaction gives back; also
// true when the file cannot be read (compaction then decides, silently).
bool DatabaseHasFreePages(const QString &file);
