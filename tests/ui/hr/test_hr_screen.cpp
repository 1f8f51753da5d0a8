// The people screen driven as an administrator and a manager would: the
// user list, the user dialog (new, edit keeping the password, refusals shown
// and the dialog left open), suspending and activating, employees,
// attendance durations and branches; pictures in Arabic and English.

#include "ui/hr/people_ui_fixture.h"

#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "modules/hr/branches.h"
#include "modules/hr/employees.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"
#include "ui/hr/hr_dialogs.h"
#include "ui/hr/hr_screen.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace {

using namespace peopleui;

// This is the main branch's uuid, used both to sign the manager into it and to file attendance
// there.
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

class HRScreenTest : public ScreenTest {
protected:
    // Separators are skipped and disabled actions get " (off)" appended, so one list comparison
    // checks texts and enabled state together.
    static QStringList menu_texts(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text() + (a->isEnabled() ? "" : " (off)");
        return out;
    }
    // Actions are looked up by their translated text; the result is nullptr when no action has
    // that text.
    static QAction* action(QMenu* menu, const char* key) {
        for (QAction* a : menu->actions())
            if (a->text() == i18n::tr(QString::fromLatin1(key))) return a;
        return nullptr;
    }
    // Each call reads the stored users afresh, so tests see what was written. An unknown uuid
    // gives a default User.
    static User user(const QString& uuid) {
        for (const User& u : hr::list_users())
            if (u.uuid == uuid) return u;
        return {};
    }
    // This tries a real login with the shared test password, where an AppError means refusal. The
    // session is saved and restored because logging in replaces it.
    static bool can_sign_in(const User& u) {
        const Session saved = session();
        bool ok = true;
        try {
            hr::login(u.username, QString::fromLatin1(testsupport::TEST_PASSWORD));
        } catch (const AppError&) {
            ok = false;
        }
        session() = saved;
        return ok;
    }
};

// The screen's texts here are Arabic, the language the fixture's TearDown restores between tests.
TEST_F(HRScreenTest, TheUserListShowsRoleBranchAndStatus) {
    testsupport::login_as(QStringLiteral("admin"));
    const QString north =
        hr::add_branch(QStringLiteral("North"), QStringLiteral("NO"), QStringLiteral("الشمال"));
    const User cashier = testsupport::create_user(QStringLiteral("cashier"), north);
    // Admin is signed in again before the deactivation and the screen, so the admin's own row is
    // listed too.
    const User admin = testsupport::login_as(QStringLiteral("admin"));
    hr::deactivate_user(cashier.uuid);
    HRScreen screen;
    screen.refresh();
    const int r = find_row(screen.users_table(), cashier.full_name);
    ASSERT_GE(r, 0);
    // The columns are full name, username, role, branch and status.
    EXPECT_EQ(row_texts(screen.users_table(), r),
              (QStringList{cashier.full_name, cashier.username, "كاشير", "الشمال", "موقوف"}));
    // A suspended status is drawn in #ef4444 and the name cell in bold.
    EXPECT_EQ(screen.users_table()->item(r, 4)->foreground().color().name(), "#ef4444");
    EXPECT_TRUE(screen.users_table()->item(r, 0)->font().bold());
    const int a = find_row(screen.users_table(), admin.full_name);
    // An admin with no branch shows a dash in the branch column.
    EXPECT_EQ(row_texts(screen.users_table(), a).mid(2), (QStringList{"مدير النظام", "—", "نشط"}));

    // A suspended user's menu offers exactly edit and activate.
    std::unique_ptr<QMenu> menu(screen.user_menu(r, &screen));
    EXPECT_EQ(menu_texts(menu.get()),
              (QStringList{i18n::tr("hr.edit_user"), i18n::tr("hr.activate_user")}));
    // Activating shows the info box with a check mark prefix and updates the status cell of the
    // same row r in place.
    action(menu.get(), "hr.activate_user")->trigger();
    EXPECT_EQ(last("info"), "✅  " + i18n::tr("hr.activated", {{"name", cashier.full_name}}));
    EXPECT_TRUE(user(cashier.uuid).is_active);
    EXPECT_EQ(screen.users_table()->item(r, 4)->text(), "نشط");
}

TEST_F(HRScreenTest, SuspendingAsksRefusesYourselfAndTheSuspendedCannotSignIn) {
    const User other = testsupport::create_user(QStringLiteral("admin"));
    const User me = testsupport::login_as(QStringLiteral("admin"));
    HRScreen screen;
    screen.refresh();

    // Yourself: refused before any question.
    std::unique_ptr<QMenu> own(
        screen.user_menu(find_row(screen.users_table(), me.full_name), &screen));
    // Suspending yourself raises an alert before any confirm box is shown, and the account stays
    // active.
    action(own.get(), "hr.suspend_user")->trigger();
    EXPECT_EQ(last("alert"), i18n::tr("hr.cannot_suspend_self"));
    EXPECT_TRUE(shown("confirm").isEmpty());
    EXPECT_TRUE(user(me.uuid).is_active);

    // Another administrator: asked; No leaves them, Yes suspends them.
    const int r = find_row(screen.users_table(), other.full_name);
    std::unique_ptr<QMenu> menu(screen.user_menu(r, &screen));
    // The seam answers the next confirm with No, so the first trigger leaves the other
    // administrator active. `answer_yes` then lets the second trigger suspend them.
    boxes.answer_no();
    action(menu.get(), "hr.suspend_user")->trigger();
    EXPECT_EQ(last("confirm"), i18n::tr("hr.suspend_q", {{"name", other.full_name}}));
    EXPECT_TRUE(user(other.uuid).is_active);
    boxes.answer_yes();
    action(menu.get(), "hr.suspend_user")->trigger();
    EXPECT_FALSE(user(other.uuid).is_active);
    EXPECT_EQ(screen.users_table()->item(r, 4)->text(), "موقوف");
    // A suspended account is refused at login.
    EXPECT_FALSE(can_sign_in(other));

    // The last active administrator keeps the role: the service's refusal is
    // shown and the dialog stays open with what was typed.
    for (const User& u : hr::list_users())
        if (u.username == QStringLiteral("root")) hr::deactivate_user(u.uuid);
    // With root deactivated and the other admin suspended, `me` is the last active administrator.
    bool still_open = false;
    // The callback runs inside the dialog's modal loop once it is shown. It tries the manager
    // role, records that the dialog is still visible after the refusal, and rejects to end the
    // loop so `edit_user` returns.
    modal::when_shown<hr_ui::UserDialog>([&](hr_ui::UserDialog* d) {
        d->role_box()->setCurrentIndex(d->role_box()->findData(QStringLiteral("manager")));
        d->save_button()->click();
        still_open = d->isVisible();
        d->reject();
    });
    screen.edit_user(me.uuid);
    EXPECT_TRUE(still_open);
    // The alert carries the service's bilingual error text as it is.
    EXPECT_EQ(last("alert"),
              "لا يمكن تغيير دور آخر مدير نظام نشط / The last active administrator must keep the "
              "administrator role");
    EXPECT_EQ(user(me.uuid).role, "admin");
}

TEST_F(HRScreenTest, TheUserDialogChecksItsFieldsAndAnEditKeepsPasswordAndBranch) {
    testsupport::login_as(QStringLiteral("admin"));
    const QString north = hr::add_branch(QStringLiteral("North"), QStringLiteral("NO"));
    const User cashier = testsupport::login_as(QStringLiteral("cashier"), north);
    const User admin = testsupport::login_as(QStringLiteral("admin"));
    // This sets the cashier's branch to north explicitly, so the edit below can show the branch is
    // kept.
    hr::update_user(cashier.uuid, cashier.full_name, cashier.role, north);

    // New: a new account starts on the first role, administrator.
    hr_ui::UserDialog fresh(nullptr);
    // The role box starts on its first entry, admin.
    EXPECT_EQ(fresh.role_box()->currentData().toString(), "admin");
    // Fields are checked in order: empty name or username gives fill_required, and only once both
    // are filled does a missing password give password_required.
    fresh.save_button()->click();
    EXPECT_EQ(last("alert"), i18n::tr("hr.fill_required"));
    fresh.full_name_edit()->setText(QStringLiteral("سالم"));
    QTest::keyClicks(fresh.username_edit(), QStringLiteral("salem"));
    fresh.save_button()->click();
    EXPECT_EQ(last("alert"), i18n::tr("hr.password_required"));
    // A taken username: the service's words, nothing written, still open.
    const int before = static_cast<int>(hr::list_users().size());
    fresh.username_edit()->setText(cashier.username);
    fresh.password_edit()->setText(QStringLiteral("x-pass-9"));
    // The dialog is shown so that `isVisible()` can prove the refusal left it open.
    fresh.show();
    fresh.save_button()->click();
    EXPECT_EQ(last("alert"), "اسم المستخدم مستخدم بالفعل / This username is already taken");
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_EQ(hr::list_users().size(), before);
    fresh.username_edit()->setText(QStringLiteral("salem"));
    fresh.role_box()->setCurrentIndex(fresh.role_box()->findData(QStringLiteral("cashier")));
    fresh.save_button()->click();
    // With a free username and a password, saving accepts the dialog and adds exactly one user.
    EXPECT_EQ(fresh.result(), QDialog::Accepted);
    EXPECT_EQ(hr::list_users().size(), before + 1);

    // Edit: the name changes; the empty password and the branch stay as they were.
    HRScreen screen;
    screen.refresh();
    // In edit mode the username is shown but disabled, the stored branch is preselected, and the
    // password field is empty.
    modal::when_shown<hr_ui::UserDialog>([&](hr_ui::UserDialog* d) {
        EXPECT_EQ(d->username_edit()->text(), cashier.username);
        EXPECT_FALSE(d->username_edit()->isEnabled());
        EXPECT_EQ(d->branch_box()->currentData().toString(), north);
        EXPECT_TRUE(d->password_edit()->text().isEmpty());
        d->full_name_edit()->setText(QStringLiteral("كاشير الشمال"));
        d->save_button()->click();
    });
    // Emitting the double-click signal on the cashier's row opens the edit dialog the way a user
    // would.
    Q_EMIT screen.users_table()->cellDoubleClicked(
        find_row(screen.users_table(), cashier.full_name), 0);
    const User edited = user(cashier.uuid);
    EXPECT_EQ(edited.full_name, "كاشير الشمال");
    EXPECT_EQ(edited.branch_uuid, north);
    // Signing in with the unchanged test password shows the empty password field did not overwrite
    // it.
    EXPECT_TRUE(can_sign_in(edited));
    EXPECT_GE(find_row(screen.users_table(), QStringLiteral("كاشير الشمال")), 0);
    // Editing another user leaves the session with the admin who is signed in.
    EXPECT_EQ(session().user_uuid.value_or(QString()), admin.uuid);
}

TEST_F(HRScreenTest, EmployeesAttendanceAndBranches) {
    testsupport::login_as(QStringLiteral("manager"), kMain);
    HRScreen screen;
    screen.refresh();

    // Employees: the name is required; the salary is kept to the last decimal.
    hr_ui::EmployeeDialog nameless(nullptr);
    // A name of spaces only counts as missing.
    nameless.full_name_edit()->setText(QStringLiteral("   "));
    nameless.save_button()->click();
    EXPECT_EQ(last("alert"), i18n::tr("hr.employee_name_required"));
    modal::when_shown<hr_ui::EmployeeDialog>([](hr_ui::EmployeeDialog* d) {
        d->full_name_edit()->insert(QStringLiteral("نوري"));
        // 1200.125 must come back as "1,200.125" with the currency, not rounded to two places.
        d->salary_box()->setValue(1200.125);
        d->hire_date_edit()->setDate(QDate(2024, 3, 1));
        d->save_button()->click();
    });
    screen.new_employee_button()->click();
    ASSERT_EQ(screen.employees_table()->rowCount(), 1);
    // An empty position and phone show as dashes.
    EXPECT_EQ(
        row_texts(screen.employees_table(), 0),
        (QStringList{"نوري", "—", "—", "1,200.125 " + i18n::tr("common.currency"), "2024-03-01"}));

    // Attendance: the whole minutes between the two times.
    const QString nouri = hr::list_employees().first().uuid;
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // 08:00 to 16:29:59 is 8 h 29 min 59 s. The seconds are dropped, not rounded, giving 8 h 29.
    db::get_connection().exec(
        "INSERT INTO attendance (uuid, employee_uuid, branch_uuid, check_in, check_out)"
        " VALUES (?, ?, ?, ?, ?)",
        {db::new_uuid(), nouri, kMain, day + "T08:00:00", day + "T16:29:59"});
    screen.attendance_refresh_button()->click();
    ASSERT_EQ(screen.attendance_table()->rowCount(), 1);
    EXPECT_EQ(row_texts(screen.attendance_table(), 0).value(3),
              i18n::tr("hr.hours_minutes", {{"h", 8}, {"m", 29}}));
    // A range from tomorrow to the day after excludes today's row, leaving the table empty.
    screen.attendance_from()->setDate(QDate::currentDate().addDays(1));
    screen.attendance_to()->setDate(QDate::currentDate().addDays(2));
    screen.attendance_refresh_button()->click();
    EXPECT_EQ(screen.attendance_table()->rowCount(), 0);
    // 23:50 to 01:05:30 the next day is 75.5 minutes, shown as 1 h 15. A missing check-out, a
    // missing check-in or an unparseable time gives a dash.
    const struct {
        const char* in;
        const char* out;
        const char* shown;
    } durations[] = {
        {"2024-05-01T23:50:00", "2024-05-02T01:05:30", "1|15"},  // past midnight
        {"2024-05-01T08:00:00", "", "—"},                        // still in
        {"", "2024-05-01T08:00:00", "—"},
        {"not a time", "2024-05-01T08:00:00", "—"},
    };
    for (const auto& d : durations) {
        // "h|m" becomes the translated hours-and-minutes text. A single value is the literal
        // expected text.
        const QStringList hm = QString::fromUtf8(d.shown).split(u'|');
        const QString want =
            hm.size() == 2 ? i18n::tr("hr.hours_minutes", {{"h", hm[0]}, {"m", hm[1]}}) : hm[0];
        EXPECT_EQ(HRScreen::duration_text(QString::fromLatin1(d.in), QString::fromLatin1(d.out)),
                  want)
            << d.in << " " << d.out;
    }

    // Branches: the code in capitals; a taken code refused, nothing written.
    hr_ui::BranchDialog bare(nullptr);
    // A name without a code is refused with name_code_required.
    bare.name_edit()->setText(QStringLiteral("East"));
    bare.save_button()->click();
    EXPECT_EQ(last("alert"), i18n::tr("hr.name_code_required"));
    // The code typed as "east" is stored and listed as "EAST", as the row check below expects.
    modal::when_shown<hr_ui::BranchDialog>([](hr_ui::BranchDialog* d) {
        QTest::keyClicks(d->name_edit(), QStringLiteral("East"));
        d->name_ar_edit()->insert(QStringLiteral("الشرق"));
        QTest::keyClicks(d->code_edit(), QStringLiteral("east"));
        d->save_button()->click();
    });
    screen.new_branch_button()->click();
    const int r = find_row(screen.branches_table(), QStringLiteral("الشرق"));
    ASSERT_GE(r, 0);
    EXPECT_EQ(row_texts(screen.branches_table(), r),
              (QStringList{"الشرق", "EAST", "—", "—", i18n::tr("hr.status_active")}));
    const int branches = screen.branches_table()->rowCount();
    hr_ui::BranchDialog again(nullptr);
    again.show();
    again.name_edit()->setText(QStringLiteral("East 2"));
    // "East" differs from the stored "EAST" only in case, yet it is refused as taken. The dialog
    // stays open and no branch is added.
    again.code_edit()->setText(QStringLiteral("East"));
    again.save_button()->click();
    EXPECT_EQ(last("alert"), "رمز الفرع مستخدم بالفعل / This branch code is already in use");
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(hr::list_branches().size(), branches);
}

TEST_F(HRScreenTest, Pictures) {
    testsupport::login_as(QStringLiteral("admin"));
    const QString north =
        hr::add_branch(QStringLiteral("North"), QStringLiteral("NO"), QStringLiteral("فرع الشمال"));
    testsupport::create_user(QStringLiteral("manager"), north);
    const User off = testsupport::create_user(QStringLiteral("cashier"));
    testsupport::login_as(QStringLiteral("admin"));
    hr::deactivate_user(off.uuid);
    hr::add_employee({.full_name = QStringLiteral("نوري الهادي"),
                      .position = QStringLiteral("أمين مخزن"),
                      .phone = QStringLiteral("0912345678"),
                      .salary = Money::whole(1500),
                      .hire_date = QStringLiteral("2023-09-01")});
    shots::Camera camera;
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        shots::Camera::language(lang);
        HRScreen screen;
        screen.refresh();
        // Tab 0 holds users and tab 1 employees; each picture is cut to the size given.
        camera.take(screen, QStringLiteral("hr_users_") + QLatin1String(lang), QSize(1100, 560));
        screen.tabs()->setCurrentIndex(1);
        camera.take(screen, QStringLiteral("hr_employees_") + QLatin1String(lang),
                    QSize(1100, 460));
        // A dialog opened with a uuid is in edit mode, here for the suspended cashier.
        hr_ui::UserDialog dialog(nullptr, off.uuid);
        camera.take(dialog, QStringLiteral("hr_user_dialog_") + QLatin1String(lang));
    }
}

}  // namespace
