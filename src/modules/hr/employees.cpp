/*
 * Manages employee records. The listing filters by branch, while adding and updating require the
 * manager role, check the name and salary first and write inside a transaction. Constraint errors
 * from the insert become readable AppError messages, including one for an unknown branch.
 */
#include "modules/hr/employees.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "modules/hr/hr_internal.h"

namespace hr {
namespace {

QVariant text_or_null(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

void check_fields(const QString& full_name, Money salary) {
    if (full_name.trimmed().isEmpty())
        throw AppError(QStringLiteral("اسم الموظف مطلوب / The employee's name is required"));
    // Only negative salaries are refused; a salary of zero passes.
    if (salary < Money())
        throw AppError(
            QStringLiteral("الراتب لا يمكن أن يكون سالباً / The salary cannot be negative"));
}

}  // namespace

QList<Employee> list_employees(const QString& branch_uuid) {
    const QString branch =
        branch_uuid.isEmpty() ? session().branch_uuid.value_or(QString()) : branch_uuid;
    QString sql = QStringLiteral("SELECT * FROM employees WHERE coalesce(is_deleted, 0) = 0");
    QVariantList params;
    if (!branch.isEmpty()) {
        // The filter keeps the branch's employees plus those with no branch (NULL or empty). When
        // there is no branch at all, no filter is added and everyone is listed.
        sql += QStringLiteral(" AND (branch_uuid = ? OR branch_uuid IS NULL OR branch_uuid = '')");
        params.append(branch);
    }
    // rowid orders employees who share the same full name.
    sql += QStringLiteral(" ORDER BY full_name, rowid");
    db::Conn c = db::get_connection();
    QList<Employee> out;
    for (const db::Row& r : c.query(sql, params)) out.append(Employee::from_row(r));
    return out;
}

QString add_employee(const NewEmployee& e) {
    session().require_role(QStringLiteral("manager"));
    check_fields(e.full_name, e.salary);
    // An empty hire date is allowed and is stored as NULL. A non-empty one must be a valid
    // yyyy-MM-dd date, or AppError is thrown before anything is written.
    const QString hire_date = e.hire_date.isEmpty() ? QString() : detail::checked_date(e.hire_date);
    const QString branch =
        e.branch_uuid.isEmpty() ? session().branch_uuid.value_or(QString()) : e.branch_uuid;
    const QString uuid = db::new_uuid();
    try {
        db::transaction([&](db::Conn& c) {
            const QString now = db::now_iso();
            // The salary is stored as a double via Money::to_double.
            c.exec(
                QStringLiteral("INSERT INTO employees (uuid, branch_uuid, full_name, position,"
                               " phone, salary, hire_date, is_active, is_deleted, created_at,"
                               " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0, ?, ?)"),
                {uuid, db::fk(branch), e.full_name, text_or_null(e.position), text_or_null(e.phone),
                 e.salary.to_double(), text_or_null(hire_date), now, now});
        });
    } catch (const DbError& err) {
        // A duplicate uuid produces the "exists" message; a branch uuid missing from branches
        // produces the unknown-branch message.
        detail::rethrow_constraint(err, QStringLiteral("الموظف موجود بالفعل / Employee exists"));
    }
    return uuid;
}

// The branch, hire date and active flag are left unchanged.
void update_employee(const QString& uuid, const QString& full_name, const QString& position,
                     const QString& phone, Money salary) {
    session().require_role(QStringLiteral("manager"));
    check_fields(full_name, salary);
    db::transaction([&](db::Conn& c) {
        const qint64 changed =
            c.exec(QStringLiteral("UPDATE employees SET full_name = ?, position = ?, phone = ?,"
                                  " salary = ?, updated_at = ?"
                                  " WHERE uuid = ? AND coalesce(is_deleted, 0) = 0"),
                   {full_name, text_or_null(position), text_or_null(phone), salary.to_double(),
                    db::now_iso(), uuid});
        // Deleted employees are excluded by the WHERE clause, so they also produce the not-found
        // error.
        if (changed == 0) throw AppError(QStringLiteral("الموظف غير موجود / Employee not found"));
    });
}

}  // namespace hr
