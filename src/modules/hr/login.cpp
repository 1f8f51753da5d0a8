#include "modules/hr/login.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/events/events.h"
#include "core/session/session.h"
#include "modules/audit/audit.h"
#include "modules/hr/passwords.h"

#include <cstdio>

namespace hr {
namespace {

[[noreturn]] void refuse(const QString& username, const char16_t* message) {
    audit::log_login_failed(username);
    throw PermissionError(QString::fromUtf16(message));
}

// Replaces an older hash with a current one. Only the hash changes, and only
// if it is still the one just verified; any failure leaves the old one, which
// still works, and the login goes on.
void upgrade_hash(const QString& uuid, const QString& old_hash, const QString& password) noexcept {
    try {
        const QString fresh = hash_password(password);
        db::Conn c = db::get_connection();
        c.exec(QStringLiteral(
                   "UPDATE users SET password_hash = ? WHERE uuid = ? AND password_hash = ?"),
               {fresh, uuid, old_hash});
    } catch (const std::exception& e) {
        std::fprintf(stdout, "[login] password hash not upgraded: %s\n", e.what());
    } catch (...) {
        std::fprintf(stdout, "[login] password hash not upgraded\n");
    }
}

}  // namespace

User login(const QString& username, const QString& password, const QString& branch_uuid) {
    std::optional<db::Row> row;
    {
        db::Conn c = db::get_connection();
        row = c.query_one(
            QStringLiteral("SELECT u.uuid, u.username, u.full_name, u.role, u.branch_uuid,"
                           " u.is_active, u.password_hash, coalesce(b.name_ar, '') AS branch_name"
                           " FROM users u LEFT JOIN branches b ON b.uuid = u.branch_uuid"
                           " WHERE u.username = ? AND coalesce(u.is_deleted, 0) = 0"),
            {username});
    }
    if (!row) refuse(username, MSG_NO_SUCH_USER);
    const QString stored = row->text("password_hash");
    if (!verify_password(password, stored)) refuse(username, MSG_WRONG_PASSWORD);
    const User user = User::from_row(*row);
    if (!user.is_active) refuse(username, MSG_SUSPENDED);

    if (needs_rehash(stored)) upgrade_hash(user.uuid, stored, password);

    session().start(user, branch_uuid);
    audit::log_login(user.username, user.uuid, user.full_name);
    bus().emit(QString::fromLatin1(Events::USER_LOGIN), {{QStringLiteral("user_uuid"), user.uuid}},
               user.uuid);
    return user;
}

void logout() {
    Session& s = session();
    if (s.is_logged_in()) audit::log_logout(s.user_uuid.value_or(QString()), s.user->full_name);
    s.end();
}

}  // namespace hr
