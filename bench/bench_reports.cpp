// The reports on a year of trading: 1 000 000 sales with 3 000 000 lines in
// two branches by two cashiers, one sale in 200 voided and one in 50 with a
// return.
//
// Each report section for the whole year is timed beside the bare SQLite
// statement of the same aggregate (plain sums over the same rows and indexes,
// every result column read with the C API and nothing built from it);
// `bare_ms` is the bare statement's time and `x_bare` the ratio. The sections
// keep their amounts exact (whole ten-thousandths per row) where the bare
// sums add doubles, and leave out voided sales' returns: that is what the
// ratio shows.
//
// The shop is built once with prepared inserts in large transactions (a few
// minutes) and kept beside the executable in "bench_reports_shop/"; later runs
// reuse it. Delete that folder to build it again.
//
//   build/dev/bench/bench_reports

#include "core/clock.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "modules/reports/reports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The catalogue: 3000 products, each with stock in both branches.
constexpr int kProducts = 3000;
constexpr int kSales = 1000000;
// Lines per sale, so the 1 000 000 sales carry 3 000 000 sale items.
constexpr int kLines = 3;
constexpr int kDays = 365;
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
// The second branch, inserted by build_shop; kMain is the one the branch-filtered reports and bare
// statements use.
const QString kSecond = QStringLiteral("00000000-0000-4000-b000-000000000002");

// Fixed uuids built from the index padded to 12 digits (e.g. 7 becomes 000000000007), so sales and
// returns refer to products without a lookup.
QString product_uuid(int i) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}
// Same scheme for the two cashiers, user_uuid(0) and user_uuid(1).
QString user_uuid(int i) {
    return QStringLiteral("00000000-0000-4000-a000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

// Kept beside the executable so later runs find the built shop again.
QString shop_dir() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_reports_shop");
}

// The year the sales cover: the local days before today.
QDate first_day() { return clock_::today_local().addDays(-kDays); }
// Yesterday: with first_day() kDays back, the sales cover 365 local days ending yesterday.
QDate last_day() { return clock_::today_local().addDays(-1); }

// A prepared statement of the C API with text and number binding, for seeding.
class Insert {
public:
    // A failed prepare only prints SQLite's message and carries on.
    Insert(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
    }
    ~Insert() { sqlite3_finalize(stmt_); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as u8(...) may be
    // destroyed right after the call.
    Insert& text(int i, const QByteArray& v) {
        sqlite3_bind_text(stmt_, i, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& real(int i, double v) {
        sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    // Steps once and resets whatever the result, so the statement can be bound again; anything
    // other than SQLITE_DONE throws with SQLite's message.
    void run() {
        const bool done = sqlite3_step(stmt_) == SQLITE_DONE;
        sqlite3_reset(stmt_);
        if (!done)
            throw std::runtime_error(std::string("insert failed: ") +
                                     sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

QByteArray u8(const QString& s) { return s.toUtf8(); }

// Order: branch, cashiers, products and stock in one transaction; then sales in batches; then
// cleanup; the "ready" marker is written last, so a build that stops early is not reused.
void build_shop() {
    std::fprintf(stderr, "building the benchmark shop in %s (once)...\n", qPrintable(shop_dir()));
    db::init_db();
    const QString at = db::now_iso();
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO branches (uuid, name, name_ar, code, created_at)"
                              " VALUES (?, 'Second', 'الفرع الثاني', 'B2', ?)"),
               {kSecond, at});
        // Two cashiers with a placeholder password hash; they are referenced by sales and returns,
        // not used to sign in.
        for (int u = 0; u < 2; ++u)
            c.exec(QStringLiteral("INSERT INTO users (uuid, username, password_hash, full_name,"
                                  " role, created_at) VALUES (?, ?, 'x', ?, 'cashier', ?)"),
                   {user_uuid(u), QStringLiteral("cashier%1").arg(u),
                    QStringLiteral("Cashier %1").arg(u), at});
        Insert product(c.handle(),
                       "INSERT INTO products (uuid, name, name_ar, price, cost, created_at)"
                       " VALUES (?, ?, ?, ?, ?, ?)");
        Insert stock(c.handle(),
                     "INSERT INTO inventory (uuid, branch_uuid, product_uuid, quantity, updated_at)"
                     " VALUES (?, ?, ?, ?, ?)");
        // Product i costs 1 + i % 30 and sells at 2 + i % 50; its stock is i % 40 in each branch.
        for (int i = 0; i < kProducts; ++i) {
            product.text(1, u8(product_uuid(i)))
                .text(2, u8(QStringLiteral("Product %1").arg(i)))
                .text(3, u8(QStringLiteral("صنف %1").arg(i)))
                .real(4, 2 + i % 50)
                .real(5, 1 + i % 30)
                .text(6, u8(at));
            product.run();
            for (const QString& b : {kMain, kSecond}) {
                stock.text(1, u8(db::new_uuid()))
                    .text(2, u8(b))
                    .text(3, u8(product_uuid(i)))
                    .real(4, i % 40)
                    .text(5, u8(at));
                stock.run();
            }
        }
    });

    // The start is local midnight of the first day, in UTC; span is the seconds up to local
    // midnight after the last day, so clock changes inside the year are counted.
    const QDateTime start = first_day().startOfDay(QTimeZone::systemTimeZone()).toUTC();
    const qint64 span = start.secsTo(last_day().addDays(1).startOfDay(QTimeZone::systemTimeZone()));
    // Ten transactions of 100 000 sales each.
    constexpr int kBatch = 100000;
    for (int from = 0; from < kSales; from += kBatch) {
        db::transaction([&](db::Conn& c) {
            sqlite3* h = c.handle();
            Insert sale(
                h,
                "INSERT INTO sales (uuid, branch_uuid, user_uuid, sale_number, subtotal,"
                " discount_amount, tax_amount, total_amount, status, created_at, updated_at)"
                " VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)");
            Insert item(h,
                        "INSERT INTO sale_items (uuid, sale_uuid, product_uuid, product_name,"
                        " quantity, unit_price, cost_price, subtotal, unit, created_at)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', ?)");
            Insert payment(h,
                           "INSERT INTO payments (uuid, sale_uuid, method, amount, created_at)"
                           " VALUES (?, ?, ?, ?, ?)");
            Insert ret(h,
                       "INSERT INTO returns (uuid, branch_uuid, sale_uuid, user_uuid,"
                       " refund_amount, created_at) VALUES (?, ?, ?, ?, ?, ?)");
            Insert ret_item(h,
                            "INSERT INTO return_items (uuid, return_uuid, sale_item_uuid,"
                            " product_uuid, quantity, unit_price, subtotal, created_at)"
                            " VALUES (?, ?, ?, ?, 1, ?, ?, ?)");
            // The last batch is capped at kSales, though 1 000 000 divides evenly into batches of
            // 100 000.
            for (int i = from; i < std::min(kSales, from + kBatch); ++i) {
                const QByteArray uuid = u8(db::new_uuid());
                // Sales are spread evenly over the span: sale i lands span * i / kSales seconds
                // after the start, so sale 500 000 falls halfway; span * i stays well inside
                // qint64.
                const QDateTime when = start.addSecs(span * i / kSales);
                // The timestamp text is UTC, with no zone suffix.
                const QByteArray ts = u8(when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
                // Every fifth sale (i % 5 == 0) goes to the second branch, the rest to the main
                // one.
                const QByteArray branch = u8(i % 5 == 0 ? kSecond : kMain);
                struct Line {
                    QByteArray uuid, product, name;
                    double qty, price, cost;
                };
                Line lines[kLines];
                double subtotal = 0;
                for (int k = 0; k < kLines; ++k) {
                    // Spreads lines over the catalogue: with i = 1 and k = 0 the product is 7919 %
                    // 3000 = 1919.
                    const int p = static_cast<int>((qint64(i) * 7919 + k * 104729) % kProducts);
                    // Quantity cycles 1 to 3 with i + k; price and cost use the product row's
                    // formulas, so lines match the catalogue.
                    lines[k] = {u8(db::new_uuid()),
                                u8(product_uuid(p)),
                                u8(QStringLiteral("صنف %1").arg(p)),
                                double(1 + (i + k) % 3),
                                double(2 + p % 50),
                                double(1 + p % 30)};
                    subtotal += lines[k].qty * lines[k].price;
                }
                // Every tenth sale has a 1.5 discount; tax is the literal 0 in the SQL, so total =
                // subtotal - discount.
                const double discount = i % 10 == 0 ? 1.5 : 0;
                const double total = subtotal - discount;
                sale.text(1, uuid)
                    .text(2, branch)
                    .text(3, u8(user_uuid(i % 2)))
                    .text(4, u8(QStringLiteral("S-%1").arg(i + 1)))
                    .real(5, subtotal)
                    .real(6, discount)
                    .real(7, total)
                    .text(8, i % 200 == 0 ? "voided" : "completed")
                    .text(9, ts)
                    .text(10, ts);
                sale.run();
                for (const Line& l : lines) {
                    item.text(1, l.uuid)
                        .text(2, uuid)
                        .text(3, l.product)
                        .text(4, l.name)
                        .real(5, l.qty)
                        .real(6, l.price)
                        .real(7, l.cost)
                        .real(8, l.qty * l.price)
                        .text(9, ts);
                    item.run();
                }
                const QByteArray& first_item = lines[0].uuid;
                const QByteArray& first_product = lines[0].product;
                const double first_price = lines[0].price;
                // Every fourth sale is paid by card for exactly the total; the others pay cash of
                // total + i % 7, so change runs from 0 to 6.
                const bool card = i % 4 == 0;
                payment.text(1, u8(db::new_uuid()))
                    .text(2, uuid)
                    .text(3, card ? "card" : "cash")
                    .real(4, card ? total : total + (i % 7))  // cash given with change
                    .text(5, ts);
                payment.run();
                // One sale in 50 (i % 50 == 1) has a return of one unit of its first line an hour
                // later, refunded at that line's price; since voided sales have i % 50 == 0, no
                // voided sale gets a return.
                if (i % 50 == 1) {
                    const QByteArray r = u8(db::new_uuid());
                    const QByteArray rts =
                        u8(when.addSecs(3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
                    ret.text(1, r)
                        .text(2, branch)
                        .text(3, uuid)
                        .text(4, u8(user_uuid(i % 2)))
                        .real(5, first_price)
                        .text(6, rts);
                    ret.run();
                    ret_item.text(1, u8(db::new_uuid()))
                        .text(2, r)
                        .text(3, first_item)
                        .text(4, first_product)
                        .real(5, first_price)
                        .real(6, first_price)
                        .text(7, rts);
                    ret_item.run();
                }
            }
        });
        // Progress after each committed batch.
        std::fprintf(stderr, "  %d sales\n", std::min(kSales, from + kBatch));
    }
    // The books' posting queue is not what is measured here.
    db::get_connection().exec_script(
        QStringLiteral("DELETE FROM journal_pending; ANALYZE; PRAGMA wal_checkpoint(TRUNCATE)"));
    // Its presence is what makes Shop skip the build on later runs.
    QFile ready(shop_dir() + QStringLiteral("/ready"));
    if (ready.open(QIODevice::WriteOnly)) ready.write("ok\n");
}

// Opens the kept shop, building it first if the marker is missing, and holds the period for both
// sides: from and to as local ISO dates for the report services, first_utc and end_utc as the UTC
// bounds the bare statements bind.
struct Shop {
    Shop() {
        QDir().mkpath(shop_dir());
        config::set_base_dir(shop_dir());
        config::ensure_folders();
        if (!QFile::exists(shop_dir() + QStringLiteral("/ready"))) build_shop();
        db::init_db();
        from = first_day().toString(Qt::ISODate);
        to = last_day().toString(Qt::ISODate);
        std::tie(first_utc, end_utc) =
            reports::_range_bounds_utc(first_day(), last_day(), QTimeZone::systemTimeZone());
    }
    QString from, to, first_utc, end_utc;
};

// Function-local static: the shop is opened, or built, on the first benchmark that needs it.
Shop& shop() {
    static Shop s;
    return s;
}

// A bare statement: bound by name (:first, :end, :branch, :cutoff when the
// text has them), stepped to the end with every column read.
class Bare {
public:
    // Binds only the named parameters the SQL text contains; :cutoff is local midnight
    // SLOW_MOVER_DAYS before today, in UTC text like the stored timestamps.
    Bare(db::Conn& c, const char* sql) : db_(c.handle()) {
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db_));
        bind(":first", shop().first_utc);
        bind(":end", shop().end_utc);
        bind(":branch", kMain);
        const QDate cutoff = clock_::today_local().addDays(-reports::SLOW_MOVER_DAYS);
        bind(":cutoff", cutoff.startOfDay(QTimeZone::systemTimeZone())
                            .toUTC()
                            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        // An index of 0 means the text has no :limit.
        const int limit = sqlite3_bind_parameter_index(stmt_, ":limit");
        if (limit) sqlite3_bind_int(stmt_, limit, reports::SLOW_MOVER_LIMIT);
    }
    ~Bare() { sqlite3_finalize(stmt_); }
    // Resets first, so the statement reruns each iteration; sqlite3_column_text turns numeric
    // columns into text, so each value is fully produced. Returns the row count.
    int run() {
        sqlite3_reset(stmt_);
        int rows = 0;
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            for (int col = 0; col < sqlite3_column_count(stmt_); ++col)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt_, col));
            ++rows;
        }
        return rows;
    }

private:
    // SQLITE_STATIC does not copy, so texts_ holds the bytes for as long as the statement can read
    // them.
    void bind(const char* name, const QString& value) {
        const int i = sqlite3_bind_parameter_index(stmt_, name);
        if (!i) return;
        texts_.append(value.toUtf8());
        sqlite3_bind_text(stmt_, i, texts_.last().constData(),
                          static_cast<int>(texts_.last().size()), SQLITE_STATIC);
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QList<QByteArray> texts_;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The section beside its bare statements (run one after the other).
void section_vs_bare(benchmark::State& state, const std::function<void()>& section,
                     std::initializer_list<const char*> bare_sql) {
    // Opens the shop before anything is prepared, so its build is never inside a measurement.
    shop();
    db::Conn c = db::get_connection();
    std::vector<std::unique_ptr<Bare>> bare;
    for (const char* sql : bare_sql) bare.push_back(std::make_unique<Bare>(c, sql));
    // One untimed run of each first: whichever side ran first would
    // otherwise pay for reading the database file into memory.
    section();
    for (auto& b : bare) b->run();
    // Totals over all iterations, in seconds, for the two counters.
    double in_service = 0, in_bare = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        section();
        const double service = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        for (auto& b : bare) b->run();
        in_bare += seconds_since(t0);
        in_service += service;
        // With UseManualTime the reported time is the section's alone; the bare statements only
        // feed the counters.
        state.SetIterationTime(service);
    }
    // bare_ms is the bare time per iteration; x_bare is section over bare, e.g. 300 ms against 100
    // ms gives 3, and 0 when no bare time was measured.
    const auto n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = in_bare * 1e3 / n;
    state.counters["x_bare"] = in_bare > 0 ? in_service / in_bare : 0;
}

// Main-branch, completed, not-deleted sales in the half-open window [first, end).
#define SALES_OF_MAIN                                                             \
    " s.branch_uuid = :branch AND s.created_at >= :first AND s.created_at < :end" \
    " AND s.status = 'completed' AND s.is_deleted = 0"

// Three bare statements: the sales totals, the cost of their items, and the window's returns with
// the cost of the returned units.
void BM_PeriodSummary(benchmark::State& state) {
    section_vs_bare(
        state,
        [] { benchmark::DoNotOptimize(reports::period_summary(shop().from, shop().to, kMain)); },
        {"SELECT count(*), sum(s.total_amount), sum(s.discount_amount), sum(s.tax_amount)"
         " FROM sales s WHERE" SALES_OF_MAIN,
         "SELECT sum(i.cost_price * i.quantity) FROM sales s JOIN sale_items i"
         " ON i.sale_uuid = s.uuid WHERE" SALES_OF_MAIN " AND i.is_deleted = 0",
         "SELECT sum(r.refund_amount), sum(si.cost_price * ri.quantity) FROM returns r"
         " JOIN return_items ri ON ri.return_uuid = r.uuid"
         " JOIN sale_items si ON si.uuid = ri.sale_item_uuid"
         " WHERE r.branch_uuid = :branch AND r.created_at >= :first AND r.created_at < :end"
         " AND r.is_deleted = 0"});
}
// Iterations(1): one timed run after the untimed warm-up.
BENCHMARK(BM_PeriodSummary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Bare side: the 20 products with the largest quantity sold, with revenue and cost.
void BM_TopProducts(benchmark::State& state) {
    section_vs_bare(
        state,
        [] { benchmark::DoNotOptimize(reports::top_products(shop().from, shop().to, kMain)); },
        {"SELECT i.product_uuid, max(i.product_name), sum(i.quantity), sum(i.subtotal),"
         " sum(i.cost_price * i.quantity) FROM sales s JOIN sale_items i ON i.sale_uuid = s.uuid"
         " WHERE" SALES_OF_MAIN " AND i.is_deleted = 0"
         " GROUP BY i.product_uuid ORDER BY 3 DESC LIMIT 20"});
}
BENCHMARK(BM_TopProducts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Bare side: count and totals per cashier, joined to users for the name, largest total first.
void BM_SalesByCashier(benchmark::State& state) {
    section_vs_bare(
        state,
        [] { benchmark::DoNotOptimize(reports::sales_by_cashier(shop().from, shop().to, kMain)); },
        {"SELECT u.uuid, u.full_name, count(*), sum(s.total_amount), sum(s.discount_amount)"
         " FROM sales s JOIN users u ON u.uuid = s.user_uuid WHERE" SALES_OF_MAIN
         " GROUP BY s.user_uuid ORDER BY 4 DESC"});
}
BENCHMARK(BM_SalesByCashier)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Bare side: payment count and amount per method, then the change handed back.
void BM_PaymentBreakdown(benchmark::State& state) {
    section_vs_bare(
        state,
        [] { benchmark::DoNotOptimize(reports::payment_breakdown(shop().from, shop().to, kMain)); },
        {"SELECT p.method, count(*), sum(p.amount) FROM sales s JOIN payments p"
         " ON p.sale_uuid = s.uuid WHERE" SALES_OF_MAIN " AND p.is_deleted = 0"
         " GROUP BY p.method ORDER BY 3 DESC",
         // The change handed back out of the cash, sale by sale: cash is
         // reported as kept, as on the Z report.
         "SELECT sum((SELECT min(coalesce(sum(CASE WHEN p.method = 'cash' THEN p.amount END), 0),"
         " max(0, sum(p.amount) - s.total_amount)) FROM payments p WHERE p.sale_uuid = s.uuid"
         " AND p.is_deleted = 0)) FROM sales s WHERE" SALES_OF_MAIN});
}
BENCHMARK(BM_PaymentBreakdown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// No date window: stock value at cost and at price for the main branch, counting items at or below
// their low-stock alert.
void BM_InventoryValuation(benchmark::State& state) {
    section_vs_bare(
        state, [] { benchmark::DoNotOptimize(reports::inventory_valuation(kMain)); },
        {"SELECT count(DISTINCT i.product_uuid), sum(i.quantity * p.cost),"
         " sum(i.quantity * p.price), sum(i.quantity <= i.low_stock_alert)"
         " FROM inventory i JOIN products p ON p.uuid = i.product_uuid"
         " WHERE i.branch_uuid = :branch AND i.variant_uuid IS NULL AND p.is_deleted = 0"
         " AND p.is_active = 1"});
}
// Two timed iterations, against one for the others.
BENCHMARK(BM_InventoryValuation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The LEFT JOIN keeps a branch with no sales in the window, counted as 0; no :branch filter.
void BM_SalesByBranch(benchmark::State& state) {
    section_vs_bare(
        state, [] { benchmark::DoNotOptimize(reports::sales_by_branch(shop().from, shop().to)); },
        {"SELECT b.uuid, b.name, b.code, count(s.uuid), sum(s.total_amount) FROM branches b"
         " LEFT JOIN sales s ON s.branch_uuid = b.uuid AND s.created_at >= :first"
         " AND s.created_at < :end AND s.status = 'completed' AND s.is_deleted = 0"
         " WHERE b.is_active = 1 AND b.is_deleted = 0 GROUP BY b.uuid ORDER BY 5 DESC"});
}
BENCHMARK(BM_SalesByBranch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Products with stock above 0 and no completed sale since the cutoff, across all branches, most
// stock first, at most SLOW_MOVER_LIMIT rows.
void BM_SlowMovers(benchmark::State& state) {
    section_vs_bare(
        state, [] { benchmark::DoNotOptimize(reports::slow_movers()); },
        {"SELECT p.uuid, p.name, sum(i.quantity) AS qty, p.cost,"
         " (SELECT max(s.created_at) FROM sale_items si JOIN sales s ON s.uuid = si.sale_uuid"
         "  WHERE si.product_uuid = p.uuid AND s.status = 'completed') AS last"
         " FROM products p JOIN inventory i ON i.product_uuid = p.uuid AND i.variant_uuid IS NULL"
         " WHERE p.is_deleted = 0 AND p.is_active = 1 AND p.uuid NOT IN"
         " (SELECT si.product_uuid FROM sales s JOIN sale_items si ON si.sale_uuid = s.uuid"
         "  WHERE s.created_at >= :cutoff AND s.status = 'completed')"
         " GROUP BY p.uuid HAVING qty > 0 ORDER BY qty DESC LIMIT :limit"});
}
BENCHMARK(BM_SlowMovers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Groups by the first ten characters of the stored UTC timestamp, i.e. the UTC date.
void BM_SalesByDay(benchmark::State& state) {
    section_vs_bare(
        state,
        [] { benchmark::DoNotOptimize(reports::sales_by_day(shop().from, shop().to, kMain)); },
        {"SELECT substr(s.created_at, 1, 10) AS d, count(*), sum(s.total_amount) FROM sales s"
         " WHERE" SALES_OF_MAIN " GROUP BY d"});
}
BENCHMARK(BM_SalesByDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The application object must exist before the shop asks for the executable's folder.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
