/*
 * Puts "/etc/localtime" into TZ only when TZ is unset and that file exists.
 */
#include "platform/TimeZone.h"

#include <QFileInfo>
#include <QtGlobal>

void PinLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
}
