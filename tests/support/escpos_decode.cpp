/*
 * Turns a raw ESC/POS byte stream back into named commands and, from its GS v 0 bands, into a
 * picture. decode_escpos walks the bytes once with a Reader cursor and chooses a branch by the
 * lead byte: LF, ESC with a fixed parameter count from esc_params, GS with a layout per letter, a
 * run of printable text, or a failure. The first failure writes a message with the cursor position
 * into EscPosJob::error and stops, keeping the commands decoded before it. decode_escpos_raster
 * decodes first, then stacks the raster bands into one black-and-white image.
 */
#include "support/escpos_decode.h"

namespace testsupport {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr unsigned char LF = 0x0A;

// Forward-only cursor over a byte array it refers to but does not own, so the array must outlive
// it. peek does no bounds check of its own, so each caller checks left() first for the bytes it
// will read.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : b_(bytes) {}
    bool at_end() const { return i_ >= b_.size(); }
    qsizetype left() const { return b_.size() - i_; }
    unsigned char peek(qsizetype ahead = 0) const {
        return static_cast<unsigned char>(b_.at(i_ + ahead));
    }
    QByteArray take(qsizetype n) {
        QByteArray out = b_.mid(i_, n);
        i_ += n;
        return out;
    }
    qsizetype pos() const { return i_; }

private:
    const QByteArray& b_;
    qsizetype i_ = 0;
};

// Fixed parameter counts of the one-letter ESC commands we know.
int esc_params(unsigned char c) {
    switch (c) {
        case '@':
            return 0;
        case 'a':
        case 'E':
        case 'M':
        case '!':
        case 'd':
        case 't':
        case '-':
        case '3':
            return 1;
        case '2':
            return 0;
        case 'p':
            return 3;
        default:
            return -1;
    }
}

}  // namespace

QStringList EscPosJob::names() const {
    QStringList out;
    for (const auto& c : commands) out << c.name;
    return out;
}

std::vector<EscPosCommand> EscPosJob::all(const QString& name) const {
    std::vector<EscPosCommand> out;
    for (const auto& c : commands)
        if (c.name == name) out.push_back(c);
    return out;
}

EscPosJob decode_escpos(const QByteArray& bytes) {
    EscPosJob job;
    Reader r(bytes);
    // The position reported is wherever the cursor stands when the failure is found. For most
    // errors that is before the command, but for GS v data and GS k it is past the bytes already
    // taken.
    const auto fail = [&](const QString& why) {
        job.error = QStringLiteral("at byte %1: %2").arg(r.pos()).arg(why);
    };
    while (!r.at_end() && job.error.isEmpty()) {
        const unsigned char c = r.peek();
        if (c == LF) {
            r.take(1);
            job.commands.push_back({QStringLiteral("LF"), {}, {}});
        } else if (c == ESC) {
            if (r.left() < 2) {
                fail(QStringLiteral("ESC at the end"));
                break;
            }
            const unsigned char letter = r.peek(1);
            const int n = esc_params(letter);
            if (n < 0) {
                fail(QStringLiteral("unknown ESC %1").arg(letter));
                break;
            }
            // The two command bytes and all n parameters must be present before anything is
            // consumed, so ESC p needs five bytes.
            if (r.left() < 2 + n) {
                fail(QStringLiteral("ESC %1 cut short").arg(QChar(letter)));
                break;
            }
            r.take(2);
            job.commands.push_back({QStringLiteral("ESC %1").arg(QChar(letter)), r.take(n), {}});
        } else if (c == GS) {
            if (r.left() < 2) {
                fail(QStringLiteral("GS at the end"));
                break;
            }
            const unsigned char letter = r.peek(1);
            if (letter == 'v') {
                // The check needs GS, 'v', '0' and five parameter bytes, eight in all, before the
                // size can be read.
                if (r.left() < 8 || r.peek(2) != '0') {
                    fail(QStringLiteral("bad GS v"));
                    break;
                }
                r.take(3);
                const QByteArray params = r.take(5);
                const auto u = [&](int i) { return static_cast<unsigned char>(params.at(i)); };
                // Parameter bytes 1–2 and 3–4 are little-endian byte width and row count. Width
                // bytes 0x30 0x00 and rows 0x18 0x00 give 48 × 24 = 1152 data bytes, and the
                // product is computed in qsizetype.
                const qsizetype size = qsizetype(u(1) | (u(2) << 8)) * (u(3) | (u(4) << 8));
                if (r.left() < size) {
                    fail(QStringLiteral("raster data cut short"));
                    break;
                }
                job.commands.push_back({QStringLiteral("GS v 0"), params, r.take(size)});
            } else if (letter == 'V') {
                if (r.left() < 3) {
                    fail(QStringLiteral("GS V cut short"));
                    break;
                }
                const unsigned char m = r.peek(2);
                // A mode byte of 65 or 66 is followed by one more byte, so two parameter bytes are
                // kept. Any other mode keeps only the mode byte.
                const int n = (m == 65 || m == 66) ? 2 : 1;
                if (r.left() < 2 + n) {
                    fail(QStringLiteral("GS V cut short"));
                    break;
                }
                r.take(2);
                job.commands.push_back({QStringLiteral("GS V"), r.take(n), {}});
            } else if (letter == 'k') {
                if (r.left() < 3) {
                    fail(QStringLiteral("GS k cut short"));
                    break;
                }
                r.take(2);
                const unsigned char m = r.peek();
                // There are two layouts. From 65 up, the mode is followed by a length byte and
                // exactly that many data bytes. Below 65, the data runs to a zero byte, which is
                // consumed but not stored in data.
                if (m >= 65) {
                    if (r.left() < 2) {
                        fail(QStringLiteral("GS k cut short"));
                        break;
                    }
                    const QByteArray params = r.take(2);
                    const int n = static_cast<unsigned char>(params.at(1));
                    if (r.left() < n) {
                        fail(QStringLiteral("GS k data cut short"));
                        break;
                    }
                    job.commands.push_back({QStringLiteral("GS k"), params, r.take(n)});
                } else {
                    const QByteArray params = r.take(1);
                    QByteArray data;
                    while (!r.at_end() && r.peek() != 0) data += r.take(1);
                    if (r.at_end()) {
                        fail(QStringLiteral("GS k without its end"));
                        break;
                    }
                    r.take(1);
                    job.commands.push_back({QStringLiteral("GS k"), params, data});
                }
            } else if (letter == '!' || letter == 'w' || letter == 'h' || letter == 'H' ||
                       letter == 'B') {
                if (r.left() < 3) {
                    fail(QStringLiteral("GS %1 cut short").arg(QChar(letter)));
                    break;
                }
                r.take(2);
                job.commands.push_back({QStringLiteral("GS %1").arg(QChar(letter)), r.take(1), {}});
            } else {
                {
                    fail(QStringLiteral("unknown GS %1").arg(letter));
                    break;
                }
            }
        } else if (c < 0x20 || c == 0x7F) {
            {
                fail(QStringLiteral("stray control byte %1").arg(c));
                break;
            }
        } else {
            // Gathers bytes up to the next control byte or the end. Consecutive printable bytes,
            // including any above 0x7F, become one text command with their bytes kept unchanged.
            QByteArray text;
            while (!r.at_end()) {
                const unsigned char t = r.peek();
                if (t < 0x20 || t == 0x7F) break;
                text += r.take(1);
            }
            job.commands.push_back({QStringLiteral("text"), {}, text});
        }
    }
    return job;
}

QImage decode_escpos_raster(const QByteArray& bytes, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return QImage();
    };
    const EscPosJob job = decode_escpos(bytes);
    // Any decode error, even one after the bands, makes the whole result null, and error receives
    // the decoder's message.
    if (!job.error.isEmpty()) return fail(job.error);
    const auto bands = job.all(QStringLiteral("GS v 0"));
    if (bands.empty()) return fail(QStringLiteral("no raster command"));

    const auto u = [](const QByteArray& p, int i) { return static_cast<unsigned char>(p.at(i)); };
    // The first band fixes the width. The loop below rejects any band of a different width and
    // adds up the row counts, so two bands of 24 rows make a 48-row image.
    const int width_bytes = u(bands[0].params, 1) | (u(bands[0].params, 2) << 8);
    int height = 0;
    for (const auto& band : bands) {
        if ((u(band.params, 1) | (u(band.params, 2) << 8)) != width_bytes)
            return fail(QStringLiteral("bands of different widths"));
        height += u(band.params, 3) | (u(band.params, 4) << 8);
    }
    QImage image(width_bytes * 8, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    int top = 0;
    for (const auto& band : bands) {
        const int rows = u(band.params, 3) | (u(band.params, 4) << 8);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width_bytes * 8; ++x) {
                // Each row is width_bytes long, and the most significant bit is the leftmost dot.
                // For x = 10 this reads byte 1 of the row with mask 0x80 >> 2 = 0x20.
                const auto byte = static_cast<unsigned char>(band.data.at(y * width_bytes + x / 8));
                if (byte & (0x80 >> (x % 8))) image.setPixel(x, top + y, qRgb(0, 0, 0));
            }
        top += rows;
    }
    if (error) error->clear();
    return image;
}

}  // namespace testsupport
