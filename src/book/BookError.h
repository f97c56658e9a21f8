#pragma once

#include "platform/Error.h"

class TLanguage;

// Why a book could not be opened, in the terms the user is told; the message is the
// technical reason (shown as the detail).
class BookError : public QvError
{
public:
    enum Kind {
        Unreadable,          // the file cannot be read (permissions, a failing medium)
        NotABook,            // no phone book at all: another kind of file, not a regular file
        Damaged,             // a phone book whose archive, tree or database is broken
        NewerVersion,        // made by a newer program: version() tells which format
        TempFolder,          // the working copy cannot be made in the temporary folder
        TempFolderFull,      // ... because the temporary folder is full
        UnsupportedDatabase, // a book whose database is of a kind this program cannot read
        ConversionFailed,    // a book with a Jet database that the converter could not convert
        Missing,             // no file of that name
    };

    BookError(Kind kind, QString reason, qint32 version = 0)
        : QvError(std::move(reason)), m_kind(kind), m_version(version)
    {}
    Kind kind() const noexcept { return m_kind; }
    qint32 version() const noexcept { return m_version; }

    // The error a failure of the database stage of an open stands for: a full disk is a
    // full temporary folder, a BookError stays as it is, anything else means the book's
    // database is damaged. Call inside a catch block.
    static BookError fromCurrentException();

private:
    Kind m_kind;
    qint32 m_version;
};

// The message for the user: names the book and says in plain words what is wrong (from the
// language file; the English text when the language lacks the key).
QString BookErrorText(const TLanguage &language, const BookError &error, const QString &book,
                      const QString &tempFolder);

// A save found the book no longer the file its writer read or last wrote (or, where there
// was none, a file): another program saved it meanwhile. The file is left as it is; the
// message names it.
class BookChangedError : public QvError
{
public:
    using QvError::QvError;
};
