#pragma once

// Reduction of a drawn picture (receipt, ticket, label) to the one bit per dot
// that a thermal printer prints.

#include <QByteArray>
#include <QImage>

namespace raster {

// One bit per dot, rows padded to whole bytes. Bit 7 of a byte is the leftmost
// dot; 1 = black (burnt), 0 = white. Padding bits are always 0.
struct MonoImage {
    int width = 0;          // dots, as drawn
    int height = 0;         // rows
    int bytes_per_row = 0;  // ceil(width / 8)
    QByteArray bits;        // height * bytes_per_row bytes, top row first

    bool is_null() const { return width <= 0 || height <= 0; }
    bool black(int x, int y) const;
};

// A dot is black when its luminance is below this (0 = nothing is black,
// 256 = everything is). Transparent dots count as paper (white).
inline constexpr int DEFAULT_THRESHOLD = 128;

MonoImage to_mono(const QImage& image, int threshold = DEFAULT_THRESHOLD);

}  // namespace raster
