#pragma once

// The people screen: user accounts, employees, attendance and branches, each
// on a tab with its searchable table. Managers and administrators open it;
// what the signed-in role may not do is disabled here and refused by the
// services as well:
//   - a new user, a new employee, a new branch: a manager;
//   - editing, suspending or activating an administrator: an administrator.
// Nobody suspends the account they are signed in with.

#include "core/records.h"

#include <QList>
#include <QWidget>

class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class SmartTable;
class TableToolbar;

class HRScreen : public QWidget {
    Q_OBJECT
public:
    explicit HRScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    SmartTable* users_table() const { return users_; }
    SmartTable* employees_table() const { return employees_; }
    SmartTable* attendance_table() const { return attendance_; }
    SmartTable* branches_table() const { return branches_; }
    QPushButton* new_user_button() const { return new_user_; }
    QPushButton* new_employee_button() const { return new_employee_; }
    QPushButton* new_branch_button() const { return new_branch_; }
    QPushButton* attendance_refresh_button() const { return attendance_refresh_; }
    QDateEdit* attendance_from() const { return from_; }
    QDateEdit* attendance_to() const { return to_; }

    // The menu a right click on the user in `row` opens (owned by the caller):
    // edit, a separator, then suspend or activate.
    QMenu* user_menu(int row, QWidget* parent);
    // The user listed in `row`, if any.
    const User* user_at(int row) const;
    // Whether the signed-in role may change this account.
    static bool may_change(const User& user);

    // The whole minutes between two stored times as "h hours m minutes"
    // (hr.hours_minutes), or "—" when either is missing or unreadable.
    static QString duration_text(const QString& check_in, const QString& check_out);

public Q_SLOTS:
    // Reloads all four tabs.
    void refresh();
    void load_users();
    void load_employees();
    void load_attendance();
    void load_branches();

    void edit_user(const QString& uuid);
    void set_active(const User& user, bool active);

private:
    QWidget* users_page();
    QWidget* employees_page();
    QWidget* attendance_page();
    QWidget* branches_page();

    QTabWidget* tabs_ = nullptr;
    SmartTable* users_ = nullptr;
    SmartTable* employees_ = nullptr;
    SmartTable* attendance_ = nullptr;
    SmartTable* branches_ = nullptr;
    QPushButton* new_user_ = nullptr;
    QPushButton* new_employee_ = nullptr;
    QPushButton* new_branch_ = nullptr;
    QPushButton* attendance_refresh_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QList<User> users_list_;
};
