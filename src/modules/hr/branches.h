#pragma once

// The shop's branches. The main branch ("MAIN") is seeded by the database
// bootstrap; others are added by a manager. A branch is never deleted here
// and its code never changes.

#include "core/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace hr {

// Branches that are not deleted, by name; inactive ones only when asked.
QList<Branch> list_branches(bool include_inactive = false);

// One branch whatever its flags, or nothing.
std::optional<Branch> get_branch(const QString& uuid);

// Adds an active branch (manager); returns its uuid. Name and code are
// required; empty optional fields are stored as NULL. Throws AppError for a
// code already in use.
QString add_branch(const QString& name, const QString& code, const QString& name_ar = QString(),
                   const QString& address = QString(), const QString& phone = QString());

// Rewrites name, Arabic name, address and phone (manager). `is_active` is
// changed only when given.
void update_branch(const QString& uuid, const QString& name, const QString& name_ar,
                   const QString& address, const QString& phone,
                   std::optional<bool> is_active = std::nullopt);

}  // namespace hr
