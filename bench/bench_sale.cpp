// The sale on a large shop: 100 000 products and 1 000 000 past sales of this
// year (each with its line, payment and stock movement), 1 000 customers.
//
// create_sale of 5 lines, one cash payment and a customer, the announcement
// included, is timed beside a bare SQLite transaction that writes the same
// rows (the sale, 5 lines, the payment, 5 stock updates, 5 movements and the
// customer update) on a connection with the same pragmas and synchronous
// setting. Both run in turns on the wall clock (a commit waits for the disk),
// so a busy machine slows both alike. The reported time is the service's;
// `bare_us` is the bare transaction's and `x_bare` the ratio.
//
// The shop is built once with bare inserts (a few minutes) and kept beside
// the executable in "bench_sale_shop/"; later runs reuse it and only append
// the sales they time. Delete that folder to build it again.
//
//   build/dev/bench/bench_sale

#include "core/clock.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/settings/settings.h"
#include "modules/crm/crm.h"
#include "modules/inventory/inventory.h"
#include "modules/pos/pos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kProducts = 100000;
constexpr int kPastSales = 1000000;
constexpr int kCustomers = 1000;
constexpr int kLines = 5;
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
// The bare transaction files its sale rows under a branch of their own, so
// they do not sit among the main branch's numbered sales.
const QString kBareBranch = QStringLiteral("00000000-0000-0000-0000-0000000000b2");

QString product_uuid(int i) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}
QString customer_uuid(int i) {
    return QStringLiteral("00000000-0000-4000-9000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

QString shop_dir() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_sale_shop");
}

// Past sales spread evenly from the 1st of January to an hour ago, numbered
// the way the sale service numbers them.
void build_shop() {
    std::fprintf(stderr, "building the benchmark shop in %s (once)...\n", qPrintable(shop_dir()));
    db::init_db();
    const QDateTime now = clock_::now_utc();
    const QDateTime first(QDate(now.date().year(), 1, 1), QTime(0, 0), QTimeZone::utc());
    const qint64 span = std::max<qint64>(1, first.secsTo(now) - 3600);
    const QString year = QString::number(now.date().year());
    db::transaction([&](db::Conn& c) {
        db::Stmt product = c.prepare(QStringLiteral(
            "INSERT INTO products (uuid, name, name_ar, barcode, price, cost, created_at,"
            " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        db::Stmt stock = c.prepare(QStringLiteral(
            "INSERT INTO inventory (uuid, branch_uuid, product_uuid, quantity, updated_at)"
            " VALUES (?, ?, ?, 1000000000, ?)"));
        const QString at = db::now_iso();
        for (int i = 0; i < kProducts; ++i) {
            product.reset();
            product.bind_all(QVariantList{product_uuid(i), QStringLiteral("Product %1").arg(i),
                                          QStringLiteral("صنف %1").arg(i),
                                          QStringLiteral("62%1").arg(i, 11, 10, QLatin1Char('0')),
                                          1.5 + i % 50, 1.0 + i % 40, at, at});
            product.step();
            stock.reset();
            stock.bind_all(QVariantList{db::new_uuid(), kMain, product_uuid(i), at});
            stock.step();
        }
        db::Stmt customer = c.prepare(
            QStringLiteral("INSERT INTO customers (uuid, name, phone, created_at, updated_at)"
                           " VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kCustomers; ++i) {
            customer.reset();
            customer.bind_all(QVariantList{customer_uuid(i), QStringLiteral("Customer %1").arg(i),
                                           QStringLiteral("09%1").arg(i, 8, 10, QLatin1Char('0')),
                                           at, at});
            customer.step();
        }
    });
    // The sales in batches, so the write-ahead log stays small.
    constexpr int kBatch = 50000;
    for (int from = 0; from < kPastSales; from += kBatch) {
        db::transaction([&](db::Conn& c) {
            db::Stmt sale = c.prepare(QStringLiteral(
                "INSERT INTO sales (uuid, branch_uuid, customer_uuid, sale_number, subtotal,"
                " total_amount, status, points_earned, created_at, updated_at)"
                " VALUES (?, ?, ?, ?, ?, ?, 'completed', ?, ?, ?)"));
            db::Stmt item = c.prepare(QStringLiteral(
                "INSERT INTO sale_items (uuid, sale_uuid, product_uuid, product_name, quantity,"
                " unit_price, cost_price, subtotal, unit, created_at)"
                " VALUES (?, ?, ?, ?, 1, ?, ?, ?, '', ?)"));
            db::Stmt payment = c.prepare(
                QStringLiteral("INSERT INTO payments (uuid, sale_uuid, method, amount, created_at)"
                               " VALUES (?, ?, 'cash', ?, ?)"));
            db::Stmt movement = c.prepare(QStringLiteral(
                "INSERT INTO stock_movements (uuid, branch_uuid, product_uuid, movement_type,"
                " quantity, balance_after, reference_uuid, reference_type, created_at)"
                " VALUES (?, ?, ?, 'sale', -1, 0, ?, 'sale', ?)"));
            for (int i = from; i < std::min(kPastSales, from + kBatch); ++i) {
                const QString uuid = db::new_uuid();
                const QString at = first.addSecs(span * i / kPastSales)
                                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
                const int p = static_cast<int>((static_cast<qint64>(i) * 7919) % kProducts);
                const double price = 1.5 + p % 50;
                sale.reset();
                sale.bind_all(QVariantList{
                    uuid, kMain, i % 3 == 0 ? QVariant(customer_uuid(i % kCustomers)) : QVariant(),
                    QStringLiteral("MAIN-%1-%2").arg(year).arg(i + 1, 5, 10, QLatin1Char('0')),
                    price, price, 0, at, at});
                sale.step();
                item.reset();
                item.bind_all(QVariantList{db::new_uuid(), uuid, product_uuid(p),
                                           QStringLiteral("صنف %1").arg(p), price, 1.0 + p % 40,
                                           price, at});
                item.step();
                payment.reset();
                payment.bind_all(QVariantList{db::new_uuid(), uuid, price, at});
                payment.step();
                movement.reset();
                movement.bind_all(QVariantList{db::new_uuid(), kMain, product_uuid(p), uuid, at});
                movement.step();
            }
        });
        std::fprintf(stderr, "  %d sales\n", std::min(kPastSales, from + kBatch));
    }
    db::get_connection().exec_script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QFile ready(shop_dir() + QStringLiteral("/ready"));
    if (ready.open(QIODevice::WriteOnly)) ready.write("ok\n");
}

struct Shop {
    Shop() {
        QDir().mkpath(shop_dir());
        config::set_base_dir(shop_dir());
        config::ensure_folders();
        if (!QFile::exists(shop_dir() + QStringLiteral("/ready"))) build_shop();
        db::init_db();
        db::transaction([](db::Conn& c) {
            c.exec(QStringLiteral("INSERT OR IGNORE INTO branches (uuid, name, code) VALUES"
                                  " (?, 'Bare', 'BARE')"),
                   {kBareBranch});
        });
        crm::register_subscribers();
    }
};

Shop& shop() {
    static Shop s;
    return s;
}

QList<pos::CartLine> cart_for(int64_t i) {
    QList<pos::CartLine> cart;
    for (int k = 0; k < kLines; ++k) {
        Product p;
        p.uuid = product_uuid(static_cast<int>((i * kLines + k) * 104729 % kProducts));
        p.price = Money::whole(2);
        p.cost = Money::whole(1);
        cart.append(pos::CartLine::of(p, Qty::whole(1), p.price));
    }
    return cart;
}

// The same rows written by hand with statements prepared once: the floor.
// It reads nothing (no stock test, the movement's balance is a constant) and
// knows its numbers in advance.
class BareSale {
public:
    explicit BareSale(db::Conn& c) : db_(c.handle()) {
        prepare(&sale_,
                "INSERT INTO sales (uuid, branch_uuid, customer_uuid, sale_number, subtotal,"
                " discount_amount, tax_amount, total_amount, status, points_earned,"
                " points_redeemed, notes, created_at, updated_at)"
                " VALUES (?1, ?2, ?3, ?4, 10, 0, 0, 10, 'completed', 10, 0, '', ?5, ?5)");
        prepare(&item_,
                "INSERT INTO sale_items (uuid, sale_uuid, product_uuid, product_name, quantity,"
                " unit_price, cost_price, subtotal, unit, created_at)"
                " VALUES (?1, ?2, ?3, 'name', 1, 2, 1, 2, '', ?4)");
        prepare(&stock_,
                "UPDATE inventory SET quantity = quantity - 1, updated_at = ?1"
                " WHERE product_uuid = ?2 AND branch_uuid = ?3 AND variant_uuid IS NULL");
        prepare(&movement_,
                "INSERT INTO stock_movements (uuid, branch_uuid, product_uuid, movement_type,"
                " quantity, balance_after, reference_uuid, reference_type, created_at)"
                " VALUES (?1, ?2, ?3, 'sale', -1, ?4, ?5, 'sale', ?6)");
        prepare(&payment_,
                "INSERT INTO payments (uuid, sale_uuid, method, amount, created_at)"
                " VALUES (?1, ?2, 'cash', 10, ?3)");
        prepare(&customer_,
                "UPDATE customers SET loyalty_points = loyalty_points + 10, balance = balance - 0,"
                " updated_at = ?1 WHERE uuid = ?2");
    }
    ~BareSale() {
        for (sqlite3_stmt* s : {sale_, item_, stock_, movement_, payment_, customer_})
            sqlite3_finalize(s);
    }

    void run(int64_t i) {
        const QByteArray sale = db::new_uuid().toUtf8();
        const QByteArray at = db::now_iso().toUtf8();
        const QByteArray main = kMain.toUtf8();
        const QByteArray bare_branch = kBareBranch.toUtf8();
        const QByteArray customer = customer_uuid(static_cast<int>(i % kCustomers)).toUtf8();
        // Rising numbers, as the service's are: each lands at the end of the index.
        const QByteArray number = QStringLiteral("BARE-%1-%2")
                                      .arg(run_, 16, 10, QLatin1Char('0'))
                                      .arg(i, 9, 10, QLatin1Char('0'))
                                      .toUtf8();
        exec("BEGIN IMMEDIATE");
        bind(sale_, {sale, bare_branch, customer, number, at});
        step(sale_);
        const QList<pos::CartLine> cart = cart_for(2 * i + 1);
        for (const pos::CartLine& line : cart) {
            const QByteArray product = line.product.uuid.toUtf8();
            bind(item_, {db::new_uuid().toUtf8(), sale, product, at});
            step(item_);
            bind(stock_, {at, product, main});
            step(stock_);
            bind(movement_, {db::new_uuid().toUtf8(), main, product, QByteArray(), sale, at});
            sqlite3_bind_double(movement_, 4, 0);
            step(movement_);
        }
        bind(payment_, {db::new_uuid().toUtf8(), sale, at});
        step(payment_);
        bind(customer_, {at, customer});
        step(customer_);
        exec("COMMIT");
    }

private:
    void prepare(sqlite3_stmt** s, const char* sql) {
        if (sqlite3_prepare_v2(db_, sql, -1, s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db_));
    }
    static void bind(sqlite3_stmt* s, std::initializer_list<QByteArray> values) {
        int n = 1;
        for (const QByteArray& v : values) {
            if (!v.isNull())
                sqlite3_bind_text(s, n, v.constData(), static_cast<int>(v.size()),
                                  SQLITE_TRANSIENT);
            ++n;
        }
    }
    void step(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE)
            std::fprintf(stderr, "step failed: %s\n", sqlite3_errmsg(db_));
        sqlite3_reset(s);
    }
    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    sqlite3* db_;
    const qint64 run_ = QDateTime::currentMSecsSinceEpoch();
    sqlite3_stmt* sale_ = nullptr;
    sqlite3_stmt* item_ = nullptr;
    sqlite3_stmt* stock_ = nullptr;
    sqlite3_stmt* movement_ = nullptr;
    sqlite3_stmt* payment_ = nullptr;
    sqlite3_stmt* customer_ = nullptr;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// This thread's CPU time: the work done, without the wait for the disk.
double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_CreateSaleVsBare(benchmark::State& state) {
    shop();
    db::Conn bare_conn = db::get_connection();
    BareSale bare(bare_conn);
    double in_service = 0;
    double in_bare = 0;
    double cpu_service = 0;
    double cpu_bare = 0;
    int64_t i = 0;
    for (auto _ : state) {
        // Each side sells products the other has not just touched, so both
        // find their pages equally cold.
        const QList<pos::CartLine> cart = cart_for(2 * i);
        const QString customer = customer_uuid(static_cast<int>(i % kCustomers));
        auto t0 = std::chrono::steady_clock::now();
        double c0 = thread_cpu_seconds();
        const Sale s = pos::create_sale(cart, {{QStringLiteral("cash"), Money::whole(20)}},
                                        {.customer_uuid = customer});
        const double service = seconds_since(t0);
        cpu_service += thread_cpu_seconds() - c0;
        benchmark::DoNotOptimize(s.sale_number);
        t0 = std::chrono::steady_clock::now();
        c0 = thread_cpu_seconds();
        bare.run(i);
        const double b = seconds_since(t0);
        cpu_bare += thread_cpu_seconds() - c0;
        in_service += service;
        in_bare += b;
        state.SetIterationTime(service);
        ++i;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["bare_us"] = in_bare * 1e6 / n;
    state.counters["x_bare"] = in_bare > 0 ? in_service / in_bare : 0;
    // The same comparison on CPU time alone (the disk's sync left out).
    state.counters["cpu_us"] = cpu_service * 1e6 / n;
    state.counters["bare_cpu_us"] = cpu_bare * 1e6 / n;
    state.counters["x_bare_cpu"] = cpu_bare > 0 ? cpu_service / cpu_bare : 0;
}
BENCHMARK(BM_CreateSaleVsBare)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// Each side alone, one after the other: every connection keeps its page cache
// warm between its own transactions (in turns above, each finds the other's
// writes and reads its pages again).
void BM_CreateSaleAlone(benchmark::State& state) {
    shop();
    int64_t i = 1 << 20;
    for (auto _ : state) {
        const Sale s =
            pos::create_sale(cart_for(2 * i), {{QStringLiteral("cash"), Money::whole(20)}},
                             {.customer_uuid = customer_uuid(static_cast<int>(i % kCustomers))});
        benchmark::DoNotOptimize(s.sale_number);
        ++i;
    }
}
BENCHMARK(BM_CreateSaleAlone)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_BareSaleAlone(benchmark::State& state) {
    shop();
    db::Conn c = db::get_connection();
    BareSale bare(c);
    int64_t i = 1 << 20;
    for (auto _ : state) bare.run(i++);
}
BENCHMARK(BM_BareSaleAlone)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The numbering step alone on the year's million sales, inside a transaction.
void BM_NextSaleNumber(benchmark::State& state) {
    shop();
    db::Conn c = db::get_connection();
    c.begin_immediate();
    const QString now = db::now_iso();
    for (auto _ : state) benchmark::DoNotOptimize(pos::_next_sale_number(c, kMain, now));
    c.rollback();
}
BENCHMARK(BM_NextSaleNumber)->Unit(benchmark::kMicrosecond);

// The count it replaces, for comparison.
void BM_CountSalesOfTheYear(benchmark::State& state) {
    shop();
    db::Conn c = db::get_connection();
    c.begin_immediate();
    const QString now = db::now_iso();
    for (auto _ : state) benchmark::DoNotOptimize(pos::_next_sale_number(c, kMain, now, true));
    c.rollback();
}
BENCHMARK(BM_CountSalesOfTheYear)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
