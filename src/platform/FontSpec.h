#pragma once

#include <QString>
#include <cstdint>

// A font as the stored formats and the writers see it: plain data, no QFont, so the
// core stays free of the GUI. Colours are 32-bit: 00BBGGRR for RGB, FF0000xx for the
// system colour with index xx.
struct FontSpec
{
    enum Pitch { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

    static constexpr int kDefaultCharset = 1;              // DEFAULT_CHARSET
    static constexpr uint32_t kClWindowText = 0xFF000008u; // clWindowText

    QString name = QStringLiteral("Arial Narrow");
    int height = -17; // negative: character height in pixels; positive: cell height
    int charset = kDefaultCharset;
    uint32_t color = kClWindowText;
    int orientation = 0; // tenths of a degree
    Pitch pitch = fpDefault;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    // Point size at the given resolution, as a whole number (pixel heights convert by dpi).
    int pointSize(int pixelsPerInch = 96) const
    {
        const int h = height < 0 ? -height : height;
        return (h * 72 + pixelsPerInch / 2) / pixelsPerInch;
    }

    bool operator==(const FontSpec &) const = default;
};
