#include "book/WorkingCopy.h"

#include "book/BookError.h"
#include "book/Compact.h"
#include "book/Connection.h"
#include "book/Upgrade.h"
#include "platform/Error.h"
#include "settings/Settings.h"

#include <QFile>

namespace WorkingCopy {

Opened Open(const QString &path, GroupTree &tree, const QString &databasePath, TSettings &settings, const Hooks &hooks)
{
    Opened opened;
    opened.version = BookFile::Load(path, tree, databasePath, hooks.stamp, &opened.database);
    try {
        if (opened.database == DatabaseKind::Jet) {
            // The Jet bytes go aside; the converter writes our database where the book's
            // database is expected.
            const QString jet = databasePath + QStringLiteral(".jet");
            if (!QFile::rename(databasePath, jet))
                throw BookError(BookError::TempFolder,
                                QStringLiteral("Cannot rename the working file \"%1\".").arg(databasePath));
            try {
                JetConversion::Convert(jet, databasePath, path, hooks.conversionProgress);
            } catch (...) {
                QFile::remove(jet);
                throw;
            }
            QFile::remove(jet);
        } else if (DatabaseHasFreePages(databasePath)) {
            // Compaction gives back free pages; a database without any (every book this
            // program saved since its last deletion, every converted one) would only be
            // copied page for page.
            CompactDatabaseFile(databasePath);
        }

        const bool upgrade = opened.version < BookFile::kCurrentVersion;
        if (upgrade || opened.database == DatabaseKind::Jet) {
            Connection connection;
            connection.openFile(databasePath, settings.BookPassword);
            // A book's own database is outside input; one the converter has just written is
            // checked when the data module opens it.
            if (opened.database == DatabaseKind::SQLite)
                connection.checkIntegrity();
            if (upgrade)
                Upgrade::run(connection, opened.version);
            else
                // Our books delete a contact's data rows with the contact; the Jet file's
                // tables carry no such rule, and without it a new contact that gets the id
                // of a deleted one would show the deleted one's rows as its own.
                Upgrade::addDeleteRule(connection);
            connection.close();
        }
        if (opened.version < 4)
            settings.PhoneMask = Upgrade::phoneMaskForVersion4(settings.PhoneMask);
    } catch (const QvSilentAbort &) {
        throw;
    } catch (...) {
        throw BookError::fromCurrentException();
    }
    return opened;
}

QString DatabaseName(DatabaseKind kind)
{
    return kind == DatabaseKind::Jet ? QStringLiteral("Jet 4") : QStringLiteral("SQLite");
}

} // namespace WorkingCopy
