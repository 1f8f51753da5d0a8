#pragma once

// Small pieces the people services share; not for other modules.

#include "core/errors.h"

#include <QDate>
#include <QString>

#include <sqlite3.h>

namespace hr::detail {

inline const QString& msg_branch_unknown() {
    static const QString m = QStringLiteral("الفرع غير موجود / The branch does not exist");
    return m;
}

// A refused INSERT/UPDATE becomes a message the user can read; any other
// database failure is passed on unchanged.
[[noreturn]] inline void rethrow_constraint(const DbError& e, const QString& on_unique) {
    if (e.extended_code() == SQLITE_CONSTRAINT_UNIQUE ||
        e.extended_code() == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw AppError(on_unique);
    if (e.extended_code() == SQLITE_CONSTRAINT_FOREIGNKEY) throw AppError(msg_branch_unknown());
    throw e;
}

// A calendar date "yyyy-MM-dd" (surrounding blanks dropped), or AppError.
inline QString checked_date(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() != 10 || !QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid())
        throw AppError(QStringLiteral("تاريخ غير صالح / Invalid date: ") + text);
    return t;
}

}  // namespace hr::detail
