#pragma once

// Signing in and out: starts and ends the process's session and writes the
// audit entries of both, and of every refused attempt.

#include "core/records.h"

#include <QString>

namespace hr {

// The three refusals, in the order they are checked.
inline constexpr char16_t MSG_NO_SUCH_USER[] = u"اسم المستخدم غير موجود";
inline constexpr char16_t MSG_WRONG_PASSWORD[] = u"كلمة المرور غير صحيحة";
inline constexpr char16_t MSG_SUSPENDED[] = u"الحساب موقوف";
// After those, for a chosen branch that does not exist, is closed or deleted.
inline constexpr char16_t MSG_BRANCH_UNAVAILABLE[] =
    u"الفرع غير متاح / This branch is not available";

// Checks the username (without blanks around it, then exactly, letter case
// included, among users that are not deleted), then the password, then the
// active flag, then the chosen branch (when one is given: it must exist, be
// active and not deleted); each refusal writes a "login_failed" entry and
// throws PermissionError with its message. The password is checked before
// the flag, so only someone who knows it learns that the account is suspended.
// On success an older hash is silently replaced by a current scrypt one, the
// session starts (branch: the one given, else the user's own, else empty
// text), the "login" entry is written and "user.login" is announced.
User login(const QString& username, const QString& password,
           const QString& branch_uuid = QString());

// Writes the "logout" entry for the logged-in user (if any) and ends the session.
void logout();

}  // namespace hr
