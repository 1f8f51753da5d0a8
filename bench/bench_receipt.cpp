// Drawing a 30-line receipt for the printer (layout, text, reduction to one
// bit per dot, ESC/POS bytes), against the floor: the same text lines drawn
// with a bare QPainter onto a picture of the same size.

#include "utils/printing/escpos.h"
#include "utils/printing/fonts.h"
#include "utils/printing/receipt_image.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace receipt;

// Wraps a UTF-16 literal in a QString; the names and labels below are kept as char16_t literals
// and converted through it.
QString u(const char16_t* s) { return QString::fromUtf16(s); }

// Ten product names of mixed scripts and lengths; lines pick them by i % 10, so each appears three
// times in a 30-line sale.
const char16_t* const NAMES[] = {
    u"قهوة عربية بالهيل", u"Green Tea 500g",         u"جبنة بيضاء طازجة",
    u"خبز عربي كبير",     u"Mineral Water 1.5L",     u"عصير برتقال طبيعي طازج معصور يومياً",
    u"شوكولاتة بالحليب",  u"Olive Oil Extra Virgin", u"أرز بسمتي هندي",
    u"معكرونة سباغيتي",
};

// Builds the sale in memory only, with no database, so the benchmarks time drawing and encoding
// alone.
Sale sale_of_30_lines() {
    Sale s;
    s.sale_number = QStringLiteral("MAIN-2026-00042");
    s.created_at = QStringLiteral("2026-06-15T08:30:00");
    s.cashier_name = QStringLiteral("Sara");
    s.customer_name = u(u"محمد علي");
    Money subtotal;
    for (int i = 0; i < 30; ++i) {
        SaleItem item;
        item.product_name = u(NAMES[i % 10]);
        // Every third line (i % 3 == 2) is weighed, from_units(14250) with a unit label; the rest
        // are whole 1 to 4, e.g. i = 0 gives 1, i = 1 gives 2, i = 3 gives 4.
        item.quantity = i % 3 == 2 ? Qty::from_units(14250) : Qty::whole(1 + i % 4);
        item.unit = i % 3 == 2 ? u(u"كغ") : QString();
        item.unit_price = Money::from_units(12500 + 1000 * i);
        // Price times quantity, divided by one whole unit through mul_div, so weighed quantities
        // scale the price in the same units.
        item.subtotal = item.unit_price.mul_div(item.quantity, Qty::whole(1));
        subtotal += item.subtotal;
        s.items << item;
    }
    s.subtotal = subtotal;
    s.discount_amount = Money::whole(2);
    s.tax_amount = Money::whole(1);
    // Derived from the summed line subtotals, so the receipt's subtotal, discount, tax and total
    // agree with each other.
    s.total_amount = subtotal - s.discount_amount + s.tax_amount;
    // Cash paid is the total plus 5 and the change is 5, so the change line is drawn too.
    s.payments = {{QStringLiteral("cash"), s.total_amount + Money::whole(5)}};
    s.change_amount = Money::whole(5);
    return s;
}

StoreInfo store() {
    StoreInfo s;
    s.name = u(u"متجر النور");
    s.address = u(u"طرابلس - شارع عمر المختار");
    s.phone = QStringLiteral("0912345678");
    return s;
}

// What the printer gets: the picture's dots as raster commands, then the cut.
void BM_receipt_render_encode(benchmark::State& state) {
    // Sale and store are built before the loop, so only rendering and encoding are inside the
    // timed part.
    const Sale sale = sale_of_30_lines();
    const StoreInfo shop = store();
    qint64 bytes = 0;
    for (auto _ : state) {
        // The one-bit dots from the render go straight to the raster encoder.
        const RenderResult r = render_receipt_image(sale, shop);
        QByteArray job =
            escpos::initialize() + escpos::raster_image(r.dots) + escpos::feed_and_cut();
        // Taken from the last iteration; the input is the same each time, so the job size is too.
        bytes = job.size();
        benchmark::DoNotOptimize(job);
    }
    state.counters["job_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_receipt_render_encode)->Unit(benchmark::kMillisecond);

// The same through the QImage the preview uses (thresholded a second time).
void BM_receipt_render_encode_from_qimage(benchmark::State& state) {
    const Sale sale = sale_of_30_lines();
    const StoreInfo shop = store();
    for (auto _ : state) {
        // The same render, but the encoder is given r.image and reduces it to one bit per dot
        // itself.
        const RenderResult r = render_receipt_image(sale, shop);
        QByteArray job =
            escpos::initialize() + escpos::raster_image(r.image) + escpos::feed_and_cut();
        benchmark::DoNotOptimize(job);
    }
}
BENCHMARK(BM_receipt_render_encode_from_qimage)->Unit(benchmark::kMillisecond);

// The floor: every text of the receipt drawn once with a bare QPainter on a
// white picture of the receipt's size, with the same fonts; no layout, no
// measuring, no one-bit reduction, no encoding.
void BM_bare_painter_same_lines(benchmark::State& state) {
    const Sale sale = sale_of_30_lines();
    // One real render, before timing, supplies the height, so the bare picture has the receipt's
    // size.
    const int height = render_receipt_image(sale, store()).image.height();
    struct Line {
        QString text;
        int size;
        bool bold;
        int x;
    };
    // Header texts with fixed x positions chosen by hand; nothing is measured or laid out.
    std::vector<Line> lines = {
        {store().name, FS_STORE, true, 200},
        {store().address, FS_SMALL, false, 150},
        {store().phone, FS_SMALL, false, 220},
        {u(u"رقم الفاتورة:"), FS_NORMAL, false, 420},
        {sale.sale_number, FS_NORMAL, false, 18},
        {u(u"التاريخ:"), FS_NORMAL, false, 470},
        {QStringLiteral("15/06/2026  10:30"), FS_NORMAL, false, 18},
        {u(u"الكاشير:"), FS_NORMAL, false, 470},
        {sale.cashier_name, FS_NORMAL, false, 18},
        {u(u"العميل:"), FS_NORMAL, false, 480},
        {sale.customer_name, FS_NORMAL, false, 18},
        {QStringLiteral("#"), FS_SMALL, true, 545},
        {u(u"الصنف"), FS_SMALL, true, 490},
        {u(u"السعر"), FS_SMALL, true, 300},
        {u(u"العدد"), FS_SMALL, true, 180},
        {u(u"الإجمالي"), FS_SMALL, true, 60},
    };
    // Each sale line adds five texts (number, name, price, quantity with unit, subtotal): 30 items
    // give 150 texts.
    int n = 0;
    for (const SaleItem& item : sale.items) {
        lines.push_back({QString::number(++n), FS_SMALL, false, 545});
        lines.push_back({item.product_name, FS_NORMAL, false, 349});
        lines.push_back({QString::number(item.unit_price.to_double()), FS_SMALL, false, 290});
        lines.push_back({QString::number(item.quantity.to_double()) + QLatin1Char(' ') + item.unit,
                         FS_SMALL, false, 160});
        lines.push_back({QString::number(item.subtotal.to_double()), FS_SMALL, false, 70});
    }
    // Five total labels, each followed by one fixed amount text.
    for (const char16_t* label : {u"المجموع الفرعي:", u"الخصم:", u"الضريبة:", u"نقد:", u"الفكة:"}) {
        lines.push_back({u(label), FS_NORMAL, false, 400});
        lines.push_back({QStringLiteral("123.45"), FS_NORMAL, false, 18});
    }
    lines.push_back({u(u"الإجمالي:"), FS_LARGE, true, 420});
    lines.push_back({QStringLiteral("1234.5 ") + u(u"د.ل"), FS_LARGE, true, 18});
    lines.push_back({default_footer(), FS_NORMAL, false, 200});

    // Fonts are built once, keyed by size and bold, so the loop times drawing only, not font
    // creation.
    std::map<std::pair<int, bool>, QFont> font_cache;
    for (const Line& l : lines)
        font_cache.emplace(std::make_pair(l.size, l.bold), fonts::print_font(l.size, l.bold));

    for (auto _ : state) {
        // Each iteration allocates and fills a fresh white picture of the receipt's width and
        // height.
        QImage image(PAPER_WIDTH, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::black);
        // Texts are stacked 14 pixels apart, one per line, from MARGIN + 24 down.
        int y = MARGIN + 24;
        for (const Line& l : lines) {
            p.setFont(font_cache.at({l.size, l.bold}));
            p.drawText(QPointF(l.x, y), l.text);
            y += 14;
        }
        // The painter is ended before DoNotOptimize, so the drawing is finished when the image is
        // used.
        p.end();
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_bare_painter_same_lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Runs on Qt's offscreen platform unless the environment already chooses one, so no display is
    // needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QGuiApplication is needed for fonts and text drawing.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown command-line flags end the run with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
