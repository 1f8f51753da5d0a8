// The home screen on a year of trading: 1 000 000 completed sales of three
// lines each (3 000 000 lines) over the last 365 days, 10 000 products with
// their stock (some at or below their alert, some not sold for months).
//
// BM_DashboardFigures times dashboard::get_figures() on its own; next to it,
// `bare_ms` is the time of the same aggregates as bare SQLite statements
// (today, yesterday, the month, the 30 days by hour) read with the C API and
// nothing built, and `x_bare` the ratio.
//
// BM_HomeScreenRefresh times a refresh of the real screen, from the call to
// the moment its figures are shown, while a 1 ms timer on the window's thread
// records the longest pause of the event loop (`stall_ms`): what a person at
// the window would feel. The target is a pause below 50 ms.
//
// The shop is built once with bare inserts and kept beside the executable in
// "bench_dashboard_shop/"; delete that folder to build it again.
//
//   build/dev/bench/bench_dashboard

#include "core/clock.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/session/session.h"
#include "modules/dashboard/dashboard.h"
#include "ui/home/home_screen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimeZone>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kProducts = 10000;
constexpr int kSales = 1000000;
constexpr int kLinesPerSale = 3;
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
const QString kManager = QStringLiteral("00000000-0000-4000-a000-000000000001");

QString product_uuid(int i) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

QString shop_dir() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_dashboard_shop");
}

void build_shop() {
    std::fprintf(stderr, "building the benchmark shop in %s (once)...\n", qPrintable(shop_dir()));
    db::init_db();
    const QDateTime now = clock_::now_utc();
    const QDateTime first = now.addDays(-365);
    const qint64 span = first.secsTo(now) - 60;
    const QString stamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    db::transaction([&](db::Conn& c) {
        const QString at = db::now_iso();
        c.exec(
            QStringLiteral("INSERT INTO users (uuid, username, password_hash, full_name, role,"
                           " created_at) VALUES (?, 'bench', 'x', 'Bench Manager', 'manager', ?)"),
            {kManager, at});
        db::Stmt product = c.prepare(QStringLiteral(
            "INSERT INTO products (uuid, name, name_ar, price, cost, low_stock_alert, created_at,"
            " updated_at) VALUES (?, ?, ?, ?, ?, 5, ?, ?)"));
        db::Stmt stock = c.prepare(QStringLiteral(
            "INSERT INTO inventory (uuid, branch_uuid, product_uuid, quantity, updated_at)"
            " VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kProducts; ++i) {
            product.reset();
            product.bind_all(QVariantList{product_uuid(i), QStringLiteral("Product %1").arg(i),
                                          QStringLiteral("صنف %1").arg(i), 2 + i % 50, 1 + i % 30,
                                          at, at});
            product.step();
            stock.reset();
            stock.bind_all(
                QVariantList{db::new_uuid(), kMain, product_uuid(i), (i * 37) % 400, at});
            stock.step();
        }
    });
    constexpr int kBatch = 50000;
    // The last 500 products sell only in the first half of the year.
    const int sold_all_year = kProducts - 500;
    for (int from = 0; from < kSales; from += kBatch) {
        db::transaction([&](db::Conn& c) {
            db::Stmt sale = c.prepare(QStringLiteral(
                "INSERT INTO sales (uuid, branch_uuid, user_uuid, sale_number, subtotal,"
                " total_amount, status, created_at, updated_at)"
                " VALUES (?, ?, ?, ?, ?, ?, 'completed', ?, ?)"));
            db::Stmt item = c.prepare(QStringLiteral(
                "INSERT INTO sale_items (uuid, sale_uuid, product_uuid, product_name, quantity,"
                " unit_price, cost_price, subtotal, unit, created_at)"
                " VALUES (?, ?, ?, ?, 1, ?, 1, ?, '', ?)"));
            for (int i = from; i < std::min(kSales, from + kBatch); ++i) {
                const QString uuid = db::new_uuid();
                const QString at = first.addSecs(span * i / kSales).toString(stamp);
                double total = 0;
                int products[kLinesPerSale];
                for (int l = 0; l < kLinesPerSale; ++l) {
                    const qint64 k = static_cast<qint64>(i) * kLinesPerSale + l;
                    const int range = i < kSales / 2 ? kProducts : sold_all_year;
                    products[l] = static_cast<int>((k * 7919) % range);
                    total += 2 + products[l] % 50;
                }
                sale.reset();
                sale.bind_all(QVariantList{uuid, kMain, kManager,
                                           QStringLiteral("MAIN-%1").arg(i + 1), total, total, at,
                                           at});
                sale.step();
                for (int p : products) {
                    const double price = 2 + p % 50;
                    item.reset();
                    item.bind_all(QVariantList{db::new_uuid(), uuid, product_uuid(p),
                                               QStringLiteral("صنف %1").arg(p), price, price, at});
                    item.step();
                }
            }
        });
        std::fprintf(stderr, "  %d sales\n", std::min(kSales, from + kBatch));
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
    }
};

Shop& shop() {
    static Shop s;
    return s;
}

// The sums of the figures as bare statements: the same ranges, the same
// filters, each row stepped through with the C API.
double bare_seconds() {
    db::Conn c = db::get_connection();
    sqlite3* h = c.handle();
    const QDate today = clock_::now_utc().toLocalTime().date();
    const auto day = [](const QDate& d) { return d.startOfDay().toUTC(); };
    const QString stamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    const QList<std::pair<QDateTime, QDateTime>> ranges{
        {day(today), day(today.addDays(1))},
        {day(today.addDays(-1)), day(today)},
        {day(QDate(today.year(), today.month(), 1)), day(today.addDays(1))},
    };
    const auto t0 = std::chrono::steady_clock::now();
    const auto run = [&](const char* sql, const QDateTime& from, const QDateTime& to) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        const QByteArray a = from.toString(stamp).toUtf8(), b = to.toString(stamp).toUtf8();
        sqlite3_bind_text(st, 1, a.constData(), static_cast<int>(a.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    };
    const char* sums =
        "SELECT count(*), sum(CAST(round(coalesce(total_amount, 0) * 10000) AS INTEGER))"
        " FROM sales WHERE created_at >= ? AND created_at < ? AND status = 'completed'"
        " AND coalesce(is_deleted, 0) = 0";
    for (const auto& r : ranges) run(sums, r.first, r.second);
    run("SELECT substr(created_at, 1, 13) AS slot,"
        " sum(CAST(round(coalesce(total_amount, 0) * 10000) AS INTEGER)) FROM sales"
        " WHERE created_at >= ? AND created_at < ? AND status = 'completed'"
        " AND coalesce(is_deleted, 0) = 0 GROUP BY slot",
        day(today.addDays(-29)), day(today.addDays(1)));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DashboardFigures(benchmark::State& state) {
    shop();
    double bare = 0;
    int n = 0;
    for (auto _ : state) {
        const dashboard::Figures f = dashboard::get_figures();
        if (!f.ok) state.SkipWithError(f.error.toStdString().c_str());
        benchmark::DoNotOptimize(f.count);
        state.PauseTiming();
        bare += bare_seconds();
        ++n;
        state.ResumeTiming();
    }
    state.counters["bare_ms"] = bare / n * 1000.0;
}
BENCHMARK(BM_DashboardFigures)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HomeScreenRefresh(benchmark::State& state) {
    shop();
    HomeScreen screen;
    screen.resize(1280, 900);
    screen.show();
    QCoreApplication::processEvents();
    // The first refresh of a new screen, started by its construction or not,
    // is left to land before the timing.
    qint64 longest = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&screen, &HomeScreen::figures_shown, &loop, &QEventLoop::quit);
        QElapsedTimer gap;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { longest = std::max(longest, gap.restart()); });
        gap.start();
        tick.start();
        screen.refresh();
        loop.exec();
        tick.stop();
    }
    state.counters["stall_ms"] = static_cast<double>(longest);
}
BENCHMARK(BM_HomeScreenRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
