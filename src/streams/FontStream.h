#pragma once

#include "platform/FontSpec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class ObjectWriter;
class ObjectReader;

// Fonts inside object streams, and the two font files of the main window
// ("gridfont.settings", "gridtitlefont.settings").
namespace FontStream {

// Writes Charset, Color, Height, Name, Orientation (when not 0), Pitch (when not
// fpDefault) and Style, each name prefixed with `prefix` (for example "Font.").
// Charset and Color go out as identifiers where the tables have one.
void writeFontProperties(ObjectWriter &writer, QByteArrayView prefix, const FontSpec &font);

// Reads the value of the font property `name` (without its prefix) into `font`.
// Returns false, consuming nothing, when `name` is no font property. A value of the
// wrong kind or an unknown identifier is an invalid-format error.
bool readFontProperty(ObjectReader &reader, QByteArrayView name, FontSpec &font);

inline constexpr char kFontFileResourceName[] = "TFONTDIALOG";

// The bytes of a font file: resource-wrapped stream of ("TFontDialog", "dlgSelectFont")
// with the font, Options [fdEffects, fdApplyButton], Left 408 and Top 432.
QByteArray fontFileBytes(const FontSpec &font);

// Reads a font file's bytes. Only Font.Charset, Font.Color, Font.Height, Font.Name and
// Font.Style are taken into `base`; everything else is read and ignored. Throws
// StreamError for a damaged file.
FontSpec readFontFileBytes(QByteArrayView data, const FontSpec &base, const QString &source = {});

// Writes the file through a temporary file and a rename, so a failed write leaves the
// old file as it was. Throws QvError naming the file and the reason.
void WriteFontFile(const QString &path, const FontSpec &font);
// Throws QvError when the file cannot be read, StreamError when it is damaged.
FontSpec ReadFontFile(const QString &path, const FontSpec &base);

} // namespace FontStream
