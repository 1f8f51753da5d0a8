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

bool branch_is_open(const QString& uuid) {
    db::Conn c = db::get_connection();
    return c
        .query_one(
            QStringLiteral("SELECT 1 FROM branches WHERE uuid = ?"
                           " AND coalesce(is_active, 1) = 1 AND coalesce(is_deleted, 0) = 0"),
            {uuid})
        .has_value();
}

}  // namespace

User login(const QString& typed_username, const QString& password, const QString& branch_uuid) {
    const QString username = typed_username.trimmed();
    std::optional<db::Row> row;
    {
        db::Conn c = db::get_connection();
        const QString select = QStringLiteral(
            "SELECT u.uuid, u.username, u.full_name, u.role, u.branch_uuid,"
            " u.is_active, u.password_hash, coalesce(b.name_ar, '') AS branch_name"
            " FROM users u LEFT JOIN branches b ON b.uuid = u.branch_uuid"
            " WHERE coalesce(u.is_deleted, 0) = 0 AND ");
        if (!username.isEmpty())
            row = c.query_one(select + QStringLiteral("u.username = ?"), {username});
        // An account stored with blanks around its name (before names were
        // trimmed on the way in) is still found by its name.
        if (!row && !username.isEmpty())
            row = c.query_one(select + QStringLiteral("u.username <> trim(u.username)"
                                                      " AND trim(u.username) = ?"
                                                      " ORDER BY u.created_at LIMIT 1"),
                              {username});
    }
    if (!row) refuse(username, MSG_NO_SUCH_USER);
    const QString stored = row->text("password_hash");
    if (!verify_password(password, stored)) refuse(username, MSG_WRONG_PASSWORD);
    const User user = User::from_row(*row);
    if (!user.is_active) refuse(username, MSG_SUSPENDED);

    // A branch that is gone or closed must not become the session's branch:
    // every sale and stock movement of the session would be written to it.
    const QString branch = branch_uuid.trimmed();
    if (!branch.isEmpty() && !branch_is_open(branch)) refuse(username, MSG_BRANCH_UNAVAILABLE);

    if (needs_rehash(stored)) upgrade_hash(user.uuid, stored, password);

    session().start(user, branch);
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
