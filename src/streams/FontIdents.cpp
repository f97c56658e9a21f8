/*
 * Holds constant name tables for font charsets, colours and pitches, and maps between names and
 * values in both directions by linear search. Each lookup scans its table from the start and
 * returns the first match. Names are compared as exact bytes, letter case included. Only
 * pitchToIdent has a fallback; the other lookups return no value when nothing matches.
 */
#include "streams/FontIdents.h"

#include <array>
#include <string_view>

namespace FontIdents {

namespace {

// Pairs one stream identifier with its value; the charset table uses it with int and the colour
// table with uint32_t.
template <typename V>
struct Entry
{
    std::string_view name;
    V value;
};

constexpr std::array<Entry<int>, 18> kCharsets{{
    {"ANSI_CHARSET", 0},
    {"DEFAULT_CHARSET", 1},
    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},
    {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},
    {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162},
    {"HEBREW_CHARSET", 177},
    {"ARABIC_CHARSET", 178},
    {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},
    {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
}};

// Base of the system colours: from this value on, the low bits hold a system colour index.
constexpr uint32_t kSys = 0xFF000000u;

// RGB entries are 00BBGGRR, so clRed is 0x0000FF and clBlue is 0xFF0000. System indices run from 0
// to 30 with 25 not listed, so kSys + 25 has no name and the font writer stores it as an integer.
constexpr std::array<Entry<uint32_t>, 52> kColors{{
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
    {"clScrollBar", kSys + 0},
    {"clBackground", kSys + 1},
    {"clActiveCaption", kSys + 2},
    {"clInactiveCaption", kSys + 3},
    {"clMenu", kSys + 4},
    {"clWindow", kSys + 5},
    {"clWindowFrame", kSys + 6},
    {"clMenuText", kSys + 7},
    {"clWindowText", kSys + 8},
    {"clCaptionText", kSys + 9},
    {"clActiveBorder", kSys + 10},
    {"clInactiveBorder", kSys + 11},
    {"clAppWorkSpace", kSys + 12},
    {"clHighlight", kSys + 13},
    {"clHighlightText", kSys + 14},
    {"clBtnFace", kSys + 15},
    {"clBtnShadow", kSys + 16},
    {"clGrayText", kSys + 17},
    {"clBtnText", kSys + 18},
    {"clInactiveCaptionText", kSys + 19},
    {"clBtnHighlight", kSys + 20},
    {"cl3DDkShadow", kSys + 21},
    {"cl3DLight", kSys + 22},
    {"clInfoText", kSys + 23},
    {"clInfoBk", kSys + 24},
    {"clHotLight", kSys + 26},
    {"clGradientActiveCaption", kSys + 27},
    {"clGradientInactiveCaption", kSys + 28},
    {"clMenuHighlight", kSys + 29},
    {"clMenuBar", kSys + 30},
    {"clNone", kClNone},
    {"clDefault", kClDefault},
}};

// The position in this array is the pitch value, 0 to 2, that identToPitch returns.
constexpr std::array<std::string_view, 3> kPitches{"fpDefault", "fpVariable", "fpFixed"};

// Views the identifier's bytes without copying, so they can be compared with the table names.
std::string_view view(QByteArrayView ident)
{
    return std::string_view(ident.data(), size_t(ident.size()));
}

QByteArray bytes(std::string_view name)
{
    return QByteArray(name.data(), qsizetype(name.size()));
}

} // namespace

// Charset 1 gives "DEFAULT_CHARSET"; a value not in the table, such as 3, gives no name, and
// writeFontProperties then falls back to an integer.
std::optional<QByteArray> charsetToIdent(int charset)
{
    for (const auto &e : kCharsets)
        if (e.value == charset)
            return bytes(e.name);
    return std::nullopt;
}

std::optional<int> identToCharset(QByteArrayView ident)
{
    for (const auto &e : kCharsets)
        if (e.name == view(ident))
            return e.value;
    return std::nullopt;
}

std::optional<QByteArray> colorToIdent(uint32_t color)
{
    for (const auto &e : kColors)
        if (e.value == color)
            return bytes(e.name);
    return std::nullopt;
}

std::optional<uint32_t> identToColor(QByteArrayView ident)
{
    for (const auto &e : kColors)
        if (e.name == view(ident))
            return e.value;
    return std::nullopt;
}

QByteArray pitchToIdent(int pitch)
{
    // A pitch outside 0..2 is named fpDefault, so this direction always yields a name, unlike
    // identToPitch.
    return bytes(kPitches[size_t(pitch >= 0 && pitch < 3 ? pitch : 0)]);
}

std::optional<int> identToPitch(QByteArrayView ident)
{
    for (size_t i = 0; i < kPitches.size(); ++i)
        if (kPitches[i] == view(ident))
            return int(i);
    return std::nullopt;
}

} // namespace FontIdents
