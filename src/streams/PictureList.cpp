/*
 * Converts a PictureList to the bytes of its file and back. toBytes checks every picture with
 * pngSize, opens the resource header through ResourceWrapper::begin, writes one object with Width,
 * Height and a Pictures list of binary blocks, and lets ResourceWrapper::end fill in the length.
 * fromBytes runs the same path backwards: ResourceWrapper::read finds where the stream starts, an
 * ObjectReader reads header and properties, and the same PNG check runs on the result.
 */
#include "streams/PictureList.h"

#include "streams/ObjectStream.h"
#include "streams/ResourceWrapper.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Messages name the source when one was given, otherwise a generic label.
QString describe(const QString &source)
{
    return source.isEmpty() ? QStringLiteral("picture list") : source;
}

} // namespace

bool PictureList::pngSize(QByteArrayView png, int &width, int &height)
{
    // Signature (8), IHDR chunk length (4) and type (4), then width and height.
    if (png.size() < 24 || png.first(8) != QByteArrayView(kPngSignature, 8) || png.sliced(12, 4) != "IHDR")
        return false;
    // The IHDR fields are big-endian: a 16 x 16 picture has 00 00 00 10 at bytes 16 and at bytes
    // 20.
    const quint32 w = qFromBigEndian<quint32>(png.data() + 16);
    const quint32 h = qFromBigEndian<quint32>(png.data() + 20);
    // Zero and anything above the largest int count as no PNG, so the int conversion below cannot
    // turn negative.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

QByteArray PictureList::toBytes() const
{
    // Every picture is checked before a byte is written, so a bad one throws without leaving a
    // half-built file.
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        int w = 0, h = 0;
        if (!pngSize(pictures[i], w, h) || w != width || h != height)
            throw QvError(QStringLiteral("%1: picture %2 is no PNG of %3 x %4 pixels")
                              .arg(QString::fromLatin1(name))
                              .arg(i)
                              .arg(width)
                              .arg(height));
    }
    QByteArray out;
    // The offset of the length field is kept so that end can fill it in once the stream is
    // complete.
    const qsizetype lengthField = ResourceWrapper::begin(out, QString::fromLatin1(kResourceName));
    ObjectWriter w(out);
    w.writeSignature();
    w.beginObject(kClassName, name);
    w.writeIntegerProperty("Width", width);
    w.writeIntegerProperty("Height", height);
    w.writeName("Pictures");
    w.beginList();
    for (const QByteArray &png : pictures)
        w.writeBinary(png);
    w.endList();
    // The object closes with two zero bytes: one ends the property list, one the empty child list.
    w.endProperties();
    w.endChildren();
    ResourceWrapper::end(out, lengthField);
    return out;
}

PictureList PictureList::fromBytes(QByteArrayView data, const QString &source)
{
    const ResourceWrapper::Header header = ResourceWrapper::read(data, source);
    // The reader sees only the stream after the resource header; the header's length field is not
    // consulted.
    ObjectReader r(data.sliced(header.streamOffset), source);
    r.readSignature();
    const ObjectHeader object = r.readObjectHeader();
    if (object.className != kClassName)
        throw QvError(QStringLiteral("%1: holds a \"%2\", not a picture list")
                          .arg(describe(source), QString::fromLatin1(object.className)));

    PictureList list;
    list.name = object.objectName;
    bool sawPictures = false;
    QByteArray name;
    // Properties may come in any order; unknown ones are skipped whole, and a repeated Pictures
    // property replaces the earlier list.
    while (r.readPropertyName(name)) {
        if (name == "Width") {
            list.width = r.readInteger32();
        } else if (name == "Height") {
            list.height = r.readInteger32();
        } else if (name == "Pictures") {
            sawPictures = true;
            list.pictures.clear();
            r.beginList();
            while (!r.atEndOfList())
                list.pictures.append(r.readBinary());
        } else {
            r.skipValue();
        }
    }
    r.skipChildren();

    // Width and height start at 0, so a missing size fails here; a Pictures list that is present
    // but empty passes.
    if (list.width <= 0 || list.height <= 0 || !sawPictures)
        throw QvError(QStringLiteral("%1: the picture list lacks its size or its pictures").arg(describe(source)));
    for (qsizetype i = 0; i < list.pictures.size(); ++i) {
        int w = 0, h = 0;
        if (!pngSize(list.pictures[i], w, h) || w != list.width || h != list.height)
            throw QvError(QStringLiteral("%1: picture %2 is no PNG of %3 x %4 pixels")
                              .arg(describe(source))
                              .arg(i)
                              .arg(list.width)
                              .arg(list.height));
    }
    return list;
}

PictureList PictureList::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QvError(QStringLiteral("Cannot open the picture list %1: %2").arg(path, file.errorString()));
    return fromBytes(file.readAll(), QFileInfo(path).fileName());
}
