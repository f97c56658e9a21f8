/*
 * Turns a failed book open into a BookError and a BookError into the user's message.
 * fromCurrentException maps the exception being handled by its type, and BookErrorText picks a
 * text by kind, from the language file or the built-in English, and fills in its placeholders.
 */
#include "book/BookError.h"

#include "book/BookFile.h"
#include "settings/Language.h"

#include <exception>

BookError BookError::fromCurrentException()
{
    try {
        // Rethrows the exception being handled, so it may only be called from inside a catch
        // block. BookError comes before QvError because it derives from QvError, and bad_alloc
        // comes before std::exception for the same reason.
        throw;
    } catch (const BookError &e) {
        return e;
    } catch (const QvDiskFull &e) {
        return BookError(TempFolderFull, e.message());
    } catch (const QvError &e) {
        return BookError(Damaged, e.message());
    } catch (const std::bad_alloc &) {
        return BookError(Damaged, QStringLiteral("There is not enough memory."));
    } catch (const std::exception &e) {
        return BookError(Damaged, QString::fromLocal8Bit(e.what()));
    }
}

QString BookErrorText(const TLanguage &language, const BookError &error, const QString &book, const QString &tempFolder)
{
    struct Text
    {
        const char *key;
        const char *english; // when the language file lacks the key
    };
    static const Text texts[] = {
        {"OpenErrorUnreadable", "The book \"%s\" cannot be read."},
        {"OpenErrorNotABook", "The file \"%s\" is not a phone book."},
        {"OpenErrorDamaged", "The book \"%s\" is damaged and cannot be opened. The file has not been changed."},
        {"WrongProfileVersion", "The book \"%s\" has the format version %d.%sThis program can open books up to format "
                                "version %d. Please install a newer version of the program."},
        {"OpenErrorTempFolder", "The book \"%s\" cannot be opened: no working copy of it can be made in the temporary "
                                "folder \"%s\"."},
        {"OpenErrorTempFolderFull", "The book \"%s\" cannot be opened: the temporary folder \"%s\" is full. Make room "
                                    "there and try again."},
        {"OpenErrorUnsupportedDatabase", "The book \"%s\" holds a database of a kind this program cannot read. The "
                                         "file has not been changed."},
        {"OpenErrorConversionFailed", "The book \"%s\" holds a Jet database that could not be converted. The file "
                                      "has not been changed."},
        {"OpenErrorMissing", "The book \"%s\" does not exist."},
    };
    // Indexed by kind, so the entries must stay in the enum's order: Missing is 8 and takes the
    // ninth entry, "OpenErrorMissing".
    const Text &t = texts[error.kind()];
    const QString key = QString::fromLatin1(t.key);
    QList<FormatArg> args = {book};
    // The NewerVersion text has four placeholders (%s %d %s %d): the book, its version, a line
    // break and the highest version this program reads.
    if (error.kind() == BookError::NewerVersion)
        args = {book, qint64(error.version()), QStringLiteral("\n"), qint64(BookFile::kCurrentVersion)};
    else if (error.kind() == BookError::TempFolder || error.kind() == BookError::TempFolderFull)
        args.append(tempFolder);
    // An empty text means the language file lacks the key, and the English text is formatted with
    // the same arguments.
    if (!language.Text(key).isEmpty())
        return language.Format(key, args);
    return Format(QString::fromUtf8(t.english), args);
}
