/*
 * Creates test accounts through the user service and manages the session around them. create_user
 * logs out, makes sure a root administrator exists, and logs in as root to add a numbered account.
 * It logs out again even when the add fails, and login_as then logs the new account in.
 */
#include "support/people.h"

#include "core/db/db.h"
#include "core/session/session.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"

namespace testsupport {
namespace {

const QString kRoot = QStringLiteral("root");

QString password() { return QString::fromLatin1(TEST_PASSWORD); }

// Root exists in this shop; made as the first account when the shop has none.
void ensure_root() {
    const auto row = db::get_connection().query_one(
        QStringLiteral("SELECT 1 FROM users WHERE username = ?"), {kRoot});
    if (!row)
        hr::add_user(kRoot, password(), QStringLiteral("Root Admin"), QStringLiteral("admin"));
}

// Counts the users already holding role, leaving root out, and probes upward from the next number
// until a name is free. With cashier1 and cashier2 present it returns cashier3.
QString next_username(const QString& role) {
    const qint64 n =
        db::get_connection()
            .scalar(QStringLiteral("SELECT count(*) FROM users WHERE role = ? AND username <> ?"),
                    {role, kRoot})
            .toLongLong();
    for (qint64 i = n + 1;; ++i) {
        const QString name = role + QString::number(i);
        if (!db::get_connection().query_one(
                QStringLiteral("SELECT 1 FROM users WHERE username = ?"), {name}))
            return name;
    }
}

}  // namespace

User create_user(const QString& role, const QString& branch_uuid) {
    logout();
    ensure_root();
    hr::login(kRoot, password());
    const QString username = next_username(role);
    User u;
    try {
        u.uuid = hr::add_user(username, password(), QStringLiteral("Test ") + username, role,
                              branch_uuid);
    } catch (...) {
        logout();
        throw;
    }
    logout();
    u.username = username;
    u.full_name = QStringLiteral("Test ") + username;
    u.role = role;
    u.branch_uuid = branch_uuid;
    return u;
}

User login_as(const QString& role, const QString& branch_uuid) {
    const User u = create_user(role, branch_uuid);
    return hr::login(u.username, password(), branch_uuid);
}

void logout() {
    if (session().is_logged_in()) hr::logout();
    session().end();
}

void PeopleTest::TearDown() {
    logout();
    ShopTest::TearDown();
}

}  // namespace testsupport
