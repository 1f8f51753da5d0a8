// The start-up sequence and the application shell.

#include "app/app_shell.h"
#include "app/rescue_dialog.h"
#include "app/startup.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/backup/backup.h"
#include "support/test_shop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

using testsupport::EmptyShopTest;
using testsupport::ShopTest;

namespace {

// Creates or overwrites the file with exactly these bytes; a failed open records a fatal failure
// but returns only from this helper, so the calling test goes on.
void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(StartupVersion, TheFirstNonBlankVersionFileWins) {
    QTemporaryDir res, base;
    struct Case {
        const char* name;
        // A default-constructed QByteArray is null and means no file; "" or " \n\t" is still
        // written as a real file.
        QByteArray in_resources;  // null = no file
        QByteArray in_base;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"no file anywhere", {}, {}, "1.0.0.0"},
        {"only white space counts as missing", " \n\t", {}, "1.0.0.0"},
        {"resource folder first", "2.1.0.7\n", "9.9", "2.1.0.7"},
        {"base folder when the resource one is blank", "  ", " 3.0 ", "3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first so a file left by an earlier case cannot decide this one.
        QFile::remove(res.filePath("VERSION"));
        QFile::remove(base.filePath("VERSION"));
        if (!c.in_resources.isNull()) write(res.filePath("VERSION"), c.in_resources);
        if (!c.in_base.isNull()) write(base.filePath("VERSION"), c.in_base);
        EXPECT_EQ(config::read_version(res.path(), base.path()), c.expected);
    }
    // The built program carries the project's version as a resource.
    EXPECT_EQ(config::read_version(QStringLiteral(":/"), QString()), QStringLiteral(DAVO_VERSION));
}

TEST_F(EmptyShopTest, AFreshMachineGetsItsFoldersBeforeTheDatabase) {
    // Removing the whole data folder plays a machine that never ran the program.
    QDir(shop->data_dir()).removeRecursively();
    ASSERT_TRUE(startup::create_folders());
    // The empty name checks the data folder itself; the others are sub-folders create_folders must
    // make.
    for (const char* sub : {"", "images", "receipts", "logs"})
        EXPECT_TRUE(QDir(shop->data_dir() + QLatin1Char('/') + QLatin1String(sub)).exists()) << sub;
    ASSERT_TRUE(startup::open_database(false));
    EXPECT_TRUE(QFile::exists(shop->data_dir() + QStringLiteral("/orvane.db")));
}

TEST_F(EmptyShopTest, ABrokenDatabaseStopsStartUpWithTheErrorPrinted) {
    // 4096 bytes of 'z' carry no database header, so the open fails instead of creating a new
    // file.
    write(shop->db_path(), QByteArray(4096, 'z'));
    testing::internal::CaptureStdout();
    // With false no rescue chooser is asked: the failure ends start-up, after a line starting with
    // "[database] " is printed.
    EXPECT_FALSE(startup::open_database(false));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[database] ", 0), 0u) << out;
    // The failure text carries an Arabic part, an English part and the raw reason passed in.
    const QString text = startup::bootstrap_failure_text(QStringLiteral("file is not a database"));
    EXPECT_TRUE(text.contains(QStringLiteral("قاعدة البيانات")));
    EXPECT_TRUE(text.contains(QStringLiteral("The database could not be opened")));
    EXPECT_TRUE(text.contains(QStringLiteral("file is not a database")));
}

// ---- a database that does not open --------------------------------------------------

void set_mtime(const QString& path, qint64 seconds_ago) {
    namespace fs = std::filesystem;
    // Moves the file's modification time back by `seconds_ago`, so file times agree with the order
    // the test means the archives to have.
    fs::last_write_time(fs::path(path.toStdString()),
                        fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

qint64 product_count() {
    return db::get_connection()
        .scalar(QStringLiteral("SELECT count(*) FROM products"))
        .toLongLong();
}

// What start-up showed the owner each time it asked.
struct Asked {
    QString message;
    QStringList offered;  // file names, in the order shown
};

// Backups are made from a working shop, then its database file is overwritten with junk; `asked`
// records each time start-up shows the rescue choice.
class StartupRescue : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        session().end();  // start-up runs before anybody signs in
    }
    void TearDown() override {
        // Clears the chooser so a later open_database does not call a lambda still holding this
        // fixture's `this`.
        startup::set_rescue_chooser({});
        ShopTest::TearDown();
    }

    // Answers with the offered archives named in `answers`, in turn; an
    // empty name (or no answer left) quits.
    void answer_with(QStringList answers) {
        // The lambda is mutable so takeFirst uses up its own copy of `answers`: with answers {A,
        // C} the first call returns A's path, the second C's path, and any later call quits, as
        // does a name that was not offered.
        startup::set_rescue_chooser(
            [this, answers](
                const QString& message,
                const std::vector<backup::BackupRecord>& list) mutable -> std::optional<QString> {
                Asked a{message, {}};
                for (const auto& b : list) a.offered << b.name;
                asked.push_back(a);
                if (answers.isEmpty()) return std::nullopt;
                const QString name = answers.takeFirst();
                for (const auto& b : list)
                    if (!name.isEmpty() && b.name == name) return b.path;
                return std::nullopt;
            });
    }

    // `n` backups of the shop as it is, the first the newest, one minute apart.
    QStringList make_backups(int n) {
        QStringList names;
        for (int i = 0; i < n; ++i) {
            testsupport::PinnedClock clock(
                QStringLiteral("2024-05-01T10:%1:00").arg(59 - i, 2, 10, QLatin1Char('0')));
            const backup::BackupRecord r = backup::create_backup(QStringLiteral("auto"));
            set_mtime(r.path, 60 * (i + 1));
            names << r.name;
        }
        return names;
    }

    void break_database() {
        // Idle connections are closed first so none still has the old file open while it is
        // overwritten.
        db::close_idle_connections();
        QByteArray junk;
        // A repeatable 32 KiB byte pattern that does not begin with a database header.
        for (int i = 0; i < 32 * 1024; ++i) junk.append(char((i * 31 + 7) % 253));
        write(shop->db_path(), junk);
    }

    std::vector<Asked> asked;
};

TEST_F(StartupRescue, AGarbageDatabaseOffersTheNewestBackupsAndRestoresTheChosenOne) {
    // The product is added before the backups are made, so finding it after the restore shows the
    // chosen backup really replaced the junk file.
    db::get_connection().exec(
        QStringLiteral("INSERT INTO products (uuid, name, price) VALUES ('p-1', 'شاي', 2.5)"));
    QStringList backups = make_backups(6);
    // The newest archive is itself broken: its refusal is shown and the
    // owner picks again.
    const QString broken = QDir(backup::get_backup_dir())
                               .filePath(QStringLiteral("backup_manual_20240501_110000.zip"));
    write(broken, "not a zip at all");
    set_mtime(broken, 0);
    // The fake archive has the newest time and the latest name and goes first, so `backups` now
    // holds seven names: the broken one and the six real ones.
    backups.prepend(QFileInfo(broken).fileName());
    break_database();

    // backups[0] is the broken archive; once it is refused, backups[2] is the second real backup,
    // the one pinned at 10:58.
    answer_with({backups[0], backups[2]});
    testing::internal::CaptureStdout();
    // true lets start-up ask the chooser instead of just failing.
    const bool opened = startup::open_database(true);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(opened) << out;

    // One question for the database failure, one more after the broken archive was refused.
    ASSERT_EQ(asked.size(), 2u);
    // The five newest, newest first, after the reason the database did not open.
    EXPECT_EQ(asked[0].offered, backups.mid(0, startup::RESCUE_BACKUPS_SHOWN));
    EXPECT_TRUE(asked[0].message.contains(QStringLiteral("The database could not be opened")));
    EXPECT_TRUE(asked[0].message.contains(QStringLiteral("file is not a database")));
    EXPECT_TRUE(asked[1].message.contains(QStringLiteral("The backup could not be restored")));
    EXPECT_TRUE(asked[1].message.contains(QStringLiteral("ملف النسخة الاحتياطية تالف")));
    // The second question offers the same list, the refused archive included.
    EXPECT_EQ(asked[1].offered, asked[0].offered);

    // The chosen backup is the shop's data now, and start-up can go on.
    EXPECT_EQ(product_count(), 1);
    EXPECT_EQ(db::get_connection().scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
    EXPECT_NE(out.find("[database] "), std::string::npos) << out;
    EXPECT_NE(out.find("[backup] restored "), std::string::npos) << out;
}

TEST_F(StartupRescue, QuittingOrHavingNothingToOfferLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        int backups;
        bool choose;
    };
    for (const Case& c : {Case{"the owner quits", 2, false}, Case{"no backup exists", 0, true}}) {
        SCOPED_TRACE(c.what);
        // A new shop for each case, so backups made in one case are not offered in the other.
        shop = std::make_unique<testsupport::TempShop>();
        const QStringList names = make_backups(c.backups);
        break_database();
        QFile f(shop->db_path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        asked.clear();
        // With no backups `names` is empty too, so both cases end with the chooser returning
        // nothing.
        answer_with(c.choose ? names : QStringList{});

        testing::internal::CaptureStdout();
        EXPECT_FALSE(startup::open_database(true));
        // The output is read only to end the capture.
        testing::internal::GetCapturedStdout();

        ASSERT_EQ(asked.size(), 1u);  // the message is shown once either way
        EXPECT_EQ(asked[0].offered, names);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Byte for byte the same: quitting leaves the broken file unrepaired, unreplaced and in
        // place.
        EXPECT_EQ(f.readAll(), before);
        f.close();
    }
}

TEST(RescueDialog, ListsTheBackupsAndReturnsTheChosenOne) {
    std::vector<backup::BackupRecord> list;
    // Three records, newest first, as the dialog receives them; only name, path, label, time and
    // size are filled in.
    for (const auto& [name, label, when, mb] :
         std::vector<std::tuple<QString, QString, QString, double>>{
             {"backup_auto_20240501_093000.zip", "auto", "2024-05-01T09:30:00", 12.5},
             {"backup_manual_20240430_180512.zip", "manual", "2024-04-30T18:05:12", 12.25},
             {"backup_pre_restore_20240429_080000.zip", "pre_restore", "2024-04-29T08:00:00",
              0.4}}) {
        backup::BackupRecord r;
        r.name = name;
        r.path = QStringLiteral("/backups/") + name;
        r.label = label;
        r.created_at = when;
        r.size_mb = mb;
        list.push_back(r);
    }
    const QString failure =
        startup::bootstrap_failure_text(QStringLiteral("file is not a database"));

    struct Case {
        const char* what;
        int row;  // -1: quit
        std::optional<QString> chosen;
    };
    for (const Case& c :
         {Case{"the second row", 1, list[1].path}, Case{"quit", -1, std::nullopt}}) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, since each case ends it with a click.
        DatabaseRescueDialog d(failure, list);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(d.message_label()->text(), failure);
        QTreeWidget* t = d.backup_list();
        ASSERT_EQ(t->topLevelItemCount(), 3);
        // The first row is already selected, so Restore works without choosing.
        EXPECT_EQ(t->currentItem(), t->topLevelItem(0));  // the newest is ready to restore
        // Dates and sizes are isolated left-to-right runs inside the list.
        EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("\u206601/05/2024  09:30\u2069"));
        // The label column pairs an Arabic word with the English label, and the size 12.25 is
        // shown as "12.25 MB" inside a left-to-right isolate.
        EXPECT_EQ(t->topLevelItem(1)->text(1), QStringLiteral("يدوية / manual"));
        EXPECT_EQ(t->topLevelItem(1)->text(2), QStringLiteral("\u206612.25 MB\u2069"));
        EXPECT_EQ(t->topLevelItem(2)->text(1), QStringLiteral("قبل استعادة / before a restore"));
        if (c.row >= 0) {
            t->setCurrentItem(t->topLevelItem(c.row));
            QTest::mouseClick(d.restore_button(), Qt::LeftButton);
            EXPECT_EQ(d.result(), QDialog::Accepted);
        } else {
            QTest::mouseClick(d.quit_button(), Qt::LeftButton);
            EXPECT_EQ(d.result(), QDialog::Rejected);
        }
        // The path of the row that was current when Restore was clicked, and nothing after Quit.
        EXPECT_EQ(d.chosen_path(), c.chosen);
    }

    // Nothing to offer: the message and the way out only.
    DatabaseRescueDialog bare(failure, {});
    bare.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
    // isVisible is meaningful here only because the dialog was shown: without backups the list and
    // Restore are hidden and only Quit is left.
    EXPECT_FALSE(bare.backup_list()->isVisible());
    EXPECT_FALSE(bare.restore_button()->isVisible());
    EXPECT_TRUE(bare.quit_button()->isVisible());

    // For a person to look at, as start-up shows it (right to left before
    // any setting is read): joined Arabic, nothing clipped.
    const Qt::LayoutDirection saved = QGuiApplication::layoutDirection();
    // The picture is taken right to left, as start-up shows it; the saved direction is put back
    // afterwards so later tests keep theirs.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    {
        DatabaseRescueDialog shot(failure, list);
        shot.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shot));
        // The picture goes into a shots folder beside the test binary's folder, created if
        // missing.
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.grab().save(dir + QStringLiteral("/startup_rescue.png")));
    }
    QGuiApplication::setLayoutDirection(saved);
}

TEST_F(ShopTest, ServiceStepsFollowTheSettingsAndTheOwnersAnswer) {
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    // The real hooks are saved and restored at the end, because hooks() hands out one shared set
    // that every later run reads.
    startup::Hooks saved = startup::hooks();
    int backups = 0;
    QString theme;
    // Each hook becomes a lambda that only records what the step asked for, so nothing is backed
    // up, themed or translated for real.
    startup::hooks().auto_daily_backup = [&] { ++backups; };
    startup::hooks().install_theme = [&](QApplication&, const QString& id) { theme = id; };
    startup::hooks().load_language = [] { return false; };

    // An empty theme setting gives "light"; the language loader returning false leaves the layout
    // left to right, and returning true below turns it right to left.
    save_setting(QStringLiteral("theme"), QString());
    EXPECT_TRUE(startup::run_service_steps(app));
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(theme, QStringLiteral("light"));  // an empty theme setting means light
    EXPECT_EQ(app.layoutDirection(), Qt::LeftToRight);

    // With backup_auto_enabled at "0" the daily backup hook is not called, so the count stays at
    // 1.
    save_setting(QStringLiteral("backup_auto_enabled"), QStringLiteral("0"));
    save_setting(QStringLiteral("theme"), QStringLiteral("dark"));
    startup::hooks().load_language = [] { return true; };
    EXPECT_TRUE(startup::run_service_steps(app));
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(theme, QStringLiteral("dark"));
    EXPECT_EQ(app.layoutDirection(), Qt::RightToLeft);

    // A failing daily backup never stops the start.
    save_setting(QStringLiteral("backup_auto_enabled"), QStringLiteral("1"));
    // The backup hook throws, yet run_service_steps still returns true.
    startup::hooks().auto_daily_backup = [] { throw AppError(QStringLiteral("disk full")); };
    EXPECT_TRUE(startup::run_service_steps(app));

    // The owner declining the first administrator ends start-up.
    startup::hooks().ensure_admin_exists = [] { return false; };
    EXPECT_FALSE(startup::run_service_steps(app));
    startup::hooks() = saved;
}

TEST(StartupApplication, RightToLeftWithTheShopFont) {
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    // Runs on the one application object, so the direction and font it sets stay for later tests
    // in this process.
    startup::prepare_application(app);
    EXPECT_EQ(app.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(app.font().family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(app.font().pointSize(), 12);
    EXPECT_TRUE(app.font().families().contains(QStringLiteral("Noto Sans Arabic")));
    EXPECT_EQ(app.applicationName(), QStringLiteral("Davo"));
}

TEST(AppShellTest, F11AlternatesFullScreenAndLogoutReturnsToLogin) {
    AppShell shell;
    shell.show();
    shell.activateWindow();
    // Key clicks go to the active window, so the test waits until the shell is active before
    // pressing F11.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    EXPECT_EQ(shell.currentWidget(), shell.login_page());
    EXPECT_EQ(shell.windowTitle(), QStringLiteral("Davo"));
    // F11 toggles: the first press enters full screen, the second leaves it.
    QTest::keyClick(&shell, Qt::Key_F11);
    EXPECT_TRUE(shell.isFullScreen());
    QTest::keyClick(&shell, Qt::Key_F11);
    EXPECT_FALSE(shell.isFullScreen());
    // The main page is made current directly, so show_login is seen switching back from it.
    shell.setCurrentWidget(shell.main_page());
    shell.show_login();
    EXPECT_EQ(shell.currentWidget(), shell.login_page());
}

}  // namespace
