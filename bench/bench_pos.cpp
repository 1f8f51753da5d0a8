// The till, measured on the screen itself (headless), as a cashier uses it.
//
// BM_scan: one scan, from Enter in the code field to the line drawn (its row
// filled, the columns fitted, the window repainted) and the totals updated,
// with a 50-line cart, on a shop of 100 and of 100 000 products. The scanned
// product is already on the cart, so each scan reads the barcode, checks the
// stock and redraws the whole cart. Target: the 100 000 figure within 1.2× the
// 100 figure.
//
// BM_checkout: one cash sale of 5 lines, from F12 to the sale stored and its
// drawer pulse and receipt handed to the print worker, which is when the till
// takes the next scan. The worker then prints them through a raw CUPS queue
// of the benchmark's own (whose "printer" is a socket on 127.0.0.1); that
// part, and waiting for the worker to be idle, is not timed.
// Beside it, on the same shop: BM_create_sale (the sale service alone) and
// BM_receipt_render (drawing the same sale's receipt and encoding it for the
// printer). Target: checkout ≤ 2 × (create_sale + receipt render).
// BM_spool_job shows what one job costs the spooler alone (two per cash sale).
//
// BM_picker_*: the product picker's reads on both shops (categories with
// counts, a page of all products, a page of a search).
//
// The shops are built in temporary folders at start (about 10 s for 100 000
// products); the checkout benchmarks are skipped when cupsd cannot be started.
//
//   build/dev/bench/bench_pos

#include "app/startup.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"
#include "modules/inventory/products.h"
#include "modules/pos/sale.h"
#include "modules/pos/sale_queries.h"
#include "modules/pos/till_queries.h"
#include "modules/printing/print_queue.h"
#include "modules/printing/printer_rules.h"
#include "modules/printing/printers.h"
#include "platform/spooler.h"
#include "support/cups_harness.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/pos/pos_screen.h"
#include "ui/widgets/message_box.h"
#include "utils/printing/escpos.h"
#include "utils/printing/receipt_image.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

using namespace std::chrono_literals;

const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
const QString kPassword = QStringLiteral("bench-pass-1");
constexpr int kCartLines = 50;

QString barcode(int i) { return QStringLiteral("62%1").arg(i, 11, 10, QLatin1Char('0')); }

// A shop in a temporary folder: `size` products with barcodes and stock, an
// owner signed in at the main branch with an open shift.
class Shop {
public:
    explicit Shop(int size) : size_(size) {
        use();
        db::init_db();
        db::transaction([&](db::Conn& c) {
            db::Stmt product = c.prepare(QStringLiteral(
                "INSERT INTO products (uuid, name, name_ar, barcode, price, cost, created_at,"
                " updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?)"));
            db::Stmt stock = c.prepare(QStringLiteral(
                "INSERT INTO inventory (uuid, branch_uuid, product_uuid, quantity, updated_at)"
                " VALUES (?, ?, ?, 1000000, ?)"));
            const QString at = db::now_iso();
            for (int i = 0; i < size; ++i) {
                const QString uuid = db::new_uuid();
                product.reset();
                product.bind_all(QVariantList{uuid, QStringLiteral("Product %1").arg(i),
                                              QStringLiteral("صنف رقم %1").arg(i), barcode(i),
                                              1.25 + i % 40, at, at});
                product.step();
                stock.reset();
                stock.bind_all(QVariantList{db::new_uuid(), kMain, uuid, at});
                stock.step();
            }
        });
        hr::add_user(QStringLiteral("owner"), kPassword, QStringLiteral("Shop Owner"),
                     QStringLiteral("admin"), kMain);
        has_owner_ = true;
        current_ = nullptr;
        use();
    }

    // Makes this shop the program's data folder, with its owner signed in.
    void use() {
        config::set_base_dir(dir_.path());
        config::ensure_folders();
        if (current_ != this && has_owner_) hr::login(QStringLiteral("owner"), kPassword, kMain);
        current_ = this;
    }
    int size() const { return size_; }
    // Spread over the whole catalogue.
    QString code(int k) const { return barcode(static_cast<int>(qint64(k) * size_ / kCartLines)); }

private:
    static inline Shop* current_ = nullptr;
    QTemporaryDir dir_;
    int size_;
    bool has_owner_ = false;
};

Shop& shop_of(int size) {
    static std::map<int, std::unique_ptr<Shop>> shops;
    auto& s = shops[size];
    if (!s) s = std::make_unique<Shop>(size);
    s->use();
    return *s;
}

// Until the window is on screen and its first paint is done.
void show_till(POSScreen& till) {
    till.resize(1280, 720);
    till.show();
    while (!till.windowHandle() || !till.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

void scan(POSScreen& till, const QString& code) {
    till.code_field()->setText(code);
    QTest::keyClick(till.code_field(), Qt::Key_Return);
}

void BM_scan(benchmark::State& state) {
    Shop& shop = shop_of(static_cast<int>(state.range(0)));
    ui::MessageBoxSeam boxes;
    POSScreen till;
    show_till(till);
    for (int k = 0; k < kCartLines; ++k) scan(till, shop.code(k));
    QCoreApplication::processEvents();
    if (till.cart().size() != kCartLines) {
        state.SkipWithError("the cart was not filled");
        return;
    }
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        till.code_field()->setText(shop.code(k++ % kCartLines));
        state.ResumeTiming();
        QTest::keyClick(till.code_field(), Qt::Key_Return);
        QCoreApplication::processEvents();  // the column fit and the repaint
    }
    if (till.cart().size() != kCartLines || !boxes.shown().empty())
        state.SkipWithError("a scan went wrong");
    state.counters["products"] = shop.size();
}
BENCHMARK(BM_scan)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The product picker on the same shops: the categories with their counts, the
// first page of "all products", and the first page of a search by name.
void BM_picker_categories(benchmark::State& state) {
    shop_of(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pos::till::category_counts());
}
BENCHMARK(BM_picker_categories)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_picker_page(benchmark::State& state) {
    shop_of(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pos::till::product_page({}));
}
BENCHMARK(BM_picker_page)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_picker_search(benchmark::State& state) {
    shop_of(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pos::till::product_page({.query = QStringLiteral("رقم 12")}));
}
BENCHMARK(BM_picker_search)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---- checkout ----------------------------------------------------------------

constexpr int kCheckoutShop = 100000;
constexpr int kSaleLines = 5;

// A print server of the benchmark's own with one receipt printer; the
// receipt rule prints every sale there and the drawer hangs on it.
struct Printing {
    testsupport::CupsServer server;
    testsupport::RawPrinterListener printer;
    std::unique_ptr<testsupport::ScopedPrintServer> scoped;
    QString queue;
    bool ready = false;

    Printing() {
        if (!server.ready() || printer.port() == 0) return;
        scoped = std::make_unique<testsupport::ScopedPrintServer>(server.server());
        queue = QStringLiteral("bench_%1").arg(printer.port());
        if (!server.add_raw_queue(queue, printer.port()).isEmpty()) return;
        shop_of(kCheckoutShop);
        const QString counter = printers::add_printer(QStringLiteral("Counter"), queue,
                                                      QStringLiteral("receipt"), true, true);
        printer_rules::save_rule({.printer_uuid = counter, .label = QStringLiteral("Receipt")});
        save_setting(QStringLiteral("drawer_open_on_cash"), QStringLiteral("1"));
        db::transaction([](db::Conn& c) {
            c.exec(QStringLiteral("INSERT INTO shifts (uuid, branch_uuid, user_uuid, status,"
                                  " opened_at) VALUES (?, ?, ?, 'open', ?)"),
                   {db::new_uuid(), kMain, *session().user_uuid, db::now_iso()});
        });
        ready = true;
    }
    // The pulse and the receipt of one sale, as the printer received them.
    bool drain() { return printer.next_job(10s).has_value() && printer.next_job(10s).has_value(); }
};

Printing& printing() {
    static Printing p;
    shop_of(kCheckoutShop);
    return p;
}

QList<pos::CartLine> sale_cart(int i) {
    QList<pos::CartLine> cart;
    for (int k = 0; k < kSaleLines; ++k)
        if (const auto p = inventory::get_product_by_barcode(
                barcode((i * kSaleLines + k) * 7919 % kCheckoutShop)))
            cart.append(pos::CartLine::of(*p, Qty::whole(1 + k % 2), p->price));
    return cart;
}

void BM_checkout(benchmark::State& state) {
    Printing& p = printing();
    if (!p.ready) {
        state.SkipWithError("no print server: cupsd could not be started");
        return;
    }
    ui::MessageBoxSeam boxes;
    // The cashier confirms the cash dialog at the total.
    CheckoutDialogSeam dialogs([](QDialog* d) {
        if (QString::fromLatin1(d->metaObject()->className()) == u"CashDialog") d->accept();
    });
    POSScreen till;
    show_till(till);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < kSaleLines; ++k)
            scan(till, barcode((i * kSaleLines + k) * 7919 % kCheckoutShop));
        ++i;
        state.ResumeTiming();
        QTest::keyClick(till.code_field(), Qt::Key_F12);
        state.PauseTiming();
        const bool printed = p.drain() && printing::print_queue().wait_idle(10s);
        state.ResumeTiming();
        if (!till.cart().isEmpty() || !printed || !boxes.shown().empty()) {
            state.SkipWithError("the checkout did not complete");
            break;
        }
    }
}
BENCHMARK(BM_checkout)->Unit(benchmark::kMillisecond);

void BM_create_sale(benchmark::State& state) {
    Printing& p = printing();
    if (!p.ready) {
        state.SkipWithError("no print server: cupsd could not be started");
        return;
    }
    int i = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<pos::CartLine> cart = sale_cart(i++);
        state.ResumeTiming();
        const Sale sale = pos::create_sale(cart, {{QStringLiteral("cash"), Money::whole(100)}});
        benchmark::DoNotOptimize(sale);
    }
}
BENCHMARK(BM_create_sale)->Unit(benchmark::kMillisecond);

void BM_receipt_render(benchmark::State& state) {
    Printing& p = printing();
    if (!p.ready) {
        state.SkipWithError("no print server: cupsd could not be started");
        return;
    }
    const Sale made =
        pos::create_sale(sale_cart(2000000), {{QStringLiteral("cash"), Money::whole(100)}});
    const Sale sale = pos::get_sale(made.uuid).value_or(made);
    const receipt::StoreInfo store = receipt::StoreInfo::from_settings(*get_settings());
    for (auto _ : state) {
        const receipt::RenderResult r = receipt::render_receipt_image(sale, store);
        QByteArray job =
            escpos::initialize() + escpos::raster_image(r.dots) + escpos::feed_and_cut();
        benchmark::DoNotOptimize(job);
    }
}
BENCHMARK(BM_receipt_render)->Unit(benchmark::kMillisecond);

// The spooler's part: one raw job (the drawer pulse) sent to the same queue and
// waited for until the print server has handed it to the printer, as every
// job of a checkout is. A cash sale sends two (the pulse and the receipt).
void BM_spool_job(benchmark::State& state) {
    Printing& p = printing();
    if (!p.ready) {
        state.SkipWithError("no print server: cupsd could not be started");
        return;
    }
    const QByteArray pulse("\x1b\x70\x00\x19\x64", 5);
    for (auto _ : state) {
        const platform::SpoolResult r = platform::send_raw(p.queue, pulse);
        state.PauseTiming();
        const bool arrived = p.printer.next_job(10s).has_value();
        state.ResumeTiming();
        if (!r.ok || !arrived) {
            state.SkipWithError("the job did not arrive");
            break;
        }
    }
}
BENCHMARK(BM_spool_job)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    startup::prepare_application(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
