/*
 * Turns a picture-list file into one pixmap per stored PNG. If the file cannot be read, the list
 * stays empty and keeps the error text instead of throwing, so callers always get a usable list.
 */
#include "gui/ImageList.h"

#include "platform/Error.h"
#include "streams/PictureList.h"

ImageList ImageList::load(const Paths::Locations &files, const QString &name)
{
    ImageList list;
    try {
        const PictureList file = PictureList::readFile(files.graphicsFile(name + QStringLiteral(".res")));
        list.m_width = file.width;
        list.m_height = file.height;
        for (const QByteArray &png : file.pictures) {
            QPixmap pixmap;
            // A picture that is not valid PNG still takes its slot as a null pixmap, so the
            // pictures after it keep their indexes.
            pixmap.loadFromData(png, "PNG");
            list.m_pixmaps.append(pixmap);
        }
    } catch (const QvError &e) {
        list.m_error = e.message();
    }
    return list;
}

QIcon ImageList::icon(int index) const
{
    const QPixmap p = pixmap(index);
    return p.isNull() ? QIcon() : QIcon(p);
}
