// The shell's two waits a user sees: from the start of the start-up sequence
// (database, services, language) to the login screen on screen, and from
// pressing "sign in" to the main window shown full screen. Headless.
//
//   build/dev/bench/bench_shell

#include "app/app_shell.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"
#include "ui/widgets/sizing.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

namespace {

const QString kPassword = QStringLiteral("bench-pass-1");

struct Shop {
    QTemporaryDir temp;
    Shop() {
        config::set_base_dir(temp.path());
        config::ensure_folders();
        db::init_db();
        hr::add_user(QStringLiteral("owner"), kPassword, QStringLiteral("Shop Owner"),
                     QStringLiteral("admin"), QString::fromLatin1(config::MAIN_BRANCH_UUID));
        startup::install_service_hooks();
    }
};

Shop& shop() {
    static Shop s;
    return s;
}

// Until the window system has the window on screen and its first paint is done.
void wait_shown(QWidget& w) {
    while (!w.windowHandle() || !w.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

// Start-up from the database on: init_db, the first-run check, the daily
// backup (taken in the first run, found afterwards), the language, the shell
// with both pages, shown.
void BM_StartToLoginShown(benchmark::State& state) {
    shop();
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    for (auto _ : state) {
        if (!startup::open_database(false) || !startup::run_service_steps(app))
            state.SkipWithError("start-up failed");
        auto shell = std::make_unique<AppShell>();
        ui::set_minimum_within_screen(shell.get(), 1280, 720);
        shell->show();
        wait_shown(*shell);
        state.PauseTiming();
        shell.reset();
        db::close_idle_connections();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToLoginShown)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same as a process: the program started on a shop that has its owner,
// until its login screen is shown (it quits right then).
void BM_ProcessStartToLoginShown(benchmark::State& state) {
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../davo");
    if (!QFileInfo::exists(exe)) {
        state.SkipWithError("build the program (target davo) first");
        return;
    }
    QTemporaryDir base;
    {
        // The shop is made through the same services, then left for the program.
        const QString own = config::paths().base_dir;
        config::set_base_dir(base.path());
        config::ensure_folders();
        db::init_db();
        hr::add_user(QStringLiteral("owner"), kPassword, QStringLiteral("Shop Owner"),
                     QStringLiteral("admin"));
        db::close_idle_connections();
        config::set_base_dir(own);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DAVO_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("DAVO_BASE_DIR"), base.path());
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, {});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("the program did not show its login screen");
            break;
        }
    }
}
BENCHMARK(BM_ProcessStartToLoginShown)->Unit(benchmark::kMillisecond)->Iterations(20);

// Pressing "sign in": the password check, the session, the sidebar for the
// role, the first screen and the window going full screen.
void BM_LoginToMainWindowShown(benchmark::State& state) {
    shop();
    AppShell shell;
    shell.show();
    wait_shown(shell);
    for (auto _ : state) {
        shell.login_page()->username()->setText(QStringLiteral("owner"));
        shell.login_page()->password()->setText(kPassword);
        shell.login_page()->sign_in_button()->click();
        if (shell.currentWidget() != shell.main_page()) state.SkipWithError("login failed");
        QCoreApplication::processEvents();
        state.PauseTiming();
        shell.main_page()->logout_now();
        shell.showNormal();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(20);

// The part of signing in that is the login service alone, for comparison.
void BM_LoginServiceOnly(benchmark::State& state) {
    shop();
    for (auto _ : state) {
        hr::login(QStringLiteral("owner"), kPassword);
        state.PauseTiming();
        hr::logout();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginServiceOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    startup::prepare_application(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
