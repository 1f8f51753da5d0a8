#pragma once

// Employees: the shop's staff on the payroll, apart from user accounts (an
// employee need not be able to log in).
//
// Branch rule of the lists: the branch given, else the session's; when that
// names a branch, its employees and those without a branch are listed; with
// no branch at all, everyone is.

#include "core/money/money.h"
#include "core/records.h"

#include <QList>
#include <QString>

namespace hr {

// Employees of the branch (rule above) that are not deleted, active or not,
// by full name.
QList<Employee> list_employees(const QString& branch_uuid = QString());

struct NewEmployee {
    QString full_name{};
    QString position{};  // job title; empty is stored as NULL
    QString phone{};     // empty is stored as NULL
    Money salary{};
    QString hire_date{};    // "yyyy-MM-dd" or empty
    QString branch_uuid{};  // empty: the session's branch; still empty: no branch
};

// Adds an active employee (manager); returns the uuid. Throws AppError for an
// empty name, a negative salary, a malformed hire date or an unknown branch.
QString add_employee(const NewEmployee& employee);

// Rewrites name, job title, phone and salary (manager).
void update_employee(const QString& uuid, const QString& full_name, const QString& position,
                     const QString& phone, Money salary);

}  // namespace hr
