#include "core/text/fold.h"

namespace text {
namespace {

constexpr char16_t kAlef = 0x0627;
constexpr char16_t kHeh = 0x0647;
constexpr char16_t kYeh = 0x064A;
constexpr char16_t kWaw = 0x0648;

// 0 means "drop the character".
constexpr char16_t fold_arabic(char16_t u) {
    switch (u) {
        case 0x0623:  // alef with hamza above
        case 0x0625:  // alef with hamza below
        case 0x0622:  // alef with madda
        case 0x0671:  // alef wasla
            return kAlef;
        case 0x0629:  // teh marbuta
            return kHeh;
        case 0x0649:  // alef maksura
        case 0x0626:  // yeh with hamza
            return kYeh;
        case 0x0624:  // waw with hamza
            return kWaw;
        default:
            break;
    }
    if (u >= 0x064B && u <= 0x0652) return 0;  // tanween, short vowels, shadda, sukun
    return u;
}

constexpr bool is_ascii_space(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

}  // namespace

QString fold(const QString& input) {
    QString out;
    out.reserve(input.size());
    for (const QChar ch : input) {
        const char16_t u = fold_arabic(ch.unicode());
        if (u != 0) out.append(QChar(u));
    }
    return out.toCaseFolded().trimmed();
}

std::ptrdiff_t fold_utf8_simple(const char* data, std::size_t size, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    char* w = out;
    char* kept = out;  // end of the last character that is not a blank
    for (std::size_t i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            if (is_ascii_space(b)) {
                if (w != out) *w++ = static_cast<char>(b);  // leading blanks are dropped
                continue;
            }
            *w++ = static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
            kept = w;
            continue;
        }
        // Two-byte sequences D8..DB xx are the Arabic block U+0600..U+06FF,
        // which has no letter case and no white space.
        if (b < 0xD8 || b > 0xDB || i + 1 >= size || (p[i + 1] & 0xC0) != 0x80) return -1;
        const char16_t u =
            fold_arabic(static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F)));
        i += 2;
        if (u == 0) continue;
        *w++ = static_cast<char>(0xC0 | (u >> 6));
        *w++ = static_cast<char>(0x80 | (u & 0x3F));
        kept = w;
    }
    return kept - out;
}

void fold_utf8(const char* data, std::size_t size, std::string& out) {
    out.resize(size);
    const std::ptrdiff_t n = fold_utf8_simple(data, size, out.data());
    if (n >= 0) {
        out.resize(static_cast<std::size_t>(n));
        return;
    }
    // Other scripts have their own case rules and spaces: let Qt decide.
    const QByteArray folded = fold(QString::fromUtf8(data, static_cast<qsizetype>(size))).toUtf8();
    out.assign(folded.constData(), static_cast<std::size_t>(folded.size()));
}

}  // namespace text
