// The sale with lots and with recipes next to the plain sale, on one shop
// file in a temporary folder:
//
//   plain:   create_sale of 5 lines of plain products, lots and recipes off;
//   lots:    5 lines of products holding 20 lots each (lots on), so every
//            line reads its lots first-expiring-first and records its drawing;
//   dishes:  5 lines of dishes of 4 ingredients each (recipes on), so every
//            line moves 4 stock rows instead of one.
//
// Each benchmark reports `x_plain`, its time over the plain sale's measured in
// the same run (the target is at most 2). Commits wait for the disk, so the
// wall clock is what is timed.
//
//   build/dev/bench/bench_batches

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/settings/settings.h"
#include "modules/batches/batches.h"
#include "modules/inventory/inventory.h"
#include "modules/pos/pos.h"
#include "modules/recipes/recipes.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Five cart lines per sale, twenty lots per lotted product and four ingredients per dish.
constexpr int kLines = 5;
constexpr int kLots = 20;
constexpr int kIngredients = 4;
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

struct Shop {
    Shop() {
        config::set_base_dir(dir.path());
        config::ensure_folders();
        db::init_db();
        // Hooks are installed once here; the cap_batches and cap_recipes settings written by
        // capabilities decide which ones a sale uses.
        batches::install_hooks();
        recipes::install_hooks();
        const QString now = db::now_iso();
        const QDate today = QDate::currentDate();
        db::transaction([&](db::Conn& c) {
            // Each product gets price 2, cost 1 and one stock row in the main branch with the
            // given quantity.
            const auto product = [&](const QString& name, double stock) {
                const QString uuid = db::new_uuid();
                c.exec(QStringLiteral("INSERT INTO products (uuid, name, name_ar, price, cost,"
                                      " created_at, updated_at) VALUES (?, ?, ?, 2, 1, ?, ?)"),
                       {uuid, name, name, now, now});
                c.exec(QStringLiteral("INSERT INTO inventory (uuid, branch_uuid, product_uuid,"
                                      " quantity, updated_at) VALUES (?, ?, ?, ?, ?)"),
                       {db::new_uuid(), kMain, uuid, stock, now});
                return uuid;
            };
            // Some catalogue around them, so no lookup reads a near-empty table.
            for (int i = 0; i < 2000; ++i) product(QStringLiteral("Filler %1").arg(i), 1e9);
            for (int k = 0; k < kLines; ++k) {
                plain << product(QStringLiteral("Plain %1").arg(k), 1e9);
                const QString lotted = product(QStringLiteral("Lots %1").arg(k), 1e9);
                lot_products << lotted;
                // Lot l expires today + 30 + l days, so L0 is the first to expire; each lot holds
                // 1e7.
                for (int l = 0; l < kLots; ++l)
                    c.exec(QStringLiteral(
                               "INSERT INTO product_batches (uuid, product_uuid, branch_uuid,"
                               " batch_no, expiry_date, quantity, cost, received_at, created_at,"
                               " updated_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"),
                           {db::new_uuid(), lotted, kMain, QStringLiteral("L%1").arg(l),
                            today.addDays(30 + l).toString(Qt::ISODate), 1e7, now, now, now});
                // Dishes hold no stock of their own, while each ingredient is stocked at 1e9.
                const QString dish = product(QStringLiteral("Dish %1").arg(k), 0);
                dishes << dish;
                // Every dish uses 0.25 of each of its four ingredients.
                for (int g = 0; g < kIngredients; ++g)
                    c.exec(
                        QStringLiteral("INSERT INTO recipe_items (uuid, product_uuid,"
                                       " ingredient_uuid, quantity, created_at, updated_at)"
                                       " VALUES (?, ?, ?, 0.25, ?, ?)"),
                        {db::new_uuid(), dish,
                         product(QStringLiteral("Ingredient %1.%2").arg(k).arg(g), 1e9), now, now});
            }
        });
    }
    QTemporaryDir dir;
    QStringList plain;
    QStringList lot_products;
    QStringList dishes;
};

Shop& shop() {
    static Shop s;
    return s;
}

// Writes both settings on every call, so a benchmark turns on only the capability it names.
void capabilities(bool lots, bool recipes_on) {
    save_setting(QStringLiteral("cap_batches"), lots ? QStringLiteral("1") : QStringLiteral("0"));
    save_setting(QStringLiteral("cap_recipes"),
                 recipes_on ? QStringLiteral("1") : QStringLiteral("0"));
}

QList<pos::CartLine> cart_of(const QStringList& products) {
    QList<pos::CartLine> cart;
    for (const QString& uuid : products) {
        const auto p = inventory::get_product(uuid);
        cart.append(pos::CartLine::of(*p, Qty::whole(1), p->price));
    }
    return cart;
}

// Filled in by BM_PlainSale; while it stays zero, report leaves x_plain out.
double g_plain_seconds = 0;

void run(benchmark::State& state, const QList<pos::CartLine>& cart) {
    // 2 per line times five lines covers the price total of each cart.
    const QList<PaymentLine> pay{{QStringLiteral("cash"), Money::whole(2 * kLines)}};
    for (auto _ : state) pos::create_sale(cart, pay);
}

void BM_PlainSale(benchmark::State& state) {
    Shop& s = shop();
    capabilities(false, false);
    const auto cart = cart_of(s.plain);
    // Wall clock around the whole loop, divided by the iteration count, gives the per-sale time
    // that x_plain compares.
    const auto start = std::chrono::steady_clock::now();
    run(state, cart);
    g_plain_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
}

void report(benchmark::State& state, std::chrono::steady_clock::time_point start) {
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    if (g_plain_seconds > 0) state.counters["x_plain"] = each / g_plain_seconds;
}

void BM_SaleWithLots(benchmark::State& state) {
    Shop& s = shop();
    capabilities(true, false);
    const auto cart = cart_of(s.lot_products);
    const auto start = std::chrono::steady_clock::now();
    run(state, cart);
    report(state, start);
    // Turns both capabilities off again, so the next benchmark starts from the plain state.
    capabilities(false, false);
}

void BM_SaleOfDishes(benchmark::State& state) {
    Shop& s = shop();
    capabilities(false, true);
    const auto cart = cart_of(s.dishes);
    const auto start = std::chrono::steady_clock::now();
    run(state, cart);
    report(state, start);
    capabilities(false, false);
}

// Registered first, so the plain sale runs and sets g_plain_seconds before the two that compare
// against it; each runs at least two seconds of real time.
BENCHMARK(BM_PlainSale)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SaleWithLots)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SaleOfDishes)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Idle connections are closed after every benchmark has finished.
    db::close_idle_connections();
    return 0;
}
