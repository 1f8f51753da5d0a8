// Creating, listing, trimming and copying backups.

#include "modules/backup/backup.h"

#include "backup_test_util.h"
#include "core/clock.h"
#include "core/db/schema.h"
#include "core/errors.h"
#include "core/settings/settings.h"
#include "support/test_shop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace backuptest;
using testsupport::PinnedClock;
using testsupport::ShopTest;

using BackupCreate = ShopTest;

// The pinned clock supplies both the timestamp in the archive name, as yyyyMMdd_HHmmss after the
// label, and created_at. No extra folder is set, so cloud_status reports not_configured.
TEST_F(BackupCreate, ArchiveHoldsAConsistentDatabaseAndEveryPicture) {
    seed_shop();
    PinnedClock clock(QStringLiteral("2024-05-01T09:30:00"));
    const backup::BackupRecord r = backup::create_backup();

    EXPECT_EQ(r.name, QStringLiteral("backup_manual_20240501_093000.zip"));
    EXPECT_EQ(r.path, QDir(config::paths().backups_dir).filePath(r.name));
    EXPECT_EQ(r.label, QStringLiteral("manual"));
    EXPECT_EQ(r.created_at, QStringLiteral("2024-05-01T09:30:00"));
    EXPECT_EQ(r.size, QFileInfo(r.path).size());
    // size_mb is the byte size in MiB, rounded to two decimals. For example, 2,097,157 bytes is
    // 2.0000048 MiB, which rounds to 2.0.
    EXPECT_DOUBLE_EQ(r.size_mb, std::round(r.size / 1024.0 / 1024.0 * 100) / 100);
    EXPECT_EQ(r.cloud_status, QStringLiteral("not_configured"));

    // The member order in the archive is not fixed, so the names are sorted before they are
    // compared.
    QStringList names = zip_names(r.path);
    names.sort();
    // Each picture keeps its path relative to images_dir under an "images/" prefix, with forward
    // slashes even in subfolders. The database sits at the top level beside them.
    EXPECT_EQ(names,
              (QStringList{
                  QStringLiteral("images/logo.png"), QStringLiteral("images/products/sub/cola.jpg"),
                  QStringLiteral("images/products/tea.png"), QStringLiteral("orvane.db")}));
    EXPECT_EQ(zip_member(r.path, QStringLiteral("images/products/sub/cola.jpg")),
              read_file(config::paths().images_dir + QStringLiteral("/products/sub/cola.jpg")));

    // Only the archive is left in the folder: no temporary copies.
    EXPECT_EQ(QDir(config::paths().backups_dir).entryList(QDir::Files), QStringList{r.name});

    // The database member is unpacked to a scratch file and checked there, so the live database is
    // never opened for this.
    QTemporaryDir scratch;
    {
        db::Conn copy = open_archived_database(r.path, scratch.filePath(QStringLiteral("c.db")));
        // An "ok" integrity check and the seeded row counts show that the copy is whole, not a
        // torn image of a file that was being written.
        EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        EXPECT_EQ(copy.scalar(QStringLiteral("SELECT count(*) FROM products")).toInt(), 20);
        EXPECT_EQ(copy.scalar(QStringLiteral("SELECT count(*) FROM sale_items")).toInt(), 2);
    }
    // Idle connections are closed after the copy's scope so that nothing still holds the scratch
    // file when the temporary folder is removed.
    db::close_idle_connections();
}

TEST_F(BackupCreate, ABrokenDatabaseFailsTheBackupInsteadOfArchivingIt) {
    // Neither the online backup nor VACUUM INTO can read this file; copying
    // its bytes would report success with an archive nobody can restore.
    db::close_idle_connections();
    // Connections are closed before the file is overwritten. The log and shared-memory files are
    // removed so SQLite has nothing left to recover the old pages from.
    write_file(config::paths().db_path, QByteArray(8192, 'x'));
    for (const char* s : {"-wal", "-shm"})
        QFile::remove(config::paths().db_path + QString::fromLatin1(s));

    try {
        backup::create_backup();
        FAIL() << "a backup of an unreadable database succeeded";
    } catch (const AppError& e) {
        // Only a substring is checked, because the message may carry further detail after this
        // phrase.
        EXPECT_TRUE(e.message().contains(QStringLiteral("The database could not be copied")))
            << e.message().toStdString();
    }
    // A failed backup leaves neither a listed archive nor a stray file in the folder.
    EXPECT_TRUE(backup::list_backups().empty());
    EXPECT_TRUE(QDir(config::paths().backups_dir).entryList(QDir::Files).isEmpty());
}

TEST_F(BackupCreate, VacuumIntoFallbackCopiesToAnyFolderName) {
    seed_shop();
    QTemporaryDir scratch;
    // The folder name holds both a single and a double quote, which would break a path spliced
    // into SQL text.
    const QString target = scratch.filePath(QStringLiteral("it's a \"copy\" folder/x.db"));
    // The folder is made first; only the quoting of the path is under test, not the creation of
    // folders.
    QDir().mkpath(QFileInfo(target).absolutePath());
    backup::_vacuum_into(target);
    {
        db::Conn copy = db::open_connection(target);
        EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        EXPECT_EQ(copy.scalar(QStringLiteral("SELECT count(*) FROM sales")).toInt(), 2);
    }
    db::close_idle_connections();
}

TEST_F(BackupCreate, LabelCannotLeaveTheBackupFolder) {
    PinnedClock clock(QStringLiteral("2024-05-01T09:30:00"));
    // Each of the nine characters of "../../x/y" that is a dot or a slash becomes an underscore,
    // giving "______x_y". With the "backup_" prefix and the pinned time, that yields the expected
    // name, and the archive stays inside the backup folder.
    const auto r = backup::create_backup(QStringLiteral("../../x/y"));
    EXPECT_EQ(QFileInfo(r.path).absolutePath(),
              QFileInfo(config::paths().backups_dir).absoluteFilePath());
    EXPECT_EQ(r.name, QStringLiteral("backup_______x_y_20240501_093000.zip"));
}

// ---- the 30 newest ---------------------------------------------------------

using BackupTrim = ShopTest;

// 30 files standing for older backups, oldest first; labels vary.
QStringList fake_backups(int n, const QDateTime& oldest) {
    // File i takes labels[i % 4], so index 0, the oldest, is pre_restore, and index 1 is auto.
    const QStringList labels{QStringLiteral("pre_restore"), QStringLiteral("auto"),
                             QStringLiteral("manual"), QStringLiteral("pre-upgrade")};
    QStringList paths;
    for (int i = 0; i < n; ++i) {
        // Files are spaced one hour apart, and each modification time is set to match the time in
        // its name.
        const QDateTime t = oldest.addSecs(i * 3600);
        const QString path = QDir(backup::get_backup_dir())
                                 .filePath(QStringLiteral("backup_%1_%2.zip")
                                               .arg(labels.at(i % labels.size()),
                                                    t.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
        write_file(path, "old");
        set_mtime(path, t);
        paths << path;
    }
    return paths;
}

TEST_F(BackupTrim, TheThirtyFirstBackupDeletesTheOldestWhateverItsLabel) {
    const QStringList old = fake_backups(30, QDateTime::currentDateTime().addDays(-10));
    // This guards the premise that the file due for removal carries a label other than the one
    // being written.
    ASSERT_TRUE(old.front().contains(QStringLiteral("pre_restore")));
    // Files that are not backups are never counted nor touched.
    const QString dir = backup::get_backup_dir();
    // Each name breaks one part of the backup_*.zip form: the prefix is missing, the extension is
    // wrong, or the prefix is not at the start.
    for (const char* other : {"notes.zip", "backup_copy.txt", "my_backup_1.zip"})
        write_file(QDir(dir).filePath(QString::fromLatin1(other)), "keep");

    // Thirty old files plus this one make 31. The list must come back at MAX_BACKUPS, so exactly
    // one file, the oldest, is removed.
    const auto r = backup::create_backup(QStringLiteral("auto"));

    const auto listed = backup::list_backups();
    ASSERT_EQ(listed.size(), std::size_t(backup::MAX_BACKUPS));
    EXPECT_EQ(listed.front().path, r.path);
    EXPECT_FALSE(QFileInfo::exists(old.front()));
    for (int i = 1; i < old.size(); ++i) EXPECT_TRUE(QFileInfo::exists(old.at(i))) << i;
    for (const char* other : {"notes.zip", "backup_copy.txt", "my_backup_1.zip"})
        EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(other))));
}

TEST_F(BackupTrim, ANewBackupSurvivesOlderFilesDatedInTheFuture) {
    // Archives copied from a till whose clock ran ahead look newer than
    // anything written today; the new backup must not be the one removed.
    const QStringList ahead = fake_backups(30, QDateTime::currentDateTime().addYears(1));
    const auto r = backup::create_backup();
    EXPECT_TRUE(QFileInfo::exists(r.path));
    EXPECT_EQ(backup::list_backups().size(), std::size_t(backup::MAX_BACKUPS));
    EXPECT_FALSE(QFileInfo::exists(ahead.front()));
}

// ---- listing ----------------------------------------------------------------

using BackupList = ShopTest;

TEST_F(BackupList, LabelsAndOrder) {
    // With an empty folder there is no last backup.
    EXPECT_FALSE(backup::get_last_backup_info().has_value());
    const struct {
        const char* name;
        const char* label;
    } cases[] = {
        {"backup_manual_20240501_093000.zip", "manual"},
        {"backup_pre_restore_20240502_093000.zip", "pre_restore"},
        {"backup_pre-upgrade_20240503_093000.zip", "pre-upgrade"},
        {"backup_my_shop_copy_20240504_093000.zip", "my_shop_copy"},
        {"backup_20240505_093000.zip", "backup"},
        {"backup_old.zip", "backup"},
    };
    // Modification times rise one day per case in array order. The list is newest first by
    // modification time, not by the date in the name.
    const QDateTime base = QDateTime::currentDateTime().addDays(-30);
    int day = 0;
    for (const auto& c : cases) {
        const QString path = QDir(backup::get_backup_dir()).filePath(QString::fromUtf8(c.name));
        // 2048*1024+5 bytes rounds to 2.0 MiB at two decimals.
        write_file(path, QByteArray(2048 * 1024 + 5, 'z'));
        set_mtime(path, base.addDays(day++));
    }
    // A .part file and a _tmp_ database match neither the prefix nor the extension, so the listing
    // must skip them.
    write_file(QDir(backup::get_backup_dir()).filePath(QStringLiteral("backup_x.zip.part")), "");
    write_file(QDir(backup::get_backup_dir()).filePath(QStringLiteral("_tmp_x.db")), "");

    const auto listed = backup::list_backups();
    ASSERT_EQ(listed.size(), std::size(cases));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // Newest first: the last written case heads the list.
        const auto& c = cases[std::size(cases) - 1 - i];
        EXPECT_EQ(listed[i].name, QString::fromUtf8(c.name));
        EXPECT_EQ(listed[i].label, QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(listed[i].size, 2048 * 1024 + 5);
        EXPECT_DOUBLE_EQ(listed[i].size_mb, 2.0);
        EXPECT_EQ(listed[i].created_at, QFileInfo(listed[i].path)
                                            .lastModified()
                                            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        // Listed records leave cloud_status empty; only create_backup fills it in.
        EXPECT_TRUE(listed[i].cloud_status.isEmpty());
    }
    // backup_old.zip is newest by modification time, though its name has no date.
    EXPECT_EQ(backup::get_last_backup_info()->name, QStringLiteral("backup_old.zip"));
}

TEST_F(BackupList, DeleteOnlyTouchesArchivesOfTheBackupFolder) {
    // Deleting backups is open only to managers and admins, so a manager session is needed here.
    SignedIn manager(QStringLiteral("manager"));
    const auto r = backup::create_backup();
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("backup_manual_20240101_000000.zip"));
    write_file(outside, "x");
    const QString not_backup = QDir(backup::get_backup_dir()).filePath(QStringLiteral("notes.txt"));
    write_file(not_backup, "x");

    // A path outside the backup folder, a name that is not an archive, and the live database
    // itself are each refused with false rather than an exception.
    EXPECT_FALSE(backup::delete_backup(outside));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(backup::delete_backup(not_backup));
    EXPECT_TRUE(QFileInfo::exists(not_backup));
    EXPECT_FALSE(backup::delete_backup(config::paths().db_path));
    EXPECT_TRUE(QFileInfo::exists(config::paths().db_path));

    EXPECT_TRUE(backup::delete_backup(r.path));
    EXPECT_FALSE(QFileInfo::exists(r.path));
    // A second delete of a path that is already gone also returns false.
    EXPECT_FALSE(backup::delete_backup(r.path));
}

// ---- the daily backup --------------------------------------------------------

using BackupDaily = ShopTest;

TEST_F(BackupDaily, TwoStartsOnOneDayWriteOneAutomaticBackup) {
    {
        PinnedClock clock(QStringLiteral("2024-05-01T08:00:00"));
        // A manual backup made earlier the same day does not count as the day's automatic one.
        backup::create_backup(QStringLiteral("manual"));  // not the day's automatic one
        EXPECT_TRUE(backup::needs_backup_today());
    }
    {
        PinnedClock clock(QStringLiteral("2024-05-01T09:00:00"));
        const auto first = backup::auto_daily_backup();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->name, QStringLiteral("backup_auto_20240501_090000.zip"));
        EXPECT_FALSE(backup::needs_backup_today());
    }
    {
        PinnedClock clock(QStringLiteral("2024-05-01T23:59:59"));
        // Later the same day, even one second before midnight, no second automatic backup is
        // written.
        EXPECT_FALSE(backup::auto_daily_backup().has_value());
    }
    {
        // One second into the next day, a backup is due again.
        PinnedClock clock(QStringLiteral("2024-05-02T00:00:01"));
        EXPECT_TRUE(backup::needs_backup_today());
        EXPECT_TRUE(backup::auto_daily_backup().has_value());
    }
    int autos = 0;
    for (const auto& r : backup::list_backups()) autos += r.label == QStringLiteral("auto");
    EXPECT_EQ(autos, 2);
}

// ---- the extra folder ----------------------------------------------------------

using BackupExtraFolder = ShopTest;

TEST_F(BackupExtraFolder, CopyOutcomes) {
    QTemporaryDir extra;
    const QString missing = extra.filePath(QStringLiteral("usb/not/there"));
    const struct {
        const char* what;
        QString folder;
        QString status;
        bool copied;
    } cases[] = {
        {"none configured", QString(), QStringLiteral("not_configured"), false},
        {"blank", QStringLiteral("   "), QStringLiteral("not_configured"), false},
        {"missing folder", missing,
         QStringLiteral("failed: المجلد غير موجود (") + missing + QStringLiteral(")"), false},
        {"existing folder", extra.path(), QStringLiteral("ok"), true},
        {"the backup folder itself", backup::get_backup_dir(), QStringLiteral("ok"), true},
    };
    // Each case runs one second after the last, so every archive gets a distinct name.
    int second = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A blank or whitespace-only folder is treated like no folder, because the setting is
        // trimmed.
        save_setting(QStringLiteral("backup_cloud_folder"), c.folder);
        PinnedClock clock(
            QStringLiteral("2024-05-01T10:00:%1").arg(second++, 2, 10, QLatin1Char('0')));
        const auto r = backup::create_backup();
        EXPECT_EQ(r.cloud_status, c.status);
        // The backup itself is written whatever happens to the copy.
        ASSERT_TRUE(QFileInfo::exists(r.path));
        EXPECT_TRUE(zip_names(r.path).contains(QStringLiteral("orvane.db")));
        // The copy's expected path is the trimmed folder plus the archive name. For the backup
        // folder case, it is the archive itself.
        const QString copy = QDir(c.folder.trimmed()).filePath(r.name);
        if (c.copied) {
            EXPECT_EQ(read_file(copy), read_file(r.path));
            // The copy keeps the archive's modification time.
            EXPECT_EQ(QFileInfo(copy).lastModified(), QFileInfo(r.path).lastModified());
        } else if (!c.folder.trimmed().isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(copy));
        }
    }
    // No partial file ending in .part is left in the extra folder.
    EXPECT_TRUE(QDir(extra.path()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
}

// ---- the pre-upgrade snapshot ------------------------------------------------------

using BackupHooks = ShopTest;

TEST_F(BackupHooks, AnOlderTradingDatabaseGetsOneSnapshotBeforeItsUpgrade) {
    seed_shop();
    // A user_version of 0 makes the seeded database look older than SCHEMA_VERSION, so init_db has
    // an upgrade to run.
    db::get_connection().set_user_version(0);
    backup::install_hooks();
    shop->init_db();
    // The second init_db finds the schema current and takes no further snapshot, so only one
    // archive exists.
    shop->init_db();
    // Clearing the hook keeps it from firing in later tests.
    db::set_backup_hook(nullptr);

    const auto listed = backup::list_backups();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().label, QStringLiteral("pre-upgrade"));
    QTemporaryDir scratch;
    {
        db::Conn copy =
            open_archived_database(listed.front().path, scratch.filePath(QStringLiteral("c.db")));
        EXPECT_EQ(copy.user_version(), 0);  // taken before anything was changed
        EXPECT_EQ(copy.scalar(QStringLiteral("SELECT count(*) FROM sales")).toInt(), 2);
    }
    db::close_idle_connections();
    // The live database has been upgraded, while the snapshot inside the archive still holds
    // version 0.
    EXPECT_EQ(db::get_connection().user_version(), db::SCHEMA_VERSION);
}

}  // namespace
