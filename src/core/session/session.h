#pragma once

// Who is logged in, in which branch and at which role level. One per process
// (session()); login starts it, logout ends it. A language switch or a rebuilt
// screen does not touch it.

#include "core/records.h"
#include "core/session/roles.h"

#include <QString>

#include <optional>

class Session {
public:
    std::optional<User> user;
    std::optional<QString> user_uuid;
    // The branch chosen at login, else the user's own; "" when neither names
    // one. Absent only while nobody is logged in.
    std::optional<QString> branch_uuid;
    int role_level = 0;

    // An empty `branch_uuid` counts as not given.
    void start(const User& user, const QString& branch_uuid = QString());
    void end();

    // True when the session's level is at least that of `min_role`. A role
    // name that is not in ROLES counts as level 0 and is therefore granted.
    bool can(const QString& min_role) const;
    // Throws PermissionError "هذه العملية تتطلب صلاحية: <role>" unless can().
    void require_role(const QString& min_role) const;
    bool is_logged_in() const { return user.has_value(); }
};

Session& session();
