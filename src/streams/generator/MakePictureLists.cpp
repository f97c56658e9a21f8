// Build step: packs the PNG pictures named in a list file into the picture-list files
// of the installation ("graphics/ilImages16.res" and the rest).
//
//   qv_make_picture_lists <list file> <picture folder> <output folder>
//
// Each line of the list file: the list's name, its picture size, then one PNG file per
// picture index. Blank lines and lines starting with "#" are skipped.

#include "platform/Error.h"
#include "streams/PictureList.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw QvError(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw QvError(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <list file> <picture folder> <output folder>\n", argv[0]);
        return 2;
    }
    const QString listFile = QString::fromLocal8Bit(argv[1]);
    const QDir pictures(QString::fromLocal8Bit(argv[2]));
    const QDir output(QString::fromLocal8Bit(argv[3]));
    try {
        if (!output.exists() && !QDir().mkpath(output.path()))
            throw QvError(QStringLiteral("cannot create %1").arg(output.path()));
        const QStringList lines = QString::fromUtf8(readFile(listFile)).split(QLatin1Char('\n'));
        for (int n = 0; n < lines.size(); ++n) {
            const QString line = lines[n].trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool ok = false;
            const int size = fields.size() >= 2 ? fields[1].toInt(&ok) : 0;
            if (fields.size() < 3 || !ok || size <= 0)
                throw QvError(
                    QStringLiteral("%1, line %2: expected a name, a size and pictures").arg(listFile).arg(n + 1));

            PictureList list;
            list.name = fields[0].toLatin1();
            list.width = list.height = size;
            for (int i = 2; i < fields.size(); ++i)
                list.pictures.append(readFile(pictures.filePath(fields[i])));
            const QByteArray bytes = list.toBytes();
            // What we wrote must read back as the same list.
            const PictureList check = PictureList::fromBytes(bytes);
            if (check.pictures != list.pictures || check.name != list.name)
                throw QvError(QStringLiteral("%1 does not read back").arg(fields[0]));
            writeFile(output.filePath(fields[0] + QStringLiteral(".res")), bytes);
        }
    } catch (const QvError &e) {
        std::fprintf(stderr, "qv_make_picture_lists: %s\n", e.what());
        return 1;
    }
    return 0;
}
