// Receipt and ticket pictures: what reaches the paper, dot for dot.
//
// Set DAVO_RECEIPT_PNG_DIR to a folder to keep the pictures drawn here as PNG
// files for a look by eye.

#include "utils/printing/escpos.h"
#include "utils/printing/fonts.h"
#include "utils/printing/raster.h"
#include "utils/printing/receipt_canvas.h"
#include "utils/printing/receipt_image.h"
#include "utils/printing/ticket_image.h"

#include "support/escpos_decode.h"
#include "support/test_shop.h"

#include <QDir>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>

using namespace receipt;

namespace {

Money money(const char16_t* s) { return Money::parse(QStringView(s)).value(); }
Qty qty(const char16_t* s) { return Qty::parse(QStringView(s)).value(); }
QString u(const char16_t* s) { return QString::fromUtf16(s); }

SaleItem item(const char16_t* name, const char16_t* q, const char16_t* price,
              const char16_t* subtotal, const char16_t* unit = u"") {
    SaleItem i;
    i.uuid = db::new_uuid();
    i.product_uuid = db::new_uuid();
    i.product_name = u(name);
    i.quantity = qty(q);
    i.unit_price = money(price);
    i.subtotal = money(subtotal);
    i.unit = u(unit);
    return i;
}

// A sale with Arabic and English names, a weighed line, discount, tax, a
// split payment and change.
Sale full_sale() {
    Sale s;
    s.uuid = db::new_uuid();
    s.sale_number = QStringLiteral("MAIN-2026-00042");
    s.created_at = QStringLiteral("2026-06-15T08:30:00");
    s.cashier_name = QStringLiteral("Sara");
    s.customer_name = u(u"محمد علي");
    s.items = {item(u"قهوة عربية", u"2", u"5", u"10"), item(u"Green Tea", u"1", u"3.5", u"3.5"),
               item(u"جبنة بيضاء", u"1.425", u"12", u"17.1", u"كغ")};
    s.subtotal = money(u"30.6");
    s.discount_amount = money(u"1.6");
    s.tax_amount = money(u"1.45");
    s.total_amount = money(u"30.45");
    s.payments = {{QStringLiteral("cash"), money(u"25")},
                  {QStringLiteral("card"), money(u"10.45")}};
    s.change_amount = money(u"5");
    return s;
}

// Nothing optional: no cashier, customer, discount, tax or change.
Sale bare_sale() {
    Sale s;
    s.sale_number = QStringLiteral("MAIN-2026-00001");
    s.created_at = QStringLiteral("2026-01-01T10:30:00");
    s.items = {item(u"Bread", u"1", u"1", u"1")};
    s.subtotal = s.total_amount = money(u"1");
    s.payments = {{QStringLiteral("cash"), money(u"1")}};
    return s;
}

StoreInfo shop_store() {
    StoreInfo s;
    s.name = u(u"متجر النور");
    s.address = u(u"طرابلس - شارع عمر المختار");
    s.phone = QStringLiteral("0912345678");
    return s;
}

void keep_for_eye(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("DAVO_RECEIPT_PNG_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QImage drawn(const RenderResult& r, const QString& name = {}) {
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_FALSE(r.unavailable);
    if (!name.isEmpty()) keep_for_eye(r.image, name);
    return r.image;
}

// The picture's rows as the printer's bytes.
raster::MonoImage dots(const QImage& image) { return raster::to_mono(image); }

const char* row_ptr(const raster::MonoImage& m, int y) {
    return m.bits.constData() + static_cast<qsizetype>(y) * m.bytes_per_row;
}

// One command drawn alone on a fresh canvas, without the top and bottom
// margins: the band of rows it takes on any receipt.
QImage line_alone(const std::function<void(ReceiptCanvas&)>& add) {
    ReceiptCanvas c;
    add(c);
    const QImage all = drawn(c.render());
    return all.copy(0, MARGIN, all.width(), all.height() - 2 * MARGIN);
}

// The first row from which `band` appears in `picture` exactly, or -1.
int find_band(const QImage& picture, const QImage& band) {
    const raster::MonoImage p = dots(picture), b = dots(band);
    if (p.bytes_per_row != b.bytes_per_row) return -1;
    for (int y = 0; y + b.height <= p.height; ++y) {
        bool same = true;
        for (int r = 0; r < b.height && same; ++r)
            same = std::memcmp(row_ptr(p, y + r), row_ptr(b, r), p.bytes_per_row) == 0;
        if (same) return y;
    }
    return -1;
}

bool black(const raster::MonoImage& m, int x, int y) { return m.black(x, y); }

// A row that belongs to a divider: black from margin to margin, white outside.
bool divider_row(const raster::MonoImage& m, int y) {
    for (int x = 0; x < m.width; ++x) {
        const bool inside = x >= MARGIN && x <= m.width - MARGIN;
        if (black(m, x, y) != inside) return false;
    }
    return true;
}

struct Band {
    int top;
    int rows;
};
std::vector<Band> divider_bands(const QImage& picture) {
    const raster::MonoImage m = dots(picture);
    std::vector<Band> bands;
    for (int y = 0; y < m.height; ++y) {
        if (!divider_row(m, y)) continue;
        if (!bands.empty() && bands.back().top + bands.back().rows == y)
            ++bands.back().rows;
        else
            bands.push_back({y, 1});
    }
    return bands;
}

// Black dots left of the left margin or right of the right one.
int ink_in_margins(const QImage& picture) {
    const raster::MonoImage m = dots(picture);
    int n = 0;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if ((x < MARGIN || x > m.width - MARGIN) && black(m, x, y)) ++n;
    return n;
}

// First and last column holding ink in columns [from, to), or {-1, -1}.
std::pair<int, int> ink_columns(const QImage& picture, int from = 0, int to = -1) {
    const raster::MonoImage m = dots(picture);
    if (to < 0) to = m.width;
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < m.height; ++y)
            if (black(m, x, y)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

bool same_columns(const QImage& a, const QImage& b, int from, int to) {
    const raster::MonoImage ma = dots(a), mb = dots(b);
    if (ma.height != mb.height) return false;
    for (int y = 0; y < ma.height; ++y)
        for (int x = from; x < to; ++x)
            if (black(ma, x, y) != black(mb, x, y)) return false;
    return true;
}

}  // namespace

TEST(ReceiptImage, PrintedJobDrawsThePictureDotForDot) {
    const RenderResult r = render_receipt_image(full_sale(), shop_store());
    const QImage picture = drawn(r, QStringLiteral("receipt_full"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), PAPER_WIDTH);
    EXPECT_EQ(picture.format(), QImage::Format_Mono);
    EXPECT_GT(picture.height(), escpos::MAX_BAND_ROWS);  // several raster bands

    // The dots handed to the encoder are the picture's, thresholded.
    const raster::MonoImage thresholded = dots(picture);
    EXPECT_EQ(r.dots.width, thresholded.width);
    EXPECT_EQ(r.dots.height, thresholded.height);
    EXPECT_EQ(r.dots.bits, thresholded.bits);

    const QByteArray job =
        escpos::initialize() + escpos::raster_image(r.dots) + escpos::feed_and_cut();
    EXPECT_EQ(escpos::raster_image(r.dots), escpos::raster_image(picture));
    QString error;
    const QImage printed = testsupport::decode_escpos_raster(job, &error);
    ASSERT_FALSE(printed.isNull()) << error.toStdString();
    // Decoded bands are whole bytes wide: 575 dots plus one padding dot.
    ASSERT_EQ(printed.width(), 576);
    ASSERT_EQ(printed.height(), picture.height());
    const raster::MonoImage back = dots(printed.copy(0, 0, PAPER_WIDTH, printed.height()));
    EXPECT_EQ(back.bits, thresholded.bits);
    for (int y = 0; y < printed.height(); ++y)
        ASSERT_EQ(qGray(printed.pixel(575, y)), 255) << "padding dot black in row " << y;
}

TEST(ReceiptImage, FastReductionGivesTheDotsOfTheSharedRule) {
    // Grey pictures of awkward widths (a tail of dots after the last whole
    // byte), with every shade around the threshold and long white runs.
    for (const int width : {575, 8, 13, 1}) {
        QImage grey(width, 40, QImage::Format_RGB32);
        std::uint32_t seed = 12345u + static_cast<std::uint32_t>(width);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int shade = y % 4 == 0 ? 255 : static_cast<int>(seed >> 24);
                grey.setPixel(x, y, qRgb(shade, shade, shade));
            }
        const raster::MonoImage fast = reduce_to_dots(grey), shared = raster::to_mono(grey);
        EXPECT_EQ(fast.width, shared.width);
        EXPECT_EQ(fast.bytes_per_row, shared.bytes_per_row);
        EXPECT_EQ(fast.bits, shared.bits) << width;
    }
}

TEST(ReceiptImage, EveryDividerAndTheFooterAreDrawnWithOrWithoutOptionalLines) {
    const QString footer = u(u"شكراً لزيارتكم - Thank you");
    const QImage footer_line = line_alone([&](ReceiptCanvas& c) { c.center(footer); });
    struct Optional {
        const char* what;
        QImage line;
    };
    const Optional optional_lines[] = {
        {"cashier", line_alone([](ReceiptCanvas& c) { c.split(u(u"الكاشير:"), "Sara"); })},
        {"customer", line_alone([](ReceiptCanvas& c) { c.split(u(u"العميل:"), u(u"محمد علي")); })},
        {"discount", line_alone([](ReceiptCanvas& c) { c.split(u(u"الخصم:"), "- 1.6"); })},
        {"tax", line_alone([](ReceiptCanvas& c) { c.split(u(u"الضريبة:"), "1.45"); })},
        {"change", line_alone([](ReceiptCanvas& c) { c.split(u(u"الفكة:"), "5"); })},
        {"address", line_alone([](ReceiptCanvas& c) { c.center(shop_store().address, 20); })},
        {"phone", line_alone([](ReceiptCanvas& c) { c.center(shop_store().phone, 20); })},
    };
    const struct {
        const char* what;
        Sale sale;
        StoreInfo store;
        bool optional_shown;
    } cases[] = {
        {"full", full_sale(), shop_store(), true},
        {"bare", bare_sale(), StoreInfo{}, false},
    };
    for (const auto& c : cases) {
        const QImage picture = drawn(render_receipt_image(c.sale, c.store, footer),
                                     QStringLiteral("receipt_") + c.what);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), PAPER_WIDTH) << c.what;

        // Top to bottom: thick around the store, thin around the table
        // header and under the rows, thick around the total, thin around the
        // footer.
        const std::vector<Band> bands = divider_bands(picture);
        std::vector<int> rows;
        for (const Band& b : bands) rows.push_back(b.rows);
        EXPECT_EQ(rows, (std::vector<int>{6, 6, 1, 1, 1, 6, 6, 1, 1})) << c.what;
        ASSERT_EQ(bands.size(), 9u);

        // The footer sits between the last two thin dividers, whole.
        const int footer_top = find_band(picture, footer_line);
        EXPECT_EQ(footer_top, bands[7].top + 4) << c.what;
        EXPECT_EQ(bands[8].top, bands[7].top + 5 + footer_line.height()) << c.what;
        // Then blank paper to the bottom: the last divider's own 5 rows, a
        // space of 20 and the margin.
        EXPECT_EQ(picture.height(), bands[8].top - 1 + 5 + 20 + MARGIN) << c.what;

        for (const Optional& o : optional_lines)
            EXPECT_EQ(find_band(picture, o.line) >= 0, c.optional_shown)
                << c.what << ": " << o.what;
        EXPECT_EQ(ink_in_margins(picture), 0) << c.what;
    }
}

TEST(ReceiptImage, ItemRowsShowReceiptNumbersAndTheUnitOfWeighedLines) {
    Sale sale = bare_sale();
    sale.items = {item(u"Rice", u"2.50", u"4", u"10"), item(u"Oil", u"3.0", u"7.125", u"21.375"),
                  item(u"جبنة بيضاء", u"1.425", u"12", u"17.1", u"كغ")};
    const QImage picture = drawn(render_receipt_image(sale), QStringLiteral("receipt_units"));
    const QImage rows[] = {
        line_alone([](ReceiptCanvas& c) { c.table_row("1", "Rice", "4", "2.5", "10"); }),
        line_alone([](ReceiptCanvas& c) { c.table_row("2", "Oil", "7.125", "3", "21.375"); }),
        line_alone([](ReceiptCanvas& c) {
            c.table_row("3", u(u"جبنة بيضاء"), "12", u(u"1.425 كغ"), "17.1");
        }),
    };
    int previous = -1;
    for (const QImage& row : rows) {
        const int at = find_band(picture, row);
        EXPECT_GT(at, previous) << "rows in sale order";
        previous = at;
    }

    // The unit reads after the number in Arabic order: the number stays
    // against the column's right edge and the unit goes to its left.
    const ReceiptCanvas::Columns cols = ReceiptCanvas().columns();
    const QImage number_only =
        line_alone([](ReceiptCanvas& c) { c.table_row("3", "x", "12", "1.425", "17.1"); });
    const QImage with_unit =
        line_alone([](ReceiptCanvas& c) { c.table_row("3", "x", "12", u(u"1.425 كغ"), "17.1"); });
    const auto [num_first, num_last] = ink_columns(number_only, cols.total + 1, cols.quantity + 1);
    ASSERT_GT(num_first, cols.total);
    EXPECT_LE(num_last, cols.quantity);
    EXPECT_TRUE(same_columns(number_only, with_unit, num_first, cols.quantity + 1));
    const auto [unit_first, unit_last] = ink_columns(with_unit, cols.total + 1, num_first - 1);
    EXPECT_GT(unit_first, cols.total) << "unit drawn left of the number, clear of the total";
    EXPECT_LT(unit_last, num_first);

    // Long unit names run into neither the total nor the price: blank
    // columns stay on both sides of the quantity.
    const QImage price_only =
        line_alone([](ReceiptCanvas& c) { c.table_row("3", "x", "12.125", "", "1217.125"); });
    const int price_first = ink_columns(price_only, cols.quantity + 1, cols.price + 1).first;
    for (const char16_t* unit : {u"كيلوغرام", u"كرتونة 24 علبة من الحجم الكبير"}) {
        const QString q = QStringLiteral("1.425 ") + u(unit);
        const QImage row =
            line_alone([&](ReceiptCanvas& c) { c.table_row("3", "x", "12.125", q, "1217.125"); });
        const auto [q_first, q_last] = ink_columns(row, cols.total + 1, price_first);
        EXPECT_GE(q_first, cols.total + 4) << q.toStdString();
        EXPECT_LE(q_last, price_first - 4) << q.toStdString();
        EXPECT_TRUE(same_columns(row, price_only, price_first, cols.price + 1));
    }
}

TEST(ReceiptImage, SplitValuesKeepTheirOwnOrderUnlessTheyHoldArabic) {
    // A Latin value reads left to right from the left margin, as `left` draws it.
    const QString number = QStringLiteral("MAIN-2026-00042 / 7");
    const QImage latin =
        line_alone([&](ReceiptCanvas& c) { c.split(u(u"رقم الفاتورة:"), number); });
    const QImage latin_alone = line_alone([&](ReceiptCanvas& c) { c.left(number); });
    const auto [first, last] = ink_columns(latin_alone);
    EXPECT_TRUE(same_columns(latin, latin_alone, 0, last + 1));

    // A value holding Arabic is laid out right to left: "علي Ali" shows
    // "Ali" at its left end, where the value starts. Laid out left to right
    // (as `left` does) the Arabic name would come first.
    const QString mixed = u(u"علي Ali");
    const QImage arabic = line_alone([&](ReceiptCanvas& c) { c.split(u(u"العميل:"), mixed); });
    const QImage ali = line_alone([](ReceiptCanvas& c) { c.left("Ali"); });
    const QImage forced = line_alone([&](ReceiptCanvas& c) { c.left(mixed); });
    const auto [a_first, a_last] = ink_columns(ali);
    EXPECT_GE(a_first, MARGIN);
    EXPECT_TRUE(same_columns(arabic, ali, 0, a_last + 2));
    EXPECT_FALSE(same_columns(forced, ali, 0, a_last + 2));

    // The label ends at the right margin.
    const int label_end = ink_columns(arabic).second;
    EXPECT_LE(label_end, PAPER_WIDTH - MARGIN);
    EXPECT_GE(label_end, PAPER_WIDTH - MARGIN - 6);
}

TEST(ReceiptImage, LongNamesAreCutFromTheirLogicalEnd) {
    const ReceiptCanvas::Columns cols = ReceiptCanvas().columns();
    EXPECT_EQ(cols.name_room, 190);
    const QString long_name = u(u"عصير برتقال طبيعي طازج معصور يومياً بدون سكر مضاف");
    const QImage cut =
        line_alone([&](ReceiptCanvas& c) { c.table_row("1", long_name, "5", "1", "5"); });
    const QImage first_word =
        line_alone([](ReceiptCanvas& c) { c.table_row("1", u(u"عصير"), "5", "1", "5"); });
    // The name column holds the start of the name, read from the right edge;
    // nothing reaches into the price column.
    const auto [name_first, name_last] = ink_columns(cut, cols.price + 1, cols.name + 1);
    EXPECT_GE(name_first, cols.name - cols.name_room - 1);
    EXPECT_LE(name_last, cols.name);
    const auto [word_first, word_last] = ink_columns(first_word, cols.price + 1, cols.name + 1);
    EXPECT_TRUE(same_columns(cut, first_word, word_first, cols.name + 1));
    EXPECT_EQ(ink_columns(cut, cols.price - 60, cols.price + 1),
              ink_columns(first_word, cols.price - 60, cols.price + 1))
        << "price column untouched";
}

TEST(ReceiptImage, CutToWidthKeepsWholeCharactersAndAtLeastTwo) {
    const QFont f = fonts::print_font(FS_NORMAL, false);
    const QFontMetricsF m(f);
    const QString marked = u(u"مُحَمَّد الأمين");  // letters carrying vowel marks
    const struct {
        const char* what;
        QString text;
        qreal room;
    } cases[] = {
        {"fits", QStringLiteral("Tea"), 500},
        {"Latin", QStringLiteral("Chocolate biscuits family pack"), 120},
        {"Arabic", u(u"عصير برتقال طبيعي طازج"), 120},
        {"vowel marks", marked, 60},
        {"no room at all", u(u"عصير برتقال"), 1},
        {"emoji", QString::fromUtf8("\xF0\x9F\x8D\x95\xF0\x9F\x8D\x94\xF0\x9F\x8D\x9F pizza"), 1},
    };
    for (const auto& c : cases) {
        const QString got = cut_to_width(c.text, f, c.room);
        EXPECT_TRUE(c.text.startsWith(got)) << c.what;
        // Never a lone vowel mark or half a surrogate pair at the cut.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, c.text);
        finder.setPosition(got.size());
        EXPECT_TRUE(finder.isAtBoundary()) << c.what;
        int chars = 0;
        QTextBoundaryFinder count(QTextBoundaryFinder::Grapheme, got);
        while (count.toNextBoundary() > 0) ++chars;
        if (m.horizontalAdvance(c.text) <= c.room) {
            EXPECT_EQ(got, c.text) << c.what;
        } else if (chars > 2) {
            EXPECT_LE(m.horizontalAdvance(got), c.room) << c.what;
            // The longest start that fits: one more character would not.
            QTextBoundaryFinder next(QTextBoundaryFinder::Grapheme, c.text);
            next.setPosition(got.size());
            EXPECT_GT(m.horizontalAdvance(c.text.left(next.toNextBoundary())), c.room) << c.what;
        } else {
            EXPECT_EQ(chars, 2) << c.what;
        }
    }
}

TEST(ReceiptImage, NothingSpillsPastTheMarginsWhateverTheLengths) {
    Sale sale = full_sale();
    sale.customer_name =
        QStringLiteral("Mohammed Abdulrahman Al-Mukhtar Ben Saleh Trading Company Ltd.");
    sale.items[2].unit = u(u"كيلوغرام");
    StoreInfo store = shop_store();
    store.name = u(u"مؤسسة النور للتجارة العامة والمواد الغذائية والمنظفات");
    store.address = u(u"طرابلس - شارع عمر المختار - بجانب مصرف الجمهورية - مقابل الحديقة");
    const QString footer =
        u(u"شكراً لزيارتكم، البضاعة المباعة لا ترد ولا تستبدل بعد مرور سبعة أيام من تاريخ الشراء");

    const QImage plain = drawn(render_receipt_image(full_sale(), shop_store(), footer));
    const QImage picture =
        drawn(render_receipt_image(sale, store, footer), QStringLiteral("receipt_long"));
    EXPECT_EQ(ink_in_margins(picture), 0);
    EXPECT_EQ(ink_in_margins(plain), 0);
    // The store name and the address wrap onto more lines instead of running
    // off the paper, so the receipt grows.
    EXPECT_GE(picture.height(), plain.height() + (FS_STORE + LINE_GAP) + (FS_SMALL + LINE_GAP));
    // The customer line keeps its whole label; the long name gives way.
    const QImage label = line_alone([](ReceiptCanvas& c) { c.right(u(u"العميل:")); });
    const auto [l_first, l_last] = ink_columns(label);
    bool label_found = false;
    const raster::MonoImage p = dots(picture), l = dots(label);
    for (int y = 0; y + l.height <= p.height && !label_found; ++y) {
        bool same = true;
        for (int r = 0; r < l.height && same; ++r)
            for (int x = l_first; x <= l_last && same; ++x)
                same = p.black(x, y + r) == l.black(x, r);
        label_found = same;
    }
    EXPECT_TRUE(label_found);
}

TEST(ReceiptImage, TimesAreShownInLocalTime) {
    const TicketRule prep{QStringLiteral("Grill"), QStringLiteral("prep"), false, false, true};
    const struct {
        const char* zone;
        const char* stored;  // UTC
        const char* date_shown;
        const char* time_shown;
    } cases[] = {
        {"Africa/Tripoli", "2026-06-15T08:30:00", "15/06/2026  10:30", "10:30"},
        {"Africa/Tripoli", "2026-06-15T23:10:00", "16/06/2026  01:10", "01:10"},
        // 02:30 is a wall-clock time Berlin skips that night; as UTC it is 04:30 there.
        {"Europe/Berlin", "2026-03-29T02:30:00", "29/03/2026  04:30", "04:30"},
    };
    for (const auto& c : cases) {
        const testsupport::LocalZone zone(c.zone);
        Sale sale = full_sale();
        sale.created_at = QString::fromLatin1(c.stored);
        const QImage receipt = drawn(render_receipt_image(sale));
        EXPECT_GE(find_band(receipt, line_alone([&](ReceiptCanvas& r) {
                                r.split(u(u"التاريخ:"), QString::fromLatin1(c.date_shown));
                            })),
                  0)
            << c.zone << " " << c.stored;
        const QImage ticket = drawn(render_rule_ticket(sale, sale.items, prep));
        EXPECT_GE(find_band(ticket, line_alone([&](ReceiptCanvas& r) {
                                r.split(u(u"الوقت"), QString::fromLatin1(c.time_shown));
                            })),
                  0)
            << c.zone << " " << c.stored;
    }

    // A ticket record without a time of day shows the time it is printed.
    const testsupport::LocalZone zone("Africa/Tripoli");
    const testsupport::PinnedClock clock(QStringLiteral("2026-06-15T20:05:00"));
    Sale sale = full_sale();
    sale.created_at = QStringLiteral("2026-06-15");
    const QImage now_ticket = drawn(render_rule_ticket(sale, sale.items, prep));
    EXPECT_GE(find_band(now_ticket, line_alone([](ReceiptCanvas& c) {
                            c.split(u(u"الوقت"), QStringLiteral("22:05"));
                        })),
              0);
}

TEST(RuleTicket, ReceiptRuleTakingEveryLineIsTheCustomerReceiptWithTheDefaultFooter) {
    const Sale sale = full_sale();
    const TicketRule rule;  // receipt, prices, totals, quantities
    const RenderResult ticket = render_rule_ticket(sale, sale.items, rule, shop_store());
    const RenderResult receipt = render_receipt_image(sale, shop_store(), default_footer());
    ASSERT_TRUE(ticket.ok());
    EXPECT_EQ(ticket.dots.bits, receipt.dots.bits);
    EXPECT_EQ(ticket.dots.height, receipt.dots.height);
}

TEST(RuleTicket, RuleTakingSomeLinesTotalsThemAlone) {
    const Sale sale = full_sale();
    const QList<SaleItem> taken = {sale.items[0], sale.items[2]};
    const QImage ticket = drawn(render_rule_ticket(sale, taken, TicketRule{}, shop_store()),
                                QStringLiteral("ticket_partial_receipt"));
    const auto has = [&](const std::function<void(ReceiptCanvas&)>& add) {
        return find_band(ticket, line_alone(add)) >= 0;
    };
    EXPECT_TRUE(has([](ReceiptCanvas& c) { c.split(u(u"قهوة عربية"), u(u"2 × 10 د.ل")); }));
    EXPECT_TRUE(has([](ReceiptCanvas& c) { c.split(u(u"جبنة بيضاء"), u(u"1.425 × 17.1 د.ل")); }));
    EXPECT_FALSE(has([](ReceiptCanvas& c) { c.split("Green Tea", u(u"1 × 3.5 د.ل")); }));
    EXPECT_TRUE(has([](ReceiptCanvas& c) { c.split(u(u"الإجمالي"), u(u"27.1 د.ل"), 30, true); }));
    EXPECT_TRUE(has([](ReceiptCanvas& c) { c.center(u(u"إجمالي هذه الأصناف فقط"), 20); }));
    EXPECT_TRUE(has([](ReceiptCanvas& c) { c.center(u(u"متجر النور"), 30, true); }));
    EXPECT_TRUE(has([](ReceiptCanvas& c) { c.split(u(u"رقم الطلبية"), "MAIN-2026-00042"); }));
    EXPECT_TRUE(has([](ReceiptCanvas& c) { c.split(u(u"العميل"), u(u"محمد علي")); }));
    EXPECT_EQ(ink_in_margins(ticket), 0);

    // Every line taken: the total covers the sale, and no note.
    const Sale one = [&] {
        Sale s = sale;
        s.items = taken;
        return s;
    }();
    const TicketRule label_rule{QStringLiteral("Bar"), QStringLiteral("label")};
    const QImage whole = drawn(render_rule_ticket(one, taken, label_rule, shop_store()));
    EXPECT_LT(find_band(whole, line_alone([](ReceiptCanvas& c) {
                            c.center(u(u"إجمالي هذه الأصناف فقط"), 20);
                        })),
              0);
    EXPECT_GE(find_band(whole, line_alone([](ReceiptCanvas& c) { c.center("Bar", 20); })), 0);
}

TEST(RuleTicket, PrepTicketsListWhatTheRuleShows) {
    const Sale sale = full_sale();
    struct Case {
        const char* what;
        TicketRule rule;
        std::function<void(ReceiptCanvas&)> first_line;
        QString title;
    };
    const Case cases[] = {
        {"quantities",
         {QString(), QStringLiteral("prep"), false, false, true},
         [](ReceiptCanvas& c) { c.split(u(u"قهوة عربية"), u(u"× 2"), 30, true); },
         u(u"طلبية المطبخ")},
        {"names only",
         {QStringLiteral("Grill"), QStringLiteral("prep"), false, false, false},
         [](ReceiptCanvas& c) { c.right(u(u"قهوة عربية"), 24, true); },
         QStringLiteral("Grill")},
    };
    for (const Case& c : cases) {
        const QImage ticket = drawn(render_rule_ticket(sale, sale.items, c.rule, shop_store()),
                                    QStringLiteral("ticket_prep_") + c.what);
        const auto has = [&](const std::function<void(ReceiptCanvas&)>& add) {
            return find_band(ticket, line_alone(add)) >= 0;
        };
        EXPECT_TRUE(has(c.first_line)) << c.what;
        EXPECT_TRUE(has([&](ReceiptCanvas& r) { r.center(c.title, 30, true); })) << c.what;
        EXPECT_TRUE(has([](ReceiptCanvas& r) { r.center(u(u"متجر النور"), 20); })) << c.what;
        EXPECT_TRUE(has([](ReceiptCanvas& r) { r.center(u(u"الأصناف المطلوبة"), 24, true); }))
            << c.what;
        EXPECT_TRUE(has([](ReceiptCanvas& r) { r.center(u(u"يُرجى التحضير فوراً"), 20); })) << c.what;
        EXPECT_TRUE(has([](ReceiptCanvas& r) { r.split(u(u"الكاشير"), "Sara"); })) << c.what;
        EXPECT_FALSE(has([](ReceiptCanvas& r) {
            r.split(u(u"الإجمالي"), u(u"30.6 د.ل"), 30, true);
        })) << c.what;
        // No prices anywhere: the priced form of the first line is absent.
        EXPECT_FALSE(has([](ReceiptCanvas& r) { r.split(u(u"قهوة عربية"), u(u"2 × 10 د.ل")); }))
            << c.what;
        EXPECT_EQ(ink_in_margins(ticket), 0) << c.what;
    }
}

// ---- names that try to reorder their neighbours -------------------------------------

namespace {

QString ch(char16_t c) { return QString(QChar(c)); }

// Names a shop's data may carry (typed, pasted or imported before names were
// cleaned on the way in): direction controls that would run on into the
// figures after them, and Arabic names that set a line's direction.
const struct {
    const char* what;
    QString name;
} kHostileNames[] = {
    {"right-to-left override after the name", QStringLiteral("Tea") + ch(0x202E)},
    {"override before the name", ch(0x202E) + QStringLiteral("Tea")},
    {"a stray isolate end, then an override", QStringLiteral("Tea") + ch(0x2069) + ch(0x202E)},
    {"unclosed right-to-left embedding", QStringLiteral("Tea") + ch(0x202B)},
    {"unclosed right-to-left isolate", ch(0x2067) + QStringLiteral("Tea")},
    {"right-to-left mark", QStringLiteral("Tea") + ch(0x200F)},
    {"Arabic name", u(u"عصير برتقال")},
    {"Arabic name ending in a number", u(u"عصير 2")},
};

Sale tea_sale(const QString& name) {
    Sale s = bare_sale();
    s.items = {item(u"", u"3", u"12.5", u"37.5")};
    s.items[0].product_name = name;
    s.subtotal = s.total_amount = money(u"37.5");
    s.payments = {{QStringLiteral("cash"), money(u"37.5")}};
    return s;
}

// Where each character of `line` from `from` for `count` characters lands
// when the line is shown as a paragraph of its own (direction from its
// text), as a text box or an editor would show it. True when every one sits
// right of the one before: the run reads left to right in the typed order.
::testing::AssertionResult reads_left_to_right(const QString& line, int from, int count) {
    QTextLayout layout(line, fonts::print_font(FS_NORMAL, false));
    QTextOption option;
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine text_line = layout.createLine();
    text_line.setLineWidth(1e6);
    layout.endLayout();
    for (int i = from; i + 1 < from + count; ++i) {
        const qreal here = text_line.cursorToX(i), next = text_line.cursorToX(i + 1);
        if (!(next > here))
            return ::testing::AssertionFailure()
                   << "character " << i - from << " of the figures is drawn at " << here
                   << ", the next at " << next;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(HostileNames, ThePlainTextReceiptKeepsTheFiguresInOrder) {
    const QString figures = QStringLiteral("3 x 12.5 = 37.5");
    for (const auto& h : kHostileNames) {
        SCOPED_TRACE(h.what);
        const QString text = build_receipt_text(tea_sale(h.name), {}, StoreInfo{}, QString());
        QString line;
        for (const QString& l : text.split(QLatin1Char('\n')))
            if (l.endsWith(figures)) line = l;
        ASSERT_FALSE(line.isEmpty()) << text.toStdString();
        EXPECT_TRUE(reads_left_to_right(line, line.size() - figures.size(), figures.size()));
        // The name is still there, and the line is as wide as the others.
        EXPECT_TRUE(line.contains(QStringLiteral("Tea")) || line.contains(u(u"عصير")));
        int shown = 0;
        for (const QChar c : line)
            if (!(c.unicode() >= 0x202A && c.unicode() <= 0x202E) &&
                !(c.unicode() >= 0x2066 && c.unicode() <= 0x2069))
                ++shown;
        EXPECT_EQ(shown, RECEIPT_TEXT_WIDTH);
    }
    // The same for the customer named on the receipt and a shop's own
    // payment method: the amount after the method keeps its digits in order.
    Sale sale = tea_sale(QStringLiteral("Tea"));
    sale.customer_name = QStringLiteral("Ali") + ch(0x202E);
    sale.payments = {{QStringLiteral("voucher") + ch(0x202E), money(u"37.5")}};
    const QStringList lines =
        build_receipt_text(sale, {}, StoreInfo{}, QString()).split(QLatin1Char('\n'));
    const auto paid = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.endsWith(u"37.5") && l.contains(u"voucher");
    });
    ASSERT_NE(paid, lines.end());
    EXPECT_TRUE(reads_left_to_right(*paid, paid->size() - 4, 4));
}

TEST(HostileNames, PicturesDrawTheNameAloneAndTheFiguresAsForAnyName) {
    const ReceiptCanvas::Columns cols = ReceiptCanvas().columns();
    const Sale plain = tea_sale(QStringLiteral("Tea"));
    const QImage plain_receipt = drawn(render_receipt_image(plain));
    const TicketRule priced{QStringLiteral("Bar"), QStringLiteral("label")};
    const TicketRule prep{QString(), QStringLiteral("prep"), false, false, true};
    const QImage plain_priced = drawn(render_rule_ticket(plain, plain.items, priced));
    const QImage plain_prep = drawn(render_rule_ticket(plain, plain.items, prep));
    int n = 0;
    for (const auto& h : kHostileNames) {
        SCOPED_TRACE(h.what);
        const Sale sale = tea_sale(h.name);
        const QImage receipt =
            drawn(render_receipt_image(sale), QStringLiteral("receipt_hostile_%1").arg(++n));
        ASSERT_EQ(receipt.height(), plain_receipt.height());
        // Price, quantity and total columns, and every other line's left
        // part, exactly as for a plain name; the name has its own column.
        EXPECT_TRUE(same_columns(receipt, plain_receipt, 0, cols.price + 1));
        EXPECT_GE(ink_columns(receipt, cols.price + 1, cols.name + 1).first, 0);
        // Tickets put the figures at the left of the name's line.
        for (const auto& [rule, plain_ticket] :
             {std::pair{priced, plain_priced}, std::pair{prep, plain_prep}}) {
            const QImage ticket = drawn(render_rule_ticket(sale, sale.items, rule));
            ASSERT_EQ(ticket.height(), plain_ticket.height()) << rule.layout.toStdString();
            EXPECT_TRUE(same_columns(ticket, plain_ticket, 0, PAPER_WIDTH / 2))
                << rule.layout.toStdString();
            EXPECT_EQ(ink_in_margins(ticket), 0);
        }
    }
}

// Arabic must come out joined: a font or text engine that falls back to
// letters drawn one by one prints a word no customer can read. The same
// letters kept apart by zero-width non-joiners are the unjoined picture to
// compare with.
TEST(ReceiptImage, ArabicLettersAreDrawnJoined) {
    const QString word = u(u"عصير");
    QString apart;
    for (const QChar c : word) apart += (apart.isEmpty() ? QString() : ch(0x200C)) + c;
    const ReceiptCanvas::Columns cols = ReceiptCanvas().columns();
    const struct {
        const char* what;
        std::function<void(ReceiptCanvas&, const QString&)> draw;
        int from, to;  // the columns where the word is drawn
    } places[] = {
        {"centred line", [](ReceiptCanvas& c, const QString& t) { c.center(t); }, 0, PAPER_WIDTH},
        {"split label", [](ReceiptCanvas& c, const QString& t) { c.split(t, "5"); },
         PAPER_WIDTH / 2, PAPER_WIDTH},
        {"item name",
         [](ReceiptCanvas& c, const QString& t) { c.table_row("1", t, "5", "1", "5"); },
         cols.price + 1, cols.name + 1},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.what);
        const QImage joined = line_alone([&](ReceiptCanvas& c) { p.draw(c, word); });
        const QImage isolated = line_alone([&](ReceiptCanvas& c) { p.draw(c, apart); });
        ASSERT_EQ(joined.height(), isolated.height());
        EXPECT_FALSE(same_columns(joined, isolated, 0, PAPER_WIDTH));
        // Joined letters sit closer: the word takes less room than its
        // letters' separate forms side by side.
        const auto [j_first, j_last] = ink_columns(joined, p.from, p.to);
        const auto [i_first, i_last] = ink_columns(isolated, p.from, p.to);
        ASSERT_GE(j_first, 0);
        EXPECT_LT(j_last - j_first, i_last - i_first);
    }
}
