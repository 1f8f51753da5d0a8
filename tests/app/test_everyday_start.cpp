// An everyday start (an up-to-date file, an administrator, today's backup
// already taken, a chosen language and theme) changes nothing on disk: the
// bootstrap and every service step of start-up only read.

#include "app/startup.h"
#include "app/wiring.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "modules/backup/backup.h"
#include "modules/hr/users.h"
#include "support/test_shop.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using testsupport::ShopTest;

// The database file once every connection is closed (the write-ahead log is
// then folded back into it), the log left beside it, and the backups folder.
struct DiskState {
    QByteArray bytes;
    QDateTime modified;
    bool wal_left = false;
    QStringList backups;

    bool operator==(const DiskState&) const = default;
};

DiskState settled_disk_state() {
    db::close_idle_connections();
    const QString path = config::paths().db_path;
    DiskState state;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) state.bytes = f.readAll();
    state.modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    state.wal_left = QFileInfo::exists(path + QStringLiteral("-wal"));
    state.backups = QDir(backup::get_backup_dir()).entryList(QDir::Files, QDir::Name);
    return state;
}

TEST_F(ShopTest, AnEverydayStartWritesNothing) {
    hr::add_user(QStringLiteral("owner"), QStringLiteral("owner-pass-1"), QStringLiteral("Owner"),
                 QStringLiteral("admin"));
    save_setting(QStringLiteral("language"), QStringLiteral("en"));
    save_setting(QStringLiteral("theme"), QStringLiteral("dark"));
    ASSERT_TRUE(backup::auto_daily_backup().has_value());

    const startup::Hooks saved = startup::hooks();
    startup::install_service_hooks();
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());

    const DiskState before = settled_disk_state();
    ASSERT_EQ(before.backups.size(), 1);
    clear_settings_cache();  // as in a new process
    QThread::msleep(30);     // coarse file clocks: let a write show in the stamp
    EXPECT_TRUE(startup::open_database(false));
    EXPECT_TRUE(startup::run_service_steps(app));
    EXPECT_EQ(app.layoutDirection(), Qt::LeftToRight);  // the steps did run

    EXPECT_TRUE(settled_disk_state() == before) << "an everyday start wrote to the disk";

    // What the steps installed stays with this process: put it back.
    startup::hooks() = saved;
    themes::uninstall_theme(app);
    i18n::i18n_manager().set_language(QStringLiteral("ar"));
    app.setLayoutDirection(Qt::RightToLeft);
}

}  // namespace
