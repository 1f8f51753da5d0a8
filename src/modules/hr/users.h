#pragma once

// User accounts: listing, creating, editing, passwords and suspension.
//
// Who may do what (checked here, not only by the screens):
//   - creating, editing and (de)activating accounts needs a manager;
//   - creating an administrator, editing or (de)activating one, or giving any
//     account the administrator role needs an administrator;
//   - setting another user's password needs an administrator; anyone may set
//     their own;
//   - with nobody logged in, the only account that may be created is the
//     shop's first one, an administrator (first-run setup), and an
//     administrator's password may be reset only with the proof that the
//     recovery-code check issues (the recovery dialog).
// Refusals are PermissionError with the session's message.
//
// The shop always keeps an active administrator: suspending the last one, or
// giving them another role, is refused (AppError), checked under the write
// lock. Nobody suspends the account they are signed in with.
//
// A user is never deleted; suspension (deactivate_user) takes access away.

#include "core/records.h"
#include "core/recovery/recovery.h"

#include <QList>
#include <QString>

namespace hr {

// Every user that is not deleted, active or not, by full name, with the
// Arabic name of their branch (empty when none).
QList<User> list_users();

// Creates an active user with a fresh password hash; returns the new uuid.
// The username is stored without blanks around it. An empty branch means
// none. Throws AppError for a taken username, an unknown branch or role, or
// an empty username (after trimming) or password.
QString add_user(const QString& username, const QString& password, const QString& full_name,
                 const QString& role = QStringLiteral("cashier"),
                 const QString& branch_uuid = QString());

// Sets full name, role and branch; a non-empty `password` also stores a new
// hash and writes the critical password audit entry. The username never
// changes. Throws AppError when this would leave no active administrator.
void update_user(const QString& uuid, const QString& full_name, const QString& role,
                 const QString& branch_uuid, const QString& password = QString());

// Sets only the password, then writes the critical audit entry ("password_reset"),
// with " — <reason>" when a reason is given. Needs a session (your own
// password, or an administrator).
void reset_password(const QString& uuid, const QString& password,
                    const QString& reason = QString());
// The same from the login screen, with nobody signed in: `proof` (from
// recovery::prove_code) is used up, and only an administrator's password may
// be set. Throws PermissionError for a proof already used. With a session
// open, the session's role rules apply as above.
//
//   if (auto proof = recovery::prove_code(key, device, typed_code, today))
//       hr::reset_password(admin_uuid, new_password, "recovery code", std::move(*proof));
void reset_password(const QString& uuid, const QString& password, const QString& reason,
                    recovery::RecoveryProof proof);

// Sets is_active, then writes the status-change audit entry. Throws AppError
// for suspending yourself or the last active administrator.
void set_user_active(const QString& uuid, bool active);
inline void activate_user(const QString& uuid) { set_user_active(uuid, true); }
inline void deactivate_user(const QString& uuid) { set_user_active(uuid, false); }

}  // namespace hr
