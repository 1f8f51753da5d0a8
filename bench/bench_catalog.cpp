// The catalogue and stock on a large shop: 100 000 products in 10
// categories, stocked in 2 branches. The two lookups of the till and the
// stock screen are timed beside the bare SQLite query that does the same
// work on the same file; the stock reads and the sale step are reported.
//
//   build/dev/bench/bench_catalog

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/settings/settings.h"
#include "modules/inventory/inventory.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <ctime>

namespace {

constexpr int kProducts = 100000;
constexpr int kCategories = 10;
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
const QString kBranch2 = QStringLiteral("00000000-0000-0000-0000-000000000002");

// Arabic names in the forms people type (hamza, teh marbuta, marks) and
// Latin names; one product in a hundred has "Text" in its name.
QString arabic_name(int i) {
    static const QStringList words{QStringLiteral("أرز"),   QStringLiteral("قهوة"),
                                   QStringLiteral("شاي"),   QStringLiteral("مُعَلَّبَات"),
                                   QStringLiteral("إبريق"), QStringLiteral("حلوى"),
                                   QStringLiteral("مؤونة"), QStringLiteral("ماء")};
    return words.at(i % words.size()) + QStringLiteral(" صنف ") + QString::number(i);
}

QString barcode(int i) { return QStringLiteral("62%1").arg(i, 11, 10, QLatin1Char('0')); }

struct Shop {
    QTemporaryDir temp;
    Shop() {
        config::set_base_dir(temp.path());
        config::ensure_folders();
        db::init_db();
        db::transaction([](db::Conn& c) {
            c.exec(QStringLiteral("INSERT INTO branches (uuid, name, code) VALUES (?, 'Second',"
                                  " 'B2')"),
                   {kBranch2});
            QStringList cats;
            for (int i = 0; i < kCategories; ++i) {
                cats << db::new_uuid();
                c.exec(QStringLiteral("INSERT INTO categories (uuid, name, name_ar) VALUES"
                                      " (?, ?, ?)"),
                       {cats.back(), QStringLiteral("Category %1").arg(i),
                        QStringLiteral("فئة %1").arg(i)});
            }
            db::Stmt product = c.prepare(QStringLiteral(
                "INSERT INTO products (uuid, category_uuid, name, name_ar, barcode, sku, price,"
                " cost, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            db::Stmt stock = c.prepare(QStringLiteral(
                "INSERT INTO inventory (uuid, branch_uuid, product_uuid, quantity, updated_at)"
                " VALUES (?, ?, ?, ?, ?)"));
            const QString now = db::now_iso();
            for (int i = 0; i < kProducts; ++i) {
                const QString uuid = db::new_uuid();
                const QString name = i % 100 == 7 ? QStringLiteral("Green Text Tea %1").arg(i)
                                                  : QStringLiteral("Product %1 Item").arg(i);
                product.reset();
                product.bind_all(QVariantList{uuid, cats.at(i % kCategories), name, arabic_name(i),
                                              barcode(i), QStringLiteral("SKU-%1").arg(i),
                                              1.5 + i % 50, 1.0 + i % 40, now, now});
                product.step();
                for (const QString& branch : {kMain, kBranch2}) {
                    stock.reset();
                    stock.bind_all(QVariantList{db::new_uuid(), branch, uuid, 1000000000.0, now});
                    stock.step();
                }
            }
        });
        // Deductions below never run out of stock, whatever the iteration count.
        save_setting(QStringLiteral("allow_negative_stock"), QStringLiteral("1"));
        // The bulk load sits in the write-ahead log; a shop's file has it checkpointed.
        db::get_connection().exec_script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
};

Shop& shop() {
    static Shop s;
    return s;
}

QString nth_barcode(int64_t iteration) {
    return barcode(static_cast<int>((iteration * 7919) % kProducts));
}

// Each comparison runs the service and its bare query in turns, timing both
// on this thread's CPU clock, so a busy machine slows both alike. The
// reported time is the service's; `x_bare` is service ÷ bare.
double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class Service, class Bare>
void compare(benchmark::State& state, Service service, Bare bare, double unit_scale,
             const char* bare_counter) {
    double in_service = 0;
    double in_bare = 0;
    int64_t i = 0;
    for (auto _ : state) {
        const double t0 = thread_cpu_seconds();
        service(i);
        const double t1 = thread_cpu_seconds();
        bare(i);
        const double t2 = thread_cpu_seconds();
        ++i;
        in_service += t1 - t0;
        in_bare += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    state.counters[bare_counter] = in_bare * unit_scale / static_cast<double>(state.iterations());
    state.counters["x_bare"] = in_bare > 0 ? in_service / in_bare : 0;
}

// ---- barcode lookup ------------------------------------------------------------

// Against the floor: the same lookup prepared once, then bound, stepped and reset.
void BM_GetProductByBarcode(benchmark::State& state) {
    shop();
    db::Conn c = db::get_connection();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c.handle(), "SELECT * FROM products WHERE barcode = ?", -1, &s, nullptr);
    compare(
        state,
        [](int64_t i) {
            auto p = inventory::get_product_by_barcode(nth_barcode(i));
            benchmark::DoNotOptimize(p);
        },
        [s](int64_t i) {
            const QByteArray code = nth_barcode(i).toUtf8();
            sqlite3_bind_text(s, 1, code.constData(), static_cast<int>(code.size()),
                              SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW)
                for (int col = 0; col < sqlite3_column_count(s); ++col)
                    benchmark::DoNotOptimize(sqlite3_column_text(s, col));
            sqlite3_reset(s);
        },
        1e6, "bare_us");
    sqlite3_finalize(s);
}
BENCHMARK(BM_GetProductByBarcode)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- folded search -------------------------------------------------------------

// Against a plain LIKE over the same columns and rows, every column read.
void BM_ListProductsSearch(benchmark::State& state) {
    shop();
    db::Conn c = db::get_connection();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c.handle(),
                       "SELECT * FROM products WHERE is_deleted = 0 AND is_active = 1 AND"
                       " (name LIKE ?1 OR name_ar LIKE ?1 OR barcode LIKE ?1 OR sku LIKE ?1)",
                       -1, &s, nullptr);
    qsizetype found = 0;
    int64_t bare_found = 0;
    compare(
        state,
        [&](int64_t) {
            found = inventory::list_products({.query = QStringLiteral("text")}).size();
        },
        [&](int64_t) {
            bare_found = 0;
            sqlite3_bind_text(s, 1, "%text%", -1, SQLITE_STATIC);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int col = 0; col < sqlite3_column_count(s); ++col)
                    benchmark::DoNotOptimize(sqlite3_column_text(s, col));
                ++bare_found;
            }
            sqlite3_reset(s);
        },
        1e3, "bare_ms");
    sqlite3_finalize(s);
    state.counters["rows"] = static_cast<double>(found);
    state.counters["bare_rows"] = static_cast<double>(bare_found);
}
BENCHMARK(BM_ListProductsSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- stock ------------------------------------------------------------------------

void BM_GetStockMap(benchmark::State& state) {
    shop();
    qsizetype n = 0;
    for (auto _ : state) n = inventory::get_stock_map(kBranch2).size();
    state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_GetStockMap)->Unit(benchmark::kMillisecond);

QString product_at(int i) {
    return db::get_connection()
        .scalar(QStringLiteral("SELECT uuid FROM products WHERE barcode = ?"), {barcode(i)})
        .toString();
}

// One sale line in its own transaction: begin, deduct, commit (full sync).
void BM_DeductOneLineTransaction(benchmark::State& state) {
    shop();
    const QString p = product_at(123);
    for (auto _ : state) {
        db::transaction([&](db::Conn& c) {
            inventory::deduct_stock_for_sale(c, p, Qty::whole(1), kMain, QStringLiteral("bench"));
        });
    }
}
BENCHMARK(BM_DeductOneLineTransaction)->Unit(benchmark::kMicrosecond);

// The deduction step alone, inside one open transaction (rolled back at the end).
void BM_DeductOneLineInsideTransaction(benchmark::State& state) {
    shop();
    const QString p = product_at(456);
    db::Conn c = db::get_connection();
    c.begin_immediate();
    for (auto _ : state)
        inventory::deduct_stock_for_sale(c, p, Qty::whole(1), kMain, QStringLiteral("bench"));
    c.rollback();
}
BENCHMARK(BM_DeductOneLineInsideTransaction)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
