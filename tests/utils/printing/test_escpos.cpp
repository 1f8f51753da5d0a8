// The ESC/POS encoder, checked byte by byte and by reading its pictures back.

#include "support/escpos_decode.h"
#include "utils/printing/escpos.h"

#include <QImage>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

// Builds the expected bytes from hex text, so each case reads as the bytes sent.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// The style prefix each barcode made with the default BarcodeStyle starts with; the barcode cases
// add their own command after it.
QByteArray ean_style() {
    return hex(
        "1d7702"
        "1d6840"
        "1d4802");
}

}  // namespace

TEST(EscPos, FixedCommandsHaveTheirExactBytes) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"initialise", escpos::initialize(), "1b40"},
        {"align left", escpos::align(escpos::Align::left), "1b6100"},
        {"align centre", escpos::align(escpos::Align::center), "1b6101"},
        {"align right", escpos::align(escpos::Align::right), "1b6102"},
        {"bold on", escpos::bold(true), "1b4501"},
        {"bold off", escpos::bold(false), "1b4500"},
        {"font A", escpos::select_font(0), "1b4d00"},
        {"font B", escpos::select_font(1), "1b4d01"},
        {"double width and height", escpos::text_size(true, true), "1d2111"},
        {"double width", escpos::text_size(true, false), "1d2110"},
        {"double height", escpos::text_size(false, true), "1d2101"},
        {"normal size", escpos::text_size(false, false), "1d2100"},
        {"three line feeds", escpos::line_feed(3), "0a0a0a"},
        {"no line feed", escpos::line_feed(0), ""},
        {"cut", escpos::cut(), "1d564103"},
        {"end of receipt", escpos::feed_and_cut(), "0a0a0a1d564103"},
        {"drawer pin 2", escpos::drawer_pulse(escpos::DRAWER_PIN_2), "1b70001964"},
        {"drawer pin 5", escpos::drawer_pulse(escpos::DRAWER_PIN_5), "1b70011964"},
        {"drawer pin 0 counts as pin 2", escpos::drawer_pulse(0), "1b70001964"},
        {"drawer pin 1 counts as pin 2", escpos::drawer_pulse(1), "1b70001964"},
        {"drawer pin 7 counts as pin 2", escpos::drawer_pulse(7), "1b70001964"},
    };
    // Comparing hex text makes a failure print both byte strings readably.
    for (const Case& c : cases) EXPECT_EQ(c.bytes.toHex(), QByteArray(c.expected)) << c.what;
}

TEST(EscPos, TextIsEncodedForTheArabicCodePageOrUtf8) {
    struct Case {
        const char* what;
        QString text;
        escpos::TextEncoding encoding;
        QByteArray expected;
    };
    const Case cases[] = {
        {"ASCII unchanged", "Total 12.500", escpos::TextEncoding::cp1256, "Total 12.500"},
        {"Arabic letters", QStringLiteral("مرحبا"), escpos::TextEncoding::cp1256,
         hex("e3d1cdc8c7")},
        {"Arabic comma, question mark and tatweel", QStringLiteral("،؟ـ"),
         escpos::TextEncoding::cp1256, hex("a1bfdc")},
        {"Latin letters of the code page", QStringLiteral("é€×"), escpos::TextEncoding::cp1256,
         hex("e980d7")},
        // Arabic-Indic digits and emoji are not in the code page: one "?" each.
        {"missing characters", QStringLiteral("٣ 😀x"), escpos::TextEncoding::cp1256, "? ?x"},
        {"UTF-8", QStringLiteral("د.ل"), escpos::TextEncoding::utf8,
         QStringLiteral("د.ل").toUtf8()},
        // Control characters inside text never reach the printer as commands.
        {"controls become blanks", QString::fromLatin1("A\x1b\x70\x00\x19\x64\tB", 8),
         escpos::TextEncoding::cp1256, "A p  d B"},
        {"controls become blanks in UTF-8", QString::fromLatin1("x\x1d\x56\x41y", 5),
         escpos::TextEncoding::utf8, "x VAy"},
        // The isolates around names in a receipt line mean nothing to a
        // printer: left out, not printed as "?". Marks the code page has stay.
        {"direction controls left out", QStringLiteral("\u2068Tea\u202E\u2069 1 x 2 = 2\u200F"),
         escpos::TextEncoding::cp1256, QByteArray("Tea 1 x 2 = 2") + hex("fe")},
        {"direction controls left out in UTF-8", QStringLiteral("\u2066a\u202Bb\u2069"),
         escpos::TextEncoding::utf8, "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escpos::text(c.text, c.encoding).toHex(), c.expected.toHex()) << c.what;
}

// The code page table, checked against the system's own converter where Qt has one.
TEST(EscPos, EveryByteOfTheArabicCodePageRoundTrips) {
    // Some Qt builds lack this codec; the test is skipped there rather than failing.
    QStringDecoder decoder("windows-1256");
    if (!decoder.isValid()) GTEST_SKIP() << "this Qt has no windows-1256 converter to compare with";
    // Only 0x80 to 0xFF are checked: bytes below that are ASCII, tested above.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray byte(1, static_cast<char>(b));
        const QString ch = decoder(byte);
        ASSERT_EQ(ch.size(), 1) << b;
        EXPECT_EQ(escpos::encode_cp1256(ch).toHex(), byte.toHex())
            << "U+" << std::hex << int(ch.at(0).unicode());
    }
}

TEST(EscPos, LabelBarcodesUseThePrintersOwnCommand) {
    // EAN-13: the first 12 digits; the printer adds the check digit.
    EXPECT_EQ(escpos::barcode_ean13("200000000001")->toHex(),
              (ean_style() + hex("1d6b430c") + "200000000001").toHex());
    // A full 13-digit value gives the same bytes: the last digit is dropped and the printer works
    // it out again.
    EXPECT_EQ(escpos::barcode_ean13("2000000000015")->toHex(),
              (ean_style() + hex("1d6b430c") + "200000000001").toHex());
    // Code 128 in code set B; a literal brace is doubled and counted.
    EXPECT_EQ(escpos::barcode_code128("AB{1")->toHex(),
              (ean_style() + hex("1d6b4907") + "{BAB{{1").toHex());
    // A 13-digit value is an EAN-13, an 8-digit one is Code 128.
    EXPECT_EQ(escpos::label_barcode("2012345014008")->mid(10, 3).toHex(), QByteArray("6b430c"));
    EXPECT_EQ(escpos::label_barcode("12345678")->mid(10, 3).toHex(), QByteArray("6b490a"));
    // Style: module width and height are kept within what printers take.
    escpos::BarcodeStyle style;
    // Module width 9 and height 400 are past what printers take and must come out clamped.
    style.module_width = 9;
    style.height = 400;
    style.digits = escpos::HriPosition::none;
    EXPECT_EQ(escpos::barcode_ean13("200000000001", style)->left(9).toHex(),
              QByteArray("1d77061d68ff1d4800"));

    struct Bad {
        const char* what;
        std::optional<QByteArray> result;
    };
    const Bad bad[] = {
        {"EAN-13 too short", escpos::barcode_ean13("12345")},
        {"EAN-13 with a letter", escpos::barcode_ean13("20000000000a")},
        {"EAN-13 too long", escpos::barcode_ean13("20000000000011")},
        {"Code 128 empty", escpos::barcode_code128("")},
        {"Code 128 non-ASCII", escpos::barcode_code128(QStringLiteral("é"))},
        {"Code 128 control", escpos::barcode_code128(QString::fromLatin1("a\x1b"))},
        {"Code 128 longer than a command holds", escpos::barcode_code128(QString(254, 'A'))},
    };
    // Each bad input gives an empty optional, not a barcode with wrong bytes.
    for (const Bad& b : bad) EXPECT_FALSE(b.result.has_value()) << b.what;
    // 253 characters is the longest value accepted; one more is refused above.
    EXPECT_TRUE(escpos::barcode_code128(QString(253, 'A')).has_value());

    // The decoder reads a label job back as the commands we meant.
    const QByteArray job = escpos::align(escpos::Align::center) + escpos::bold(true) +
                           escpos::text_size(true, true) + escpos::text(QStringLiteral("Tea")) +
                           escpos::line_feed() + *escpos::label_barcode("2000000000015") +
                           escpos::cut();
    // decode_escpos splits the bytes back into named commands; error stays empty only if every
    // byte was read as part of one.
    const auto decoded = testsupport::decode_escpos(job);
    ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.names(), QStringList({"ESC a", "ESC E", "GS !", "text", "LF", "GS w", "GS h",
                                            "GS H", "GS k", "GS V"}));
    // The label barcode sent the 13-digit value minus its check digit.
    EXPECT_EQ(decoded.all("GS k").front().data, QByteArray("200000000001"));
}

TEST(EscPos, SmallPictureHasExactRasterBytes) {
    // 10 dots wide, 2 rows: the row is 2 bytes, the last 6 bits are padding.
    QImage img(10, 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(9, 0, qRgb(0, 0, 0));
    img.setPixel(1, 1, qRgb(0, 0, 0));
    img.setPixel(8, 1, qRgb(0, 0, 0));
    EXPECT_EQ(escpos::raster_image(img).toHex(), QByteArray("1d7630000200"
                                                            "0200"
                                                            "8040"
                                                            "4080"));
    // A null image gives no bytes at all, not an empty raster command.
    EXPECT_TRUE(escpos::raster_image(QImage()).isEmpty());
}

TEST(EscPos, TallPicturesAreSplitIntoBandsOfAtMost256Rows) {
    QImage img(24, 600, QImage::Format_RGB32);
    img.fill(Qt::white);
    // One black dot per row, moving right and wrapping every 24 rows, so a band mix-up changes the
    // picture.
    for (int y = 0; y < 600; ++y) img.setPixel(y % 24, y, qRgb(0, 0, 0));  // a zigzag
    const QByteArray job = escpos::raster_image(img);

    const auto bands = testsupport::decode_escpos(job).all("GS v 0");
    // 600 rows split as 256 + 256 + 88.
    ASSERT_EQ(bands.size(), 3u);
    const int heights[] = {256, 256, 88};
    for (size_t i = 0; i < bands.size(); ++i) {
        // The band's height ends its parameters as low byte then high byte: 256 is 00 01, 88 is 58
        // 00.
        EXPECT_EQ(bands[i].params.toHex(), QByteArray::fromHex("000300").toHex() +
                                               QByteArray(1, char(heights[i] & 0xFF)).toHex() +
                                               QByteArray(1, char(heights[i] >> 8)).toHex())
            << "band " << i;
        // 24 dots pack into 3 bytes a row, so each band holds 3 times its row count.
        EXPECT_EQ(bands[i].data.size(), 3 * heights[i]);
    }
    // All bands read back in order must rebuild the picture dot for dot.
    const QImage back = testsupport::decode_escpos_raster(job);
    ASSERT_EQ(back.size(), img.size());
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(back.pixel(x, y), img.pixel(x, y)) << x << "," << y;
}

// Whatever the width, reading the job back gives the thresholded picture, with
// white padding on the right.
TEST(EscPos, RasterReadsBackAsTheThresholdedPictureForAnyWidth) {
    // A fixed seed gives the same grey values on every run, so a failure can be repeated.
    QRandomGenerator rng(20260101);
    // Widths on, just off and far from a multiple of 8, including one dot.
    for (int width : {1, 7, 8, 9, 15, 577}) {
        const int height = 300;
        QImage img(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int v = rng.bounded(256);
                img.setPixel(x, y, qRgb(v, v, v));
            }
        const QImage back = testsupport::decode_escpos_raster(escpos::raster_image(img));
        // Rows are padded to whole bytes: width 9 reads back 16 wide, 577 reads back 584.
        ASSERT_EQ(back.width(), (width + 7) / 8 * 8) << width;
        ASSERT_EQ(back.height(), height) << width;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < back.width(); ++x) {
                // A dot is black when its grey value is below 128; every padding dot past the real
                // width must read back white.
                const bool expect_black = x < width && qGray(img.pixel(x, y)) < 128;
                ASSERT_EQ(back.pixel(x, y) == qRgb(0, 0, 0), expect_black)
                    << "width " << width << " at " << x << "," << y;
            }
    }
}
