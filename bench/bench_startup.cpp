// Process start to the first window shown: the program against a minimal Qt
// Widgets program, both started as processes and timed until they quit right
// after showing their window (offscreen platform).
//
//   build/dev/bench/bench_startup [FOLDER [PROGRAM]]
//
// The program starts as on any working day: its shop has an administrator
// and today's automatic backup, so the first window is the login screen.
// The shop is made in a temporary folder inside FOLDER (default: the
// system's temporary folder); give a folder on the disk a till would use,
// since what start-up waits for is that disk. PROGRAM times another build of
// the program instead of this one, to compare two builds on the same disk.
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "modules/hr/users.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

QString g_parent;  // where the shop's folder is made; empty: the temporary folder
QString g_program = QStringLiteral(DAVO_EXE);

bool run_once(const QString& exe, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(exe, {});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QProcessEnvironment environment_for(const QString& base_dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DAVO_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("DAVO_BASE_DIR"), base_dir);
    return env;
}

// A shop that has been opened before: up-to-date database, one administrator,
// and (after one untimed start) today's backup.
std::unique_ptr<QTemporaryDir> make_everyday_shop() {
    auto dir = g_parent.isEmpty()
                   ? std::make_unique<QTemporaryDir>()
                   : std::make_unique<QTemporaryDir>(g_parent + QStringLiteral("/davo-XXXXXX"));
    if (!dir->isValid()) return nullptr;
    config::set_base_dir(dir->path());
    config::ensure_folders();
    db::init_db();
    hr::add_user(QStringLiteral("owner"), QStringLiteral("bench-pass-1"), QStringLiteral("Owner"),
                 QStringLiteral("admin"));
    db::close_idle_connections();  // the program alone holds the file from here on
    if (!run_once(g_program, environment_for(dir->path()))) return nullptr;
    return dir;
}

void BM_DavoStartToLoginScreen(benchmark::State& state) {
    const auto shop = make_everyday_shop();
    if (!shop) {
        state.SkipWithError("cannot prepare the shop");
        return;
    }
    const QProcessEnvironment env = environment_for(shop->path());
    for (auto _ : state) {
        if (!run_once(g_program, env)) {
            state.SkipWithError("process failed");
            break;
        }
    }
}
BENCHMARK(BM_DavoStartToLoginScreen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MinimalQtWindow(benchmark::State& state) {
    const QProcessEnvironment env = environment_for(QDir::tempPath());
    for (auto _ : state) {
        if (!run_once(QStringLiteral(MINIMAL_EXE), env)) {
            state.SkipWithError("process failed");
            break;
        }
    }
}
BENCHMARK(BM_MinimalQtWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc > 3 || (argc >= 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: %s [benchmark options] [FOLDER [PROGRAM]]\n", argv[0]);
        return 2;
    }
    if (argc >= 2) g_parent = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (argc == 3) g_program = QString::fromLocal8Bit(argv[2]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
