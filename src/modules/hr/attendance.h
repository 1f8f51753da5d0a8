#pragma once

// Attendance: one row per stay, open from clock-in until clock-out. Times are
// stored in UTC ("yyyy-MM-ddTHH:mm:ss").

#include <QList>
#include <QString>
#include <QVariantMap>

namespace hr {

inline constexpr int ATTENDANCE_LIMIT = 500;

// Opens a stay for the employee, now; returns its uuid. The branch is the one
// given, else the session's (none when both are empty). Throws AppError when
// the employee does not exist or has a stay that is still open.
QString check_in(const QString& employee_uuid, const QString& branch_uuid = QString());

// Closes the stay, now. Throws AppError when it does not exist or is already
// closed (the first clock-out time is kept).
void check_out(const QString& attendance_uuid);

// Rows that are not deleted, each with every column plus `employee_name`
// (empty when the employee is missing), newest clock-in first, at most
// ATTENDANCE_LIMIT. Branch rule as list_employees, on the row's own branch.
// `date_from`/`date_to` ("yyyy-MM-dd", optional) bound the stored date of the
// clock-in, both ends included.
QList<QVariantMap> get_attendance(const QString& branch_uuid = QString(),
                                  const QString& date_from = QString(),
                                  const QString& date_to = QString());

}  // namespace hr
