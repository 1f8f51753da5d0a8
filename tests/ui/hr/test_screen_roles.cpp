// Who may do what on the people, audit and routing screens: for each action,
// a cashier, a manager and an administrator, allowed or refused both by the
// service and by the screen (the control hidden or disabled).

#include "ui/hr/people_ui_fixture.h"

#include "core/errors.h"
#include "core/session/session.h"
#include "modules/audit/audit.h"
#include "modules/hr/branches.h"
#include "modules/hr/employees.h"
#include "modules/hr/users.h"
#include "modules/printing/printer_rules.h"
#include "modules/printing/printers.h"
#include "ui/hr/hr_dialogs.h"
#include "ui/hr/hr_screen.h"
#include "ui/main_window/nav_items.h"
#include "ui/routing/routing_rules_editor.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace peopleui;

// The records every action works on, created once by an administrator before the role loop, so
// each role acts on the same cashier, administrator and printer.
struct Targets {
    User admin;    // another administrator
    User cashier;  // a cashier
    QString printer;
};

// One row of the table: the role check `least`, a probe of what the screen offers and a service
// call. The test expects `offered` to return true, and `call` not to throw, exactly when
// session().can(least) holds for the signed-in role.
struct Action {
    const char* name;
    const char* least;  // the lowest role allowed
    // What the screen offers to the signed-in role.
    std::function<bool(const Targets&)> offered;
    // The service call; throws PermissionError when refused.
    std::function<void(const Targets&)> call;
};

// Finds the target's row in the users table by its full name.
int row_of(HRScreen& screen, const User& u) { return find_row(screen.users_table(), u.full_name); }

// Refreshes first, because the screen may have been built before the target was created. It then
// counts only non-separator entries, so index 0 is the first real menu entry and 1 the second.
// QList::value returns a null pointer past the end, so a missing entry reads as not enabled.
bool menu_enabled(HRScreen& screen, const User& u, int index) {
    screen.refresh();
    // The menu is owned here and deleted on return.
    std::unique_ptr<QMenu> menu(screen.user_menu(row_of(screen, u), &screen));
    QList<QAction*> actions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) actions << a;
    return actions.value(index) && actions.value(index)->isEnabled();
}

// Shared by every call of fresh(), so names never repeat within a run.
int counter = 0;
// Appends the next counter value, e.g. fresh("u") gives "u1" and then "u2". Each allowed role can
// then add a user or branch without hitting a name it already used.
QString fresh(const char* stem) { return QString::fromLatin1(stem) + QString::number(++counter); }

class ScreenRoles : public ScreenTest {};

TEST_F(ScreenRoles, EachActionForACashierAManagerAndAnAdministrator) {
    const std::vector<Action> actions = {
        {"new user", "manager",
         [](const Targets&) { return HRScreen().new_user_button()->isEnabled(); },
         [](const Targets&) {
             // A new username on every call, since this runs once for each role that is allowed.
             hr::add_user(fresh("u"), QStringLiteral("pw-123456"), QStringLiteral("U"),
                          QStringLiteral("cashier"));
         }},
        {"new administrator", "admin",
         [](const Targets&) {
             // Opened with no user, this is the form for a new user. findData must find "admin"
             // for item() to return an entry; what the role decides is whether that item is
             // enabled.
             hr_ui::UserDialog d(nullptr);
             auto* model = qobject_cast<QStandardItemModel*>(d.role_box()->model());
             return model->item(d.role_box()->findData(QStringLiteral("admin")))->isEnabled();
         },
         [](const Targets&) {
             hr::add_user(fresh("a"), QStringLiteral("pw-123456"), QStringLiteral("A"),
                          QStringLiteral("admin"));
         }},
        {"edit a cashier", "manager",
         [](const Targets& t) {
             HRScreen s;
             return menu_enabled(s, t.cashier, 0);
         },
         [](const Targets& t) {
             // Rewrites the cashier with the same name and role, so an allowed call leaves nothing
             // different for the next action.
             hr::update_user(t.cashier.uuid, t.cashier.full_name, QStringLiteral("cashier"), {});
         }},
        {"suspend a cashier", "manager",
         [](const Targets& t) {
             HRScreen s;
             return menu_enabled(s, t.cashier, 1);
         },
         [](const Targets& t) {
             // Suspends and then reactivates, leaving the cashier active for the next role. A
             // refusal throws at deactivate, before activate runs.
             hr::deactivate_user(t.cashier.uuid);
             hr::activate_user(t.cashier.uuid);
         }},
        {"edit an administrator", "admin",
         [](const Targets& t) {
             HRScreen s;
             return menu_enabled(s, t.admin, 0);
         },
         [](const Targets& t) {
             // Same name and role again, so the other administrator stays unchanged across roles.
             hr::update_user(t.admin.uuid, t.admin.full_name, QStringLiteral("admin"), {});
         }},
        {"suspend an administrator", "admin",
         [](const Targets& t) {
             HRScreen s;
             return menu_enabled(s, t.admin, 1);
         },
         [](const Targets& t) {
             // As with the cashier, the administrator ends active whether the call was allowed or
             // refused.
             hr::deactivate_user(t.admin.uuid);
             hr::activate_user(t.admin.uuid);
         }},
        {"set another user's password", "admin",
         [](const Targets& t) {
             // Opened on an existing user, the password field is enabled only for roles allowed to
             // set it.
             return hr_ui::UserDialog(nullptr, t.cashier.uuid).password_edit()->isEnabled();
         },
         [](const Targets& t) {
             hr::update_user(t.cashier.uuid, t.cashier.full_name, QStringLiteral("cashier"), {},
                             QString::fromLatin1(testsupport::TEST_PASSWORD));
         }},
        {"new employee", "manager",
         [](const Targets&) { return HRScreen().new_employee_button()->isEnabled(); },
         [](const Targets&) { hr::add_employee({.full_name = QStringLiteral("E")}); }},
        {"new branch", "manager",
         [](const Targets&) { return HRScreen().new_branch_button()->isEnabled(); },
         [](const Targets&) { hr::add_branch(QStringLiteral("B"), fresh("B")); }},
        {"open the people and audit screens", "manager",
         [](const Targets&) {
             // Reads the navigation levels rather than building the screens: both entries must
             // need no more than the session's role level.
             const int level = session().role_level;
             return required_level(QStringLiteral("hr")) <= level &&
                    required_level(QStringLiteral("audit")) <= level;
         },
         [](const Targets&) { audit::list_logs_page({}); }},
        {"change what a printer prints", "manager",
         [](const Targets& t) {
             RoutingRulesEditor editor;
             editor.show_printer(t.printer);
             return editor.add_button()->isEnabled();
         },
         [](const Targets& t) {
             // Saves, deactivates and deletes a rule, so an allowed role leaves the printer with
             // no new rule.
             const QString uuid = printer_rules::save_rule({.printer_uuid = t.printer});
             printer_rules::set_active(uuid, false);
             printer_rules::delete_rule(uuid);
         }},
    };

    // The targets include an administrator, which only an administrator may create.
    testsupport::login_as(QStringLiteral("admin"));
    Targets t;
    t.printer = printers::add_printer(QStringLiteral("Bar"), QStringLiteral("BAR-1"));
    t.admin = testsupport::create_user(QStringLiteral("admin"));
    t.cashier = testsupport::create_user(QStringLiteral("cashier"));

    // The cashier runs first, so the earliest pass is the one where the most actions must be
    // refused.
    for (const char* role : {"cashier", "manager", "admin"}) {
        testsupport::login_as(QString::fromLatin1(role));
        for (const Action& a : actions) {
            SCOPED_TRACE(std::string(role) + ": " + a.name);
            // One answer decides both expectations, so the screen and the service must agree for
            // every action and role.
            const bool allowed = session().can(QString::fromLatin1(a.least));
            EXPECT_EQ(a.offered(t), allowed);
            if (allowed)
                EXPECT_NO_THROW(a.call(t));
            else
                EXPECT_THROW(a.call(t), PermissionError);
        }
    }
}

TEST_F(ScreenRoles, TheRefusalsReachTheUserAsMessages) {
    // A manager who still gets at an administrator (a list read before a
    // change of role, say) sees the service's refusal, not a silent failure.
    const User admin = testsupport::create_user(QStringLiteral("admin"));
    testsupport::login_as(QStringLiteral("manager"));
    // Built after the sign-in, so the manager's view is the one that lists the administrator.
    HRScreen screen;
    screen.refresh();
    const User* listed = screen.user_at(row_of(screen, admin));
    ASSERT_NE(listed, nullptr);
    // Confirms the question asked before suspending, so the request reaches the service and meets
    // its refusal.
    boxes.answer_yes();
    screen.set_active(*listed, false);
    EXPECT_EQ(last("alert"), "هذه العملية تتطلب صلاحية: admin");
    // Looked up again after the refusal: the administrator is still active.
    EXPECT_TRUE(screen.user_at(row_of(screen, admin))->is_active);
}

}  // namespace
