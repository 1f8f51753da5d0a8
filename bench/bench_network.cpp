// Tills selling at once on one shared data folder. The database keeps the
// rollback journal a network folder needs (every commit writes and deletes a
// journal file, with full sync), and the tills are processes of their own, so
// they queue through the file locks and the busy wait as real tills do.
//
// create_sale of a 3-line cash sale, the announcement included, timed in each
// till: `sales_per_s` is every till's sales over the wall time from the start
// signal to the last till done; `p50_ms` and `p99_ms` are the per-sale
// latencies of all tills together, `max_ms` the longest wait (a till that
// keeps losing the race for the lock sleeps in the busy wait). One till alone is the baseline;
// `x_alone` is the four tills' p50 over the single till's p50 of the same run.
//
// The shop is a fresh folder under the system's temporary folder, in host
// mode (its own data folder shared), so the journal is set exactly as on a
// host; it is removed afterwards.
//
//   build/dev/bench/bench_network
//   build/dev/bench/bench_network --sales=300

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/money/money.h"
#include "core/network/network.h"
#include "modules/inventory/inventory.h"
#include "modules/pos/pos.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

int g_sales = 200;  // per till
double g_alone_p50 = 0;

void use_shop(const QString& base) {
    config::set_base_dir(base);
    network::apply(network::resolve(base));
}

// A till: sells `count` times once `go` exists; prints one latency in
// microseconds a line, then "done".
int seller(const QString& base, int count, const QString& go, const QStringList& products) {
    use_shop(base);
    QList<pos::CartLine> cart;
    for (const QString& uuid : products) {
        const auto p = inventory::get_product(uuid);
        if (!p) return 2;
        cart.append(pos::CartLine::of(*p, Qty::whole(1), p->price));
    }
    const Money total = pos::compute_totals(cart, Money(), Rate()).total;
    std::printf("ready\n");
    std::fflush(stdout);
    while (!QFileInfo::exists(go)) QThread::usleep(200);
    std::vector<qint64> us;
    us.reserve(static_cast<std::size_t>(count));
    QElapsedTimer t;
    try {
        for (int i = 0; i < count; ++i) {
            t.start();
            pos::create_sale(cart, {{QStringLiteral("cash"), total}});
            us.push_back(t.nsecsElapsed() / 1000);
        }
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    for (qint64 v : us) std::printf("%lld\n", static_cast<long long>(v));
    std::printf("done\n");
    return 0;
}

struct Shop {
    QTemporaryDir dir;
    QStringList products;
    Shop() {
        QFile f(network::config_path(dir.path()));
        f.open(QIODevice::WriteOnly);
        f.write(R"({"mode": "host", "shared_path": ""})");
        f.close();
        use_shop(dir.path());
        config::ensure_folders();
        db::init_db();
        for (int i = 0; i < 3; ++i) {
            inventory::NewProduct p;
            p.name = QStringLiteral("Item %1").arg(i);
            p.price = Money::whole(5 + i);
            p.cost = Money::whole(2);
            p.opening_stock = Qty::whole(1000000);
            products << inventory::add_product(p);
        }
        db::close_idle_connections();
    }
};

void BM_CreateSaleOnASharedFolder(benchmark::State& state) {
    const int tills = static_cast<int>(state.range(0));
    Shop shop;
    const QString journal =
        db::get_connection().scalar(QStringLiteral("PRAGMA journal_mode")).toString();
    if (journal != u"delete") state.SkipWithError("not in rollback-journal mode");
    db::close_idle_connections();
    std::vector<qint64> all;
    double wall_s = 0;
    for (auto _ : state) {
        const QString go = shop.dir.filePath(QStringLiteral("go"));
        QFile::remove(go);
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < tills; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QCoreApplication::applicationFilePath(),
                     QStringList{QStringLiteral("--seller"), shop.dir.path(),
                                 QString::number(g_sales), go} +
                         shop.products);
            p->waitForStarted(10000);
            QByteArray out;
            while (!out.contains("ready") && p->waitForReadyRead(10000))
                out += p->readAllStandardOutput();
            running.push_back(std::move(p));
        }
        QElapsedTimer wall;
        wall.start();
        QFile(go).open(QIODevice::WriteOnly);
        for (auto& p : running) {
            p->waitForFinished(600000);
            const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
            if (!lines.contains("done")) {
                state.SkipWithError("a till failed");
                return;
            }
            for (const QByteArray& l : lines)
                if (!l.isEmpty() && l != "done" && l != "ready") all.push_back(l.toLongLong());
        }
        wall_s = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(wall_s);
    }
    std::sort(all.begin(), all.end());
    const auto at = [&](double f) {
        return all.empty()
                   ? 0.0
                   : static_cast<double>(
                         all[std::min(all.size() - 1, static_cast<std::size_t>(f * all.size()))]) /
                         1000.0;
    };
    const double p50 = at(0.50);
    if (tills == 1) g_alone_p50 = p50;
    state.counters["tills"] = tills;
    state.counters["sales_per_s"] = static_cast<double>(all.size()) / wall_s;
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = at(1.0);
    if (tills > 1 && g_alone_p50 > 0) state.counters["x_alone"] = p50 / g_alone_p50;
}
BENCHMARK(BM_CreateSaleOnASharedFolder)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 5 && std::strcmp(argv[1], "--seller") == 0) {
        QStringList products;
        for (int i = 5; i < argc; ++i) products << QString::fromLocal8Bit(argv[i]);
        return seller(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                      QString::fromLocal8Bit(argv[4]), products);
    }
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--sales=", 8) == 0)
            g_sales = std::max(1, std::atoi(argv[i] + 8));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
