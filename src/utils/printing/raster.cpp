/*
 * Turns a Qt picture into one bit per dot: to_mono converts it to straight-alpha ARGB32, lays each
 * dot over white, weighs its colour into luminance and sets the dot's bit when that is below the
 * threshold. MonoImage::black reads a bit back and treats positions outside the picture as white.
 */
#include "utils/printing/raster.h"

#include <algorithm>

namespace raster {

bool MonoImage::black(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    // Example: x = 10 is in the row's second byte, under mask 0x80 >> 2 = 0x20.
    const auto byte = static_cast<unsigned char>(bits[y * bytes_per_row + x / 8]);
    return (byte & (0x80 >> (x % 8))) != 0;
}

MonoImage to_mono(const QImage& image, int threshold) {
    MonoImage out;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return out;
    // Luminance is 0..255, so 0 leaves every dot white and 256 makes every dot black.
    threshold = std::clamp(threshold, 0, 256);

    // Straight (not premultiplied) alpha, so a transparent dot can be laid on
    // white paper before its brightness is judged.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    out.width = argb.width();
    out.height = argb.height();
    // A width of 10 gives 2 bytes per row; the last 6 bits stay 0 as padding.
    out.bytes_per_row = (out.width + 7) / 8;
    out.bits = QByteArray(out.height * out.bytes_per_row, '\0');

    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* row = reinterpret_cast<unsigned char*>(out.bits.data()) + y * out.bytes_per_row;
        for (int x = 0; x < out.width; ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            // Composite over white: c' = c * a + 255 * (1 - a), all in 0..255.
            const auto over_white = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            // A fully transparent dot (a = 0) gives (65025 + 127) / 255 = 255 in every channel:
            // paper.
            const int r = over_white(qRed(p));
            const int g = over_white(qGreen(p));
            const int b = over_white(qBlue(p));
            // Opaque pure red gives (255 * 299 + 500) / 1000 = 76, which is black at the default
            // threshold of 128.
            const int luminance = (r * 299 + g * 587 + b * 114 + 500) / 1000;
            if (luminance < threshold) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    }
    return out;
}

}  // namespace raster
