// The shell from a fresh start: first-run setup, sign-in, the full-screen
// main window, F11, logout and sign-in again.

#include "app/app_shell.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "core/db/schema.h"
#include "core/session/session.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"
#include "support/people.h"
#include "ui/login/first_run_dialog.h"
#include "ui/login/login_screen.h"
#include "ui/login/modal.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/nav_button.h"
#include "ui/main_window/sidebar.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/sizing.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the start-up service steps and then AppShell end to end. A first-run dialog answered
// through modal::when_shown creates the owner, and the shell is shown and signed into through the
// login page's widgets. The test then leaves full screen, logs out and signs in again as a
// cashier. ShellFlow saves startup::hooks() before each test and restores it afterwards, and it
// clears the database backup hook, because install_service_hooks replaces these globally. sign_in
// types into the login page and clicks its button, so it takes the same path as a user.
class ShellFlow : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        saved = startup::hooks();
    }
    void TearDown() override {
        startup::hooks() = saved;
        db::set_backup_hook({});
        PeopleTest::TearDown();
    }
    startup::Hooks saved;
};

// Collects the screen keys of sidebar buttons that are not hidden, in the sidebar's order.
QStringList visible_entries(MainWindow* w) {
    QStringList keys;
    for (NavButton* b : w->sidebar()->buttons())
        if (!b->isHidden()) keys << b->screen_key();
    return keys;
}

void sign_in(AppShell& shell, const QString& user, const QString& pass) {
    LoginScreen* login = shell.login_page();
    QTest::keyClicks(login->username(), user);
    QTest::keyClicks(login->password(), pass);
    QTest::mouseClick(login->sign_in_button(), Qt::LeftButton);
}

TEST_F(ShellFlow, AFreshShopCreatesItsOwnerWhoSignsInToTheFullScreenMainWindow) {
    // The service steps are given the running QApplication, taken from the core application
    // instance.
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    startup::install_service_hooks();
    // The callback runs when the first-run dialog appears. click_in_next_box is set up before
    // create is clicked, so the confirmation box that the click raises is answered with that
    // button.
    modal::when_shown<FirstRunDialog>([](FirstRunDialog* d) {
        d->full_name_edit()->setText(QStringLiteral("Shop Owner"));
        d->username_edit()->setText(QStringLiteral("owner"));
        d->password_edit()->setText(QStringLiteral("secret-1"));
        d->confirm_edit()->setText(QStringLiteral("secret-1"));
        d->business_type()->setCurrentIndex(d->business_type()->findData("supermarket"));
        modal::click_in_next_box(QStringLiteral("نعم، متابعة / Yes, continue"));
        d->create_button()->click();
    });
    // Setup completes without signing anyone in. The owner must still sign in through the shell.
    ASSERT_TRUE(startup::run_service_steps(app));
    ASSERT_TRUE(session().user == std::nullopt);

    AppShell shell;
    // Sets a minimum of 1280 by 720, limited to what the screen allows.
    ui::set_minimum_within_screen(&shell, 1280, 720);
    shell.show();
    shell.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    EXPECT_EQ(shell.currentWidget(), shell.login_page());
    EXPECT_FALSE(shell.isFullScreen());
    EXPECT_TRUE(shell.login_page()->username()->hasFocus());

    sign_in(shell, QStringLiteral("owner"), QStringLiteral("secret-1"));
    // If sign-in failed, the login page's error text is printed with the failure.
    ASSERT_EQ(shell.currentWidget(), shell.main_page())
        << shell.login_page()->error_line()->text().toStdString();
    EXPECT_TRUE(shell.isFullScreen());
    EXPECT_EQ(shell.main_page()->current_key(), QStringLiteral("home"));
    EXPECT_EQ(visible_entries(shell.main_page()),
              QStringList({"home", "pos", "shifts", "inventory", "crm", "debts", "treasury",
                           "vaults", "accounting", "reports", "hr", "audit", "settings"}));

    // F11 on the main page, then logout: the login page keeps the window as it is.
    QTest::keyClick(&shell, Qt::Key_F11);
    EXPECT_FALSE(shell.isFullScreen());
    ui::MessageBoxSeam seam;
    seam.answer_yes();
    shell.main_page()->request_logout();
    EXPECT_EQ(shell.currentWidget(), shell.login_page());
    EXPECT_FALSE(shell.isFullScreen());
    EXPECT_TRUE(shell.login_page()->username()->text().isEmpty());
    EXPECT_TRUE(shell.login_page()->password()->text().isEmpty());
    EXPECT_TRUE(shell.login_page()->username()->hasFocus());

    // A cashier next: full screen again, the till open, a folded sidebar.
    hr::login(QStringLiteral("owner"), QStringLiteral("secret-1"));
    hr::add_user(QStringLiteral("cashier"), QStringLiteral("till-pass"), QStringLiteral("Cashier"));
    hr::logout();
    sign_in(shell, QStringLiteral("cashier"), QStringLiteral("till-pass"));
    EXPECT_EQ(shell.currentWidget(), shell.main_page());
    EXPECT_TRUE(shell.isFullScreen());
    EXPECT_EQ(shell.main_page()->current_key(), QStringLiteral("pos"));
    EXPECT_EQ(visible_entries(shell.main_page()), QStringList({"home", "pos", "shifts"}));
}

// If the first-run dialog is rejected, run_service_steps returns false.
TEST_F(ShellFlow, DecliningTheFirstRunSetupEndsStartUp) {
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    startup::install_service_hooks();
    modal::when_shown<FirstRunDialog>([](FirstRunDialog* d) { d->reject(); });
    EXPECT_FALSE(startup::run_service_steps(app));
}

}  // namespace
