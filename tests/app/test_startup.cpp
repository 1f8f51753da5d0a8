// The start-up sequence and the application shell.

#include "app/app_shell.h"
#include "app/startup.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/settings/settings.h"
#include "support/test_shop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::EmptyShopTest;
using testsupport::ShopTest;

namespace {

void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(StartupVersion, TheFirstNonBlankVersionFileWins) {
    QTemporaryDir res, base;
    struct Case {
        const char* name;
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
    QDir(shop->data_dir()).removeRecursively();
    ASSERT_TRUE(startup::create_folders());
    for (const char* sub : {"", "images", "receipts", "logs"})
        EXPECT_TRUE(QDir(shop->data_dir() + QLatin1Char('/') + QLatin1String(sub)).exists()) << sub;
    ASSERT_TRUE(startup::open_database(false));
    EXPECT_TRUE(QFile::exists(shop->data_dir() + QStringLiteral("/orvane.db")));
}

TEST_F(EmptyShopTest, ABrokenDatabaseStopsStartUpWithTheErrorPrinted) {
    write(shop->db_path(), QByteArray(4096, 'z'));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(startup::open_database(false));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[database] ", 0), 0u) << out;
    const QString text = startup::bootstrap_failure_text(QStringLiteral("file is not a database"));
    EXPECT_TRUE(text.contains(QStringLiteral("قاعدة البيانات")));
    EXPECT_TRUE(text.contains(QStringLiteral("The database could not be opened")));
    EXPECT_TRUE(text.contains(QStringLiteral("file is not a database")));
}

TEST_F(ShopTest, ServiceStepsFollowTheSettingsAndTheOwnersAnswer) {
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    startup::Hooks saved = startup::hooks();
    int backups = 0;
    QString theme;
    startup::hooks().auto_daily_backup = [&] { ++backups; };
    startup::hooks().install_theme = [&](QApplication&, const QString& id) { theme = id; };
    startup::hooks().load_language = [] { return false; };

    save_setting(QStringLiteral("theme"), QString());
    EXPECT_TRUE(startup::run_service_steps(app));
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(theme, QStringLiteral("light"));  // an empty theme setting means light
    EXPECT_EQ(app.layoutDirection(), Qt::LeftToRight);

    save_setting(QStringLiteral("backup_auto_enabled"), QStringLiteral("0"));
    save_setting(QStringLiteral("theme"), QStringLiteral("dark"));
    startup::hooks().load_language = [] { return true; };
    EXPECT_TRUE(startup::run_service_steps(app));
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(theme, QStringLiteral("dark"));
    EXPECT_EQ(app.layoutDirection(), Qt::RightToLeft);

    // A failing daily backup never stops the start.
    save_setting(QStringLiteral("backup_auto_enabled"), QStringLiteral("1"));
    startup::hooks().auto_daily_backup = [] { throw AppError(QStringLiteral("disk full")); };
    EXPECT_TRUE(startup::run_service_steps(app));

    // The owner declining the first administrator ends start-up.
    startup::hooks().ensure_admin_exists = [] { return false; };
    EXPECT_FALSE(startup::run_service_steps(app));
    startup::hooks() = saved;
}

TEST(StartupApplication, RightToLeftWithTheShopFont) {
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    EXPECT_EQ(shell.currentWidget(), shell.login_page());
    EXPECT_EQ(shell.windowTitle(), QStringLiteral("Davo"));
    QTest::keyClick(&shell, Qt::Key_F11);
    EXPECT_TRUE(shell.isFullScreen());
    QTest::keyClick(&shell, Qt::Key_F11);
    EXPECT_FALSE(shell.isFullScreen());
    shell.setCurrentWidget(shell.main_page());
    shell.show_login();
    EXPECT_EQ(shell.currentWidget(), shell.login_page());
}

}  // namespace
