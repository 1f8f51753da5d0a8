#pragma once

// The user roles and their levels. A role not in the table counts as level 0.
// Level 2 has no role name; the main window uses it to mean "manager or above".

#include <QString>

#include <array>

struct RoleLevel {
    const char* role;
    int level;
};

inline constexpr std::array<RoleLevel, 4> ROLES{{
    {"admin", 4},
    {"manager", 3},
    {"cashier", 1},
    {"viewer", 0},
}};

// The level of `role`; 0 for an unknown or empty role.
int role_level(const QString& role);
// True when `role` names one of ROLES.
bool is_known_role(const QString& role);
