// Opening connections and the start-up bootstrap.
//
//   build/dev/bench/bench_db

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

struct Shop {
    QTemporaryDir dir;
    Shop() {
        config::set_base_dir(dir.path());
        config::ensure_folders();
        db::init_db();
    }
};

Shop& shop() {
    static Shop s;
    return s;
}

// A checkout from the idle pool (the program's normal path).
void BM_GetConnectionPooled(benchmark::State& state) {
    shop();
    db::set_pooling(true);
    for (auto _ : state) {
        db::Conn c = db::get_connection();
        benchmark::DoNotOptimize(c.handle());
    }
}
BENCHMARK(BM_GetConnectionPooled);

// A checkout from the pool followed by a first query.
void BM_GetConnectionPooledAndQuery(benchmark::State& state) {
    shop();
    db::set_pooling(true);
    for (auto _ : state) {
        db::Conn c = db::get_connection();
        benchmark::DoNotOptimize(c.scalar(QStringLiteral("SELECT count(*) FROM branches")));
    }
}
BENCHMARK(BM_GetConnectionPooledAndQuery);

// A brand-new connection every time, pool off.
void BM_GetConnectionUnpooled(benchmark::State& state) {
    shop();
    db::set_pooling(false);
    for (auto _ : state) {
        db::Conn c = db::get_connection();
        benchmark::DoNotOptimize(c.handle());
    }
    db::set_pooling(true);
}
BENCHMARK(BM_GetConnectionUnpooled);

// The floor: SQLite's own open with the same per-connection pragmas.
void BM_BareOpenSamePragmas(benchmark::State& state) {
    const QByteArray path = shop().dir.filePath(QStringLiteral("data/orvane.db")).toUtf8();
    for (auto _ : state) {
        sqlite3* h = nullptr;
        sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(h, "PRAGMA foreign_keys=ON;PRAGMA busy_timeout=8000;PRAGMA synchronous=FULL",
                     nullptr, nullptr, nullptr);
        sqlite3_close_v2(h);
    }
}
BENCHMARK(BM_BareOpenSamePragmas);

// The two pragmas alone (foreign keys and busy timeout), without the full sync.
void BM_BareOpenTwoPragmas(benchmark::State& state) {
    const QByteArray path = shop().dir.filePath(QStringLiteral("data/orvane.db")).toUtf8();
    for (auto _ : state) {
        sqlite3* h = nullptr;
        sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(h, "PRAGMA foreign_keys=ON;PRAGMA busy_timeout=8000", nullptr, nullptr,
                     nullptr);
        sqlite3_close_v2(h);
    }
}
BENCHMARK(BM_BareOpenTwoPragmas);

// The bare open with the same two pragmas and a first query: what any real use
// of a fresh connection costs, since the first statement reads the schema.
void BM_BareOpenTwoPragmasAndQuery(benchmark::State& state) {
    const QByteArray path = shop().dir.filePath(QStringLiteral("data/orvane.db")).toUtf8();
    for (auto _ : state) {
        sqlite3* h = nullptr;
        sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(h, "PRAGMA foreign_keys=ON;PRAGMA busy_timeout=8000", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(h, "SELECT count(*) FROM branches", nullptr, nullptr, nullptr);
        sqlite3_close_v2(h);
    }
}
BENCHMARK(BM_BareOpenTwoPragmasAndQuery);

// init_db on an up-to-date database with N products: must not grow with N.
void BM_InitDbUpToDate(benchmark::State& state) {
    QTemporaryDir dir;
    config::set_base_dir(dir.path());
    config::ensure_folders();
    db::init_db();
    const int products = static_cast<int>(state.range(0));
    if (products > 0) {
        db::transaction([&](db::Conn& c) {
            db::Stmt s = c.prepare(QStringLiteral(
                "INSERT INTO products (uuid, name, name_ar, price, cost, created_at, updated_at) "
                "VALUES (?, ?, ?, 1.5, 1.0, ?, ?)"));
            const QString now = db::now_iso();
            for (int i = 0; i < products; ++i) {
                s.reset();
                s.bind_all(QVariantList{db::new_uuid(), QStringLiteral("Item %1").arg(i),
                                        QStringLiteral("صنف %1").arg(i), now, now});
                s.step();
            }
        });
    }
    for (auto _ : state) db::init_db();
    state.counters["products"] = products;
}
BENCHMARK(BM_InitDbUpToDate)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
