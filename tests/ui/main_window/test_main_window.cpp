// The main window: which entries each role sees, opening screens, the
// rebuild after a change of language, logging out and the backup checks.

#include "core/config.h"
#include "core/db/db.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/backup/backup.h"
#include "support/people.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/nav_button.h"
#include "ui/main_window/screens.h"
#include "ui/main_window/sidebar.h"
#include "ui/widgets/message_box.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A screen offering everything a screen may offer.
class FakeScreen : public QWidget {
    Q_OBJECT
public:
    // Checks MainWindow against sessions opened by the people fixture: the sidebar entries each
    // role sees, the screen it starts on, refusing screens above the role, screen caching and
    // refresh, the rebuild after a language switch, logout, and the backup timers. FakeScreen
    // replaces real screens under chosen keys through set_screen_factory, and FakeScreens puts the
    // earlier factories back when it goes out of scope. A FakeScreen counts how many instances
    // were built and how often each was refreshed. It keeps a cart string through export_state and
    // restore_state, so the language rebuild can be seen carrying a screen's work over.
    FakeScreen() : title(new QLabel(i18n::tr("nav.pos"), this)) { ++built; }
    // Shared by every instance. FakeScreens resets it to zero, so a test counts only its own
    // builds.
    static inline int built = 0;
    int refreshed = 0;
    QString cart;
    QLabel* title;
    // These are Q_INVOKABLE so they can be called by name through Qt's meta-object system.
    Q_INVOKABLE void refresh() { ++refreshed; }
    Q_INVOKABLE QVariant export_state() { return cart; }
    Q_INVOKABLE void restore_state(const QVariant& state) { cart = state.toString(); }
Q_SIGNALS:
    // Whether a window reacts to these signals depends on the screen's key. The navigation test
    // shows that only some screens are wired.
    void navigate(const QString& key);
    void toggle_sidebar();
};

// Puts fake screens under some keys for one test.
class FakeScreens {
public:
    // Keeps each factory that set_screen_factory returns, so the destructor can restore it.
    explicit FakeScreens(const QStringList& keys) {
        FakeScreen::built = 0;
        for (const QString& k : keys)
            saved_.emplace_back(k, set_screen_factory(k, [] { return new FakeScreen; }));
    }
    ~FakeScreens() {
        for (auto& [k, f] : saved_) set_screen_factory(k, f);
    }

private:
    std::vector<std::pair<QString, ScreenFactory>> saved_;
};

QStringList visible_entries(const MainWindow& w) {
    QStringList keys;
    for (NavButton* b : w.sidebar()->buttons())
        if (!b->isHidden()) keys << b->screen_key();
    return keys;
}

// The language test switches to English and left-to-right. TearDown puts back Arabic and
// right-to-left for the tests that follow.
class MainWindowTest : public testsupport::PeopleTest {
protected:
    void TearDown() override {
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PeopleTest::TearDown();
    }
    ui::MessageBoxSeam seam;
};

// For each role and capability setting, the test checks the visible entries, whether the sidebar
// is expanded, its width, the first screen and its active button. A viewer gets nothing, only an
// alert.
TEST_F(MainWindowTest, EachRoleSeesItsEntriesAndStartsOnItsScreen) {
    const QStringList managers{"home",  "pos",      "shifts",  "inventory",  "crm",
                               "debts", "treasury", "vaults",  "accounting", "reports",
                               "hr",    "audit",    "settings"};
    struct Case {
        const char* role;
        bool capabilities;
        QStringList entries;
        bool expanded;
        QString first_screen;
    };
    QStringList admin_with_caps = managers;
    // Insert positions 9 and 10 put tables and then repairs after accounting and before reports.
    admin_with_caps.insert(9, QStringLiteral("tables"));
    admin_with_caps.insert(10, QStringLiteral("repairs"));
    const std::vector<Case> cases = {
        {"admin", false, managers, true, "home"},
        {"manager", false, managers, true, "home"},
        {"admin", true, admin_with_caps, true, "home"},
        {"cashier", false, {"home", "pos", "shifts"}, false, "pos"},
        {"cashier", true, {"home", "pos", "shifts", "tables"}, false, "pos"},
        {"viewer", true, {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + (c.capabilities ? " with tables and repairs" : ""));
        // The settings are written before the window is built, because the tables button exists
        // only when the window was constructed with the capability on.
        save_setting(QStringLiteral("cap_tables"), c.capabilities ? "1" : "0");
        save_setting(QStringLiteral("cap_repairs"), c.capabilities ? "1" : "0");
        // Clearing the seam stops an earlier case's alert from counting in this case.
        seam.clear();
        testsupport::login_as(QString::fromLatin1(c.role));
        MainWindow w;
        EXPECT_EQ(w.sidebar()->button(QStringLiteral("tables")) != nullptr, c.capabilities);
        w.on_login();
        EXPECT_EQ(visible_entries(w), c.entries);
        EXPECT_EQ(w.sidebar_expanded(), c.expanded);
        EXPECT_EQ(w.sidebar()->width(), c.expanded ? SIDEBAR_EXPANDED : SIDEBAR_COLLAPSED);
        EXPECT_EQ(w.current_key(), c.first_screen);
        // An empty first screen marks the viewer case: exactly one no-permission alert and no
        // cached screen.
        if (c.first_screen.isEmpty()) {
            // A viewer may open nothing, not even the till.
            ASSERT_EQ(seam.shown("alert").size(), 1u);
            EXPECT_EQ(seam.shown("alert")[0].message, i18n::tr("nav.no_permission"));
            EXPECT_TRUE(w.cached_keys().isEmpty());
        } else {
            EXPECT_TRUE(seam.shown("alert").empty());
            EXPECT_TRUE(w.sidebar()->button(c.first_screen)->is_active());
        }
    }
}

// A cashier asking for settings gets one alert. The current screen and the stack's widget stay on
// the till, and the refused screen is never built.
TEST_F(MainWindowTest, AScreenAboveTheRoleIsRefusedAndTheCurrentOneStays) {
    testsupport::login_as(QStringLiteral("cashier"));
    MainWindow w;
    w.on_login();
    QWidget* pos = w.stack()->currentWidget();
    w.show_screen(QStringLiteral("settings"));
    EXPECT_EQ(seam.shown("alert").size(), 1u);
    EXPECT_EQ(w.current_key(), QStringLiteral("pos"));
    EXPECT_EQ(w.stack()->currentWidget(), pos);
    EXPECT_EQ(w.screen(QStringLiteral("settings")), nullptr);

    // Opened from another screen, a level-1 screen opens whatever the capabilities.
    w.show_screen(QStringLiteral("unit_types"));
    EXPECT_EQ(w.current_key(), QStringLiteral("unit_types"));
    w.show_screen(QStringLiteral("tables"));
    EXPECT_EQ(w.current_key(), QStringLiteral("tables"));
    EXPECT_EQ(seam.shown("alert").size(), 1u);
    // A screen that is not written yet says so under its own title.
    auto* page = qobject_cast<PlaceholderScreen*>(w.screen(QStringLiteral("tables")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title_key(), QStringLiteral("nav.tables"));
}

// Only fake screens are used here. The test checks screen reuse, refresh counts, which screens'
// signals are connected, and the till folding the sidebar.
TEST_F(MainWindowTest, ScreensAreBuiltOnceRefreshedOnEveryShowAndMayNavigate) {
    FakeScreens fakes({QStringLiteral("home"), QStringLiteral("pos"), QStringLiteral("crm")});
    testsupport::login_as(QStringLiteral("manager"));
    MainWindow w;
    w.on_login();
    auto* home = qobject_cast<FakeScreen*>(w.screen(QStringLiteral("home")));
    ASSERT_NE(home, nullptr);
    w.show_screen(QStringLiteral("crm"));
    w.show_screen(QStringLiteral("home"));
    EXPECT_EQ(w.screen(QStringLiteral("home")), home);
    // Home is refreshed twice, once when on_login shows it and once when it is shown again. Two
    // screens were built, home and crm, since pos is not opened until the navigate below.
    EXPECT_EQ(home->refreshed, 2);
    EXPECT_EQ(FakeScreen::built, 2);

    Q_EMIT home->navigate(QStringLiteral("pos"));
    EXPECT_EQ(w.current_key(), QStringLiteral("pos"));
    EXPECT_TRUE(w.sidebar()->button(QStringLiteral("pos"))->is_active());
    EXPECT_FALSE(w.sidebar()->button(QStringLiteral("home"))->is_active());

    // The till may fold the sidebar away; other screens' signals are not wired.
    auto* pos = qobject_cast<FakeScreen*>(w.screen(QStringLiteral("pos")));
    // The manager starts expanded, so a single toggle from the till leaves the sidebar folded.
    Q_EMIT pos->toggle_sidebar();
    EXPECT_FALSE(w.sidebar_expanded());
    // Navigate signals from pos and crm are ignored, so the current screen stays pos.
    Q_EMIT pos->navigate(QStringLiteral("home"));
    EXPECT_EQ(w.current_key(), QStringLiteral("pos"));
    Q_EMIT qobject_cast<FakeScreen*>(w.screen(QStringLiteral("crm")))->navigate("home");
    EXPECT_EQ(w.current_key(), QStringLiteral("pos"));
}

TEST_F(MainWindowTest, CollapsingKeepsTheToggleAndTheLogoutAndNamesEveryEntry) {
    // Signing in with the main branch uuid makes the branch label show the main branch's Arabic
    // name.
    testsupport::login_as(QStringLiteral("admin"), QString::fromLatin1(config::MAIN_BRANCH_UUID));
    MainWindow w;
    w.on_login();
    Sidebar* bar = w.sidebar();
    EXPECT_EQ(bar->branch_label()->text(), QStringLiteral("  📍 الفرع الرئيسي"));
    EXPECT_EQ(bar->user_label()->text(), session().user->full_name);
    // The avatar shows the first letter of the full name.
    EXPECT_EQ(bar->avatar()->text(), QStringLiteral("T"));  // "Test admin1"
    EXPECT_EQ(bar->role_label()->text(), QStringLiteral("مدير النظام"));

    // When collapsed, only the toggle and logout stay visible among the controls checked. Entry
    // texts hide and the tooltips keep every entry named.
    bar->toggle_button()->click();
    EXPECT_EQ(bar->width(), SIDEBAR_COLLAPSED);
    EXPECT_EQ(bar->toggle_button()->text(), QStringLiteral("☰"));
    EXPECT_FALSE(bar->logout_button()->isHidden());
    EXPECT_TRUE(bar->branch_panel()->isHidden());
    EXPECT_TRUE(bar->user_label()->isHidden());
    NavButton* home = bar->button(QStringLiteral("home"));
    EXPECT_TRUE(home->text_label()->isHidden());
    EXPECT_EQ(home->toolTip(), i18n::tr("nav.home"));
    bar->toggle_button()->click();
    EXPECT_EQ(bar->width(), SIDEBAR_EXPANDED);
    EXPECT_FALSE(home->text_label()->isHidden());

    // Clicking an entry opens its screen.
    QTest::mouseClick(bar->button(QStringLiteral("reports")), Qt::LeftButton);
    EXPECT_EQ(w.current_key(), QStringLiteral("reports"));
}

// After a switch to English, the layout direction and sidebar texts change at once. Every cached
// screen is replaced by a new one carrying its exported state, and the current screen stays home.
TEST_F(MainWindowTest, ALanguageSwitchMirrorsAtOnceAndRebuildsEveryScreenWithItsWork) {
    FakeScreens fakes({QStringLiteral("pos")});
    testsupport::login_as(QStringLiteral("admin"));
    MainWindow w;
    // The window is shown at a fixed size so that the sidebar's x position reflects the layout
    // direction.
    w.resize(1280, 720);
    w.show();
    w.on_login();
    w.show_screen(QStringLiteral("pos"));
    // QPointer becomes null once its widget is deleted. That is how the test observes the old
    // screens being replaced.
    QPointer<FakeScreen> old_pos = qobject_cast<FakeScreen*>(w.screen(QStringLiteral("pos")));
    old_pos->cart = QStringLiteral("3 × tea");
    w.show_screen(QStringLiteral("home"));
    QPointer<QWidget> old_home = w.screen(QStringLiteral("home"));
    EXPECT_GT(w.sidebar()->x(), 0);  // Arabic: the sidebar stands on the right

    i18n::set_language(QStringLiteral("en"));
    EXPECT_EQ(w.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(w.sidebar()->button(QStringLiteral("home"))->text_label()->text(),
              QStringLiteral("Home"));
    EXPECT_EQ(w.sidebar()->logout_button()->toolTip(), QStringLiteral("Log out"));

    // QTRY keeps processing events until both old screens are gone, so they may be deleted after
    // set_language returns.
    QTRY_VERIFY(old_pos.isNull() && old_home.isNull());
    auto* pos = qobject_cast<FakeScreen*>(w.screen(QStringLiteral("pos")));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->cart, QStringLiteral("3 × tea"));
    // The new instance reads its title in the new language because its constructor ran after the
    // switch.
    EXPECT_EQ(pos->title->text(), QStringLiteral("Point of sale"));
    EXPECT_EQ(w.current_key(), QStringLiteral("home"));
    EXPECT_EQ(w.stack()->currentWidget(), w.screen(QStringLiteral("home")));
    QTRY_COMPARE(w.sidebar()->x(), 0);

    i18n::set_language(QStringLiteral("ar"));
    EXPECT_EQ(w.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(w.sidebar()->button(QStringLiteral("home"))->text_label()->text(),
              QStringLiteral("الرئيسية"));
    QTRY_VERIFY(w.sidebar()->x() > 0);
    // The cart must survive a second rebuild, back to Arabic.
    QTRY_COMPARE(qobject_cast<FakeScreen*>(w.screen(QStringLiteral("pos")))->cart,
                 QStringLiteral("3 × tea"));
}

// Answering No to the logout confirm leaves the session and emits nothing. Answering Yes ends the
// session, emits logged_out once, empties the cache and stack, and writes one logout audit row for
// that user.
TEST_F(MainWindowTest, LogoutAsksThenDisposesOfEveryScreenAndTheNextLoginStartsAfresh) {
    testsupport::login_as(QStringLiteral("manager"));
    MainWindow w;
    QSignalSpy out(&w, &MainWindow::logged_out);
    w.on_login();
    w.show_screen(QStringLiteral("crm"));
    QPointer<QWidget> crm = w.screen(QStringLiteral("crm"));
    // Kept to check that the timer object is reused, not recreated, after the next login.
    QTimer* hourly = w.backup_timer();
    ASSERT_NE(hourly, nullptr);

    seam.answer_no();
    w.sidebar()->logout_button()->click();
    EXPECT_TRUE(session().is_logged_in());
    EXPECT_EQ(out.count(), 0);
    ASSERT_EQ(seam.shown("confirm").size(), 1u);
    EXPECT_EQ(seam.shown("confirm")[0].message, i18n::tr("auth.logout") + QStringLiteral("?"));

    // Read before logout, because the session's user is cleared by the logout.
    const QString who = session().user->uuid;
    seam.answer_yes();
    w.sidebar()->logout_button()->click();
    EXPECT_FALSE(session().is_logged_in());
    EXPECT_EQ(out.count(), 1);
    EXPECT_TRUE(crm.isNull());
    EXPECT_TRUE(w.cached_keys().isEmpty());
    EXPECT_EQ(w.stack()->count(), 0);
    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT count(*) FROM audit_logs WHERE action = 'logout'"
                                         " AND user_uuid = ?"),
                          {who})
                  .toInt(),
              1);

    // A cashier after the manager: the cashier's layout, new screens, one timer.
    w.toggle_sidebar();
    w.toggle_sidebar();
    testsupport::login_as(QStringLiteral("cashier"));
    w.on_login();
    EXPECT_EQ(w.current_key(), QStringLiteral("pos"));
    EXPECT_FALSE(w.sidebar_expanded());
    EXPECT_EQ(w.screen(QStringLiteral("crm")), nullptr);
    // The same timer object is reused, and only one timer with the backup interval exists among
    // the window's children.
    EXPECT_EQ(w.backup_timer(), hourly);
    int hourly_timers = 0;
    for (QTimer* t : w.findChildren<QTimer*>())
        if (t->interval() == MainWindow::BACKUP_CHECK_INTERVAL_MS) ++hourly_timers;
    EXPECT_EQ(hourly_timers, 1);

    // And a manager again gets the sidebar back open.
    testsupport::login_as(QStringLiteral("manager"));
    w.on_login();
    EXPECT_TRUE(w.sidebar_expanded());
}

// The backup timers start only at on_login. With automatic backups off, a check does nothing. With
// them on, two checks make one backup, because the second check finds today's backup already
// taken.
TEST_F(MainWindowTest, BackupChecksTakeTodaysBackupOnceAndNeverFail) {
    testsupport::login_as(QStringLiteral("admin"));
    MainWindow w;
    EXPECT_EQ(w.backup_timer(), nullptr);
    w.on_login();
    ASSERT_NE(w.backup_timer(), nullptr);
    EXPECT_TRUE(w.backup_timer()->isActive());
    EXPECT_EQ(w.backup_timer()->interval(), MainWindow::BACKUP_CHECK_INTERVAL_MS);
    EXPECT_TRUE(w.first_backup_check()->isActive());
    EXPECT_TRUE(w.first_backup_check()->isSingleShot());
    EXPECT_EQ(w.first_backup_check()->interval(), MainWindow::FIRST_BACKUP_CHECK_MS);

    save_setting(QStringLiteral("backup_auto_enabled"), QStringLiteral("0"));
    w.check_auto_backup();
    EXPECT_TRUE(backup::list_backups().empty());

    save_setting(QStringLiteral("backup_auto_enabled"), QStringLiteral("1"));
    w.check_auto_backup();
    w.check_auto_backup();
    ASSERT_EQ(backup::list_backups().size(), 1u);
    EXPECT_FALSE(backup::needs_backup_today());

    // A backup folder that cannot be written is swallowed; the next hour tries again.
    for (const auto& b : backup::list_backups()) QFile::remove(b.path);
    const QString dir = backup::get_backup_dir();
    QDir(dir).removeRecursively();
    QFile blocker(dir);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NO_THROW(w.check_auto_backup());
    // The blocking file is removed so that later tests can create the folder.
    QFile::remove(dir);
}

TEST_F(MainWindowTest, TheEventServicesAreLoadedOnceBeforeTheFirstWindow) {
    int loads = 0;
    // The counting loader stands in for the real one. Two windows give one load, and the empty
    // function afterwards clears the replacement.
    MainWindow::set_event_services_loader([&] { ++loads; });
    {
        MainWindow a;
        MainWindow b;
    }
    EXPECT_EQ(loads, 1);
    MainWindow::set_event_services_loader({});
}

}  // namespace

#include "test_main_window.moc"
