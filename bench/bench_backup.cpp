// Backup and restore of a large shop (about 200 MB of database and a few
// pictures).
//
//   build/dev/bench/bench_backup
//
// DAVO_BENCH_BACKUP_DIR=<folder> keeps the shop there (built once, reused by
// later runs), so the same database can be timed with other tools.

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/session/session.h"
#include "modules/backup/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 200 MiB; both fill_shop's loop and Shop compare the database file size against it.
constexpr qint64 kTargetBytes = 200ll * 1024 * 1024;

// Sales with their lines and payments until the file reaches the target size.
void fill_shop() {
    // 20,000 products in one transaction with uuids "p-0" to "p-19999", so sale items can refer to
    // them by text; barcodes are "629" plus the index padded to ten digits, e.g. 6290000000042.
    db::transaction([](db::Conn& c) {
        db::Stmt product = c.prepare(QStringLiteral(
            "INSERT INTO products (uuid, name, name_ar, barcode, price, cost, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < 20000; ++i) {
            product.reset();
            product.bind_all(QVariantList{QStringLiteral("p-%1").arg(i),
                                          QStringLiteral("Item %1").arg(i),
                                          QStringLiteral("صنف رقم %1").arg(i),
                                          QStringLiteral("629%1").arg(i, 10, 10, QLatin1Char('0')),
                                          1.0 + i % 97, 0.5 + i % 53, db::now_iso()});
            product.step();
        }
    });
    const QString branch = QString::fromLatin1(config::MAIN_BRANCH_UUID);
    int sale = 0;
    // Size is checked only between committed batches of 20,000 sales, so the file can pass the
    // target by up to one batch.
    while (QFileInfo(config::paths().db_path).size() < kTargetBytes) {
        db::transaction([&](db::Conn& c) {
            db::Stmt s = c.prepare(QStringLiteral(
                "INSERT INTO sales (uuid, branch_uuid, sale_number, subtotal, total_amount, "
                "created_at) VALUES (?, ?, ?, ?, ?, ?)"));
            db::Stmt item = c.prepare(QStringLiteral(
                "INSERT INTO sale_items (uuid, sale_uuid, product_uuid, product_name, quantity, "
                "unit_price, subtotal, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
            db::Stmt pay = c.prepare(
                QStringLiteral("INSERT INTO payments (uuid, sale_uuid, method, amount, created_at) "
                               "VALUES (?, ?, 'cash', ?, ?)"));
            for (int n = 0; n < 20000; ++n, ++sale) {
                const QString uuid = db::new_uuid();
                // Month 1 + sale % 12, day 1 + sale % 28 and minute sale % 60: sale 30 gives
                // 2024-07-03T10:30:00, and day 28 keeps every month valid.
                const QString at = QStringLiteral("2024-%1-%2T10:%3:00")
                                       .arg(1 + sale % 12, 2, 10, QLatin1Char('0'))
                                       .arg(1 + sale % 28, 2, 10, QLatin1Char('0'))
                                       .arg(sale % 60, 2, 10, QLatin1Char('0'));
                s.reset();
                s.bind_all(QVariantList{
                    uuid, branch, QStringLiteral("MAIN-2024-%1").arg(sale, 7, 10, QLatin1Char('0')),
                    12.5, 12.5, at});
                s.step();
                for (int k = 0; k < 3; ++k) {
                    // Three products per sale, spread over the catalogue: sale 1 takes p-7, p-20
                    // and p-33, with quantities 1, 2 and 3.
                    const int p = (sale * 7 + k * 13) % 20000;
                    item.reset();
                    item.bind_all(QVariantList{db::new_uuid(), uuid, QStringLiteral("p-%1").arg(p),
                                               QStringLiteral("Item %1").arg(p), 1 + k, 2.5,
                                               2.5 * (1 + k), at});
                    item.step();
                }
                pay.reset();
                pay.bind_all(QVariantList{db::new_uuid(), uuid, 12.5, at});
                pay.step();
            }
        });
    }
    // Pictures: incompressible bytes, like the JPEG and PNG files of a catalogue.
    QByteArray noise(64 * 1024, 0);
    // A xorshift generator with a fixed seed, so the same 200 files of 64 KiB (12.5 MiB) are
    // written on every run and compression gains little on them.
    quint32 x = 2463534242u;
    for (int f = 0; f < 200; ++f) {
        for (auto& b : noise) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<char>(x);
        }
        const QString path = config::paths().images_dir + QStringLiteral("/products/%1.jpg").arg(f);
        // Creates the products subfolder of the images folder before the first file is opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) out.write(noise);
    }
}

struct Shop {
    // The temporary folder lives as long as the static Shop; it is used only when
    // DAVO_BENCH_BACKUP_DIR is unset or empty.
    std::unique_ptr<QTemporaryDir> temp;
    QString base;
    Shop() {
        base = qEnvironmentVariable("DAVO_BENCH_BACKUP_DIR");
        if (base.isEmpty()) {
            temp = std::make_unique<QTemporaryDir>();
            base = temp->path();
        }
        config::set_base_dir(base);
        config::ensure_folders();
        db::init_db();
        // A reused folder whose database already reaches the target skips filling, so later runs
        // time the same file.
        if (QFileInfo(config::paths().db_path).size() < kTargetBytes) fill_shop();
        db::get_connection().exec_script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
};

Shop& shop() {
    static Shop s;
    return s;
}

// Deletes every archive list_backups reports, so each benchmark starts and ends without earlier
// backups in the folder.
void clear_backups() {
    for (const auto& r : backup::list_backups()) QFile::remove(r.path);
}

void BM_CreateBackup(benchmark::State& state) {
    shop();
    clear_backups();
    qint64 archive = 0;
    // Only the last iteration's archive size is kept for zip_MB.
    for (auto _ : state) archive = backup::create_backup().size;
    state.counters["db_MB"] = QFileInfo(config::paths().db_path).size() / 1048576.0;
    state.counters["zip_MB"] = archive / 1048576.0;
    clear_backups();
}
BENCHMARK(BM_CreateBackup)->Unit(benchmark::kSecond)->Iterations(3);

// The whole restore: checks, the safety backup of the current data, the copy
// into the live file, the pictures and the bootstrap.
void BM_RestoreBackup(benchmark::State& state) {
    shop();
    clear_backups();
    const QString archive = backup::create_backup().path;
    User manager;  // restoring is a manager's operation
    manager.uuid = QStringLiteral("bench-manager");
    manager.username = manager.full_name = manager.role = QStringLiteral("manager");
    // The session is opened once before the loop and closed after it, so every timed restore runs
    // as this user.
    session().start(manager);
    // Every iteration restores the same archive made before the loop.
    for (auto _ : state) backup::restore_backup(archive);
    session().end();
    clear_backups();
}
BENCHMARK(BM_RestoreBackup)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
