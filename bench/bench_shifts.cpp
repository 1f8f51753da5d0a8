// The end of a shift on a large shop: 1 000 000 sales in 200 shifts of 5 000
// (each sale with two lines and one or two payments, cash given with change,
// card, split), 10 000 returns, a cash session per shift.
//
// get_z_report of one shift of 5 000 sales is timed beside the bare SQLite
// statements that compute the same figures (the shift row, the sales, voided
// and tax sums, the payments per method with the change taken off the cash,
// the returns, the invoice range, the best sellers, the cash session and its
// movements), prepared once on a connection of their own. `bare_ms` is the
// bare statements' time and `x_bare` the ratio. close_shift of that shift
// (totals, expected cash, the update and its commit) is timed alone; the
// shift is opened again, untimed, between runs.
//
// The query plans of the shift's sales, payments and returns are printed
// once, so a plan that stops using idx_sales_shift shows.
//
// The shop is built once with bare inserts and kept beside the executable in
// "bench_shifts_shop/"; delete that folder to build it again.
//
//   build/dev/bench/bench_shifts

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/session/session.h"
#include "modules/shifts/shift_sql.h"
#include "modules/shifts/shifts.h"
#include "modules/shifts/z_report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace {

// Two hundred shifts of 5 000 sales make the 1 000 000 sales; sale n runs from 0 to 999 999, and n
// + 1 is written in seven digits, so the largest number, 1000000, still fits.
constexpr int kShifts = 200;
constexpr int kSalesPerShift = 5000;
constexpr int kProducts = 2000;
// Returns go to sales with k % 100 == 1 (k = 1, 101, …, 4901), which is 50 per shift and 10 000 in
// all; those with k % 200 == 1 are refunded in cash and the rest by card, 25 of each per shift.
constexpr int kReturnEvery = 100;  // one return per 100 sales
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
// The cashier's uuid is fixed, so the user row written by build_shop and the session started in
// Shop refer to the same user even when the shop is reused from disk.
const QString kCashier = QStringLiteral("00000000-0000-4000-8000-0000000c0001");
// The shift timed: one in the middle of the file.
constexpr int kTimedShift = 120;

// The uuids are built from the index, so a kept shop can be found again without a lookup; for
// example, shift 120 ends in "000000000120".
QString shift_uuid(int i) {
    return QStringLiteral("00000000-0000-4000-a000-%1").arg(i, 12, 10, QLatin1Char('0'));
}
QString product_uuid(int i) {
    return QStringLiteral("00000000-0000-4000-b000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

QString shop_dir() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_shifts_shop");
}

// Sale k is stamped k × 5 seconds after its shift opens. Sale 4 999 lands at 24 995 s, and the
// close time, at(s, 5000), comes 5 seconds after the last sale, so every sale falls inside its
// shift.
QString at(int shift, int k) {
    // Shifts a day apart from 1 Jan 2025 08:00, sales seconds apart.
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), QTimeZone::utc());
    return start.addDays(shift).addSecs(k * 5).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Users, products, shifts and cash sessions go in one transaction, the sales in later ones. The
// "ready" marker is written last, so its presence means every batch ran.
void build_shop() {
    std::fprintf(stderr, "building the benchmark shop in %s (once)...\n", qPrintable(shop_dir()));
    db::init_db();
    db::transaction([](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO users (uuid, username, password_hash, full_name, role)"
                              " VALUES (?, 'bench', 'x', 'Bench Cashier', 'manager')"),
               {kCashier});
        db::Stmt product = c.prepare(
            QStringLiteral("INSERT INTO products (uuid, name, price, cost, created_at, updated_at)"
                           " VALUES (?, ?, ?, 1, '2025-01-01T00:00:00', '2025-01-01T00:00:00')"));
        for (int p = 0; p < kProducts; ++p) {
            product.reset();
            product.bind_all(
                QVariantList{product_uuid(p), QStringLiteral("Product %1").arg(p), 2.5 + p % 40});
            product.step();
        }
        db::Stmt shift = c.prepare(QStringLiteral(
            "INSERT INTO shifts (uuid, branch_uuid, user_uuid, shift_number, opening_cash, status,"
            " opened_at, closed_at, created_at, updated_at) VALUES (?, ?, ?, ?, 100, ?, ?, ?, ?, "
            "?)"));
        db::Stmt session = c.prepare(QStringLiteral(
            "INSERT INTO cash_sessions (uuid, cashier_uuid, cashier_name, branch_uuid, shift_uuid,"
            " opening_balance, status, opened_at) VALUES (?, ?, 'Bench', ?, ?, 100, ?, ?)"));
        for (int s = 0; s < kShifts; ++s) {
            // Only the timed shift is left open with no closed_at; close_shift and the reopen in
            // BM_CloseShift work on that shift.
            const bool open = s == kTimedShift;
            const QString opened = at(s, 0);
            shift.reset();
            shift.bind_all(QVariantList{
                shift_uuid(s), kMain, kCashier,
                QStringLiteral("SH-%1-001").arg(opened.left(10).remove(QLatin1Char('-'))),
                open ? QStringLiteral("open") : QStringLiteral("closed"), opened,
                open ? QVariant() : QVariant(at(s, kSalesPerShift)), opened, opened});
            shift.step();
            session.reset();
            session.bind_all(QVariantList{db::new_uuid(), kCashier, kMain, shift_uuid(s),
                                          open ? QStringLiteral("open") : QStringLiteral("closed"),
                                          opened});
            session.step();
        }
    });
    // The sales in batches, so the write-ahead log stays small.
    for (int s = 0; s < kShifts; s += 10) {
        db::transaction([&](db::Conn& c) {
            db::Stmt sale = c.prepare(QStringLiteral(
                "INSERT INTO sales (uuid, branch_uuid, user_uuid, sale_number, subtotal,"
                " discount_amount, tax_amount, total_amount, status, shift_uuid, created_at,"
                " updated_at) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"));
            db::Stmt item = c.prepare(QStringLiteral(
                "INSERT INTO sale_items (uuid, sale_uuid, product_uuid, product_name, quantity,"
                " unit_price, cost_price, subtotal, created_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, "
                "?)"));
            db::Stmt payment = c.prepare(
                QStringLiteral("INSERT INTO payments (uuid, sale_uuid, method, amount, created_at)"
                               " VALUES (?, ?, ?, ?, ?)"));
            db::Stmt ret = c.prepare(QStringLiteral(
                "INSERT INTO returns (uuid, branch_uuid, sale_uuid, user_uuid, refund_amount,"
                " refund_method, reason, shift_uuid, created_at)"
                " VALUES (?, ?, ?, ?, ?, ?, 'bench', ?, ?)"));
            for (int sh = s; sh < std::min(kShifts, s + 10); ++sh) {
                for (int k = 0; k < kSalesPerShift; ++k) {
                    const int n = sh * kSalesPerShift + k;
                    const QString uuid = db::new_uuid();
                    const QString when = at(sh, k);
                    // The two product indices are scattered by multiplication. n × 104729 reaches
                    // about 1.05e11, which overflows int, hence qint64. For example, n = 0 gives
                    // p1 = 0 and p2 = 13.
                    const int p1 = static_cast<int>((qint64(n) * 7919) % kProducts);
                    const int p2 = static_cast<int>((qint64(n) * 104729 + 13) % kProducts);
                    // The formula matches the price stored for the product above, so the lines
                    // agree with the product table.
                    const double price1 = 2.5 + p1 % 40;
                    const double price2 = 2.5 + p2 % 40;
                    // Each sale has two of the first product and one of the second. For n = 0: 2 ×
                    // 2.5 + 15.5 = 20.5.
                    const double subtotal = price1 * 2 + price2;
                    // Every fourth sale (k % 4 == 0) carries 0.5 of tax on top of the subtotal.
                    const double tax = k % 4 == 0 ? 0.5 : 0;
                    const double total = subtotal + tax;
                    sale.reset();
                    sale.bind_all(QVariantList{
                        uuid, kMain, kCashier,
                        QStringLiteral("MAIN-2025-%1").arg(n + 1, 7, 10, QLatin1Char('0')),
                        subtotal, tax, total,
                        k % 97 == 0 ? QStringLiteral("voided") : QStringLiteral("completed"),
                        shift_uuid(sh), when, when});
                    sale.step();
                    const struct {
                        int product;
                        double quantity;
                        double price;
                    } lines[] = {{p1, 2, price1}, {p2, 1, price2}};
                    for (const auto& l : lines) {
                        item.reset();
                        item.bind_all(QVariantList{db::new_uuid(), uuid, product_uuid(l.product),
                                                   QStringLiteral("Product %1").arg(l.product),
                                                   l.quantity, l.price, l.quantity * l.price,
                                                   when});
                        item.step();
                    }
                    const auto pay = [&](const char* method, double amount) {
                        payment.reset();
                        payment.bind_all(QVariantList{db::new_uuid(), uuid,
                                                      QString::fromLatin1(method), amount, when});
                        payment.step();
                    };
                    // With total 20.5: case 0 pays 25.5 in cash (change 5), case 1 pays 20.5 by
                    // card, and the split pays 2 by card and 19.5 in cash, 21.5 in all (change 1).
                    switch (k % 3) {
                        case 0:  // cash with change
                            pay("cash", total + 5);
                            break;
                        case 1:
                            pay("card", total);
                            break;
                        default:  // split: card first, the rest in cash with change
                            pay("card", 2);
                            pay("cash", total - 2 + 1);
                    }
                    // The refund is one unit of the sale's second line.
                    if (k % kReturnEvery == 1) {
                        ret.reset();
                        ret.bind_all(QVariantList{
                            db::new_uuid(), kMain, uuid, kCashier, price2,
                            k % 200 == 1 ? QStringLiteral("cash") : QStringLiteral("card"),
                            shift_uuid(sh), when});
                        ret.step();
                    }
                }
            }
        });
        // After the first batch of ten shifts this prints 50000.
        std::fprintf(stderr, "  %d sales\n", std::min(kShifts, s + 10) * kSalesPerShift);
    }
    // The TRUNCATE checkpoint copies the write-ahead log into the database file and empties the
    // log, so the timed runs do not start with a large log.
    db::get_connection().exec_script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QFile ready(shop_dir() + QStringLiteral("/ready"));
    if (ready.open(QIODevice::WriteOnly)) ready.write("ok\n");
}

struct Shop {
    Shop() {
        QDir().mkpath(shop_dir());
        config::set_base_dir(shop_dir());
        config::ensure_folders();
        // The shop is built only when the marker is missing. init_db then runs on every start,
        // whether the shop is new or kept.
        if (!QFile::exists(shop_dir() + QStringLiteral("/ready"))) build_shop();
        db::init_db();
        // The session's uuid and role match the user row build_shop inserted.
        User u;
        u.uuid = kCashier;
        u.full_name = QStringLiteral("Bench Cashier");
        u.role = QStringLiteral("manager");
        session().start(u, kMain);
        // Shop is a function-local static, so the plans are printed once per process, whichever
        // benchmark runs first.
        print_plans();
    }

    static void print_plans() {
        db::Conn c = db::get_connection();
        const QString shift = shift_uuid(kTimedShift);
        const struct {
            const char* what;
            QString sql;
        } queries[] = {
            {"sales of the shift",
             QStringLiteral("SELECT count(*) FROM sales WHERE shift_uuid = ?"
                            " AND status = 'completed' AND coalesce(is_deleted, 0) = 0")},
            {"payments of the shift", shifts::sql::payments_by_method()},
            {"returns of the shift", shifts::sql::returns_of_shift()},
        };
        for (const auto& q : queries) {
            std::fprintf(stderr, "plan of the %s:\n", q.what);
            // Each statement is prefixed with EXPLAIN QUERY PLAN and bound to the timed shift, and
            // the "detail" text of each step of the plan is printed.
            for (const db::Row& r : c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql, {shift}))
                std::fprintf(stderr, "    %s\n", qPrintable(r.text(QStringLiteral("detail"))));
        }
    }
};

Shop& shop() {
    static Shop s;
    return s;
}

// The statements a Z report needs, written by hand on the C API and
// prepared once: the floor.
class BareReport {
public:
    // Only the raw handle is kept, so the Conn must outlive this object. In BM_ZReportVsBare it is
    // declared first and so destroyed last.
    explicit BareReport(db::Conn& c) : db_(c.handle()) {
        prepare(&shift_,
                "SELECT s.*, u.full_name FROM shifts s LEFT JOIN users u"
                " ON u.uuid = s.user_uuid WHERE s.uuid = ?1");
        // A comparison such as status = 'completed' yields 0 or 1, so its sum counts the matching
        // rows.
        prepare(&sales_,
                "SELECT sum(status = 'completed'),"
                " sum(CASE WHEN status = 'completed' THEN total_amount END),"
                " sum(CASE WHEN status = 'completed' THEN discount_amount END),"
                " sum(CASE WHEN status = 'completed' THEN tax_amount END),"
                " sum(status = 'voided'), sum(CASE WHEN status = 'voided' THEN total_amount END)"
                " FROM sales WHERE shift_uuid = ?1 AND is_deleted = 0");
        // m sums each sale's payments per method; t adds paid, the sale's total over all methods.
        // The change, max(0, paid − total) capped at the cash amount, is taken off cash only. For
        // the split above, cash 19.5 − 1 gives 18.5; for case 0, 25.5 − 5 gives 20.5.
        prepare(&methods_,
                "WITH m AS (SELECT p.sale_uuid AS sale, p.method AS method, s.total_amount AS"
                " total, sum(p.amount) AS amount FROM sales s JOIN payments p ON p.sale_uuid ="
                " s.uuid WHERE s.shift_uuid = ?1 AND s.status = 'completed' AND s.is_deleted = 0"
                " GROUP BY p.sale_uuid, p.method),"
                " t AS (SELECT method, total, amount, sum(amount) OVER (PARTITION BY sale) AS paid"
                " FROM m)"
                " SELECT method, sum(CASE WHEN method = 'cash' THEN amount - min(amount,"
                " max(0, paid - total)) ELSE amount END) FROM t GROUP BY method");
        prepare(&returns_,
                "SELECT count(*), sum(refund_amount), sum(CASE WHEN refund_method = 'cash' THEN"
                " refund_amount ELSE 0 END) FROM returns WHERE shift_uuid = ?1");
        // Sales with the same created_at are ordered by rowid; the last invoice uses the same key
        // descending.
        prepare(&first_,
                "SELECT sale_number FROM sales WHERE shift_uuid = ?1"
                " ORDER BY created_at, rowid LIMIT 1");
        prepare(&last_,
                "SELECT sale_number FROM sales WHERE shift_uuid = ?1"
                " ORDER BY created_at DESC, rowid DESC LIMIT 1");
        prepare(&top_,
                "SELECT i.product_name, sum(i.quantity), sum(i.subtotal) FROM sales s JOIN"
                " sale_items i ON i.sale_uuid = s.uuid WHERE s.shift_uuid = ?1 AND s.status ="
                " 'completed' AND s.is_deleted = 0 GROUP BY i.product_name ORDER BY 3 DESC"
                " LIMIT 10");
        prepare(&session_, "SELECT uuid FROM cash_sessions WHERE shift_uuid = ?1 LIMIT 1");
        prepare(&movements_,
                "SELECT movement_type, direction, sum(amount) FROM cash_movements"
                " WHERE session_uuid = ?1 GROUP BY movement_type, direction");
    }
    ~BareReport() {
        for (sqlite3_stmt* s :
             {shift_, sales_, methods_, returns_, first_, last_, top_, session_, movements_})
            sqlite3_finalize(s);
    }

    // Runs every statement to its end; returns the rows read.
    int run(const QByteArray& shift) {
        // The eight reads share one transaction. Movements are read after COMMIT, because their
        // statement is bound to the session uuid that the loop collects.
        exec("BEGIN");
        int rows = 0;
        QByteArray session;
        for (sqlite3_stmt* s :
             {shift_, sales_, methods_, returns_, first_, last_, top_, session_}) {
            // SQLITE_STATIC does not copy the text, so the caller's buffer must stay alive while
            // the statement runs.
            sqlite3_bind_text(s, 1, shift.constData(), static_cast<int>(shift.size()),
                              SQLITE_STATIC);
            while (sqlite3_step(s) == SQLITE_ROW) {
                ++rows;
                if (s == session_)
                    session = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            }
            // Reset lets the statement run again on the next call; the binding is not cleared.
            sqlite3_reset(s);
        }
        exec("COMMIT");
        sqlite3_bind_text(movements_, 1, session.constData(), static_cast<int>(session.size()),
                          SQLITE_STATIC);
        while (sqlite3_step(movements_) == SQLITE_ROW) ++rows;
        sqlite3_reset(movements_);
        return rows;
    }

private:
    // A failure is only printed, and the statement pointer is left null.
    void prepare(sqlite3_stmt** s, const char* sql) {
        if (sqlite3_prepare_v2(db_, sql, -1, s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db_));
    }
    // Errors from BEGIN and COMMIT are ignored.
    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    sqlite3* db_;
    sqlite3_stmt* shift_ = nullptr;
    sqlite3_stmt* sales_ = nullptr;
    sqlite3_stmt* methods_ = nullptr;
    sqlite3_stmt* returns_ = nullptr;
    sqlite3_stmt* first_ = nullptr;
    sqlite3_stmt* last_ = nullptr;
    sqlite3_stmt* top_ = nullptr;
    sqlite3_stmt* session_ = nullptr;
    sqlite3_stmt* movements_ = nullptr;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Both in turns, so a busy machine slows both alike.
void BM_ZReportVsBare(benchmark::State& state) {
    shop();
    db::Conn bare_conn = db::get_connection();
    BareReport bare(bare_conn);
    const QString shift = shift_uuid(kTimedShift);
    const QByteArray shift_bytes = shift.toUtf8();
    // Both times are accumulated, but only the service's time is handed to SetIterationTime. With
    // UseManualTime, the reported time is get_z_report alone, and the bare time appears only
    // through the counters.
    double in_service = 0;
    double in_bare = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const auto z = shifts::get_z_report(shift);
        const double service = seconds_since(t0);
        // Reading a field keeps the report from being optimised away.
        benchmark::DoNotOptimize(z->totals.sales_count);
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bare.run(shift_bytes));
        in_bare += seconds_since(t0);
        in_service += service;
        state.SetIterationTime(service);
    }
    const auto n = static_cast<double>(state.iterations());
    // Averaged per iteration. For example, 12 ms for the service against 4 ms bare gives x_bare =
    // 3.
    state.counters["bare_ms"] = in_bare * 1e3 / n;
    // The guard keeps a zero bare time from dividing by zero.
    state.counters["x_bare"] = in_bare > 0 ? in_service / in_bare : 0;
}
BENCHMARK(BM_ZReportVsBare)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CloseShift(benchmark::State& state) {
    shop();
    const QString shift = shift_uuid(kTimedShift);
    // Puts the shift back into the open state that close_shift starts from: once before the loop,
    // then untimed after each close.
    const auto reopen = [&] {
        db::transaction([&](db::Conn& c) {
            c.exec(QStringLiteral("UPDATE shifts SET status = 'open', closed_at = NULL"
                                  " WHERE uuid = ?"),
                   {shift});
        });
    };
    reopen();
    for (auto _ : state) {
        // The counted cash equals the opening cash stored in build_shop.
        const shifts::Shift closed = shifts::close_shift(shift, Money::whole(100));
        benchmark::DoNotOptimize(closed.expected_cash);
        state.PauseTiming();
        reopen();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloseShift)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    // Nothing here draws a window, so a QCoreApplication is enough and no platform plugin is set.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
