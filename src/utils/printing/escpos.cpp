/*
 * Builds ESC/POS printer command bytes for text, images, barcodes, paper cuts and cash-drawer
 * pulses. Each public function returns a standalone QByteArray, and callers concatenate these into
 * a print job. Text first has its control characters blanked. It is then either encoded as UTF-8
 * with bidi controls removed, or encoded to single bytes by binary search in a sorted reverse of
 * the high-byte table. Barcode builders validate their input, return nullopt when it cannot be
 * encoded, and prefix the width, height and digit-position settings from BarcodeStyle.
 */
#include "utils/printing/escpos.h"

#include "core/text/names.h"

#include <QStringView>

#include <algorithm>
#include <array>

namespace escpos {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char LF = 0x0A;

// Each int is masked to its low byte, so a negative or larger value wraps instead of failing.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(values.size()));
    for (int v : values) out.append(static_cast<char>(v & 0xFF));
    return out;
}

// Unicode of the bytes 0x80..0xFF in the Windows Arabic code page.
constexpr std::array<char16_t, 128> CP1256_HIGH = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,  //
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,  //
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  //
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,  //
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,  //
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,  //
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,  //
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,  //
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,  //
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,  //
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,  //
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

// (Unicode, byte) pairs sorted by Unicode, built once.
const std::array<std::pair<char16_t, unsigned char>, 128>& cp1256_reverse() {
    // The lambda runs once on first use. Sorting by code point is what lets encode_cp1256 use
    // lower_bound.
    static const auto table = [] {
        std::array<std::pair<char16_t, unsigned char>, 128> t{};
        for (int i = 0; i < 128; ++i) t[i] = {CP1256_HIGH[i], static_cast<unsigned char>(0x80 + i)};
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

bool is_control(char32_t c) { return c < 0x20 || c == 0x7F; }

// The line with every control character turned into a blank: text must never
// smuggle a command (a cut, a drawer pulse) into the job.
QString without_controls(const QString& line) {
    // Works per UTF-16 unit. That is enough here, because every control character is below 0x80
    // and is never part of a surrogate pair.
    QString out = line;
    for (QChar& ch : out)
        if (is_control(ch.unicode())) ch = QLatin1Char(' ');
    return out;
}

int clamp_byte(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

QByteArray barcode_style(const BarcodeStyle& s) {
    // Width is clamped to 2–6 and height to 1–255 before they become single command bytes.
    return bytes({GS, 'w', clamp_byte(s.module_width, 2, 6)}) +
           bytes({GS, 'h', clamp_byte(s.height, 1, 255)}) +
           bytes({GS, 'H', static_cast<int>(s.digits)});
}

bool all_digits(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

QByteArray initialize() { return bytes({ESC, '@'}); }
QByteArray align(Align a) { return bytes({ESC, 'a', static_cast<int>(a)}); }
QByteArray bold(bool on) { return bytes({ESC, 'E', on ? 1 : 0}); }
QByteArray select_font(int font) { return bytes({ESC, 'M', clamp_byte(font, 0, 1)}); }

QByteArray text_size(bool double_width, bool double_height) {
    // High nibble: width multiplier − 1; low nibble: height multiplier − 1.
    return bytes({GS, '!', (double_width ? 0x10 : 0) | (double_height ? 0x01 : 0)});
}

// A zero or negative count gives an empty array.
QByteArray line_feed(int count) { return QByteArray(std::max(count, 0), LF); }

QByteArray encode_cp1256(const QString& s) {
    const auto& reverse = cp1256_reverse();
    QByteArray out;
    out.reserve(s.size());
    // toUcs4 joins surrogate pairs, so characters above U+FFFF are seen whole and end up as '?'.
    for (char32_t c : s.toUcs4()) {
        // A printer lays text out in the order it arrives and knows no
        // direction controls: the isolates around names would print as "?".
        if (::text::is_bidi_control(c)) continue;
        if (c < 0x80) {
            out.append(static_cast<char>(c));
            continue;
        }
        // A code point above 0xFFFF is searched as 0, which sorts before every entry. Together
        // with the it->first == c test, such a code point can never match.
        const auto it = std::lower_bound(
            reverse.begin(), reverse.end(),
            std::pair<char16_t, unsigned char>{static_cast<char16_t>(c <= 0xFFFF ? c : 0), 0});
        // Only an exact code point match is accepted; anything not in the table becomes '?'.
        if (c <= 0xFFFF && it != reverse.end() && it->first == c)
            out.append(static_cast<char>(it->second));
        else
            out.append('?');
    }
    return out;
}

QByteArray text(const QString& line, TextEncoding encoding) {
    const QString clean = without_controls(line);
    // The UTF-8 path strips bidi controls in one pass beforehand; encode_cp1256 drops them itself
    // while encoding.
    return encoding == TextEncoding::utf8 ? ::text::without_bidi_controls(clean).toUtf8()
                                          : encode_cp1256(clean);
}

QByteArray raster_image(const raster::MonoImage& image) {
    QByteArray out;
    if (image.is_null()) return out;
    // x is the row width in bytes, sent below as a low byte then a high byte.
    const int x = image.bytes_per_row;
    out.reserve(image.bits.size() + 8 * (image.height / MAX_BAND_ROWS + 1));
    // The image goes out in bands of at most MAX_BAND_ROWS rows, each with its own header; the
    // last band holds whatever rows remain.
    for (int top = 0; top < image.height; top += MAX_BAND_ROWS) {
        const int rows = std::min(MAX_BAND_ROWS, image.height - top);
        // GS v 0 m xL xH yL yH: m = 0 (normal density), x in bytes, y in rows.
        out += bytes({GS, 'v', '0', 0, x & 0xFF, (x >> 8) & 0xFF, rows & 0xFF, (rows >> 8) & 0xFF});
        // bits is read as rows of bytes_per_row bytes packed back to back, so a band starts top ×
        // x bytes in.
        out.append(image.bits.constData() + static_cast<qsizetype>(top) * x,
                   static_cast<qsizetype>(rows) * x);
    }
    return out;
}

QByteArray raster_image(const QImage& image, int threshold) {
    return raster_image(raster::to_mono(image, threshold));
}

QByteArray cut() { return bytes({GS, 'V', 65, 3}); }
QByteArray feed_and_cut() { return line_feed(3) + cut(); }

QByteArray drawer_pulse(int pin) {
    // Any pin other than DRAWER_PIN_5 selects value 0.
    return bytes({ESC, 'p', pin == DRAWER_PIN_5 ? 1 : 0, PULSE_ON, PULSE_OFF});
}

std::optional<QByteArray> barcode_ean13(const QString& digits, const BarcodeStyle& style) {
    const QString d = digits.trimmed();
    // Accepts 12 or 13 digits after trimming. Only the first twelve are sent, so a thirteenth
    // digit is dropped.
    if ((d.size() != 12 && d.size() != 13) || !all_digits(d)) return std::nullopt;
    // GS k m n d1..dn with m = 67 (EAN-13, counted form).
    return barcode_style(style) + bytes({GS, 'k', 67, 12}) + d.left(12).toLatin1();
}

std::optional<QByteArray> barcode_code128(const QString& data, const BarcodeStyle& style) {
    if (data.isEmpty()) return std::nullopt;
    // The code-set selector is part of the payload and counts toward the 255-byte limit.
    QByteArray payload = "{B";  // start in code set B
    for (QChar c : data) {
        const char16_t u = c.unicode();
        // Only printable ASCII from 0x20 to 0x7E is accepted; any other character rejects the
        // whole value.
        if (u < 0x20 || u > 0x7E) return std::nullopt;
        payload.append(static_cast<char>(u));
        if (u == u'{') payload.append('{');  // a literal brace is doubled
    }
    // The length must fit the single count byte. Doubled braces count, so "a{b" gives 2 + 4 = 6
    // bytes.
    if (payload.size() > 255) return std::nullopt;
    // GS k m n d1..dn with m = 73 (Code 128, counted form).
    return barcode_style(style) + bytes({GS, 'k', 73, static_cast<int>(payload.size())}) + payload;
}

std::optional<QByteArray> label_barcode(const QString& value, const BarcodeStyle& style) {
    const QString v = value.trimmed();
    // Exactly thirteen digits print as EAN-13. Twelve digits, and everything else, go to Code 128.
    if (v.size() == 13 && all_digits(v)) return barcode_ean13(v, style);
    return barcode_code128(v, style);
}

}  // namespace escpos
