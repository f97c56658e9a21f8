#include "settings/PhoneMasks.h"

#include "platform/Error.h"

#include <QFile>

namespace PhoneMasks {

QStringList Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw QvError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));

    QStringList lines;
    while (lines.size() < kMaxLines && !file.atEnd()) {
        QByteArray bytes = file.readLine(kMaxLineLength + 2); // reads at most one less than asked
        if (bytes.size() > kMaxLineLength && !bytes.endsWith('\n')) {
            // An endless line: keep its start and skip the rest of it in small steps.
            while (!file.atEnd() && !file.readLine(qint64(64) * 1024).endsWith('\n')) {
            }
        }
        const QString line = QString::fromUtf8(bytes).left(kMaxLineLength).trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QString MaskOfLine(const QString &line)
{
    const qsizetype at = line.indexOf(QLatin1String("|| "));
    return at < 0 ? line : line.mid(at + 3);
}

} // namespace PhoneMasks
