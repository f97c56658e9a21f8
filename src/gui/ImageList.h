#pragma once

#include "platform/Paths.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

// A picture list loaded for the widgets: one pixmap per picture index. A list that cannot
// be read is empty; every index then gives a null pixmap, and the window still works.
class ImageList
{
public:
    ImageList() = default;
    // Loads the installation's "graphics/" + name + ".res".
    static ImageList load(const Paths::Locations &files, const QString &name);

    bool isEmpty() const { return m_pixmaps.isEmpty(); }
    int count() const { return int(m_pixmaps.size()); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    QPixmap pixmap(int index) const { return m_pixmaps.value(index); }
    QIcon icon(int index) const;
    // Why the list is empty, when it is.
    const QString &error() const { return m_error; }

private:
    QList<QPixmap> m_pixmaps;
    int m_width = 0;
    int m_height = 0;
    QString m_error;
};
