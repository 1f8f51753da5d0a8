// Restoring a backup from the backups tab of a signed-in window: asked first,
// run under a progress dialog that cannot be started twice, and ending on the
// sign-in page with the backup's data in force.

#include "settings_fixture.h"

#include "app/app_shell.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "core/settings/settings_edit.h"
#include "modules/backup/backup.h"
#include "ui/login/login_screen.h"
#include "ui/main_window/main_window.h"
#include "ui/settings/backup_tab.h"
#include "ui/settings/settings_screen.h"
#include "ui/widgets/smart_table.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using namespace settingsui;

// The restore tests need nothing beyond the shared settings fixture.
class SettingsRestore : public SettingsTest {};

// The test signs in through the shell's real sign-in page, so the return to that page after the
// restore can be checked.
TEST_F(SettingsRestore, RestoreFromTheTabEndsOnSignInWithTheRestoredData) {
    const User manager = testsupport::create_user(QStringLiteral("manager"));
    AppShell shell;
    shell.resize(1200, 800);
    shell.show();
    QTest::keyClicks(shell.login_page()->username(), manager.username);
    QTest::keyClicks(shell.login_page()->password(),
                     QString::fromLatin1(testsupport::TEST_PASSWORD));
    QTest::mouseClick(shell.login_page()->sign_in_button(), Qt::LeftButton);
    ASSERT_TRUE(session().is_logged_in());
    ASSERT_EQ(shell.currentWidget(), shell.main_page());

    // This store name is what the backup taken below holds.
    settings_edit::save_values({{"store_name", "Before the backup"}});
    shell.main_page()->show_screen(QStringLiteral("settings"));
    auto* screen = qobject_cast<SettingsScreen*>(shell.main_page()->screen("settings"));
    ASSERT_NE(screen, nullptr);
    screen->tabs()->setCurrentIndex(SettingsScreen::Backup);
    BackupTab* tab = screen->backup_tab();
    // A manual backup adds one row to the table, and the result label names a file starting
    // backup_manual_.
    QTest::mouseClick(tab->backup_button(), Qt::LeftButton);
    ASSERT_EQ(tab->table()->rowCount(), 1);
    EXPECT_TRUE(tab->result_label()->text().contains("backup_manual_"));

    // The name changes after the backup, so a successful restore visibly puts back "Before the
    // backup".
    settings_edit::save_values({{"store_name", "Changed since"}});

    // Declined: nothing happens.
    boxes->answer_no();
    // Row 0's data is the archive path, which is queued as the file chooser's answer.
    const QString archive = tab->table()->get_data(0).toString();
    files->answer(archive);
    QTest::mouseClick(tab->restore_file_button(), Qt::LeftButton);
    // Declining the one confirmation changes nothing: the name set after the backup stays and the
    // session is still signed in.
    EXPECT_EQ(boxes->shown(QStringLiteral("confirm")).size(), 1u);
    EXPECT_EQ(get_settings()->store_name, "Changed since");
    EXPECT_TRUE(session().is_logged_in());

    // Accepted: while it runs the progress dialog is up and a second request
    // is ignored without a question.
    bool saw_progress = false;
    bool second_refused = false;
    // A 1 ms timer polls while the restore runs. The first time restoring() is true, it records
    // whether a QProgressDialog is the active modal widget, then asks for a second restore, which
    // must return false without another confirmation.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (saw_progress || !tab->restoring()) return;
        saw_progress = QApplication::activeModalWidget() &&
                       qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        const auto asked = boxes->shown(QStringLiteral("confirm")).size();
        second_refused =
            !tab->restore(archive) && boxes->shown(QStringLiteral("confirm")).size() == asked;
    });
    poll.start();
    boxes->answer_yes();
    QSignalSpy restored(screen, &SettingsScreen::data_restored);
    files->answer(archive);
    // The timer can only fire during this click if the restore lets events run; the click returns
    // once the restore has finished.
    QTest::mouseClick(tab->restore_file_button(), Qt::LeftButton);
    poll.stop();
    EXPECT_EQ(restored.size(), 1);
    EXPECT_TRUE(saw_progress);
    EXPECT_TRUE(second_refused);
    // Only the start of the message is compared, so any details after the done text are ignored.
    EXPECT_TRUE(last("info").startsWith(i18n::tr("settings.restore_done")));
    QTest::qWait(20);  // the return to sign-in waits for the click to end

    // Afterwards the shell is on the sign-in page, the session is ended, the settings screen is
    // gone, and the store name comes from the backup.
    EXPECT_EQ(shell.currentWidget(), shell.login_page());
    EXPECT_FALSE(session().is_logged_in());
    EXPECT_EQ(shell.main_page()->screen(QStringLiteral("settings")), nullptr);
    EXPECT_EQ(get_settings()->store_name, "Before the backup");
    // The data it replaced was kept first.
    bool safety = false;
    // Before replacing the data, the restore keeps it as a backup labelled pre_restore.
    for (const backup::BackupRecord& r : backup::list_backups())
        safety = safety || r.label == QLatin1String("pre_restore");
    EXPECT_TRUE(safety);
}

TEST_F(SettingsRestore, ARefusedArchiveLeavesTheDataAndTheWindow) {
    testsupport::login_as(QStringLiteral("admin"));
    settings_edit::save_values({{"store_name", "Kept"}});
    // The file has a manual backup's name in the backup folder but does not hold a zip archive, so
    // only its content can cause the refusal.
    const QString bogus =
        QDir(backup::get_backup_dir()).filePath("backup_manual_20260101_000000.zip");
    {
        QFile f(bogus);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a zip archive");
    }
    SettingsScreen screen;
    QSignalSpy restored(&screen, &SettingsScreen::data_restored);
    screen.tabs()->setCurrentIndex(SettingsScreen::Backup);
    files->answer(bogus);
    boxes->answer_yes();
    QTest::mouseClick(screen.backup_tab()->restore_file_button(), Qt::LeftButton);
    EXPECT_EQ(restored.size(), 0);
    // The prefix is built with an empty err, so only the text before the error is compared. After
    // the refusal, data_restored is not emitted, the data and session stay, and the button can be
    // used again.
    EXPECT_TRUE(last("alert").startsWith(i18n::tr("settings.restore_failed", {{"err", ""}})))
        << last("alert").toStdString();
    EXPECT_EQ(get_settings()->store_name, "Kept");
    EXPECT_TRUE(session().is_logged_in());
    EXPECT_TRUE(screen.backup_tab()->restore_file_button()->isEnabled());
}

}  // namespace
