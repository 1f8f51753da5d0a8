// Scanning a box's or a variant's barcode at the till, next to scanning a
// product's own barcode, on a shop of 100 000 products with 300 000 packaging
// units and 300 000 variants.
//
// A box's code is read after the product codes and the variant codes have
// missed, and the line then asks for the product's units (its base units and
// price); a variant's code after the product codes have missed, and the line
// asks for the variant's stock. Each must stay close to a plain scan.
//
// BM_till_scan/<kind>: on the till screen itself (headless), from Enter in
// the code field to the line grown, the cart (20 lines) redrawn and the
// window repainted. Target: a box and a variant each ≤ 1.5 × a plain product.
// BM_lookup/<kind>: the reads of the same scan without the screen (the code
// resolved and the line's price, base units and stock worked out).
//
// On 2 cores (debug benchmark library): a plain scan 3.5 ms on the till, a box
// 4.6 ms (1.3 ×), a variant 4.2 ms (1.2 ×); the reads alone 71, 344 and
// 159 µs (a box's code is tried as a product and a variant first, and the
// line then reads the product's units for its base units and its price).
//
// The shop: 25 000 plain products; 37 500 products with 8 packaging levels
// each (a barcode on every level above the base); 37 500 products with 8
// variants each (a barcode and a stock row each). Built at start (about a
// minute).
//
//   build/dev/bench/bench_units

#include "app/startup.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/session/session.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"
#include "modules/inventory/products.h"
#include "modules/inventory/stock.h"
#include "modules/pos/till_hooks.h"
#include "modules/units/till_units.h"
#include "modules/variants/till_variants.h"
#include "ui/pos/pos_screen.h"
#include "ui/widgets/message_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
const QString kPassword = QStringLiteral("bench-pass-1");
constexpr int kProducts = 100000;
constexpr int kPlain = 25000;
constexpr int kBoxed = 37500;  // products 25 000 … 62 499
constexpr int kLevels = 8;     // units per boxed product
constexpr int kVariantsEach = 8;
constexpr int kCartLines = 20;

enum Kind { kPlainKind = 0, kUnitKind = 1, kVariantKind = 2 };

QString product_code(int i) { return QStringLiteral("61%1").arg(i, 11, 10, QLatin1Char('0')); }
QString unit_code(int i, int level) {
    return QStringLiteral("63%1%2")
        .arg(i, 9, 10, QLatin1Char('0'))
        .arg(level, 2, 10, QLatin1Char('0'));
}
QString variant_code(int i, int k) {
    return QStringLiteral("64%1%2").arg(i, 9, 10, QLatin1Char('0')).arg(k, 2, 10, QLatin1Char('0'));
}

// A code of the kind, spread over the catalogue: the k-th of kCartLines.
QString code_of(Kind kind, int k) {
    const int step = 997;
    switch (kind) {
        case kPlainKind:
            return product_code((k * step) % kPlain);
        case kUnitKind:
            return unit_code(kPlain + (k * step) % kBoxed, 3);
        case kVariantKind:
            return variant_code(kPlain + kBoxed + (k * step) % (kProducts - kPlain - kBoxed),
                                k % 8);
    }
    return {};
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
                "INSERT INTO products (uuid, name, name_ar, barcode, price, cost, has_units,"
                " has_variants, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"));
            db::Stmt stock = c.prepare(QStringLiteral(
                "INSERT INTO inventory (uuid, branch_uuid, product_uuid, variant_uuid, quantity,"
                " updated_at) VALUES (?, ?, ?, ?, 1000000, ?)"));
            db::Stmt unit = c.prepare(QStringLiteral(
                "INSERT INTO product_units (uuid, product_uuid, name, name_ar, level,"
                " qty_in_parent, barcode, price, is_base, created_at, updated_at)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            db::Stmt variant = c.prepare(QStringLiteral(
                "INSERT INTO product_variants (uuid, product_uuid, name, name_ar, barcode, price,"
                " cost, sort_order, is_active, created_at, updated_at)"
                " VALUES (?, ?, ?, ?, ?, 35, 20, ?, 1, ?, ?)"));
            const auto run = [](db::Stmt& s, const QVariantList& values) {
                s.reset();
                s.bind_all(values);
                s.step();
            };
            for (int i = 0; i < kProducts; ++i) {
                const QString uuid = db::new_uuid();
                const bool boxed = i >= kPlain && i < kPlain + kBoxed;
                const bool varied = i >= kPlain + kBoxed;
                run(product,
                    {uuid, QStringLiteral("Product %1").arg(i), QStringLiteral("صنف رقم %1").arg(i),
                     product_code(i), 1.25 + i % 40, boxed ? 1 : 0, varied ? 1 : 0, at, at});
                run(stock, {db::new_uuid(), kMain, uuid, QVariant(), at});
                if (boxed) {
                    for (int level = 1; level <= kLevels; ++level)
                        run(unit, {db::new_uuid(), uuid, QStringLiteral("L%1").arg(level),
                                   QStringLiteral("مستوى %1").arg(level), level, level == 1 ? 1 : 2,
                                   level == 1 ? QVariant() : QVariant(unit_code(i, level)),
                                   level == 3 ? QVariant(4.995) : QVariant(), level == 1 ? 1 : 0,
                                   at, at});
                }
                if (varied) {
                    for (int k = 0; k < kVariantsEach; ++k) {
                        const QString v = db::new_uuid();
                        run(variant,
                            {v, uuid, QStringLiteral("V%1").arg(k), QStringLiteral("نوع %1").arg(k),
                             variant_code(i, k), k + 1, at, at});
                        run(stock, {db::new_uuid(), kMain, uuid, v, at});
                    }
                }
            }
        });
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

void scan(POSScreen& till, const QString& code) {
    till.code_field()->setText(code);
    QTest::keyClick(till.code_field(), Qt::Key_Return);
}

void BM_till_scan(benchmark::State& state) {
    shop();
    const auto kind = static_cast<Kind>(state.range(0));
    ui::MessageBoxSeam boxes;
    POSScreen till;
    show_till(till);
    for (int k = 0; k < kCartLines; ++k) scan(till, code_of(kind, k));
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
        QCoreApplication::processEvents();  // the column fit and the repaint
    }
    if (till.cart().size() != kCartLines || !boxes.shown().empty())
        state.SkipWithError("a scan went wrong");
}
BENCHMARK(BM_till_scan)
    ->ArgName("plain_unit_variant")
    ->Arg(kPlainKind)
    ->Arg(kUnitKind)
    ->Arg(kVariantKind)
    ->Unit(benchmark::kMicrosecond);

// The reads of one scan in the till's order, without the screen.
void BM_lookup(benchmark::State& state) {
    shop();
    const auto kind = static_cast<Kind>(state.range(0));
    const pos::till::UnitHook& units = pos::till::units();
    const pos::till::VariantHook& variants = pos::till::variants();
    int k = 0;
    for (auto _ : state) {
        const QString code = code_of(kind, k++ % kCartLines);
        if (const auto p = inventory::get_product_by_barcode(code)) {
            benchmark::DoNotOptimize(variants.product_has_variants(*p));
            const auto list = units.get_units(*p);
            benchmark::DoNotOptimize(list);
            benchmark::DoNotOptimize(inventory::get_stock(p->uuid));
        } else if (const auto v = variants.get_variant_by_barcode(code)) {
            const auto p = inventory::get_product(v->product_uuid);
            benchmark::DoNotOptimize(p);
            benchmark::DoNotOptimize(variants.get_variant_stock(*v));
        } else if (const auto u = units.get_unit_by_barcode(code)) {
            const auto p = inventory::get_product(u->product_uuid);
            benchmark::DoNotOptimize(variants.product_has_variants(*p));
            benchmark::DoNotOptimize(units.get_units(*p));
            benchmark::DoNotOptimize(units.unit_to_base_qty(*p, u->level, Qty::whole(1)));
            benchmark::DoNotOptimize(units.get_unit_price(*p, u->level, p->price));
            benchmark::DoNotOptimize(inventory::get_stock(p->uuid));
        } else {
            state.SkipWithError("a code was not found");
            break;
        }
    }
}
BENCHMARK(BM_lookup)
    ->ArgName("plain_unit_variant")
    ->Arg(kPlainKind)
    ->Arg(kUnitKind)
    ->Arg(kVariantKind)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    startup::prepare_application(app);
    units::install_till_hook();
    variants::install_hooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
