// Reading a scale sticker at the till next to scanning a product's own
// barcode, on a shop of 100 000 products (1 000 of them sold by weight), and
// handing in-store codes to 10 000 products that have none.
//
// A sticker is read before the ordinary barcode lookup: its layout is
// checked, the code is looked up once as an exact code (an in-store "200…"
// code is not a sticker), then its item number, and the weight becomes the
// line's quantity.
//
// BM_till_scan/<kind>: on the till screen itself (headless), from Enter in
// the code field to the line grown, the cart (20 lines) redrawn and the
// window repainted. Target: a sticker ≤ 1.5 × a plain scan.
// BM_lookup/<kind>: the reads of the same scan without the screen.
// BM_assign_missing: codes for 10 000 products without one (a few hundred
// per transaction).
//
//   build/dev/bench/bench_scale

#include "app/startup.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/settings/settings.h"
#include "modules/barcodes/barcodes.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"
#include "modules/inventory/products.h"
#include "modules/scale/scale.h"
#include "ui/pos/pos_screen.h"
#include "ui/widgets/message_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

namespace {

const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
const QString kPassword = QStringLiteral("bench-pass-1");
constexpr int kProducts = 100000;
constexpr int kWeighed = 1000;  // products 0 … 999, item numbers 10000 … 10999
constexpr int kBare = 10000;    // products given no barcode, for BM_assign_missing
constexpr int kCartLines = 20;

enum Kind { kPlainKind = 0, kStickerKind = 1 };

QString product_code(int i) {
    if (i < kWeighed) return QString::number(10000 + i);
    return QStringLiteral("61%1").arg(i, 11, 10, QLatin1Char('0'));
}
QString sticker(int item) {
    const QString first12 = QStringLiteral("20%1%2").arg(10000 + item).arg(QStringLiteral("00450"));
    return first12 + QString::number(inventory::ean13_check_digit(first12));
}

QString code_of(Kind kind, int k) {
    if (kind == kStickerKind) return sticker((k * 37) % kWeighed);
    return product_code(kWeighed + (k * 997) % (kProducts - kWeighed - kBare));
}

class Shop {
public:
    Shop() {
        config::set_base_dir(dir_.path());
        config::ensure_folders();
        db::init_db();
        const QString at = db::now_iso();
        db::transaction([&](db::Conn& c) {
            db::Stmt product = c.prepare(QStringLiteral(
                "INSERT INTO products (uuid, name, name_ar, barcode, price, cost, sell_by_weight,"
                " created_at, updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)"));
            db::Stmt stock = c.prepare(QStringLiteral(
                "INSERT INTO inventory (uuid, branch_uuid, product_uuid, quantity, updated_at)"
                " VALUES (?, ?, ?, 1000000, ?)"));
            for (int i = 0; i < kProducts; ++i) {
                const QString uuid = db::new_uuid();
                const bool bare = i >= kProducts - kBare;
                product.reset();
                product.bind_all(QVariantList{uuid, QStringLiteral("Product %1").arg(i),
                                              QStringLiteral("صنف رقم %1").arg(i),
                                              bare ? QVariant() : QVariant(product_code(i)),
                                              1.25 + i % 40, i < kWeighed ? 1 : 0, at, at});
                product.step();
                stock.reset();
                stock.bind_all(QVariantList{db::new_uuid(), kMain, uuid, at});
                stock.step();
            }
        });
        save_setting(QStringLiteral("cap_weight"), QStringLiteral("1"));
        hr::add_user(QStringLiteral("owner"), kPassword, QStringLiteral("Shop Owner"),
                     QStringLiteral("admin"), kMain);
        hr::login(QStringLiteral("owner"), kPassword, kMain);
    }

private:
    QTemporaryDir dir_;
};

Shop& shop() {
    static Shop s;
    return s;
}

void show_till(POSScreen& till) {
    till.resize(1280, 720);
    till.show();
    while (!till.windowHandle() || !till.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

void BM_till_scan(benchmark::State& state) {
    shop();
    const auto kind = static_cast<Kind>(state.range(0));
    ui::MessageBoxSeam boxes;
    POSScreen till;
    show_till(till);
    for (int k = 0; k < kCartLines; ++k) {
        till.code_field()->setText(code_of(kind, k));
        QTest::keyClick(till.code_field(), Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    if (till.cart().size() != kCartLines || !boxes.shown().empty()) {
        state.SkipWithError("the cart was not filled");
        return;
    }
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        till.code_field()->setText(code_of(kind, k++ % kCartLines));
        state.ResumeTiming();
        QTest::keyClick(till.code_field(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    if (till.cart().size() != kCartLines || !boxes.shown().empty())
        state.SkipWithError("a scan went wrong");
}
BENCHMARK(BM_till_scan)
    ->ArgName("plain_sticker")
    ->Arg(kPlainKind)
    ->Arg(kStickerKind)
    ->Unit(benchmark::kMicrosecond);

// The reads of one scan in the till's order, without the screen.
void BM_lookup(benchmark::State& state) {
    shop();
    const auto kind = static_cast<Kind>(state.range(0));
    const pos::till::ScaleHook& hook = pos::till::scale();
    int k = 0;
    for (auto _ : state) {
        const QString code = code_of(kind, k++ % kCartLines);
        std::optional<Product> product;
        Qty quantity = Qty::whole(1);
        if (hook.enabled()) {
            if (const auto label = hook.parse_scale_barcode(code)) {
                product = hook.find_product(label->item_code);
                if (product) quantity = hook.quantity_for(*label, product->price);
            }
        }
        if (!product) product = inventory::get_product_by_barcode(code);
        if (!product) state.SkipWithError("not found");
        benchmark::DoNotOptimize(quantity);
    }
}
BENCHMARK(BM_lookup)
    ->ArgName("plain_sticker")
    ->Arg(kPlainKind)
    ->Arg(kStickerKind)
    ->Unit(benchmark::kMicrosecond);

void BM_assign_missing(benchmark::State& state) {
    shop();
    for (auto _ : state) {
        state.PauseTiming();
        db::transaction([](db::Conn& c) {
            c.exec(QStringLiteral("UPDATE products SET barcode = NULL WHERE rowid > ?"),
                   {kProducts - kBare});
        });
        state.ResumeTiming();
        if (barcodes::assign_missing_barcodes() != kBare) state.SkipWithError("not all written");
    }
}
BENCHMARK(BM_assign_missing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    startup::prepare_application(app);
    scale::install_till_hook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
