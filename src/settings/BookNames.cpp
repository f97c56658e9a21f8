#include "settings/BookNames.h"

#include <QDir>
#include <QFileInfo>

QString ResolveBookName(const QString &name, const QString &programFolder)
{
    if (name.isEmpty())
        return name;
    if (name.startsWith(QLatin1String(".\\"))) {
        QString rest = name.mid(2);
        rest.replace(u'\\', u'/');
        return QDir::cleanPath(programFolder + rest);
    }
    if (QDir::isAbsolutePath(name) && QDir::cleanPath(name) == name)
        return name;
    const QFileInfo info(QDir::current().absoluteFilePath(name));
    // The folder is resolved as the system resolves it (a "..", after a link, leads out
    // of the link's target); the file part stays as given, so a link to a book stays the
    // link.
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return folder == QLatin1String("/") ? folder + info.fileName() : folder + u'/' + info.fileName();
}
