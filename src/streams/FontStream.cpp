/*
 * Writes and reads a font as named properties of an object stream, and builds and parses the font
 * files. A font file is a resource wrapper around a stream holding one TFontDialog object.
 * writeFontProperties and readFontProperty are the two halves for one font. fontFileBytes and
 * readFontFileBytes wrap them with the object header and the dialog's other properties, and
 * WriteFontFile and ReadFontFile add the file access. Reading starts from a base FontSpec, so
 * anything the stream lacks keeps the base value.
 */
#include "streams/FontStream.h"

#include "streams/FontIdents.h"
#include "streams/ObjectStream.h"
#include "streams/ResourceWrapper.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace FontStream {

namespace {

// Builds a property name such as "Font.Charset" from the prefix and a fixed suffix.
QByteArray joined(QByteArrayView prefix, const char *name)
{
    QByteArray full(prefix.data(), prefix.size());
    full.append(name);
    return full;
}

} // namespace

void writeFontProperties(ObjectWriter &writer, QByteArrayView prefix, const FontSpec &font)
{
    writer.writeName(joined(prefix, "Charset"));
    // A charset with a table name goes out as that identifier and any other as its number;
    // readFontProperty accepts both forms by peeking at the value kind.
    if (const auto ident = FontIdents::charsetToIdent(font.charset))
        writer.writeIdent(*ident);
    else
        writer.writeInteger(font.charset);

    writer.writeName(joined(prefix, "Color"));
    // Colours without a name are written as signed 32-bit integers: the unnamed system colour
    // 0xFF000019 goes out as -16777191, and readFontProperty's uint32_t cast turns it back into
    // 0xFF000019.
    if (const auto ident = FontIdents::colorToIdent(font.color))
        writer.writeIdent(*ident);
    else
        writer.writeInteger(qint32(font.color));

    writer.writeIntegerProperty(joined(prefix, "Height"), font.height);
    writer.writeStringProperty(joined(prefix, "Name"), font.name);
    // Orientation and pitch are left out at their defaults, while Style is always written, as an
    // empty set when no flag is on.
    if (font.orientation != 0)
        writer.writeIntegerProperty(joined(prefix, "Orientation"), font.orientation);
    if (font.pitch != FontSpec::fpDefault)
        writer.writeIdentProperty(joined(prefix, "Pitch"), FontIdents::pitchToIdent(font.pitch));

    QList<QByteArray> style;
    // The flag order must match kStyleNames, which gives each flag its element name.
    const bool flags[] = {font.bold, font.italic, font.underline, font.strikeOut};
    for (int i = 0; i < 4; ++i)
        if (flags[i])
            style.append(FontIdents::kStyleNames[i]);
    writer.writeSetProperty(joined(prefix, "Style"), style);
}

bool readFontProperty(ObjectReader &reader, QByteArrayView name, FontSpec &font)
{
    // name arrives without its prefix; an unknown name falls through to the last branch and
    // returns false before any value is read.
    if (name == "Charset") {
        if (reader.peekKind() == ValueKind::Ident) {
            const QByteArray ident = reader.readIdent();
            const auto value = FontIdents::identToCharset(ident);
            if (!value)
                reader.fail(StreamError::InvalidFormat,
                            QStringLiteral("unknown charset \"%1\"").arg(QString::fromLatin1(ident)));
            font.charset = *value;
        } else {
            font.charset = reader.readInteger32();
        }
    } else if (name == "Color") {
        if (reader.peekKind() == ValueKind::Ident) {
            const QByteArray ident = reader.readIdent();
            const auto value = FontIdents::identToColor(ident);
            if (!value)
                reader.fail(StreamError::InvalidFormat,
                            QStringLiteral("unknown colour \"%1\"").arg(QString::fromLatin1(ident)));
            font.color = *value;
        } else {
            font.color = uint32_t(reader.readInteger32());
        }
    } else if (name == "Height") {
        font.height = reader.readInteger32();
    } else if (name == "Name") {
        font.name = reader.readString();
    } else if (name == "Orientation") {
        font.orientation = reader.readInteger32();
    } else if (name == "Pitch") {
        const QByteArray ident = reader.readIdent();
        const auto value = FontIdents::identToPitch(ident);
        if (!value)
            reader.fail(StreamError::InvalidFormat,
                        QStringLiteral("unknown pitch \"%1\"").arg(QString::fromLatin1(ident)));
        font.pitch = FontSpec::Pitch(*value);
    } else if (name == "Style") {
        const QList<QByteArray> elements = reader.readSet();
        // All four flags are rebuilt from the set, so a style missing from the set is cleared, not
        // kept from the font passed in.
        bool flags[4] = {};
        for (const QByteArray &e : elements) {
            const qsizetype i = FontIdents::kStyleNames.indexOf(e);
            if (i < 0)
                reader.fail(StreamError::InvalidFormat,
                            QStringLiteral("unknown font style \"%1\"").arg(QString::fromLatin1(e)));
            flags[i] = true;
        }
        font.bold = flags[0];
        font.italic = flags[1];
        font.underline = flags[2];
        font.strikeOut = flags[3];
    } else {
        return false;
    }
    return true;
}

QByteArray fontFileBytes(const FontSpec &font)
{
    QByteArray out;
    // begin returns the position of the wrapper's length field, and end needs that position once
    // the whole stream is written, so the two calls must enclose all writing.
    const qsizetype lengthField = ResourceWrapper::begin(out, QString::fromLatin1(kFontFileResourceName));
    ObjectWriter w(out);
    w.writeSignature();
    w.beginObject("TFontDialog", "dlgSelectFont");
    writeFontProperties(w, "Font.", font);
    w.writeSetProperty("Options", {"fdEffects", "fdApplyButton"});
    // Left and Top are fixed numbers written into every file; readFontFileBytes skips them because
    // they lack the "Font." prefix.
    w.writeIntegerProperty("Left", 408);
    w.writeIntegerProperty("Top", 432);
    // The object has properties only: endProperties closes them and endChildren closes an empty
    // child list.
    w.endProperties();
    w.endChildren();
    ResourceWrapper::end(out, lengthField);
    return out;
}

FontSpec readFontFileBytes(QByteArrayView data, const FontSpec &base, const QString &source)
{
    const ResourceWrapper::Header header = ResourceWrapper::read(data, source);
    // The stream starts at the offset given by the wrapper header, and source names the file in
    // reader errors.
    ObjectReader r(data.sliced(header.streamOffset), source);
    r.readSignature();
    r.readObjectHeader();
    FontSpec read = base;
    QByteArray name;
    while (r.readPropertyName(name)) {
        // Only names starting with "Font." are offered to readFontProperty, with those five
        // characters cut off. Other names, and Font. names it does not know, are passed over with
        // skipValue so reading can go on.
        if (!(name.startsWith("Font.") && readFontProperty(r, QByteArrayView(name).sliced(5), read)))
            r.skipValue();
    }
    r.skipChildren();

    // The dialog keeps orientation and pitch of its own; a file only brings these five.
    FontSpec result = base;
    // Orientation and pitch read from the file land only in read and are dropped here.
    result.charset = read.charset;
    result.color = read.color;
    result.height = read.height;
    result.name = read.name;
    result.bold = read.bold;
    result.italic = read.italic;
    result.underline = read.underline;
    result.strikeOut = read.strikeOut;
    return result;
}

void WriteFontFile(const QString &path, const FontSpec &font)
{
    const QByteArray bytes = fontFileBytes(font);
    // QSaveFile writes to a temporary file, and the target is replaced only by commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QvError(QStringLiteral("Cannot write the font file %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // The reason is taken before cancelWriting, and the throw leaves commit uncalled, so the
        // old file stays.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw QvError(QStringLiteral("Cannot write the font file %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw QvError(QStringLiteral("Cannot write the font file %1: %2").arg(path, file.errorString()));
}

FontSpec ReadFontFile(const QString &path, const FontSpec &base)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QvError(QStringLiteral("Cannot open the font file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Stream errors name only the file name, not the full path.
    return readFontFileBytes(bytes, base, QFileInfo(path).fileName());
}

} // namespace FontStream
