// Process start to the first window shown: the program against a minimal Qt
// Widgets program, both started as processes and timed until they quit right
// after showing their window (offscreen platform).
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void run_until_shown(benchmark::State& state, const QString& exe) {
    QTemporaryDir base;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DAVO_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("DAVO_BASE_DIR"), base.path());
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(exe, {});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("process failed");
            break;
        }
    }
}

void BM_DavoStartToWindow(benchmark::State& state) {
    run_until_shown(state, QStringLiteral(DAVO_EXE));
}
BENCHMARK(BM_DavoStartToWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MinimalQtWindow(benchmark::State& state) {
    run_until_shown(state, QStringLiteral(MINIMAL_EXE));
}
BENCHMARK(BM_MinimalQtWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
