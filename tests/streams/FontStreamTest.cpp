/*
 * Tests FontStream, which writes a font as a font file and reads it back, and FontIdents, which
 * maps charset and colour numbers to identifier names. A font file is a wrapper header that
 * carries the stream's byte length, followed by an object stream. That stream holds a signature,
 * class and object names, the font properties and fixed dialog properties. The tests build the
 * expected bytes by hand with the Bytes builder and compare hex dumps. Reading takes name, height,
 * charset, colour and style from the file, skips any other property and keeps the rest of the
 * FontSpec passed as base.
 */
#include "streams/FontStream.h"
#include "StreamBytes.h"
#include "streams/FontIdents.h"
#include "streams/ObjectStream.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The reference font, used as the expected result by several tests.
FontSpec tahoma()
{
    FontSpec f;
    f.name = QStringLiteral("Tahoma");
    // In the stream -11 appears as the byte 0xF5, its two's complement.
    f.height = -11;
    f.color = 0xFF000008u; // clWindowText
    f.charset = 1;         // DEFAULT_CHARSET
    return f;
}

// The object stream of a font file, built by hand from the layout.
QByteArray fontFileStream(const QByteArray &fontRecords)
{
    // Everything after the font records is the same in every file: the Options set, Left 408, Top
    // 432 and two zero bytes at the end.
    return Bytes()
        .raw("TPF0")
        .ss("TFontDialog")
        .ss("dlgSelectFont")
        .raw(fontRecords)
        .prop("Options")
        .raw({0x0B})
        .ss("fdEffects")
        .ss("fdApplyButton")
        .raw({0x00})
        .prop("Left")
        .raw({0x03})
        .u16(408)
        .prop("Top")
        .raw({0x03})
        .u16(432)
        .raw({0x00, 0x00});
}

// Puts the header in front: the class name in capitals and the stream's length as a 32-bit value,
// so a stream of another length gets a different header.
QByteArray wrapped(const QByteArray &stream)
{
    return Bytes()
        .raw({0xFF, 0x0A, 0x00})
        .raw("TFONTDIALOG")
        .raw({0x00, 0x30, 0x10})
        .i32(qint32(stream.size()))
        .raw(stream);
}

} // namespace

TEST(FontFile, TahomaIsWrittenByteForByte)
{
    // Font properties come in alphabetical order, and charset and colour are written as identifier
    // names because both values have one.
    const QByteArray stream = fontFileStream(Bytes()
                                                 .prop("Font.Charset")
                                                 .ident("DEFAULT_CHARSET")
                                                 .prop("Font.Color")
                                                 .ident("clWindowText")
                                                 .prop("Font.Height")
                                                 .raw({0x02, 0xF5})
                                                 .prop("Font.Name")
                                                 .raw({0x06})
                                                 .ss("Tahoma")
                                                 .prop("Font.Style")
                                                 .raw({0x0B, 0x00}));
    // Comparing hex with spaces makes a failure show the bytes where the two differ.
    EXPECT_EQ(FontStream::fontFileBytes(tahoma()).toHex(' '), wrapped(stream).toHex(' '));
}

TEST(FontFile, OptionalPropertiesAndIntegerFallbacks)
{
    FontSpec f = tahoma();
    // Values without a name are written as numbers instead: the charset as a small integer, the
    // colour as a 32-bit one.
    f.charset = 100;      // no identifier
    f.color = 0x00123456; // no identifier
    // Orientation and pitch appear only when set away from their defaults, placed between Name and
    // Style as the alphabetical order puts them.
    f.orientation = 900;
    f.pitch = FontSpec::fpFixed;
    // The style lists its set flags by name, bold before strike-out.
    f.bold = f.strikeOut = true;
    const QByteArray stream = fontFileStream(Bytes()
                                                 .prop("Font.Charset")
                                                 .int8(100)
                                                 .prop("Font.Color")
                                                 .raw({0x04})
                                                 .i32(0x00123456)
                                                 .prop("Font.Height")
                                                 .raw({0x02, 0xF5})
                                                 .prop("Font.Name")
                                                 .raw({0x06})
                                                 .ss("Tahoma")
                                                 .prop("Font.Orientation")
                                                 .raw({0x03})
                                                 .u16(900)
                                                 .prop("Font.Pitch")
                                                 .ident("fpFixed")
                                                 .prop("Font.Style")
                                                 .raw({0x0B})
                                                 .ss("fsBold")
                                                 .ss("fsStrikeOut")
                                                 .raw({0x00}));
    EXPECT_EQ(FontStream::fontFileBytes(f).toHex(' '), wrapped(stream).toHex(' '));
}

TEST(FontFile, ReadsTheFiveFontValuesAndSkipsTheRest)
{
    FontSpec written = tahoma();
    written.charset = 204;
    written.color = 0x000000FF;
    written.italic = written.underline = true;
    written.orientation = 450;
    written.pitch = FontSpec::fpVariable;

    FontSpec base; // Arial Narrow -17
    // A non-default orientation, to show that the result keeps the base's value.
    base.orientation = 10;
    const FontSpec read = FontStream::readFontFileBytes(FontStream::fontFileBytes(written), base);
    EXPECT_EQ(read.name, QStringLiteral("Tahoma"));
    EXPECT_EQ(read.height, -11);
    EXPECT_EQ(read.charset, 204);
    EXPECT_EQ(read.color, 0x000000FFu);
    EXPECT_TRUE(read.italic && read.underline && !read.bold && !read.strikeOut);
    // Orientation and pitch are not taken from the file.
    EXPECT_EQ(read.orientation, 10);
    EXPECT_EQ(read.pitch, FontSpec::fpDefault);

    // Written again, it gives the same bytes as the first file.
    FontSpec again = read;
    again.orientation = written.orientation;
    again.pitch = written.pitch;
    // Copying orientation and pitch back makes the spec equal to the written one again, so equal
    // bytes show that the five values read are complete and unchanged.
    EXPECT_EQ(FontStream::fontFileBytes(again), FontStream::fontFileBytes(written));
}

TEST(FontFile, UnusedPropertiesOfAnyKindAreSkipped)
{
    // A stream with properties of several kinds before, between and after the font ones; none of
    // them may stop the reader or change the result.
    const QByteArray stream = Bytes()
                                  .raw("TPF0")
                                  .ss("TFontDialog")
                                  .ss("dlgSelectFont")
                                  .prop("Left")
                                  .raw({0x03})
                                  .u16(408)
                                  .prop("Font.Name")
                                  .raw({0x06})
                                  .ss("Courier")
                                  .prop("Font.Size")
                                  .int8(9)
                                  .prop("HelpContext")
                                  .raw({0x0E, 0x01})
                                  .prop("X")
                                  .int8(1)
                                  .raw({0x00, 0x00})
                                  .prop("Font.Height")
                                  .raw({0x02, 0xF0})
                                  .raw({0x00, 0x00});
    const FontSpec read = FontStream::readFontFileBytes(wrapped(stream), FontSpec());
    EXPECT_EQ(read.name, QStringLiteral("Courier"));
    // Font.Size is ignored; the height comes only from Font.Height, where the byte 0xF0 is -16.
    EXPECT_EQ(read.height, -16);
}

TEST(FontFile, DamagedFilesAreRefused)
{
    // Each case changes a single thing in a valid file, so the expected StreamError can only come
    // from that change.
    const QByteArray good = FontStream::fontFileBytes(tahoma());
    struct Case
    {
        const char *label;
        QByteArray data;
    } cases[] = {
        {"bare stream without wrapper", good.mid(22)},
        {"truncated", good.left(good.size() - 3)},
        {"bad signature", QByteArray(good).replace("TPF0", "TPF9")},
        {"unknown colour", QByteArray(good).replace("\x0c"
                                                    "clWindowText",
                                                    "\x0c"
                                                    "clWindowTex_")},
        {"unknown charset", QByteArray(good).replace("DEFAULT_CHARSET", "DEFAULT_CHARSEX")},
        {"string as height", QByteArray(good).replace("Font.Height\x02\xf5", "Font.Height\x06\x01")},
    };
    for (const Case &c : cases)
        EXPECT_THROW(FontStream::readFontFileBytes(c.data, FontSpec()), StreamError) << c.label;
}

TEST(FontFile, WritesAndReadsFiles)
{
    TestDir dir;
    const QString path = dir.file(QStringLiteral("gridfont.settings"));
    // The file holds exactly the bytes of fontFileBytes, and reading it with a default base gives
    // the same font, since the reference font leaves orientation and pitch at their defaults.
    FontStream::WriteFontFile(path, tahoma());
    EXPECT_EQ(TestDir::read(path), FontStream::fontFileBytes(tahoma()));
    EXPECT_EQ(FontStream::ReadFontFile(path, FontSpec()), tahoma());

    // A missing file is reported as QvError rather than StreamError.
    EXPECT_THROW(FontStream::ReadFontFile(dir.file(QStringLiteral("missing.settings")), FontSpec()), QvError);
    // A folder in the way: the write fails with a message, nothing is thrown past QvError.
    EXPECT_THROW(FontStream::WriteFontFile(dir.file(QStringLiteral("no/such/folder/f.settings")), tahoma()), QvError);
}

TEST(FontIdents, EveryIdentifierMapsBothWays)
{
    // Each charset name must map to its number and each number back to the name.
    const std::pair<const char *, int> charsets[] = {
        {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},   {"SYMBOL_CHARSET", 2},    {"MAC_CHARSET", 77},
        {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},
        {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162}, {"HEBREW_CHARSET", 177},
        {"ARABIC_CHARSET", 178},      {"BALTIC_CHARSET", 186},  {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},
        {"EASTEUROPE_CHARSET", 238},  {"OEM_CHARSET", 255},
    };
    for (const auto &[name, value] : charsets) {
        EXPECT_EQ(FontIdents::charsetToIdent(value), QByteArray(name));
        EXPECT_EQ(FontIdents::identToCharset(name), value);
    }
    // Numbers without a name give no value, and names are matched with their case, so the
    // lower-case spelling is unknown.
    EXPECT_FALSE(FontIdents::charsetToIdent(3).has_value());
    EXPECT_FALSE(FontIdents::identToCharset("ansi_charset").has_value());

    const std::pair<const char *, uint32_t> colors[] = {
        {"clBlack", 0x000000},
        {"clMaroon", 0x000080},
        {"clGreen", 0x008000},
        {"clOlive", 0x008080},
        {"clNavy", 0x800000},
        {"clPurple", 0x800080},
        {"clTeal", 0x808000},
        {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},
        {"clLime", 0x00FF00},
        {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},
        {"clFuchsia", 0xFF00FF},
        {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0},
        {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF},
        {"clMedGray", 0xA4A0A0},
        {"clScrollBar", 0xFF000000},
        {"clBackground", 0xFF000001},
        {"clActiveCaption", 0xFF000002},
        {"clInactiveCaption", 0xFF000003},
        {"clMenu", 0xFF000004},
        {"clWindow", 0xFF000005},
        {"clWindowFrame", 0xFF000006},
        {"clMenuText", 0xFF000007},
        {"clWindowText", 0xFF000008},
        {"clCaptionText", 0xFF000009},
        {"clActiveBorder", 0xFF00000A},
        {"clInactiveBorder", 0xFF00000B},
        {"clAppWorkSpace", 0xFF00000C},
        {"clHighlight", 0xFF00000D},
        {"clHighlightText", 0xFF00000E},
        {"clBtnFace", 0xFF00000F},
        {"clBtnShadow", 0xFF000010},
        {"clGrayText", 0xFF000011},
        {"clBtnText", 0xFF000012},
        {"clInactiveCaptionText", 0xFF000013},
        {"clBtnHighlight", 0xFF000014},
        {"cl3DDkShadow", 0xFF000015},
        {"cl3DLight", 0xFF000016},
        {"clInfoText", 0xFF000017},
        {"clInfoBk", 0xFF000018},
        {"clHotLight", 0xFF00001A},
        {"clGradientActiveCaption", 0xFF00001B},
        {"clGradientInactiveCaption", 0xFF00001C},
        {"clMenuHighlight", 0xFF00001D},
        {"clMenuBar", 0xFF00001E},
        {"clNone", 0x1FFFFFFF},
        {"clDefault", 0x20000000},
    };
    // Each name and value must map to one another in both directions, so neither the names nor the
    // values in the table may repeat.
    for (const auto &[name, value] : colors) {
        EXPECT_EQ(FontIdents::colorToIdent(value), QByteArray(name));
        EXPECT_EQ(FontIdents::identToColor(name), value);
    }
    EXPECT_FALSE(FontIdents::colorToIdent(0xFF000019).has_value()); // index 25 has no name
    // A plain colour without a name gives no value, which is the case where the writer falls back
    // to the number.
    EXPECT_FALSE(FontIdents::colorToIdent(0x123456).has_value());
}
