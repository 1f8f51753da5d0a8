// The login screen: the branch list, signing in and its refusals, password
// recovery from here, and leaving the program.

#include "core/clock.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "modules/hr/branches.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"
#include "support/people.h"
#include "ui/login/login_screen.h"
#include "ui/login/modal.h"
#include "ui/widgets/message_box.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::TEST_PASSWORD;

// Drives a real LoginScreen with Qt's test helpers against the people fixture's database. It
// checks the branch combo box, the error line, the login_success and exit_confirmed signals, the
// session and the audit_logs row count after each action. SetUp gives every test a freshly shown,
// active screen. TearDown destroys it and puts the language back to Arabic, so a test that
// switches language cannot leak into the next one. Message boxes and modal dialogs are answered
// through seams, so each test sets its answers before it clicks.
int audit_count() {
    return db::get_connection().scalar(QStringLiteral("SELECT count(*) FROM audit_logs")).toInt();
}

// Fixture whose screen exists only between SetUp and TearDown. No user is signed in when a test
// starts, so tests that need an administrator sign in and out themselves.
class LoginScreenTest : public testsupport::PeopleTest {
protected:
    // The test stops at the ASSERT if the window never becomes active, because the key clicks and
    // focus checks later in the file need an active window.
    void SetUp() override {
        PeopleTest::SetUp();
        screen = std::make_unique<LoginScreen>();
        screen->show();
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }
    void TearDown() override {
        // The screen is destroyed before the base fixture's TearDown runs, so the widget is gone
        // before the base fixture tears down what it set up.
        screen.reset();
        // LabelsFollowTheLanguage switches to English. Resetting the language here keeps later
        // tests on Arabic text.
        i18n::set_language(QStringLiteral("ar"));
        PeopleTest::TearDown();
    }
    std::unique_ptr<LoginScreen> screen;
};

// Two branches share one shown name, and only the later one, Beach, is listed. A branch without a
// second name is shown by its first name. A branch switched off by update_branch is left out. The
// main branch is always present.
TEST_F(LoginScreenTest, BranchesAreListedOncePerShownNameTheLaterWinning) {
    // Adding and updating branches is done as an administrator. The logout afterwards leaves the
    // screen in use with nobody signed in.
    testsupport::login_as(QStringLiteral("admin"));
    const QString airport =
        hr::add_branch(QStringLiteral("Airport"), QStringLiteral("AIR"), QStringLiteral("المطار"));
    const QString beach =
        hr::add_branch(QStringLiteral("Beach"), QStringLiteral("BCH"), QStringLiteral("المطار"));
    const QString center = hr::add_branch(QStringLiteral("Center"), QStringLiteral("CTR"));
    const QString depot =
        hr::add_branch(QStringLiteral("Depot"), QStringLiteral("DEP"), QStringLiteral("المستودع"));
    hr::update_branch(depot, QStringLiteral("Depot"), QStringLiteral("المستودع"), QString(),
                      QString(), false);
    testsupport::logout();
    // Airport exists only so that its shown name collides with Beach's. Its uuid must not appear
    // in the list.
    Q_UNUSED(airport);

    // Becoming visible again reloads the list.
    screen->hide();
    // Hiding and showing the screen is what triggers the reload here; no explicit reload_branches
    // call is made.
    screen->show();
    QComboBox* list = screen->branch();
    // Worked count: Airport and Beach collapse to one entry, Center gives one, the main branch
    // gives one, and Depot is dropped, so 3.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), QStringLiteral("المطار"));
    EXPECT_EQ(list->itemData(0).toString(), beach);
    EXPECT_EQ(list->itemText(1), QStringLiteral("Center"));
    EXPECT_EQ(list->itemData(1).toString(), center);
    EXPECT_EQ(list->itemText(2), QStringLiteral("الفرع الرئيسي"));
    EXPECT_EQ(list->itemData(2).toString(), QString::fromLatin1(config::MAIN_BRANCH_UUID));
}

// Each refusal leaves its own text in the error line and nobody signed in. Only the attempts that
// reach the login check are audited.
TEST_F(LoginScreenTest, RefusalsShowTheirMessageAndNobodyIsSignedIn) {
    const User cashier = testsupport::create_user(QStringLiteral("cashier"));
    // A second cashier is created and then deactivated by an administrator, which gives the
    // "suspended" case.
    const User suspended = testsupport::create_user(QStringLiteral("cashier"));
    testsupport::login_as(QStringLiteral("admin"));
    hr::deactivate_user(suspended.uuid);
    testsupport::logout();
    const QString pass = QString::fromLatin1(TEST_PASSWORD);

    QSignalSpy success(screen.get(), &LoginScreen::login_success);
    struct Case {
        const char* name;
        QString username, password, message;
        bool audited;
    };
    // Blank or spaces-only input is stopped by the screen itself, so no audit row is written. The
    // unknown user, the wrong password and the suspended account all reach the login and each add
    // an audit row.
    const std::vector<Case> cases = {
        {"no password", cashier.username, QString(), i18n::tr("login.enter_both"), false},
        {"only spaces for a name", QStringLiteral("   "), pass, i18n::tr("login.enter_both"),
         false},
        {"unknown user", QStringLiteral("ghost"), pass, QString::fromUtf16(hr::MSG_NO_SUCH_USER),
         true},
        {"wrong password", cashier.username, QStringLiteral("nope-nope"),
         QString::fromUtf16(hr::MSG_WRONG_PASSWORD), true},
        {"suspended", suspended.username, pass, QString::fromUtf16(hr::MSG_SUSPENDED), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The audit count is read before every attempt, so that each case is judged only by the
        // rows its own click adds.
        const int audits = audit_count();
        screen->username()->setText(c.username);
        screen->password()->setText(c.password);
        screen->sign_in_button()->click();
        EXPECT_EQ(screen->error_line()->text(), c.message);
        EXPECT_EQ(audit_count() > audits, c.audited);
        EXPECT_FALSE(session().is_logged_in());
    }
    EXPECT_EQ(success.count(), 0);

    // A branch closed after the list was shown (from another till) is refused.
    const QString branch = db::new_uuid();
    // The branch is inserted straight into the table, then listed and chosen, and only then
    // switched off. The screen's list is still stale when the click happens, like a branch closed
    // from another till.
    db::get_connection().exec(QStringLiteral("INSERT INTO branches (uuid, name, code, is_active)"
                                             " VALUES (?, 'Kiosk', 'KSK', 1)"),
                              {branch});
    screen->reload_branches();
    screen->branch()->setCurrentIndex(screen->branch()->findData(branch));
    db::get_connection().exec(QStringLiteral("UPDATE branches SET is_active = 0 WHERE uuid = ?"),
                              {branch});
    screen->username()->setText(cashier.username);
    screen->password()->setText(pass);
    screen->sign_in_button()->click();
    EXPECT_EQ(screen->error_line()->text(), QString::fromUtf16(hr::MSG_BRANCH_UNAVAILABLE));
    EXPECT_FALSE(session().is_logged_in());
    EXPECT_EQ(success.count(), 0);

    // A failure that is not a refusal gets the general message.
    db::get_connection().exec(QStringLiteral("ALTER TABLE users RENAME TO users_gone"));
    screen->username()->setText(cashier.username);
    screen->password()->setText(pass);
    screen->sign_in_button()->click();
    EXPECT_EQ(screen->error_line()->text(), i18n::tr("login.error"));
    db::get_connection().exec(QStringLiteral("ALTER TABLE users_gone RENAME TO users"));
}

// Pressing Return in the password field signs in. Leading spaces in the name are trimmed, a stale
// error is cleared, and the chosen branch ends up in the session.
TEST_F(LoginScreenTest, EnterInThePasswordSignsInWithTheChosenBranch) {
    testsupport::login_as(QStringLiteral("admin"));
    const QString center = hr::add_branch(QStringLiteral("Center"), QStringLiteral("CTR"));
    testsupport::logout();
    const User cashier = testsupport::create_user(QStringLiteral("cashier"));
    screen->reload_branches();
    screen->branch()->setCurrentIndex(screen->branch()->findData(center));
    screen->error_line()->setText(QStringLiteral("old error"));

    QSignalSpy success(screen.get(), &LoginScreen::login_success);
    // Two leading spaces are typed before the name. The session username must still equal the bare
    // name, which shows that the input is trimmed.
    QTest::keyClicks(screen->username(), QStringLiteral("  ") + cashier.username);
    QTest::keyClicks(screen->password(), QString::fromLatin1(TEST_PASSWORD));
    QTest::keyClick(screen->password(), Qt::Key_Return);
    EXPECT_EQ(success.count(), 1);
    EXPECT_TRUE(screen->error_line()->text().isEmpty());
    ASSERT_TRUE(session().is_logged_in());
    EXPECT_EQ(session().user->username, cashier.username);
    EXPECT_EQ(session().branch_uuid.value_or(QString()), center);
}

// Exit asks for confirmation. Answering No emits nothing, and answering Yes emits exit_confirmed
// once. Both clicks show a confirm box.
TEST_F(LoginScreenTest, LeavingAsksFirst) {
    ui::MessageBoxSeam seam;
    QSignalSpy leaving(screen.get(), &LoginScreen::exit_confirmed);
    seam.answer_no();
    screen->exit_button()->click();
    EXPECT_EQ(leaving.count(), 0);
    seam.answer_yes();
    screen->exit_button()->click();
    EXPECT_EQ(leaving.count(), 1);
    ASSERT_EQ(seam.shown("confirm").size(), 2u);
    EXPECT_EQ(seam.shown("confirm")[0].message, i18n::tr("login.exit_confirm"));
}

// A successful recovery started from the login screen shows an info box, empties the password and
// error fields, and makes the new password usable for login.
TEST_F(LoginScreenTest, ARecoveredPasswordIsAnnouncedAndTheFormIsReadyForIt) {
    const User admin = testsupport::create_user(QStringLiteral("admin"));
    const recovery::KeyPair keys = recovery::generate_key_pair();
    const QString device = QStringLiteral("AAAA-BBBB-CCCC-DDDD");
    // The options are the device text, empty vendor details and the public key. The code below is
    // signed for this same device and today's local date.
    screen->set_recovery_options({device, {}, keys.public_key});
    screen->password()->setText(QStringLiteral("forgotten"));
    screen->error_line()->setText(QString::fromUtf16(hr::MSG_WRONG_PASSWORD));

    ui::MessageBoxSeam seam;
    const QString code = recovery::sign_code(keys.private_pem, device, clock_::today_local());
    // The forgot button opens the dialog modally and the click does not return until it closes.
    // For that reason the form is filled and submitted by a callback registered beforehand.
    modal::when_shown<RecoveryDialog>([&](RecoveryDialog* d) {
        d->code_edit()->setText(code);
        d->account()->setCurrentIndex(d->account()->findData(admin.uuid));
        d->new_password_edit()->setText(QStringLiteral("brand-new"));
        d->confirm_edit()->setText(QStringLiteral("brand-new"));
        d->set_button()->click();
    });
    screen->forgot_button()->click();

    ASSERT_EQ(seam.shown("info").size(), 1u);
    EXPECT_EQ(seam.shown("info")[0].message, i18n::tr("login.password_set"));
    EXPECT_TRUE(screen->password()->text().isEmpty());
    EXPECT_TRUE(screen->error_line()->text().isEmpty());
    EXPECT_NO_THROW(hr::login(admin.username, QStringLiteral("brand-new")));
}

// The button text and placeholder change after set_language without rebuilding the screen.
TEST_F(LoginScreenTest, LabelsFollowTheLanguage) {
    EXPECT_EQ(screen->sign_in_button()->text(), i18n::tr("login.sign_in"));
    i18n::set_language(QStringLiteral("en"));
    EXPECT_EQ(screen->sign_in_button()->text(), QStringLiteral("Sign in"));
    EXPECT_EQ(screen->username()->placeholderText(), QStringLiteral("Enter your username"));
}

}  // namespace
