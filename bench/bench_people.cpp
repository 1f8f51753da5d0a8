// Signing in (one scrypt verification, the session, two audit entries) and
// listing a shop's users.
//
//   build/dev/bench/bench_people

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/session/session.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Total accounts in the shop, root included: the setup loop adds kUsers - 1 = 999 more after the
// one made through the service.
constexpr int kUsers = 1000;
// Only root is created with this password, but every other account copies root's hash, so any
// username signs in with it.
const QString kPassword = QStringLiteral("bench-pass-1");

// Builds a fresh data folder for the whole run. The QTemporaryDir member is constructed before the
// body runs, so temp.path() is already valid when the base folder is pointed at it.
struct Shop {
    QTemporaryDir temp;
    Shop() {
        config::set_base_dir(temp.path());
        config::ensure_folders();
        db::init_db();
        // The first account through the service; the rest share its hash,
        // written directly (a thousand scrypt runs would only slow the setup).
        const QString root = hr::add_user(QStringLiteral("root"), kPassword, QStringLiteral("Root"),
                                          QStringLiteral("admin"));
        // One transaction wraps all 999 direct inserts, so they cost a single commit.
        db::transaction([&](db::Conn& c) {
            // Read back from the root row by its uuid, so each copied account verifies against
            // kPassword exactly as root does.
            const QString hash =
                c.scalar(QStringLiteral("SELECT password_hash FROM users WHERE uuid = ?"), {root})
                    .toString();
            db::Stmt ins = c.prepare(QStringLiteral(
                "INSERT INTO users (uuid, branch_uuid, username, password_hash, full_name, role,"
                " created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'cashier', ?, ?)"));
            // Starts at 1 because root is row 0; with kUsers = 1000 this inserts user1 to user999.
            for (int i = 1; i < kUsers; ++i) {
                // The single prepared statement is reused, so it is reset before new values are
                // bound.
                ins.reset();
                // Odd i get the main branch and even i a NULL branch, e.g. user1 at the main
                // branch and user2 with none; the role is fixed to 'cashier' in the SQL.
                ins.bind_all(QVariantList{
                    db::new_uuid(),
                    i % 2 ? QVariant(QString::fromLatin1(config::MAIN_BRANCH_UUID)) : QVariant(),
                    QStringLiteral("user%1").arg(i), hash, QStringLiteral("موظف رقم %1").arg(i),
                    db::now_iso(), db::now_iso()});
                ins.step();
            }
        });
    }
};

// Function-local static: the shop is built on the first call only, from inside a benchmark after
// the Qt application exists, and both benchmarks share it.
Shop& shop() {
    static Shop s;
    return s;
}

// Only the sign-in is timed; logging out runs with the clock paused, so each iteration starts
// signed out.
void BM_Login(benchmark::State& state) {
    shop();
    for (auto _ : state) {
        hr::login(QStringLiteral("root"), kPassword);
        state.PauseTiming();
        hr::logout();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);

// n keeps the size from the last iteration and is reported as the "users" counter beside the time.
void BM_ListUsers(benchmark::State& state) {
    shop();
    qsizetype n = 0;
    for (auto _ : state) n = hr::list_users().size();
    state.counters["users"] = static_cast<double>(n);
}
BENCHMARK(BM_ListUsers)->Unit(benchmark::kMillisecond);

}  // namespace

// The Qt application object is created first and lives for the whole run, so it exists before any
// benchmark first calls shop().
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
