#pragma once

// Reads EAN-13 bars back from a picture, the way a scanner's beam crosses
// one row: dark and light runs, widths in modules, digits from the L, G and
// R tables, the first digit from the left half's parity pattern, and the
// check digit verified. Used to prove that a drawn barcode says what it should.

#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace bctest {

// The 13 digits one row of `image` reads as, or nothing.
inline std::optional<QString> read_ean13_row(const QImage& image, int y) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const uchar* line = gray.constScanLine(y);
    std::vector<int> runs;
    bool dark = false;
    int first = -1, last = -1;
    for (int x = 0; x < gray.width(); ++x)
        if (line[x] < 128) {
            if (first < 0) first = x;
            last = x;
        }
    if (first < 0) return std::nullopt;
    int length = 0;
    dark = true;
    for (int x = first; x <= last; ++x) {
        const bool d = line[x] < 128;
        if (d == dark) {
            ++length;
        } else {
            runs.push_back(length);
            length = 1;
            dark = d;
        }
    }
    runs.push_back(length);
    if (runs.size() != 59) return std::nullopt;
    const double module = (last - first + 1) / 95.0;
    std::vector<int> mod;
    for (int w : runs) mod.push_back(static_cast<int>(std::lround(w / module)));

    static const std::array<const char*, 10> kL = {"3211", "2221", "2122", "1411", "1132",
                                                   "1231", "1114", "1312", "1213", "3112"};
    static const std::array<const char*, 10> kParity = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL",
                                                        "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG",
                                                        "LGLGGL", "LGGLGL"};
    const auto widths = [&](int at) {
        QString s;
        for (int k = 0; k < 4; ++k) s += QString::number(mod[at + k]);
        return s;
    };
    const auto reversed = [](QString s) {
        std::reverse(s.begin(), s.end());
        return s;
    };
    for (int k : {0, 1, 2, 56, 57, 58})
        if (mod[k] != 1) return std::nullopt;
    QString digits, parity;
    for (int i = 0; i < 6; ++i) {
        const QString w = widths(3 + 4 * i);
        std::optional<int> d;
        for (int v = 0; v < 10 && !d; ++v) {
            const QString l = QString::fromLatin1(kL[v]);
            if (w == l) {
                d = v;
                parity += u'L';
            } else if (w == reversed(l)) {
                d = v;
                parity += u'G';
            }
        }
        if (!d) return std::nullopt;
        digits += QString::number(*d);
    }
    for (int i = 0; i < 6; ++i) {
        const QString w = widths(32 + 4 * i);
        std::optional<int> d;
        for (int v = 0; v < 10 && !d; ++v)
            if (w == QString::fromLatin1(kL[v])) d = v;
        if (!d) return std::nullopt;
        digits += QString::number(*d);
    }
    std::optional<int> lead;
    for (int v = 0; v < 10; ++v)
        if (parity == QString::fromLatin1(kParity[v])) lead = v;
    if (!lead) return std::nullopt;
    const QString all = QString::number(*lead) + digits;
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += all.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    if ((10 - sum % 10) % 10 != all.at(12).digitValue()) return std::nullopt;
    return all;
}

// Every distinct reading of the picture's rows (a clean picture gives one).
inline QStringList read_ean13(const QImage& image) {
    QStringList out;
    for (int y = 0; y < image.height(); ++y)
        if (const auto r = read_ean13_row(image, y); r && !out.contains(*r)) out.append(*r);
    return out;
}

}  // namespace bctest
