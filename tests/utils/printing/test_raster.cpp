// Reduction of pictures to black and white dots.

#include "utils/printing/raster.h"

#include <QImage>

#include <gtest/gtest.h>

// Each case fills a 3x1 ARGB picture with one colour and expects all three dots to agree. A dot is
// black only when its luminance is strictly below the threshold: grey 127 is black and 128 is not
// at threshold 128. Red is black but green is not, so the weights are not a plain average. Alpha
// decides paper: black at alpha 200 prints, while alpha 50 and 0 count as white.
TEST(Raster, DotsAreBlackBelowTheThresholdAndPaperWhereTransparent) {
    struct Case {
        const char* what;
        QRgb colour;
        int threshold;
        bool black;
    };
    const Case cases[] = {
        {"black", qRgb(0, 0, 0), 128, true},
        {"white", qRgb(255, 255, 255), 128, false},
        {"just below the threshold", qRgb(127, 127, 127), 128, true},
        {"at the threshold", qRgb(128, 128, 128), 128, false},
        {"dark red (luminance 76)", qRgb(255, 0, 0), 128, true},
        {"green (luminance 150)", qRgb(0, 255, 0), 128, false},
        {"threshold 0: nothing is black", qRgb(0, 0, 0), 0, false},
        {"threshold 256: everything is black", qRgb(255, 255, 255), 256, true},
        {"fully transparent black is paper", qRgba(0, 0, 0, 0), 128, false},
        {"mostly opaque black is black", qRgba(0, 0, 0, 200), 128, true},
        {"faint black is paper", qRgba(0, 0, 0, 50), 128, false},
    };
    for (const Case& c : cases) {
        QImage img(3, 1, QImage::Format_ARGB32);
        img.fill(c.colour);
        const raster::MonoImage mono = raster::to_mono(img, c.threshold);
        // c.what names the failing case in the failure output.
        for (int x = 0; x < 3; ++x) EXPECT_EQ(mono.black(x, 0), c.black) << c.what;
    }
}

// 13 dots need two bytes per row, so the last 3 bits of each row's second byte are padding.
TEST(Raster, RowsArePaddedToWholeBytesWithWhite) {
    QImage img(13, 2, QImage::Format_Grayscale8);
    img.fill(0);  // all black
    const raster::MonoImage mono = raster::to_mono(img);
    EXPECT_EQ(mono.width, 13);
    EXPECT_EQ(mono.height, 2);
    EXPECT_EQ(mono.bytes_per_row, 2);
    // 13 black dots, then 3 white padding bits, in each row.
    EXPECT_EQ(mono.bits.toHex(), QByteArray("fff8fff8"));
    // Asking past the width answers white instead of reading padding bits.
    EXPECT_FALSE(mono.black(13, 0));  // outside the picture

    // An empty picture gives a null result that owns no bits.
    EXPECT_TRUE(raster::to_mono(QImage()).is_null());
    EXPECT_TRUE(raster::to_mono(QImage()).bits.isEmpty());
}
