#pragma once

#include "book/BookFile.h"
#include "book/JetConversion.h"

#include <QString>

class GroupTree;
class TSettings;

// The one way a book becomes a working database ready for the data module, used by the
// window, the command-line tool and printing alike: the book is unpacked, a Jet database
// converted (in a child process), the database compacted when that gives space back, and
// the database of an older format upgraded, the phone mask setting following the upgrade
// to format 4. The book file is only read.
namespace WorkingCopy {

struct Opened
{
    qint32 version = 0;
    DatabaseKind database = DatabaseKind::SQLite;
    // A book the current format must be written over (an older version, or a Jet
    // database, which a program that reads only Jet could no longer read once saved):
    // its original is copied to a backup before it is saved.
    bool needsRewrite() const { return version < BookFile::kCurrentVersion || database == DatabaseKind::Jet; }
};

struct Hooks
{
    FileStamp *stamp = nullptr;                 // the stamp of the book file that was read
    JetConversion::Progress conversionProgress; // while a Jet database is converted
};

// Opens the book at path into the tree and the new file databasePath, whose folder must be
// private to this open (the Jet database passes through it). Throws BookError; the working
// files may then be left in that folder, for its owner to remove.
Opened Open(const QString &path, GroupTree &tree, const QString &databasePath, TSettings &settings,
            const Hooks &hooks = {});

// How the database of a book is called where the user is told: "SQLite" or "Jet 4".
QString DatabaseName(DatabaseKind kind);

} // namespace WorkingCopy
