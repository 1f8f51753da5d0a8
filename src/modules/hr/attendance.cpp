/*
 * Records staff attendance as stays: check_in opens a row, check_out closes it by setting its
 * clock-out time, and get_attendance lists rows with the employee's name. Both writes run in a
 * transaction and report refusals as AppError. An empty branch argument falls back to the
 * session's branch.
 */
#include "modules/hr/attendance.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "modules/hr/hr_internal.h"

namespace hr {

QString check_in(const QString& employee_uuid, const QString& branch_uuid) {
    const QString branch =
        branch_uuid.isEmpty() ? session().branch_uuid.value_or(QString()) : branch_uuid;
    // The uuid is created before the transaction so it can be returned once the transaction
    // finishes.
    const QString uuid = db::new_uuid();
    // The check and the insert share the write lock, so two tills cannot open
    // two stays for one person.
    db::transaction([&](db::Conn& c) {
        // A deleted employee counts as missing, and a NULL is_deleted counts as not deleted.
        if (!c.query_one(QStringLiteral("SELECT 1 FROM employees"
                                        " WHERE uuid = ? AND coalesce(is_deleted, 0) = 0"),
                         {employee_uuid}))
            throw AppError(QStringLiteral("الموظف غير موجود / Employee not found"));
        // An open stay is a non-deleted row with no clock-out time; finding one refuses a second
        // check-in.
        if (c.query_one(QStringLiteral("SELECT 1 FROM attendance WHERE employee_uuid = ?"
                                       " AND check_out IS NULL AND coalesce(is_deleted, 0) = 0"),
                        {employee_uuid}))
            throw AppError(QStringLiteral(
                "الموظف مسجَّل حضوره ولم ينصرف بعد / The employee is already clocked in"));
        const QString now = db::now_iso();
        c.exec(QStringLiteral("INSERT INTO attendance (uuid, employee_uuid, branch_uuid, check_in,"
                              " is_deleted, created_at) VALUES (?, ?, ?, ?, 0, ?)"),
               {uuid, employee_uuid, db::fk(branch), now, now});
    });
    return uuid;
}

void check_out(const QString& attendance_uuid) {
    db::transaction([&](db::Conn& c) {
        // The IS NULL condition lets the update touch the row only while it is open, so a first
        // clock-out time is never overwritten.
        const qint64 changed =
            c.exec(QStringLiteral("UPDATE attendance SET check_out = ? WHERE uuid = ?"
                                  " AND check_out IS NULL AND coalesce(is_deleted, 0) = 0"),
                   {db::now_iso(), attendance_uuid});
        // Exactly one closed row means success. Zero rows falls through to the checks below, which
        // only choose the error message.
        if (changed == 1) return;
        // A live row that the update skipped must already be closed; otherwise the uuid is unknown
        // or the row is deleted.
        if (c.query_one(QStringLiteral("SELECT 1 FROM attendance"
                                       " WHERE uuid = ? AND coalesce(is_deleted, 0) = 0"),
                        {attendance_uuid}))
            throw AppError(QStringLiteral("تم تسجيل الانصراف مسبقاً / Already clocked out"));
        throw AppError(QStringLiteral("سجل الحضور غير موجود / Attendance record not found"));
    });
}

QList<QVariantMap> get_attendance(const QString& branch_uuid, const QString& date_from,
                                  const QString& date_to) {
    const QString branch =
        branch_uuid.isEmpty() ? session().branch_uuid.value_or(QString()) : branch_uuid;
    QString sql = QStringLiteral(
        "SELECT a.*, coalesce(e.full_name, '') AS employee_name"
        " FROM attendance a LEFT JOIN employees e ON e.uuid = a.employee_uuid"
        " WHERE coalesce(a.is_deleted, 0) = 0");
    db::Named params;
    if (!branch.isEmpty()) {
        // Rows without a branch, whether NULL or empty text, are shown under every branch.
        sql += QStringLiteral(
            " AND (a.branch_uuid = :branch OR a.branch_uuid IS NULL OR a.branch_uuid = '')");
        params.insert(QStringLiteral(":branch"), branch);
    }
    if (!date_from.isEmpty()) {
        // The first ten characters of the stored clock-in are its yyyy-MM-dd part. Comparing that
        // text with the checked date therefore compares calendar days, and both bounds include
        // their own day.
        sql += QStringLiteral(" AND substr(a.check_in, 1, 10) >= :from");
        params.insert(QStringLiteral(":from"), detail::checked_date(date_from));
    }
    if (!date_to.isEmpty()) {
        sql += QStringLiteral(" AND substr(a.check_in, 1, 10) <= :to");
        params.insert(QStringLiteral(":to"), detail::checked_date(date_to));
    }
    // rowid breaks ties between equal clock-in times, so the order is stable before the limit cuts
    // the list.
    sql += QStringLiteral(" ORDER BY a.check_in DESC, a.rowid DESC LIMIT :limit");
    params.insert(QStringLiteral(":limit"), ATTENDANCE_LIMIT);
    db::Conn c = db::get_connection();
    QList<QVariantMap> out;
    for (const db::Row& r : c.query(sql, params)) out.append(r.to_map());
    return out;
}

}  // namespace hr
