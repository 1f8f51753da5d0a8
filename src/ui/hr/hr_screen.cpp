/*
 * Builds the people screen as four tabs, each a head row over a SmartTable, and fills each table
 * from its hr service through a load_* method. The constructor creates every page before it
 * enables or disables the new buttons by the manager permission, since those buttons only exist
 * once the pages are built. users_list_ keeps the last users read; each table row carries its
 * record's uuid, and user_at maps a row back to its User through it for the context menu and the
 * double-click. Every service call that throws is caught and shown in an alert, leaving the table
 * as it was.
 */
#include "ui/hr/hr_screen.h"

#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "modules/hr/attendance.h"
#include "modules/hr/branches.h"
#include "modules/hr/employees.h"
#include "modules/hr/users.h"
#include "ui/hr/hr_dialogs.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/format/format.h"

#include <QAction>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kGreen = QStringLiteral("#10B981");
const QString kRed = QStringLiteral("#EF4444");
const QString kDash = QStringLiteral("—");

// Shows the dash for empty text, so blank optional fields read as missing rather than as empty
// cells.
QString or_dash(const QString& text) { return text.isEmpty() ? kDash : text; }

// Puts a tab's optional head widget, a toolbar for the table and the table itself on one page.
// Head and table are reparented to the page, so callers build them without a parent. The table
// gets stretch factor 1 and takes the spare height.
QWidget* page_with(QWidget* parent, QWidget* head, SmartTable* table, const QString& title) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    if (head) {
        head->setParent(page);
        column->addWidget(head);
    }
    table->setParent(page);
    column->addWidget(new TableToolbar(table, title, true, true, page));
    column->addWidget(table, 1);
    return page;
}

// Translates the key, then gives the button the btn_primary object name and a 38-pixel minimum
// height; all three new buttons are made here.
QPushButton* primary(const char* key, QWidget* parent) {
    auto* b = new QPushButton(i18n::tr(QString::fromLatin1(key)), parent);
    b->setObjectName(QStringLiteral("btn_primary"));
    b->setMinimumHeight(38);
    return b;
}

// Date picker with a calendar popup showing day/month/year, used for both ends of the attendance
// range.
QDateEdit* date_box(const QDate& date, QWidget* parent) {
    auto* box = new QDateEdit(date, parent);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    box->setMinimumHeight(36);
    return box;
}

}  // namespace

HRScreen::HRScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hr_screen"));
    // Takes the layout direction from the current language, so a right-to-left language mirrors
    // the whole screen.
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);
    column->addWidget(new PageTitle(i18n::tr(QStringLiteral("hr.title")),
                                    i18n::tr(QStringLiteral("hr.subtitle")), this));
    // tabs_ must exist before the page builders run, because page_with makes each page a child of
    // it.
    tabs_ = new QTabWidget(this);
    column->addWidget(tabs_, 1);
    tabs_->addTab(users_page(), i18n::tr(QStringLiteral("hr.tab_users")));
    tabs_->addTab(employees_page(), i18n::tr(QStringLiteral("hr.tab_employees")));
    tabs_->addTab(attendance_page(), i18n::tr(QStringLiteral("hr.tab_attendance")));
    tabs_->addTab(branches_page(), i18n::tr(QStringLiteral("hr.tab_branches")));

    // Runs after all four pages are built, since the page builders create new_user_, new_employee_
    // and new_branch_. The attendance refresh button is not touched and stays enabled.
    const bool manager = session().can(QStringLiteral("manager"));
    for (QPushButton* b : {new_user_, new_employee_, new_branch_}) b->setEnabled(manager);
}

// ---- users ------------------------------------------------------------------

QWidget* HRScreen::users_page() {
    // Created without a parent; page_with reparents it.
    auto* head = new QWidget();
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    new_user_ = primary("hr.new_user_btn", head);
    auto* hint = new QLabel(i18n::tr(QStringLiteral("hr.hint")), head);
    // Plain text, so the translated hint is never read as rich text.
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color:#64748B;"));
    row->addWidget(new_user_);
    row->addWidget(hint, 1);

    users_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.name")), i18n::tr(QStringLiteral("hr.username")),
         i18n::tr(QStringLiteral("hr.role")), i18n::tr(QStringLiteral("common.branch")),
         i18n::tr(QStringLiteral("common.status"))});
    users_->setObjectName(QStringLiteral("users_table"));
    users_->stretch_col(0);
    users_->stretch_col(1);
    users_->setColumnWidth(2, 130);
    users_->setColumnWidth(3, 140);
    users_->setColumnWidth(4, 100);
    users_->verticalHeader()->setDefaultSectionSize(42);
    users_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click below the last row (rowAt gives -1) opens nothing. A row whose uuid matches no
    // loaded user gives no menu either. Otherwise the menu lives only for the blocking exec, and
    // the unique_ptr deletes it afterwards.
    connect(users_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = users_->rowAt(at.y());
        if (row < 0) return;
        std::unique_ptr<QMenu> menu(user_menu(row, this));
        if (menu) menu->exec(users_->viewport()->mapToGlobal(at));
    });
    // Double-click opens the editor only when may_change allows it, the same rule that disables
    // Edit in the menu.
    connect(users_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const User* u = user_at(row); u && may_change(*u)) edit_user(u->uuid);
    });
    // An empty uuid makes the dialog create a new user.
    connect(new_user_, &QPushButton::clicked, this, [this] { edit_user(QString()); });
    return page_with(tabs_, head, users_, i18n::tr(QStringLiteral("hr.tab_users")));
}

// Needs the manager permission for any account, and the admin permission as well when the
// account's role is admin. For example, a manager without admin may change a non-admin account but
// not an admin one.
bool HRScreen::may_change(const User& user) {
    const Session& s = session();
    if (!s.can(QStringLiteral("manager"))) return false;
    return user.role != QStringLiteral("admin") || s.can(QStringLiteral("admin"));
}

// Matches the uuid stored in the row's data against users_list_ instead of using the row index, so
// it does not rely on table rows staying in list order. The returned pointer points into
// users_list_, and the next load_users replaces it.
const User* HRScreen::user_at(int row) const {
    const QString uuid = users_->get_data(row).toString();
    for (const User& u : users_list_)
        if (u.uuid == uuid) return &u;
    return nullptr;
}

QMenu* HRScreen::user_menu(int row, QWidget* parent) {
    const User* found = user_at(row);
    if (!found) return nullptr;
    // Copied, because an action can run set_active, whose load_users replaces users_list_ and
    // would leave found dangling. The lambdas capture this copy by value.
    const User user = *found;
    const bool allowed = may_change(user);
    auto* menu = new QMenu(parent);
    menu->setLayoutDirection(i18n::get_direction());
    QAction* edit = menu->addAction(i18n::tr(QStringLiteral("hr.edit_user")));
    // When may_change refuses, the actions are shown disabled rather than left out.
    edit->setEnabled(allowed);
    connect(edit, &QAction::triggered, this, [this, user] { edit_user(user.uuid); });
    menu->addSeparator();
    QAction* status =
        menu->addAction(user.is_active ? i18n::tr(QStringLiteral("hr.suspend_user"))
                                       : i18n::tr(QStringLiteral("hr.activate_user")));
    status->setEnabled(allowed);
    // The label and the action follow the status when the menu opens: an active user gets suspend,
    // an inactive one activate.
    connect(status, &QAction::triggered, this, [this, user] { set_active(user, !user.is_active); });
    return menu;
}

void HRScreen::edit_user(const QString& uuid) {
    // The dialog reads the user in its constructor. If that failed, it has already shown an alert,
    // so it is not opened.
    hr_ui::UserDialog dialog(this, uuid);
    if (!dialog.loaded()) return;
    // Only a save (Accepted) reloads the list; cancelling leaves it as it is.
    if (dialog.exec() == QDialog::Accepted) load_users();
}

void HRScreen::set_active(const User& user, bool active) {
    // Only suspension is checked here. The signed-in user cannot suspend their own account, and
    // any other suspension asks for confirmation with the user's name. Activation goes straight to
    // the service.
    if (!active) {
        const Session& s = session();
        // user_uuid is optional; when it is unset, the self check is skipped.
        if (s.user_uuid && *s.user_uuid == user.uuid) {
            ui::alert(this, i18n::tr(QStringLiteral("hr.cannot_suspend_self")));
            return;
        }
        if (!ui::confirm(this, i18n::tr(QStringLiteral("hr.suspend_q"),
                                        {{QStringLiteral("name"), user.full_name}})))
            return;
    }
    try {
        if (active)
            hr::activate_user(user.uuid);
        else
            hr::deactivate_user(user.uuid);
    } catch (const std::exception& e) {
        // A refusal from the service is shown, and the list is not reloaded.
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // Reloads before the success message, so the table already shows the new status behind it.
    // Suspension shows no message.
    load_users();
    if (active)
        ui::info(this,
                 QStringLiteral("✅  ") + i18n::tr(QStringLiteral("hr.activated"),
                                                  {{QStringLiteral("name"), user.full_name}}));
}

void HRScreen::load_users() {
    // On failure, users_list_ and the table keep the previous load.
    try {
        users_list_ = hr::list_users();
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // populate_start and populate_end bracket every refill of a SmartTable in this file.
    users_->populate_start();
    for (const User& u : users_list_) {
        // The uuid goes in as the row's key and again as cell 0's data, which user_at reads back.
        const int r = users_->add_row({}, u.uuid);
        users_->set_cell(r, 0, u.full_name, QString(), true);
        users_->set_cell(r, 1, u.username);
        users_->set_cell(r, 2, ROLE_LABELS.label(u.role));
        users_->set_cell(r, 3, or_dash(u.branch_name));
        // Status text is colored by activity: kGreen when active, kRed when suspended.
        users_->set_cell(
            r, 4,
            i18n::tr(u.is_active ? QStringLiteral("hr.active") : QStringLiteral("hr.suspended")),
            u.is_active ? kGreen : kRed);
        users_->set_data(r, 0, u.uuid);
    }
    users_->populate_end();
}

// ---- employees ----------------------------------------------------------------

QWidget* HRScreen::employees_page() {
    auto* head = new QWidget();
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    new_employee_ = primary("hr.new_employee_btn", head);
    row->addWidget(new_employee_);
    row->addStretch(1);
    employees_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.name")), i18n::tr(QStringLiteral("hr.position")),
         i18n::tr(QStringLiteral("common.phone")), i18n::tr(QStringLiteral("hr.salary")),
         i18n::tr(QStringLiteral("hr.hire_date"))});
    employees_->setObjectName(QStringLiteral("employees_table"));
    employees_->stretch_col(0);
    // Employees can only be added from here; a saved dialog triggers a reload.
    connect(new_employee_, &QPushButton::clicked, this, [this] {
        hr_ui::EmployeeDialog dialog(this);
        if (dialog.exec() == QDialog::Accepted) load_employees();
    });
    return page_with(tabs_, head, employees_, i18n::tr(QStringLiteral("hr.tab_employees")));
}

void HRScreen::load_employees() {
    QList<Employee> list;
    try {
        list = hr::list_employees();
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // The currency label is translated once per load and passed with each salary to fmt_amount.
    const QString currency = i18n::tr(QStringLiteral("common.currency"));
    employees_->populate_start();
    for (const Employee& e : list)
        employees_->add_row({e.full_name, or_dash(e.position), or_dash(e.phone),
                             fmt_amount(e.salary, currency), e.hire_date.left(10)},
                            e.uuid);
    employees_->populate_end();
}

// ---- attendance -------------------------------------------------------------

QWidget* HRScreen::attendance_page() {
    auto* head = new QWidget();
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    // The range starts as the last seven days up to today. It is read only when load_attendance
    // runs.
    const QDate today = QDate::currentDate();
    from_ = date_box(today.addDays(-7), head);
    to_ = date_box(today, head);
    attendance_refresh_ = new QPushButton(i18n::tr(QStringLiteral("common.refresh")), head);
    attendance_refresh_->setMinimumHeight(36);
    row->addWidget(new QLabel(i18n::tr(QStringLiteral("common.from_label")), head));
    row->addWidget(from_);
    row->addWidget(new QLabel(i18n::tr(QStringLiteral("common.to_label")), head));
    row->addWidget(to_);
    row->addWidget(attendance_refresh_);
    row->addStretch(1);
    attendance_ = new SmartTable(
        {i18n::tr(QStringLiteral("hr.employee")), i18n::tr(QStringLiteral("hr.clock_in")),
         i18n::tr(QStringLiteral("hr.clock_out")), i18n::tr(QStringLiteral("hr.duration"))});
    attendance_->setObjectName(QStringLiteral("attendance_table"));
    attendance_->stretch_col(0);
    // Attendance reloads only through this button or refresh(), not when a date changes.
    connect(attendance_refresh_, &QPushButton::clicked, this, [this] { load_attendance(); });
    return page_with(tabs_, head, attendance_, i18n::tr(QStringLiteral("hr.tab_attendance")));
}

QString HRScreen::duration_text(const QString& check_in, const QString& check_out) {
    // Only the first 19 characters are parsed, so anything after the seconds, such as fractions or
    // an offset, is dropped.
    const QDateTime in = QDateTime::fromString(check_in.left(19), Qt::ISODate);
    const QDateTime out = QDateTime::fromString(check_out.left(19), Qt::ISODate);
    // An open shift with no check-out yet, or an unparsable time, gets the dash here.
    if (check_in.isEmpty() || check_out.isEmpty() || !in.isValid() || !out.isValid()) return kDash;
    // For example, 09:00:00 to 17:45:30 on the same day is 31530 seconds, which is 525 minutes,
    // shown with h=8 and m=45.
    const qint64 minutes = in.secsTo(out) / 60;  // whole minutes, the rest dropped
    return i18n::tr(QStringLiteral("hr.hours_minutes"),
                    {{QStringLiteral("h"), minutes / 60}, {QStringLiteral("m"), minutes % 60}});
}

void HRScreen::load_attendance() {
    QList<QVariantMap> rows;
    try {
        // Both range ends are sent as yyyy-MM-dd strings taken from the date boxes.
        rows = hr::get_attendance(QString(), from_->date().toString(QStringLiteral("yyyy-MM-dd")),
                                  to_->date().toString(QStringLiteral("yyyy-MM-dd")));
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    attendance_->populate_start();
    for (const QVariantMap& m : rows) {
        const QString in = m.value(QStringLiteral("check_in")).toString();
        const QString out = m.value(QStringLiteral("check_out")).toString();
        // Missing times show the dash instead of going through fmt_datetime. The row key is the
        // record's uuid from the map.
        attendance_->add_row({or_dash(m.value(QStringLiteral("employee_name")).toString()),
                              in.isEmpty() ? kDash : fmt_datetime(in),
                              out.isEmpty() ? kDash : fmt_datetime(out), duration_text(in, out)},
                             m.value(QStringLiteral("uuid")));
    }
    attendance_->populate_end();
}

// ---- branches ---------------------------------------------------------------

QWidget* HRScreen::branches_page() {
    auto* head = new QWidget();
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    new_branch_ = primary("hr.new_branch_btn", head);
    row->addWidget(new_branch_);
    row->addStretch(1);
    branches_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.name")), i18n::tr(QStringLiteral("hr.code")),
         i18n::tr(QStringLiteral("hr.address")), i18n::tr(QStringLiteral("common.phone")),
         i18n::tr(QStringLiteral("common.status"))});
    branches_->setObjectName(QStringLiteral("branches_table"));
    branches_->stretch_col(0);
    branches_->verticalHeader()->setDefaultSectionSize(40);
    // Branches can only be added from here; a saved dialog triggers a reload.
    connect(new_branch_, &QPushButton::clicked, this, [this] {
        hr_ui::BranchDialog dialog(this);
        if (dialog.exec() == QDialog::Accepted) load_branches();
    });
    return page_with(tabs_, head, branches_, i18n::tr(QStringLiteral("hr.tab_branches")));
}

void HRScreen::load_branches() {
    QList<Branch> list;
    try {
        list = hr::list_branches();
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    branches_->populate_start();
    for (const Branch& b : list) {
        // The name column uses name_ar and falls back to name when it is empty. The status cell is
        // set separately so it can carry its color.
        const int r = branches_->add_row({b.name_ar.isEmpty() ? b.name : b.name_ar, b.code,
                                          or_dash(b.address), or_dash(b.phone)},
                                         b.uuid);
        branches_->set_cell(r, 4,
                            i18n::tr(b.is_active ? QStringLiteral("hr.status_active")
                                                 : QStringLiteral("hr.status_closed")),
                            b.is_active ? kGreen : kRed);
    }
    branches_->populate_end();
}

// Each loader catches its own failure, so one failing service does not stop the others from
// loading.
void HRScreen::refresh() {
    load_users();
    load_employees();
    load_attendance();
    load_branches();
}
