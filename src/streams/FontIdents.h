#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstdint>
#include <optional>

// The identifier names that font properties use in object streams, both directions.
// Lookups by name are exact (the names are written by programs, not typed by users).
namespace FontIdents {

std::optional<QByteArray> charsetToIdent(int charset);
std::optional<int> identToCharset(QByteArrayView ident);

// Colours: 00BBGGRR for RGB, FF000000 + index for system colours, and the two special
// values clNone and clDefault.
std::optional<QByteArray> colorToIdent(uint32_t color);
std::optional<uint32_t> identToColor(QByteArrayView ident);

inline constexpr uint32_t kClNone = 0x1FFFFFFFu;
inline constexpr uint32_t kClDefault = 0x20000000u;

// Pitch: 0 fpDefault, 1 fpVariable, 2 fpFixed.
QByteArray pitchToIdent(int pitch);
std::optional<int> identToPitch(QByteArrayView ident);

// Style elements in their declaration order.
inline const QList<QByteArray> kStyleNames = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

} // namespace FontIdents
