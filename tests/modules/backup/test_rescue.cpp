// Restoring over a live database that no longer works, and who may restore
// or delete backups.

#include "modules/backup/backup.h"

#include "backup_test_util.h"
#include "core/db/schema.h"
#include "core/errors.h"
#include "support/test_shop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace backuptest;
using testsupport::ShopTest;

const QString kNoSafetyBackup = QStringLiteral(
    "لم تُحفظ نسخة أمان من البيانات السابقة لأن ملفها تالف لا يُقرأ / "
    "No safety backup of the previous data was taken: its file was damaged and could not be "
    "read");
const QString kSignIn = QStringLiteral(
    "سجّل الدخول بحساب مدير لاستعادة نسخة احتياطية / Sign in as a manager to restore a backup");

QString db_path() { return config::paths().db_path; }

QByteArray garbage(int size) {
    QByteArray junk;
    for (int i = 0; i < size; ++i) junk.append(char((i * 7919 + 13) % 251));
    return junk;
}

QStringList leftovers() {
    return QDir(config::paths().data_dir)
        .entryList({QStringLiteral("*restore_*")}, QDir::Files | QDir::Dirs | QDir::Hidden);
}

QStringList safety_backups() {
    QStringList names;
    for (const auto& r : backup::list_backups())
        if (r.label == u"pre_restore") names << r.name;
    return names;
}

// A write-ahead log of the live file holding a change that was never copied
// into it: what a till that lost power mid-day leaves beside the database.
QByteArray uncheckpointed_log() {
    db::close_idle_connections();
    db::Conn c = db::get_connection();
    c.exec_script(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    c.exec(QStringLiteral("UPDATE products SET price = 77, name = 'from the log'"));
    const QByteArray log = read_file(db_path() + QStringLiteral("-wal"));
    c.exec_script(QStringLiteral("PRAGMA wal_autocheckpoint=1000"));
    return log;
}

struct Breakage {
    const char* what;
    // Damages the live file (every connection to it is closed first).
    std::function<void()> damage;
    bool signed_in_as_manager;  // else nobody, as at start-up
    bool rescue_allowed;        // may a restore run with nobody signed in?
    bool replaced_whole;        // too broken to copy into
};

std::vector<Breakage> breakages() {
    return {
        {"garbage bytes", [] { write_file(db_path(), garbage(64 * 1024)); }, false, true, true},
        {"garbage beside a stale write-ahead log and journal",
         [] {
             const QByteArray log = uncheckpointed_log();
             ASSERT_GT(log.size(), 0);
             db::close_idle_connections();
             write_file(db_path(), garbage(64 * 1024));
             write_file(db_path() + QStringLiteral("-wal"), log);
             write_file(db_path() + QStringLiteral("-journal"), garbage(4096));
         },
         false, true, true},
        {"the SQLite header followed by garbage",
         [] {
             const QByteArray header = read_file(db_path()).left(100);
             write_file(db_path(), header + garbage(64 * 1024));
         },
         false, true, true},
        {"a damaged table under a readable schema",
         [] {
             // The products table's top page, overwritten past its header.
             qint64 page = 0, size = 0;
             {
                 db::Conn c = db::get_connection();
                 page = c.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master"
                                                " WHERE name = 'products'"))
                            .toLongLong();
                 size = c.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
             }
             db::close_idle_connections();
             QByteArray bytes = read_file(db_path());
             const qsizetype at = (page - 1) * size;
             std::fill(bytes.begin() + at + 12, bytes.begin() + at + size - 8, char(0x5a));
             write_file(db_path(), bytes);
         },
         false, true, false},
        {"a zero-length file", [] { write_file(db_path(), QByteArray()); }, true, false, false},
    };
}

// A shop with some bulk, so that damage in its middle pages hits real tables.
void seed_bulky_shop() {
    seed_shop();
    db::transaction([](db::Conn& c) {
        for (int i = 0; i < 600; ++i)
            c.exec(QStringLiteral("INSERT INTO products (uuid, name, price) VALUES (?, ?, 2)"),
                   {QStringLiteral("bulk-%1").arg(i), QString(150, QChar(u'a' + i % 26))});
    });
    db::init_db();  // settles what the bootstrap writes for a trading shop
}

using Rescue = ShopTest;

TEST_F(Rescue, ARestoreBringsTheDataBackOverALiveFileThatNoLongerWorks) {
    for (const Breakage& b : breakages()) {
        SCOPED_TRACE(b.what);
        shop = std::make_unique<testsupport::TempShop>();
        seed_bulky_shop();
        const std::string data_before = dump_database();
        const QString archive = backup::create_backup().path;
        db::close_idle_connections();  // the last one out folds the log into the file

        b.damage();
        db::close_idle_connections();
        EXPECT_EQ(backup::rescue_restore_allowed(), b.rescue_allowed);

        backup::RestoreResult done;
        {
            std::unique_ptr<SignedIn> who;
            if (b.signed_in_as_manager) who = std::make_unique<SignedIn>(QStringLiteral("manager"));
            ASSERT_NO_THROW(done = backup::restore_backup(archive));
        }

        EXPECT_EQ(dump_database(), data_before);
        EXPECT_EQ(done.replaced_unreadable_file, b.replaced_whole);
        if (b.replaced_whole) {
            // Nothing could be read to keep, and the result says so.
            EXPECT_EQ(done.notice, kNoSafetyBackup);
            EXPECT_TRUE(done.safety_backup.isEmpty());
            EXPECT_TRUE(safety_backups().isEmpty());
        } else {
            EXPECT_TRUE(done.notice.isEmpty()) << done.notice.toStdString();
            EXPECT_TRUE(QFileInfo::exists(done.safety_backup));
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();

        // The program goes on with the restored file as with any other: sound,
        // in write-ahead mode again, taking writes.
        db::Conn c = db::get_connection();
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), "wal");
        db::transaction([](db::Conn& t) {
            t.exec(QStringLiteral("INSERT INTO products (uuid, name) VALUES ('after', 'x')"));
        });
        c.close();
        shop.reset();
    }
}

// ---- who may restore and delete ---------------------------------------------------------

TEST_F(Rescue, OnlyManagersRestoreAndDeleteBackups) {
    seed_shop();
    QTemporaryDir work;
    struct Case {
        QString role;  // empty: nobody signed in
        bool allowed;
        QString refusal;  // the message when refused; empty: the session's own
    };
    const std::vector<Case> cases = {
        {QStringLiteral("viewer"), false, {}}, {QStringLiteral("cashier"), false, {}},
        {QString(), false, kSignIn},           {QStringLiteral("manager"), true, {}},
        {QStringLiteral("admin"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role.isEmpty() ? std::string("nobody") : c.role.toStdString());
        for (const auto& r : backup::list_backups()) QFile::remove(r.path);
        const backup::BackupRecord kept = backup::create_backup();  // open to anybody
        const QString copy = work.filePath(QStringLiteral("copy.zip"));
        QFile::remove(copy);
        QFile::copy(kept.path, copy);
        db::transaction([](db::Conn& t) {
            t.exec(QStringLiteral("UPDATE products SET price = price + 1 WHERE uuid = 'p-2'"));
        });
        const std::string data_before = dump_database();
        const auto backups_before = dump_files(backup::get_backup_dir());

        std::unique_ptr<SignedIn> who;
        if (!c.role.isEmpty()) who = std::make_unique<SignedIn>(c.role);
        if (c.allowed) {
            EXPECT_NO_THROW(backup::restore_backup(copy));
            EXPECT_NE(dump_database(), data_before);
            EXPECT_TRUE(backup::delete_backup(kept.path));
            EXPECT_FALSE(QFileInfo::exists(kept.path));
            continue;
        }
        try {
            backup::restore_backup(copy);
            ADD_FAILURE() << "restored";
        } catch (const PermissionError& e) {
            if (!c.refusal.isEmpty()) {
                EXPECT_EQ(e.message(), c.refusal);
            }
        }
        EXPECT_THROW(backup::delete_backup(kept.path), PermissionError);
        // A refused restore writes nothing, not even its safety backup.
        EXPECT_EQ(dump_database(), data_before);
        EXPECT_EQ(dump_files(backup::get_backup_dir()), backups_before);
    }
}

}  // namespace
