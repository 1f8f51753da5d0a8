#include "modules/hr/users.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/recovery/recovery.h"
#include "core/session/session.h"
#include "modules/audit/audit.h"
#include "modules/hr/hr_internal.h"
#include "modules/hr/passwords.h"

namespace hr {
namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kManager = QStringLiteral("manager");

const QString kMsgUserNotFound = QStringLiteral("المستخدم غير موجود / User not found");
const QString kMsgUsernameTaken =
    QStringLiteral("اسم المستخدم مستخدم بالفعل / This username is already taken");
const QString kMsgLastAdminSuspended = QStringLiteral(
    "لا يمكن إيقاف آخر مدير نظام نشط / The last active administrator cannot be suspended");
const QString kMsgLastAdminDemoted = QStringLiteral(
    "لا يمكن تغيير دور آخر مدير نظام نشط / The last active administrator must "
    "keep the administrator role");
const QString kMsgSelfSuspended = QStringLiteral(
    "لا يمكنك إيقاف الحساب الذي سجّلت الدخول به / You cannot suspend the account "
    "you are signed in with");
const QString kMsgRecoveryNeeded = QStringLiteral(
    "تغيير كلمة المرور دون تسجيل الدخول يحتاج رمز استرجاع صالحاً / Setting a "
    "password without signing in needs a valid recovery code");
const QString kMsgRecoveryAdminsOnly = QStringLiteral(
    "رمز الاسترجاع يعيد كلمة مرور مدير النظام فقط / A recovery code sets an "
    "administrator's password only");

void check_role_name(const QString& role) {
    if (!is_known_role(role))
        throw AppError(QStringLiteral("دور غير معروف / Unknown role: ") + role);
}

void check_password_given(const QString& password) {
    if (password.isEmpty())
        throw AppError(QStringLiteral("كلمة المرور مطلوبة / A password is required"));
}

bool is_session_user(const QString& uuid) {
    return session().user_uuid && *session().user_uuid == uuid;
}

struct Target {
    QString username;
    QString full_name;
    QString role;
    bool is_active = false;
};

// The user row that an edit works on; deleted users count as missing.
Target read_target(db::Conn& c, const QString& uuid) {
    const auto row = c.query_one(
        QStringLiteral("SELECT username, full_name, role, coalesce(is_active, 1) AS active"
                       " FROM users WHERE uuid = ? AND coalesce(is_deleted, 0) = 0"),
        {uuid});
    if (!row) throw AppError(kMsgUserNotFound);
    return {row->text("username"), row->text("full_name"), row->text("role"),
            row->integer("active") != 0};
}

// Refuses a change that would take `target` out of the active administrators
// when no other one is left: without one nobody could manage users again, and
// a recovery code only sets a password. Runs inside the write transaction, so
// two administrators demoting each other at once leave one of them.
void keep_an_administrator(db::Conn& c, const QString& uuid, const Target& target,
                           const QString& refusal) {
    if (target.role != kAdmin || !target.is_active) return;
    const bool another =
        c.query_one(QStringLiteral("SELECT 1 FROM users WHERE role = 'admin'"
                                   " AND coalesce(is_active, 1) = 1 AND coalesce(is_deleted, 0) = 0"
                                   " AND uuid <> ? LIMIT 1"),
                    {uuid})
            .has_value();
    if (!another) throw AppError(refusal);
}

// The critical entry for a password set by anyone. The entry's user is the
// one who acted; with nobody logged in (recovery from the login screen) the
// account's own username names the entry.
void log_password_set(const QString& uuid, const Target& target, const QString& reason) {
    QString text =
        QStringLiteral("إعادة تعيين كلمة مرور «") + target.full_name + QStringLiteral("»");
    const QString why = reason.trimmed();
    if (!why.isEmpty()) text += QStringLiteral(" — ") + why;
    audit::Entry e{.action = QStringLiteral("password_reset"),
                   .table_name = QStringLiteral("users"),
                   .record_uuid = uuid,
                   .description = text,
                   .severity = QString::fromLatin1(audit::SEVERITY_CRITICAL)};
    if (!session().is_logged_in()) e.user_name = target.username;
    audit::log_action(e);
}

}  // namespace

QList<User> list_users() {
    db::Conn c = db::get_connection();
    QList<User> out;
    for (const db::Row& r : c.query(QStringLiteral(
             "SELECT u.uuid, u.username, u.full_name, u.role, u.branch_uuid, u.is_active,"
             " coalesce(b.name_ar, '') AS branch_name"
             " FROM users u LEFT JOIN branches b ON b.uuid = u.branch_uuid"
             " WHERE coalesce(u.is_deleted, 0) = 0 ORDER BY u.full_name, u.username")))
        out.append(User::from_row(r));
    return out;
}

QString add_user(const QString& username, const QString& password, const QString& full_name,
                 const QString& role, const QString& branch_uuid) {
    const bool first_run = !session().is_logged_in();
    if (first_run) {
        // Nobody is logged in: only the shop's first account, an administrator.
        if (role != kAdmin) session().require_role(kManager);
    } else {
        session().require_role(kManager);
        if (role == kAdmin) session().require_role(kAdmin);
    }
    // Blanks around a name are never meant, and one stored with them could
    // not sign in: the login screen sends the name trimmed.
    const QString name = username.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("اسم المستخدم مطلوب / A username is required"));
    check_role_name(role);
    check_password_given(password);

    // Hash before taking the write lock: scrypt is the slow part.
    const QString hash = hash_password(password);
    const QString uuid = db::new_uuid();
    try {
        db::transaction([&](db::Conn& c) {
            if (first_run && c.scalar(QStringLiteral("SELECT count(*) FROM users"
                                                     " WHERE coalesce(is_deleted, 0) = 0"))
                                     .toLongLong() > 0)
                session().require_role(kAdmin);  // throws: there is nobody logged in
            const QString now = db::now_iso();
            c.exec(QStringLiteral("INSERT INTO users (uuid, branch_uuid, username, password_hash,"
                                  " full_name, role, is_active, is_deleted, created_at, updated_at)"
                                  " VALUES (?, ?, ?, ?, ?, ?, 1, 0, ?, ?)"),
                   {uuid, db::fk(branch_uuid), name, hash, full_name, role, now, now});
        });
    } catch (const DbError& e) {
        detail::rethrow_constraint(e, kMsgUsernameTaken);
    }
    return uuid;
}

void update_user(const QString& uuid, const QString& full_name, const QString& role,
                 const QString& branch_uuid, const QString& password) {
    session().require_role(kManager);
    if (role == kAdmin) session().require_role(kAdmin);
    check_role_name(role);
    const bool set_password = !password.isEmpty();
    if (set_password && !is_session_user(uuid)) session().require_role(kAdmin);
    const QString hash = set_password ? hash_password(password) : QString();

    Target target;
    try {
        db::transaction([&](db::Conn& c) {
            target = read_target(c, uuid);
            if (target.role == kAdmin) session().require_role(kAdmin);
            if (role != kAdmin) keep_an_administrator(c, uuid, target, kMsgLastAdminDemoted);
            const QString now = db::now_iso();
            if (set_password)
                c.exec(QStringLiteral("UPDATE users SET full_name = ?, role = ?, branch_uuid = ?,"
                                      " password_hash = ?, updated_at = ? WHERE uuid = ?"),
                       {full_name, role, db::fk(branch_uuid), hash, now, uuid});
            else
                c.exec(QStringLiteral("UPDATE users SET full_name = ?, role = ?, branch_uuid = ?,"
                                      " updated_at = ? WHERE uuid = ?"),
                       {full_name, role, db::fk(branch_uuid), now, uuid});
        });
    } catch (const DbError& e) {
        detail::rethrow_constraint(e, kMsgUsernameTaken);
    }
    if (set_password) {
        target.full_name = full_name;
        log_password_set(uuid, target, QString());
    }
}

namespace {

// Logged in: your own password, or an administrator's doing. Nobody logged
// in: only with a proof that a recovery code was just checked, and only for
// an administrator (the recovery dialog offers no one else).
void set_password(const QString& uuid, const QString& password, const QString& reason,
                  recovery::RecoveryProof* proof) {
    const bool recovering = !session().is_logged_in();
    if (recovering) {
        if (!proof || !recovery::redeem(*proof)) throw PermissionError(kMsgRecoveryNeeded);
    } else if (!is_session_user(uuid)) {
        session().require_role(kAdmin);
    }
    check_password_given(password);
    const QString hash = hash_password(password);

    const Target target = db::transaction([&](db::Conn& c) {
        Target t = read_target(c, uuid);
        if (recovering && t.role != kAdmin) throw PermissionError(kMsgRecoveryAdminsOnly);
        c.exec(QStringLiteral("UPDATE users SET password_hash = ?, updated_at = ? WHERE uuid = ?"),
               {hash, db::now_iso(), uuid});
        return t;
    });
    log_password_set(uuid, target, reason);
}

}  // namespace

void reset_password(const QString& uuid, const QString& password, const QString& reason) {
    set_password(uuid, password, reason, nullptr);
}

void reset_password(const QString& uuid, const QString& password, const QString& reason,
                    recovery::RecoveryProof proof) {
    set_password(uuid, password, reason, &proof);
}

void set_user_active(const QString& uuid, bool active) {
    session().require_role(kManager);
    if (!active && is_session_user(uuid)) throw AppError(kMsgSelfSuspended);
    const Target target = db::transaction([&](db::Conn& c) {
        Target t = read_target(c, uuid);
        if (t.role == kAdmin) session().require_role(kAdmin);
        if (!active) keep_an_administrator(c, uuid, t, kMsgLastAdminSuspended);
        c.exec(QStringLiteral("UPDATE users SET is_active = ?, updated_at = ? WHERE uuid = ?"),
               {active ? 1 : 0, db::now_iso(), uuid});
        return t;
    });
    audit::log_user_status_change(target.full_name, uuid, active);
}

}  // namespace hr
