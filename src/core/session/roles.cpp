/*
 * Looks role names up in ROLES by exact, case-sensitive match; a name not found gives level 0 or
 * false.
 */
#include "core/session/roles.h"

int role_level(const QString& role) {
    for (const RoleLevel& r : ROLES)
        if (role == QLatin1String(r.role)) return r.level;
    return 0;
}

bool is_known_role(const QString& role) {
    for (const RoleLevel& r : ROLES)
        if (role == QLatin1String(r.role)) return true;
    return false;
}
