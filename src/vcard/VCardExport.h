#pragma once

#include "vcard/VCard.h"

#include <QByteArray>
#include <QList>
#include <QString>

class Connection;
class GroupTree;
class IVCardProgress;

// Writes contacts of the open book as vCards: one card per contact, in the order of the
// ids given (an id twice is written once). Throws QvError on database failures;
// cancelling through the progress throws QvSilentAbort.
namespace VCardExport {

inline const QString kMimeType = QStringLiteral("text/vcard");
inline const QString kFileFilter = QStringLiteral("vCard files (*.vcf)");
inline const QString kExtension = QStringLiteral("vcf");

QByteArray toBytes(Connection &connection, const GroupTree &tree, const QList<qint64> &contactIds,
                   VCardVersion version = VCardVersion::V4_0, IVCardProgress *progress = nullptr);

// Replaces the file only once every card is written (a failure leaves the old file).
// Throws QvError naming the file and the reason. Returns the number of cards written.
int toFile(Connection &connection, const GroupTree &tree, const QList<qint64> &contactIds, const QString &path,
           VCardVersion version = VCardVersion::V4_0, IVCardProgress *progress = nullptr);

} // namespace VCardExport
