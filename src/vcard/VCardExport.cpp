/*
 * Reads the contacts of the given ids from the book, feeds them one by one to a VCardWriter and
 * returns the resulting bytes. toFile builds all of these bytes in memory first and only then
 * writes them through QSaveFile, so the target file is replaced only when commit succeeds.
 */
#include "vcard/VCardExport.h"

#include "platform/Error.h"
#include "vcard/BookContacts.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardProgress.h"
#include "vcard/VCardWriter.h"

#include <QSaveFile>

namespace VCardExport {

namespace {

QByteArray write(Connection &connection, const GroupTree &tree, const QList<qint64> &ids, VCardVersion version,
                 IVCardProgress *progress, int *count)
{
    const QList<ContactRecord> contacts = BookContacts::Read(connection, tree, ids);
    VCardWriter writer(version);
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        // Progress is asked at contact 0 and then every 256 contacts; a refusal throws
        // QvSilentAbort before any file is touched.
        if (progress && i % 256 == 0 && !progress->progress(IVCardProgress::Stage::Writing, i, contacts.size()))
            throw QvSilentAbort();
        VCardMapping::write(writer, contacts[i]);
    }
    if (count)
        *count = int(contacts.size());
    return writer.bytes();
}

} // namespace

QByteArray toBytes(Connection &connection, const GroupTree &tree, const QList<qint64> &contactIds, VCardVersion version,
                   IVCardProgress *progress)
{
    return write(connection, tree, contactIds, version, progress, nullptr);
}

int toFile(Connection &connection, const GroupTree &tree, const QList<qint64> &contactIds, const QString &path,
           VCardVersion version, IVCardProgress *progress)
{
    int count = 0;
    const QByteArray bytes = write(connection, tree, contactIds, version, progress, &count);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QvError(QStringLiteral("Cannot create \"%1\": %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // The write error is taken before cancelWriting discards the temporary file, so the
        // message reports why the write failed.
        const QString why = file.errorString();
        file.cancelWriting();
        throw QvError(QStringLiteral("Cannot write \"%1\": %2").arg(path, why));
    }
    if (!file.commit())
        throw QvError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    return count;
}

} // namespace VCardExport
