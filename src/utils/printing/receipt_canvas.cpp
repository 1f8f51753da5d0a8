#include "utils/printing/receipt_canvas.h"

#include "utils/printing/fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define RECEIPT_SSE2 1
#endif

namespace receipt {

namespace {

constexpr int THIN_DIV = 5;
constexpr int THICK_DIV = 12;
constexpr int SPACE = 20;
constexpr int SMALL_SPACE = 10;
constexpr int TABLE_HEADER = 28;
constexpr int TABLE_ROW = 32;
constexpr int SPLIT_GAP = 10;      // least blank between a split line's value and label
constexpr int CELL_GAP = 8;        // least blank between two table cells
constexpr int MIN_CELL_SIZE = 14;  // smallest text a crowded table cell shrinks to

// A text laid out once, in one line: measured during layout and drawn from
// the same shaping afterwards.
struct Shaped {
    std::unique_ptr<QTextLayout> layout;
    qreal width = 0;
};

// Fonts, their metrics and shaped texts for one render.
class FontSet {
public:
    const QFont& font(int size, bool bold) { return entry(size, bold).font; }
    const QFontMetricsF& metrics(int size, bool bold) { return entry(size, bold).metrics; }

    const Shaped& shaped(const QString& text, int size, bool bold, Qt::LayoutDirection dir) {
        // Size, weight and direction in one number: the map of shaped texts
        // is keyed by it and the text.
        const int style = size * 4 + (bold ? 2 : 0) + (dir == Qt::RightToLeft ? 1 : 0);
        auto& slot = shaped_[style][text];
        if (slot.layout) return slot;
        Shaped& s = slot;
        s.layout = std::make_unique<QTextLayout>(text, font(size, bold));
        QTextOption option;
        option.setTextDirection(dir);
        option.setWrapMode(QTextOption::NoWrap);
        // Under a right-to-left direction a plain left alignment is mirrored.
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        s.layout->setTextOption(option);
        s.layout->setCacheEnabled(true);
        s.layout->beginLayout();
        QTextLine line = s.layout->createLine();
        if (line.isValid()) {
            line.setLineWidth(UNBOUNDED);
            s.width = line.horizontalAdvance();
        }
        s.layout->endLayout();
        return s;
    }
    qreal width(const QString& text, int size, bool bold, Qt::LayoutDirection dir) {
        return text.isEmpty() ? 0 : shaped(text, size, bold, dir).width;
    }

private:
    static constexpr qreal UNBOUNDED = 1e6;
    struct Entry {
        QFont font;
        QFontMetricsF metrics;
        explicit Entry(const QFont& f) : font(f), metrics(f) {}
    };
    Entry& entry(int size, bool bold) {
        const auto key = std::make_pair(size, bold);
        auto it = entries_.find(key);
        if (it == entries_.end())
            it = entries_.emplace(key, Entry(fonts::print_font(size, bold))).first;
        return it->second;
    }
    std::map<std::pair<int, bool>, Entry> entries_;
    // Node-based maps: a Shaped never moves once a DrawOp points at it.
    std::map<int, std::unordered_map<QString, Shaped>> shaped_;
};

// One thing drawn on the picture, top to bottom: a shaped text drawn with
// its top at `top` and its left edge at `x`, or a black bar.
struct DrawOp {
    const Shaped* shaped = nullptr;  // null for a bar
    QRect bar;
    int size = 0;
    bool bold = false;
    int x = 0;
    int top = 0;
};

struct Layout {
    std::vector<DrawOp> ops;  // in the order the commands came
    int height = 0;
};

Qt::LayoutDirection own_direction(const QString& text) {
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// A split value keeps its own left-to-right order unless it holds Arabic.
Qt::LayoutDirection value_direction(const QString& text) {
    return contains_arabic(text) ? own_direction(text) : Qt::LeftToRight;
}

// Positions where a character (grapheme: a letter with its marks) ends.
std::vector<int> character_ends(const QString& text) {
    std::vector<int> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0) ends.push_back(finder.position());
    return ends;
}

// The logical text broken into lines no wider than `room`, at word
// boundaries where possible.
QStringList wrap(const QString& text, const QFont& font, qreal room, Qt::LayoutDirection dir) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(dir);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        if (!part.isEmpty()) lines << part;
    }
    layout.endLayout();
    if (lines.isEmpty()) lines << QString();
    return lines;
}

int at_least(qreal x, int floor) { return std::max(floor, static_cast<int>(std::floor(x))); }

}  // namespace

bool contains_arabic(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F)) return true;
    }
    return false;
}

QString cut_to_width(const QString& text, const QFont& font, qreal room, int min_chars) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= room) return text;
    const std::vector<int> ends = character_ends(text);
    const int count = static_cast<int>(ends.size());
    min_chars = std::max(min_chars, 1);
    if (count <= min_chars) return text;
    // The first `n` characters, less blanks left dangling at the cut.
    const auto prefix = [&](int n) {
        QString s = text.left(ends[n - 1]);
        while (s.size() > 1 && s.back().isSpace()) s.chop(1);
        return s;
    };
    // Widths grow with the number of characters kept, so the longest prefix
    // that fits is found by bisection rather than one cut at a time.
    int lo = min_chars, hi = count - 1;
    if (metrics.horizontalAdvance(prefix(lo)) > room) return prefix(lo);
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(prefix(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return prefix(lo);
}

ReceiptCanvas::ReceiptCanvas(int width) : width_(std::max(width, 2 * MARGIN + 1)) {}

void ReceiptCanvas::div(bool thick) {
    commands_.push_back({Kind::div, {}, {}, {}, {}, {}, 0, thick});
}

void ReceiptCanvas::space(bool small) {
    commands_.push_back({Kind::space, {}, {}, {}, {}, {}, 0, small});
}

void ReceiptCanvas::center(const QString& text, int size, bool bold) {
    commands_.push_back({Kind::center, text, {}, {}, {}, {}, size, bold});
}

void ReceiptCanvas::right(const QString& text, int size, bool bold) {
    commands_.push_back({Kind::right, text, {}, {}, {}, {}, size, bold});
}

void ReceiptCanvas::left(const QString& text, int size, bool bold) {
    commands_.push_back({Kind::left, text, {}, {}, {}, {}, size, bold});
}

void ReceiptCanvas::split(const QString& label, const QString& value, int size, bool bold) {
    commands_.push_back({Kind::split, label, value, {}, {}, {}, size, bold});
}

void ReceiptCanvas::table_header() {
    commands_.push_back({Kind::table_header, {}, {}, {}, {}, {}, FS_SMALL, true});
}

void ReceiptCanvas::table_row(const QString& number, const QString& name, const QString& price,
                              const QString& quantity, const QString& total) {
    commands_.push_back({Kind::table_row, number, name, price, quantity, total, FS_NORMAL, false});
}

ReceiptCanvas::Columns ReceiptCanvas::columns() const {
    const int inner = width_ - 2 * MARGIN;
    Columns c{};
    c.number = width_ - MARGIN;
    c.name = width_ - 2 * MARGIN;
    c.price = MARGIN + static_cast<int>(inner * 0.6);
    c.quantity = MARGIN + static_cast<int>(inner * 0.38);
    c.total = MARGIN + static_cast<int>(inner * 0.2);
    c.name_room = width_ - 2 * MARGIN - c.price - CELL_GAP;
    return c;
}

namespace {

// Lays the commands out top to bottom: where every text and bar goes, and
// the picture's height. Measuring only; nothing is drawn.
class Layouter {
public:
    Layouter(int width, ReceiptCanvas::Columns cols, FontSet& fonts)
        : width_(width), inner_(width - 2 * MARGIN), cols_(cols), fonts_(fonts) {}

    Layout run(const auto& commands, auto&& visit) {
        y_ = MARGIN;
        for (const auto& c : commands) visit(*this, c);
        out_.height = y_ + MARGIN;
        return std::move(out_);
    }

    void div(bool thick) {
        const int x = MARGIN, w = width_ - 2 * MARGIN + 1;
        if (thick) {
            // Two 3-dot lines centred on y + 3 and y + 6: one solid band.
            bar(QRect(x, y_ + 2, w, 3));
            bar(QRect(x, y_ + 5, w, 3));
            y_ += THICK_DIV;
        } else {
            bar(QRect(x, y_ + 1, w, 1));
            y_ += THIN_DIV;
        }
    }

    void space(bool small) { y_ += small ? SMALL_SPACE : SPACE; }

    // center / right (own direction) and left (left to right), wrapped.
    enum class Align { center, right, left };
    void line(const QString& text, int size, bool bold, Align align) {
        const Qt::LayoutDirection dir =
            align == Align::left ? Qt::LeftToRight : own_direction(text);
        const QStringList parts = fonts_.width(text, size, bold, dir) <= inner_
                                      ? QStringList{text}
                                      : wrap(text, fonts_.font(size, bold), inner_, dir);
        for (const QString& part : parts) {
            const qreal w = fonts_.width(part, size, bold, dir);
            int x = MARGIN;
            if (align == Align::center) x = static_cast<int>(std::floor((width_ - w) / 2));
            if (align == Align::right) x = at_least(width_ - MARGIN - w, MARGIN);
            put(part, size, bold, x, dir);
            y_ += size + LINE_GAP;
        }
    }

    void split(const QString& label, QString value, int size, bool bold) {
        const Qt::LayoutDirection value_dir = value_direction(value);
        const Qt::LayoutDirection label_dir = own_direction(label);
        qreal vw = fonts_.width(value, size, bold, value_dir);
        const qreal lw = fonts_.width(label, size, bold, label_dir);
        QStringList labels{label};
        if (lw + SPLIT_GAP + vw > inner_) {
            // Too long for one line: a long value (a name) gives up its end,
            // and the label wraps in the room the value leaves.
            if (vw > inner_ / 2.0) {
                value = cut_to_width(value, fonts_.font(size, bold), inner_ / 2.0);
                vw = fonts_.width(value, size, bold, value_dir);
            }
            const qreal room = inner_ - SPLIT_GAP - vw;
            if (lw > room) labels = wrap(label, fonts_.font(size, bold), room, label_dir);
        }
        if (!value.isEmpty()) put(value, size, bold, MARGIN, value_dir);
        const int least = MARGIN + static_cast<int>(std::ceil(vw)) + SPLIT_GAP;
        for (const QString& part : labels) {
            put(part, size, bold,
                at_least(width_ - MARGIN - fonts_.width(part, size, bold, label_dir), least),
                label_dir);
            y_ += size + LINE_GAP;
        }
    }

    void table_header() {
        const int size = FS_SMALL;
        right_at(QStringLiteral("#"), size, true, cols_.number, Qt::LeftToRight);
        const std::pair<const char16_t*, int> heads[] = {
            {u"الصنف", cols_.name},
            {u"السعر", cols_.price},
            {u"العدد", cols_.quantity},
            {u"الإجمالي", cols_.total},
        };
        for (const auto& [text, edge] : heads) {
            const QString s = QString::fromUtf16(text);
            right_at(s, size, true, edge, own_direction(s));
        }
        y_ += TABLE_HEADER;
    }

    void table_row(const QString& number, const QString& name, const QString& price,
                   const QString& quantity, const QString& total) {
        right_at(total, FS_SMALL, false, cols_.total, value_direction(total));
        quantity_cell(quantity, price);
        right_at(price, FS_SMALL, false, cols_.price, value_direction(price));
        const QString shown = cut_to_width(name, fonts_.font(FS_NORMAL, false), cols_.name_room);
        right_at(shown, FS_NORMAL, false, cols_.name, own_direction(shown));
        right_at(number, FS_SMALL, false, cols_.number, Qt::LeftToRight);
        y_ += TABLE_ROW;
    }

private:
    void put(const QString& text, int size, bool bold, int x, Qt::LayoutDirection dir) {
        if (text.isEmpty()) return;
        out_.ops.push_back({&fonts_.shaped(text, size, bold, dir), {}, size, bold, x, y_});
    }

    void bar(const QRect& r) { out_.ops.push_back({nullptr, r, 0, false, r.x(), r.y()}); }

    void right_at(const QString& text, int size, bool bold, int edge, Qt::LayoutDirection dir) {
        put(text, size, bold, at_least(edge - fonts_.width(text, size, bold, dir), MARGIN), dir);
    }

    // A quantity with a long unit name ("1.425 كيلوغرام") must not run into
    // the total. It may reach right into the blank that a short price leaves
    // in the price column; if that is not enough it is drawn smaller, on the
    // row's baseline; past the smallest size the unit gives up letters,
    // never the number.
    void quantity_cell(const QString& quantity, const QString& price) {
        const int from = cols_.total + CELL_GAP;
        const int normal_room = cols_.quantity - from;
        const Qt::LayoutDirection dir = value_direction(quantity);
        if (fonts_.width(quantity, FS_SMALL, false, dir) <= normal_room) {
            right_at(quantity, FS_SMALL, false, cols_.quantity, dir);
            return;
        }
        const qreal price_width = fonts_.width(price, FS_SMALL, false, value_direction(price));
        const int reach = std::max<int>(
            cols_.quantity, static_cast<int>(cols_.price - std::ceil(price_width)) - CELL_GAP);
        const int room = reach - from;
        int size = FS_SMALL;
        while (size > MIN_CELL_SIZE && fonts_.width(quantity, size, false, dir) > room) size -= 2;
        QString shown = quantity;
        const int blank = quantity.indexOf(QLatin1Char(' '));
        if (blank > 0 && fonts_.width(quantity, size, false, dir) > room) {
            const int keep = static_cast<int>(character_ends(quantity.left(blank)).size());
            shown = cut_to_width(quantity, fonts_.font(size, false), room, keep);
        }
        const int drop = static_cast<int>(std::round(fonts_.metrics(FS_SMALL, false).ascent() -
                                                     fonts_.metrics(size, false).ascent()));
        const qreal w = fonts_.width(shown, size, false, value_direction(shown));
        // Against the column edge when it fits there, else as far right as needed.
        const int edge = w <= normal_room ? cols_.quantity
                                          : std::min(reach, from + static_cast<int>(std::ceil(w)));
        y_ += drop;
        right_at(shown, size, false, edge, value_direction(shown));
        y_ -= drop;
    }

    int width_;
    int inner_;
    ReceiptCanvas::Columns cols_;
    FontSet& fonts_;
    int y_ = MARGIN;
    Layout out_;
};

// The drawn picture reduced to the printer's dots. Only black is drawn, on
// white, without colour fringes, so every dot is a shade of grey and its
// green byte is its brightness: black below half brightness, the rule
// raster::to_mono applies to opaque grey. Below 128 means "top bit clear".
static_assert(raster::DEFAULT_THRESHOLD == 128);

// A byte's bits in reverse order: the printer wants the first dot in the top bit.
const std::array<uchar, 256>& reversed_bits() {
    static const std::array<uchar, 256> table = [] {
        std::array<uchar, 256> t{};
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 8; ++b)
                if (v & (1 << b)) t[v] |= static_cast<uchar>(0x80 >> b);
        return t;
    }();
    return table;
}

// Rows [from, to) of the picture into `m`, which is sized and all white.
void threshold_rows(const QImage& rgb32, int from, int to, raster::MonoImage& m) {
    const std::array<uchar, 256>& reversed = reversed_bits();
    auto* out =
        reinterpret_cast<uchar*>(m.bits.data()) + static_cast<qsizetype>(from) * m.bytes_per_row;
    for (int y = from; y < to; ++y, out += m.bytes_per_row) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        int x = 0;
#ifdef RECEIPT_SSE2
        // Sixteen dots at a time: their green bytes side by side, and the
        // top bit of each (set = light) gathered into a 16-bit mask.
        const __m128i low_byte = _mm_set1_epi32(0xFF);
        for (; x + 16 <= m.width; x += 16) {
            const auto* p = reinterpret_cast<const __m128i*>(in + x);
            const auto green = [&](int k) {
                return _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(p + k), 8), low_byte);
            };
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(green(0), green(1)),
                                                   _mm_packs_epi32(green(2), green(3)));
            const int light = _mm_movemask_epi8(bytes);
            out[x / 8] = static_cast<uchar>(~reversed[light & 0xFF]);
            out[x / 8 + 1] = static_cast<uchar>(~reversed[(light >> 8) & 0xFF]);
        }
#endif
        for (; x < m.width; ++x)
            if (!((in[x] >> 15) & 1u)) out[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
    }
}

}  // namespace

raster::MonoImage reduce_to_dots(const QImage& drawn) {
    const QImage rgb32 = drawn.format() == QImage::Format_RGB32
                             ? drawn
                             : drawn.convertToFormat(QImage::Format_RGB32);
    raster::MonoImage m;
    if (rgb32.isNull()) return m;
    m.width = rgb32.width();
    m.height = rgb32.height();
    m.bytes_per_row = (m.width + 7) / 8;
    m.bits = QByteArray(static_cast<qsizetype>(m.height) * m.bytes_per_row, '\0');
    threshold_rows(rgb32, 0, m.height, m);
    return m;
}

namespace {

// Qt's monochrome image with the printer's dots: bit set = black.
QImage mono_image(const raster::MonoImage& dots) {
    QImage image(dots.width, dots.height, QImage::Format_Mono);
    if (image.isNull()) return image;
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < dots.height; ++y)
        std::copy_n(dots.bits.constData() + static_cast<qsizetype>(y) * dots.bytes_per_row,
                    dots.bytes_per_row, reinterpret_cast<char*>(image.scanLine(y)));
    return image;
}

}  // namespace

RenderResult ReceiptCanvas::render() const {
    RenderResult result;
    if (!fonts::text_drawing_available()) {
        result.unavailable = true;
        result.error = QStringLiteral("text drawing needs a GUI application");
        return result;
    }
    try {
        FontSet fonts;
        Layouter layouter(width_, columns(), fonts);
        const Layout layout = layouter.run(commands_, [](Layouter& l, const Command& c) {
            switch (c.kind) {
                case Kind::div:
                    l.div(c.flag);
                    break;
                case Kind::space:
                    l.space(c.flag);
                    break;
                case Kind::center:
                    l.line(c.a, c.size, c.flag, Layouter::Align::center);
                    break;
                case Kind::right:
                    l.line(c.a, c.size, c.flag, Layouter::Align::right);
                    break;
                case Kind::left:
                    l.line(c.a, c.size, c.flag, Layouter::Align::left);
                    break;
                case Kind::split:
                    l.split(c.a, c.b, c.size, c.flag);
                    break;
                case Kind::table_header:
                    l.table_header();
                    break;
                case Kind::table_row:
                    l.table_row(c.a, c.b, c.c, c.d, c.e);
                    break;
            }
        });

        QImage canvas(width_, layout.height, QImage::Format_RGB32);
        if (canvas.isNull()) {
            result.error = QStringLiteral("cannot create a picture of %1 x %2 dots")
                               .arg(width_)
                               .arg(layout.height);
            return result;
        }
        canvas.fill(Qt::white);

        raster::MonoImage& dots = result.dots;
        dots.width = canvas.width();
        dots.height = canvas.height();
        dots.bytes_per_row = (dots.width + 7) / 8;
        dots.bits = QByteArray(static_cast<qsizetype>(dots.height) * dots.bytes_per_row, '\0');
        // Rows are reduced to dots as soon as nothing later can draw on them,
        // while they are still in the processor's cache. No letter reaches
        // twice its size above the top of its line.
        int reach = 2 * FS_STORE;
        std::vector<int> lowest_top(layout.ops.size() + 1, layout.height);
        for (size_t i = layout.ops.size(); i-- > 0;) {
            lowest_top[i] = std::min(lowest_top[i + 1], layout.ops[i].top);
            reach = std::max(reach, 2 * layout.ops[i].size);
        }
        int reduced = 0;
        {
            QPainter painter(&canvas);
            if (!painter.isActive()) {
                result = {};
                result.error = QStringLiteral("cannot draw on the receipt picture");
                return result;
            }
            painter.setPen(Qt::black);
            for (size_t i = 0; i < layout.ops.size(); ++i) {
                const DrawOp& op = layout.ops[i];
                if (!op.shaped) {
                    painter.fillRect(op.bar, Qt::black);
                } else {
                    // The line's own ascent may come from a fallback font;
                    // the baseline stays where the receipt font puts it.
                    const QTextLine line = op.shaped->layout->lineAt(0);
                    const qreal baseline =
                        op.top + std::round(fonts.metrics(op.size, op.bold).ascent());
                    op.shaped->layout->draw(&painter, QPointF(op.x, baseline - line.ascent()));
                }
                const int settled = std::clamp(lowest_top[i + 1] - reach, 0, layout.height);
                if (settled > reduced) {
                    threshold_rows(canvas, reduced, settled, dots);
                    reduced = settled;
                }
            }
        }
        threshold_rows(canvas, reduced, layout.height, dots);
        result.image = mono_image(result.dots);
        if (result.image.isNull()) {
            result.dots = {};
            result.error = QStringLiteral("cannot create the one-bit picture");
        }
    } catch (const std::exception& e) {
        result = {};
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

}  // namespace receipt
