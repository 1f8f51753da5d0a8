// The sale documents on a year of trading: 1 000 000 sales (a third of them
// to one of 1 000 customers), each with its line, payment and movement.
//
// list_sales with a search text is timed beside the bare SQLite statement of
// the same query (same SQL, same parameters, every column read with the C
// API and nothing built from it); `bare_us` is the bare statement's time and
// `x_bare` the ratio. Two searches: a customer's name, which has to look at
// every sale of the branch, and the start of a recent sale number as the
// returns dialog types it (its first 15 matches, newest first).
//
// get_sale of a sale of 50 lines, and a return of one line (the sale made
// outside the timing), are reported on their own.
//
// The shop is built once with bare inserts (a few minutes) and kept beside the
// executable in "bench_returns_shop/"; later runs reuse it. Delete that folder
// to build it again.
//
//   build/dev/bench/bench_returns

#include "core/clock.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/session/session.h"
#include "core/text/fold.h"
#include "modules/pos/pos.h"
#include "modules/pos/sale_queries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kProducts = 1000;
constexpr int kPastSales = 1000000;
constexpr int kCustomers = 1000;
constexpr int kBigSaleLines = 50;
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
const QString kManager = QStringLiteral("00000000-0000-4000-a000-000000000001");

QString product_uuid(int i) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}
QString customer_uuid(int i) {
    return QStringLiteral("00000000-0000-4000-9000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

QString shop_dir() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_returns_shop");
}

void build_shop() {
    std::fprintf(stderr, "building the benchmark shop in %s (once)...\n", qPrintable(shop_dir()));
    db::init_db();
    const QDateTime now = clock_::now_utc();
    const QDateTime first(QDate(now.date().year(), 1, 1), QTime(0, 0), QTimeZone::utc());
    const qint64 span = std::max<qint64>(1, first.secsTo(now) - 3600);
    const QString year = QString::number(now.date().year());
    db::transaction([&](db::Conn& c) {
        const QString at = db::now_iso();
        c.exec(
            QStringLiteral("INSERT INTO users (uuid, username, password_hash, full_name, role,"
                           " created_at) VALUES (?, 'bench', 'x', 'Bench Manager', 'manager', ?)"),
            {kManager, at});
        db::Stmt product = c.prepare(QStringLiteral(
            "INSERT INTO products (uuid, name, name_ar, price, cost, created_at, updated_at)"
            " VALUES (?, ?, ?, ?, 1, ?, ?)"));
        db::Stmt stock = c.prepare(QStringLiteral(
            "INSERT INTO inventory (uuid, branch_uuid, product_uuid, quantity, updated_at)"
            " VALUES (?, ?, ?, 1000000000, ?)"));
        for (int i = 0; i < kProducts; ++i) {
            product.reset();
            product.bind_all(QVariantList{product_uuid(i), QStringLiteral("Product %1").arg(i),
                                          QStringLiteral("صنف %1").arg(i), 2 + i % 50, at, at});
            product.step();
            stock.reset();
            stock.bind_all(QVariantList{db::new_uuid(), kMain, product_uuid(i), at});
            stock.step();
        }
        db::Stmt customer = c.prepare(QStringLiteral(
            "INSERT INTO customers (uuid, name, created_at, updated_at) VALUES (?, ?, ?, ?)"));
        for (int i = 0; i < kCustomers; ++i) {
            customer.reset();
            customer.bind_all(
                QVariantList{customer_uuid(i), QStringLiteral("عميل %1").arg(i), at, at});
            customer.step();
        }
    });
    constexpr int kBatch = 50000;
    for (int from = 0; from < kPastSales; from += kBatch) {
        db::transaction([&](db::Conn& c) {
            db::Stmt sale = c.prepare(QStringLiteral(
                "INSERT INTO sales (uuid, branch_uuid, user_uuid, customer_uuid, sale_number,"
                " subtotal, total_amount, status, created_at, updated_at)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, 'completed', ?, ?)"));
            db::Stmt item = c.prepare(QStringLiteral(
                "INSERT INTO sale_items (uuid, sale_uuid, product_uuid, product_name, quantity,"
                " unit_price, cost_price, subtotal, unit, created_at)"
                " VALUES (?, ?, ?, ?, 1, ?, 1, ?, '', ?)"));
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
                const double price = 2 + p % 50;
                sale.reset();
                sale.bind_all(QVariantList{
                    uuid, kMain, kManager,
                    i % 3 == 0 ? QVariant(customer_uuid(i % kCustomers)) : QVariant(),
                    QStringLiteral("MAIN-%1-%2").arg(year).arg(i + 1, 5, 10, QLatin1Char('0')),
                    price, price, at, at});
                sale.step();
                item.reset();
                item.bind_all(QVariantList{db::new_uuid(), uuid, product_uuid(p),
                                           QStringLiteral("صنف %1").arg(p), price, price, at});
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
        const auto row = db::get_connection().query_one(
            QStringLiteral("SELECT * FROM users WHERE uuid = ?"), {kManager});
        session().start(User::from_row(*row), kMain);
        QList<pos::CartLine> cart;
        for (int i = 0; i < kBigSaleLines; ++i) {
            Product p;
            p.uuid = product_uuid(i);
            cart.append(pos::CartLine::of(p, Qty::whole(1 + i % 3), Money::whole(2 + i % 7)));
        }
        const Money total = pos::compute_totals(cart, Money(), Rate()).total;
        big_sale = pos::create_sale(cart, {{QStringLiteral("cash"), total}}).uuid;
        year_prefix = QStringLiteral("MAIN-%1-0099").arg(clock_::now_utc().date().year());
    }
    QString big_sale;
    QString year_prefix;
};

Shop& shop() {
    static Shop s;
    return s;
}

// The statement list_sales runs, for the bare side: the same text, the same
// parameters, every column stepped through.
class BareList {
public:
    BareList(db::Conn& c, const QString& search, int limit) : db_(c.handle()) {
        const char* sql =
            "SELECT s.*, cu.name AS customer_name, u.full_name AS cashier_name,"
            " (SELECT group_concat(DISTINCT p.method) FROM payments p"
            "  WHERE p.sale_uuid = s.uuid AND p.is_deleted = 0) AS payment_methods"
            " FROM sales s"
            " LEFT JOIN customers cu ON cu.uuid = s.customer_uuid"
            " LEFT JOIN users u ON u.uuid = s.user_uuid"
            " WHERE s.is_deleted = 0 AND s.branch_uuid = :branch AND s.status = :status"
            " AND (instr(fold(s.sale_number), :key) > 0 OR instr(fold(cu.name), :key) > 0)"
            " ORDER BY s.created_at DESC, s.rowid DESC LIMIT :limit";
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db_));
        branch_ = kMain.toUtf8();
        key_ = text::fold(search).toUtf8();
        limit_ = limit;
    }
    ~BareList() { sqlite3_finalize(stmt_); }
    int run() {
        sqlite3_reset(stmt_);
        sqlite3_bind_text(stmt_, sqlite3_bind_parameter_index(stmt_, ":branch"),
                          branch_.constData(), static_cast<int>(branch_.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt_, sqlite3_bind_parameter_index(stmt_, ":status"), "completed", -1,
                          SQLITE_STATIC);
        sqlite3_bind_text(stmt_, sqlite3_bind_parameter_index(stmt_, ":key"), key_.constData(),
                          static_cast<int>(key_.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt_, sqlite3_bind_parameter_index(stmt_, ":limit"), limit_);
        int rows = 0;
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            for (int col = 0; col < sqlite3_column_count(stmt_); ++col)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt_, col));
            ++rows;
        }
        return rows;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QByteArray branch_;
    QByteArray key_;
    int limit_;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void list_vs_bare(benchmark::State& state, const QString& search, int limit) {
    db::Conn c = db::get_connection();
    BareList bare(c, search, limit);
    double in_service = 0;
    double in_bare = 0;
    // One untimed run of each first: whichever side ran first would
    // otherwise pay for reading the database file into memory.
    int rows = bare.run();
    benchmark::DoNotOptimize(pos::list_sales({.branch_uuid = kMain,
                                              .status = QStringLiteral("completed"),
                                              .search = search,
                                              .limit = limit}));
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const auto found = pos::list_sales({.branch_uuid = kMain,
                                            .status = QStringLiteral("completed"),
                                            .search = search,
                                            .limit = limit});
        const double service = seconds_since(t0);
        benchmark::DoNotOptimize(found.size());
        t0 = std::chrono::steady_clock::now();
        rows = bare.run();
        in_bare += seconds_since(t0);
        in_service += service;
        state.SetIterationTime(service);
        if (found.size() != rows) state.SkipWithError("the two sides found different rows");
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["rows"] = rows;
    state.counters["bare_us"] = in_bare * 1e6 / n;
    state.counters["x_bare"] = in_bare > 0 ? in_service / in_bare : 0;
}

// A customer's name: every sale of the branch is looked at.
void BM_ListSalesByCustomerName(benchmark::State& state) {
    shop();
    list_vs_bare(state, QStringLiteral("عميل 77"), 200);
}
BENCHMARK(BM_ListSalesByCustomerName)->UseManualTime()->Unit(benchmark::kMillisecond);

// The returns dialog's search: the start of a number, 15 matches, newest first.
void BM_ListSalesByNumber(benchmark::State& state) { list_vs_bare(state, shop().year_prefix, 15); }
BENCHMARK(BM_ListSalesByNumber)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GetSaleOfFiftyLines(benchmark::State& state) {
    const QString uuid = shop().big_sale;
    for (auto _ : state) {
        const auto sale = pos::get_sale(uuid);
        if (!sale || sale->items.size() != kBigSaleLines) state.SkipWithError("sale not read");
        benchmark::DoNotOptimize(sale);
    }
}
BENCHMARK(BM_GetSaleOfFiftyLines)->Unit(benchmark::kMicrosecond);

// A return of one line of a sale made outside the timing: the sale found, its
// movements cut into lines through the reference index, the refund worked
// out and written, the stock given back, all under the write lock.
void BM_ReturnOneLine(benchmark::State& state) {
    shop();
    int64_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Product p;
        p.uuid = product_uuid(static_cast<int>(i++ % kProducts));
        const Sale s = pos::create_sale({pos::CartLine::of(p, Qty::whole(2), Money::whole(5))},
                                        {{QStringLiteral("cash"), Money::whole(10)}});
        state.ResumeTiming();
        benchmark::DoNotOptimize(pos::create_return(s.uuid, {{s.items[0].uuid, Qty::whole(1)}}));
    }
}
BENCHMARK(BM_ReturnOneLine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
