#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// A picture list file ("graphics/ilImages16.res" and its kind): a resource-wrapped
// object stream of class "TImageList" whose object name is the list's name. Our own
// payload: Width and Height (integers) and Pictures, a list of byte blocks holding one
// PNG image each, in index order. Keeping every picture a PNG of its own lets the core
// check the files without decoding images; the GUI loads each with QPixmap::loadFromData.
struct PictureList
{
    QByteArray name; // "ilImages16"
    int width = 0;
    int height = 0;
    QList<QByteArray> pictures; // PNG files, index = picture index

    static constexpr char kClassName[] = "TImageList";
    static constexpr char kResourceName[] = "TIMAGELIST";

    // The file bytes. Throws QvError when a picture is no PNG of width x height.
    QByteArray toBytes() const;
    // Reads and checks a file's bytes; throws StreamError when the stream is damaged,
    // QvError when it is no picture list or a picture is no PNG of the list's size.
    static PictureList fromBytes(QByteArrayView data, const QString &source = {});
    // Throws QvError when the file cannot be read.
    static PictureList readFile(const QString &path);

    // Width and height from a PNG's header; false when the bytes are no PNG.
    static bool pngSize(QByteArrayView png, int &width, int &height);
};
