/*
 * Names a byte count in the largest unit that divides it exactly: 8388608 gives "8 MiB", 1536
 * gives "1536 bytes".
 */
#include "vcard/VCardLimits.h"

QString VCardLimits::sizeText(qsizetype bytes)
{
    constexpr qsizetype kKiB = 1024, kMiB = kKiB * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / kMiB);
    if (bytes >= kKiB && bytes % kKiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / kKiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}
