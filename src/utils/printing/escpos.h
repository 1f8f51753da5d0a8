#pragma once

// The ESC/POS printer language, as bytes. Each function returns the bytes of
// one command (or one run of text); a job is their concatenation, handed to
// platform::send_raw. Nothing here talks to a printer.

#include "utils/printing/raster.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace escpos {

enum class Align : char { left = 0, center = 1, right = 2 };

// How text bytes are produced. Thermal printers here are set to the Windows
// Arabic code page; UTF-8 is the second try for printers that take it.
enum class TextEncoding { cp1256, utf8 };

// Drawer connectors of a receipt printer.
inline constexpr int DRAWER_PIN_2 = 2;
inline constexpr int DRAWER_PIN_5 = 5;
// Pulse timing in the printer's 2 ms units: 50 ms on, 200 ms off.
inline constexpr int PULSE_ON = 25;
inline constexpr int PULSE_OFF = 100;

// Tallest slice of a picture sent in one raster command; printers with small
// buffers drop taller ones.
inline constexpr int MAX_BAND_ROWS = 256;

QByteArray initialize();                                      // ESC @
QByteArray align(Align a);                                    // ESC a n
QByteArray bold(bool on);                                     // ESC E n
QByteArray select_font(int font);                             // ESC M n (0 = font A, 1 = font B)
QByteArray text_size(bool double_width, bool double_height);  // GS ! n
QByteArray line_feed(int count = 1);                          // LF × count

// One line of text without its line feed. Control characters (which would
// otherwise reach the printer as commands) become blanks; direction controls
// (embeddings, overrides, isolates) are left out. In cp1256 every other
// character the code page lacks becomes one "?".
QByteArray text(const QString& line, TextEncoding encoding = TextEncoding::cp1256);
// The text in the Windows Arabic code page, direction controls left out.
QByteArray encode_cp1256(const QString& s);

// A picture as GS v 0 commands, in bands of at most MAX_BAND_ROWS rows.
// Empty for an empty picture.
QByteArray raster_image(const raster::MonoImage& image);
QByteArray raster_image(const QImage& image, int threshold = raster::DEFAULT_THRESHOLD);

QByteArray cut();           // GS V 65 3: feed 3 motion units, then a full cut
QByteArray feed_and_cut();  // three line feeds, then the cut: the end of a receipt
QByteArray drawer_pulse(int pin = DRAWER_PIN_2);  // ESC p m 25 100; m = 1 for pin 5, else 0

// Barcodes drawn by the printer itself (GS k), preceded by their module width
// (GS w), bar height (GS h) and where the digits go (GS H).
enum class HriPosition : char { none = 0, above = 1, below = 2, both = 3 };
struct BarcodeStyle {
    int module_width = 2;  // 2..6 dots
    int height = 64;       // 1..255 dots
    HriPosition digits = HriPosition::below;
};

// 12 or 13 digits; the first 12 are sent and the printer adds the check digit.
// Absent when the value cannot be drawn as EAN-13.
std::optional<QByteArray> barcode_ean13(const QString& digits, const BarcodeStyle& style = {});
// Printable ASCII, 1..253 characters, drawn in code set B. Absent otherwise.
std::optional<QByteArray> barcode_code128(const QString& data, const BarcodeStyle& style = {});
// A label's code: 13 digits as EAN-13, anything else as Code 128.
std::optional<QByteArray> label_barcode(const QString& value, const BarcodeStyle& style = {});

}  // namespace escpos
