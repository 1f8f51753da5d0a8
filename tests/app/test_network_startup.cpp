// Start-up of a till whose shared data folder cannot be used: the owner is
// told why and chooses (try again, this computer's own data, or quit), and a
// till working on its own data says so on every page.

#include "app/app_shell.h"
#include "app/startup.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/network/network.h"
#include "core/network/share_guard.h"
#include "support/test_shop.h"
#include "ui/main_window/main_window.h"
#include "ui/network/network_status_bar.h"
#include "ui/widgets/message_box.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder, `share`, that plays the host's shared folder, while the
// till's own data stays in the shop's data folder.
class NetworkStartup : public testsupport::ShopTest {
protected:
    // The share-lost handler is cleared and a resolution naming only the shop's own data folder is
    // applied before the base teardown, so a test that moved the data folder or left a handler
    // installed does not pass that on to the next test.
    void TearDown() override {
        network::set_share_lost_handler({});
        network::apply(network::Resolution{.data_dir = shop->data_dir()});
        ShopTest::TearDown();
    }
    // Writes the settings file in the shop's base folder; `mode` must be a name mode_from_name
    // accepts, because its result is dereferenced without a check.
    void write_file(const QString& mode, const QString& path) const {
        network::write_config(shop->base_dir(), {*network::mode_from_name(mode), path});
    }
    QTemporaryDir share;
};

// Finds the status bar anywhere below the page, or nullptr when the page has none.
NetworkStatusBar* bar_in(QWidget* page) { return page->findChild<NetworkStatusBar*>(); }

TEST_F(NetworkStartup, AClientWhoseShareIsGoneIsAskedAndQuittingStartsNothing) {
    // A path inside the temporary folder that is never created, so every try finds the share
    // unreachable.
    const QString gone = share.filePath(QStringLiteral("Davo_Data"));
    write_file(QStringLiteral("client"), gone);
    ui::MessageBoxSeam seam;
    // Answers are used in order: the first box gets "retry", the folder is still missing, so a
    // second box is shown and gets "quit".
    seam.answer_choice(QStringLiteral("retry"));  // still gone: asked again
    seam.answer_choice(QStringLiteral("quit"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(startup::choose_data_folder());
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind from position 0 can only match at the start, so this checks that the output begins
    // with the "[network] " prefix.
    EXPECT_EQ(out.rfind("[network] ", 0), 0u) << out;

    const auto asked = seam.shown(QStringLiteral("choice"));
    ASSERT_EQ(asked.size(), 2u);
    for (const ui::ShownBox& box : asked) {
        EXPECT_TRUE(box.message.contains(QDir::toNativeSeparators(gone)))
            << box.message.toStdString();
        EXPECT_TRUE(box.message.contains(QStringLiteral("cannot be reached")));
        EXPECT_TRUE(box.message.contains(QStringLiteral("this computer's own data")));
    }
    // Nothing was decided: no data folder moved, none created at the share.
    EXPECT_EQ(config::paths().data_dir, QDir::cleanPath(shop->data_dir()));
    EXPECT_FALSE(QDir(gone).exists());
    EXPECT_FALSE(network::current().fallback);

    // Closing the box is quitting too.
    ui::MessageBoxSeam closed;
    // No answer is queued on this seam, which counts as closing the box: one box is shown and
    // start-up still reports failure.
    EXPECT_FALSE(startup::choose_data_folder());
    EXPECT_EQ(closed.shown(QStringLiteral("choice")).size(), 1u);
}

TEST_F(NetworkStartup, WorkingOnThisComputersDataShowsARedBannerOnEveryPage) {
    const QString gone = share.filePath(QStringLiteral("Davo_Data"));
    write_file(QStringLiteral("client"), gone);
    {
        ui::MessageBoxSeam seam;
        // Choosing "local" lets choose_data_folder succeed after a single box; the status that
        // follows is standalone with the fallback flag set.
        seam.answer_choice(QStringLiteral("local"));
        ASSERT_TRUE(startup::choose_data_folder());
        EXPECT_EQ(seam.shown(QStringLiteral("choice")).size(), 1u);
    }
    const network::NetworkStatus s = network::get_status();
    EXPECT_TRUE(s.fallback);
    EXPECT_EQ(s.mode, QStringLiteral("standalone"));
    EXPECT_EQ(s.current_data_dir, QDir::cleanPath(shop->data_dir()));
    // The local file keeps its write-ahead-log journal even while it stands in for the share.
    EXPECT_EQ(db::get_connection().scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("wal"));

    AppShell shell;
    for (QWidget* page :
         {static_cast<QWidget*>(shell.login_page()), static_cast<QWidget*>(shell.main_page())}) {
        SCOPED_TRACE(page->objectName().toStdString());
        NetworkStatusBar* bar = bar_in(page);
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->isHidden());
        EXPECT_TRUE(bar->text().contains(QDir::toNativeSeparators(gone)));
        EXPECT_TRUE(bar->text().contains(QDir::toNativeSeparators(shop->data_dir())));
        // Red marks working on this computer's own data; a reachable share is shown in blue
        // instead.
        EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("#DC2626")));
    }
}

TEST_F(NetworkStartup, AReachableShareIsTakenWithoutAQuestionAndShownInTheMainWindow) {
    // The host's share, holding the shop's database.
    const QString folder = QDir::cleanPath(share.filePath(QStringLiteral("Davo_Data")));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The copy makes the folder hold a shop database, so the client resolves to it without any
    // question.
    ASSERT_TRUE(QFile::copy(shop->db_path(), QDir(folder).filePath(QStringLiteral("orvane.db"))));
    write_file(QStringLiteral("client"), folder);
    ui::MessageBoxSeam seam;
    ASSERT_TRUE(startup::choose_data_folder());
    EXPECT_TRUE(seam.shown().empty());
    EXPECT_EQ(config::paths().data_dir, folder);

    AppShell shell;
    // The login page's bar stays hidden when the share is in use; only the main page names the
    // folder.
    EXPECT_TRUE(bar_in(shell.login_page())->isHidden());  // nothing wrong to warn of
    NetworkStatusBar* bar = bar_in(shell.main_page());
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(bar->text().contains(QDir::toNativeSeparators(folder)));
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("#2563EB")));

    // The share goes away while the till runs: the next write says so and
    // offers to try again; cancelling writes nothing anywhere.
    const QString away = share.filePath(QStringLiteral("unplugged"));
    // Renaming the folder while its database is open plays the share being unplugged.
    ASSERT_TRUE(QDir().rename(folder, away));
    seam.answer_choice(QStringLiteral("retry"));
    seam.answer_choice(QStringLiteral("cancel"));
    // After "retry" the folder is still gone, so the box comes back; "cancel" then makes the
    // transaction throw AppError instead of writing.
    EXPECT_THROW(db::transaction([](db::Conn& c) {
                     c.exec(QStringLiteral("UPDATE settings SET value = value"));
                 }),
                 AppError);
    const auto asked = seam.shown(QStringLiteral("choice"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(
        asked[0].message.contains(QStringLiteral("The shared data folder cannot be reached")));
    // Nothing recreated the folder at its old path, so no new database was started in the share's
    // place.
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(config::paths().data_dir, folder);
    // The folder is put back and the handler that showed those boxes is cleared before the
    // fixture's teardown runs.
    ASSERT_TRUE(QDir().rename(away, folder));
    network::set_share_lost_handler({});
}

TEST_F(NetworkStartup, ABrokenSettingsFileIsNamedToTheOwnerWhileAMissingOneIsNoQuestion) {
    {
        ui::MessageBoxSeam seam;
        ASSERT_TRUE(startup::choose_data_folder());
        EXPECT_TRUE(seam.shown().empty());
        EXPECT_TRUE(bar_in(AppShell().main_page())->isHidden());
    }
    QFile f(network::config_path(shop->base_dir()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A JSON object cut off after its first member: the file exists but cannot be parsed.
    f.write("{\"mode\": \"client\",");
    f.close();
    ui::MessageBoxSeam seam;
    seam.answer_choice(QStringLiteral("quit"));
    EXPECT_FALSE(startup::choose_data_folder());
    const auto asked = seam.shown(QStringLiteral("choice"));
    ASSERT_EQ(asked.size(), 1u);
    // The single box names the broken file and says why, so the owner knows which file to look at.
    EXPECT_TRUE(asked[0].message.contains(QStringLiteral("network_config.json")));
    EXPECT_TRUE(asked[0].message.contains(QStringLiteral("cannot be read")));
}

}  // namespace
