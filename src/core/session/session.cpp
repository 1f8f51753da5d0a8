/*
 * Fills and clears the process-wide Session. start() copies the user, picks the branch and caches
 * the role level once, and can() compares that cached level with the level of a role name.
 */
#include "core/session/session.h"

#include "core/errors.h"

void Session::start(const User& u, const QString& branch) {
    user = u;
    user_uuid = u.uuid;
    if (!branch.isEmpty())
        branch_uuid = branch;
    else
        branch_uuid = u.branch_uuid.isEmpty() ? QStringLiteral("") : u.branch_uuid;
    // Qualified so that it calls the free function rather than naming the member of the same name.
    role_level = ::role_level(u.role);
}

void Session::end() {
    user.reset();
    user_uuid.reset();
    branch_uuid.reset();
    role_level = 0;
}

bool Session::can(const QString& min_role) const { return role_level >= ::role_level(min_role); }

void Session::require_role(const QString& min_role) const {
    if (can(min_role)) return;
    throw PermissionError(QStringLiteral("هذه العملية تتطلب صلاحية: ") + min_role);
}

Session& session() {
    static Session instance;
    return instance;
}
