// User accounts: the first account, who may change whom, passwords and their
// audit entries, recovery resets, suspension, and the administrator the shop
// always keeps (also against two tills changing the administrators at once).

#include "modules/hr/users.h"

#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/recovery/recovery.h"
#include "core/session/session.h"
#include "modules/hr/login.h"
#include "modules/hr/passwords.h"
#include "support/child_process.h"
#include "support/people.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using testsupport::PeopleTest;
using testsupport::PinnedClock;

const QString kPw = QString::fromLatin1(testsupport::TEST_PASSWORD);
// The main branch's uuid from the configuration, used wherever a user needs a real branch.
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

// A proof that a recovery code was checked, as the recovery dialog gets one.
recovery::RecoveryProof checked_code_proof() {
    // The key pair is made once per process. The code is signed and proved for one fixed device
    // and date, so the result does not depend on the real clock.
    static const recovery::KeyPair keys = recovery::generate_key_pair();
    const QString device = QStringLiteral("1A2B-3C4D-5E6F-7A8B");
    const QDate today(2025, 3, 10);
    auto proof = recovery::prove_code(keys.public_key, device,
                                      recovery::sign_code(keys.private_pem, device, today), today);
    // prove_code gives an empty result when the code does not check out, so a throw here stops the
    // test instead of passing along a missing proof.
    if (!proof) throw std::runtime_error("the test code was not accepted");
    return std::move(*proof);
}

class Users : public PeopleTest {
protected:
    static db::Row user_row(const QString& uuid) {
        // The result is dereferenced without a check; callers pass only uuids of existing rows.
        return *db::get_connection().query_one(QStringLiteral("SELECT * FROM users WHERE uuid = ?"),
                                               {uuid});
    }
    static int user_count() {
        return db::get_connection().scalar(QStringLiteral("SELECT count(*) FROM users")).toInt();
    }
    static db::Rows entries(const char* action) {
        return db::get_connection().query(
            QStringLiteral("SELECT * FROM audit_logs WHERE action = ? ORDER BY rowid"),
            {QString::fromLatin1(action)});
    }
    static bool can_log_in(const User& u, const QString& password) {
        // Any PermissionError counts as "cannot". After a success the session is closed again, so
        // the next call starts with nobody signed in.
        try {
            hr::login(u.username, password);
        } catch (const PermissionError&) {
            return false;
        }
        hr::logout();
        return true;
    }
};

TEST_F(Users, OnlyTheFirstAccountIsMadeWithoutASessionAndItIsAnAdministrator) {
    // With no accounts and no session, a first account that is not an administrator is refused and
    // nothing is written.
    EXPECT_THROW(
        hr::add_user(QStringLiteral("c"), kPw, QStringLiteral("C"), QStringLiteral("cashier")),
        PermissionError);
    EXPECT_EQ(user_count(), 0);

    // The first account is made without a session and gets a current scrypt hash.
    const QString owner = hr::add_user(QStringLiteral("owner"), kPw, QStringLiteral("المالك"),
                                       QStringLiteral("admin"), kMain);
    const db::Row r = user_row(owner);
    EXPECT_EQ(r.text("role"), QStringLiteral("admin"));
    EXPECT_EQ(r.integer("is_active"), 1);
    EXPECT_TRUE(r.text("password_hash").startsWith(QStringLiteral("scrypt$16384$8$1$")));

    // Once any account exists, adding one without a session is refused even for the administrator
    // role.
    EXPECT_THROW(
        hr::add_user(QStringLiteral("second"), kPw, QStringLiteral("S"), QStringLiteral("admin")),
        PermissionError);
    EXPECT_EQ(user_count(), 1);
}

TEST_F(Users, RolesLimitWhoMayChangeWhom) {
    const User admin = testsupport::create_user(QStringLiteral("admin"));
    const User cashier = testsupport::create_user(QStringLiteral("cashier"));
    using Op = std::function<void(const User& me)>;
    struct Case {
        const char* name;
        const char* actor;
        Op op;
        bool allowed;
    };
    const QString other_pw = QStringLiteral("changed-1");
    // Managers may add cashiers and rename them, and set their own password. They may not create,
    // edit, demote, promote to or suspend administrators, or set another user's password. Cashiers
    // may reset their own password, viewers may not suspend, and administrators may do all of
    // this.
    const std::vector<Case> cases = {
        {"cashier adds a user", "cashier",
         [](const User&) {
             hr::add_user(QStringLiteral("x1"), kPw, QStringLiteral("X"),
                          QStringLiteral("cashier"));
         },
         false},
        {"viewer suspends a cashier", "viewer",
         [&](const User&) { hr::deactivate_user(cashier.uuid); }, false},
        {"manager adds a cashier", "manager",
         [](const User&) {
             hr::add_user(QStringLiteral("x2"), kPw, QStringLiteral("X"),
                          QStringLiteral("cashier"));
         },
         true},
        {"manager creates an admin", "manager",
         [](const User&) {
             hr::add_user(QStringLiteral("x3"), kPw, QStringLiteral("X"), QStringLiteral("admin"));
         },
         false},
        {"manager edits an admin", "manager",
         [&](const User&) {
             hr::update_user(admin.uuid, QStringLiteral("Renamed"), QStringLiteral("admin"),
                             QString());
         },
         false},
        {"manager demotes an admin", "manager",
         [&](const User&) {
             hr::update_user(admin.uuid, admin.full_name, QStringLiteral("cashier"), QString());
         },
         false},
        {"manager promotes a cashier to admin", "manager",
         [&](const User&) {
             hr::update_user(cashier.uuid, cashier.full_name, QStringLiteral("admin"), QString());
         },
         false},
        {"manager suspends an admin", "manager",
         [&](const User&) { hr::deactivate_user(admin.uuid); }, false},
        {"manager sets a cashier's password", "manager",
         [&](const User&) {
             hr::update_user(cashier.uuid, cashier.full_name, QStringLiteral("cashier"), QString(),
                             other_pw);
         },
         false},
        {"manager resets a cashier's password", "manager",
         [&](const User&) { hr::reset_password(cashier.uuid, other_pw); }, false},
        {"manager renames a cashier", "manager",
         [&](const User&) {
             hr::update_user(cashier.uuid, QStringLiteral("Renamed"), QStringLiteral("cashier"),
                             kMain);
         },
         true},
        {"manager sets their own password", "manager",
         [&](const User& me) {
             hr::update_user(me.uuid, me.full_name, QStringLiteral("manager"), QString(), other_pw);
         },
         true},
        {"cashier resets their own password", "cashier",
         [&](const User& me) { hr::reset_password(me.uuid, other_pw); }, true},
        {"admin sets a cashier's password", "admin",
         [&](const User&) { hr::reset_password(cashier.uuid, other_pw); }, true},
        {"admin creates an admin", "admin",
         [](const User&) {
             hr::add_user(QStringLiteral("x4"), kPw, QStringLiteral("X"), QStringLiteral("admin"));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const User me = testsupport::login_as(QString::fromLatin1(c.actor));
        // A fingerprint of every user's uuid, name, role, hash and active flag. A refused
        // operation must leave it unchanged, so a partial write would show.
        const QString before = db::get_connection()
                                   .scalar(QStringLiteral("SELECT group_concat(uuid || full_name ||"
                                                          " role || password_hash || is_active)"
                                                          " FROM users"))
                                   .toString();
        if (c.allowed) {
            EXPECT_NO_THROW(c.op(me));
        } else {
            EXPECT_THROW(c.op(me), PermissionError);
            EXPECT_EQ(db::get_connection()
                          .scalar(QStringLiteral("SELECT group_concat(uuid || full_name || role ||"
                                                 " password_hash || is_active) FROM users"))
                          .toString(),
                      before);
        }
        // Signing out after each case lets the next login_as start cleanly.
        testsupport::logout();
    }
}

TEST_F(Users, AddUserRefusesBadInputWithAReadableMessage) {
    const User me = testsupport::login_as(QStringLiteral("admin"));
    const int before = user_count();
    struct Case {
        const char* name;
        QString username, password, role, branch, message_part;
    };
    const std::vector<Case> cases = {
        {"taken username", me.username, kPw, QStringLiteral("cashier"), QString(),
         QStringLiteral("already taken")},
        {"unknown branch", QStringLiteral("new1"), kPw, QStringLiteral("cashier"),
         QStringLiteral("no-such-branch"), QStringLiteral("branch does not exist")},
        {"unknown role", QStringLiteral("new2"), kPw, QStringLiteral("owner"), QString(),
         QStringLiteral("Unknown role")},
        {"empty password", QStringLiteral("new3"), QString(), QStringLiteral("cashier"), QString(),
         QStringLiteral("password is required")},
        {"blank username", QStringLiteral("  "), kPw, QStringLiteral("cashier"), QString(),
         QStringLiteral("username is required")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Any AppError counts as a refusal. Only a fragment of its message is required, so the
            // wording around it may change.
            hr::add_user(c.username, c.password, QStringLiteral("N"), c.role, c.branch);
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(c.message_part)) << e.message().toStdString();
        }
        // A refused add must not leave a row behind.
        EXPECT_EQ(user_count(), before);
    }
}

TEST_F(Users, ListHasEveryUserNotDeletedByNameWithTheBranchName) {
    testsupport::login_as(QStringLiteral("admin"));
    hr::add_user(QStringLiteral("zaid"), kPw, QStringLiteral("زيد"), QStringLiteral("cashier"),
                 kMain);
    const QString sami =
        hr::add_user(QStringLiteral("sami"), kPw, QStringLiteral("Sami"), QStringLiteral("viewer"));
    const QString gone = hr::add_user(QStringLiteral("gone"), kPw, QStringLiteral("Gone"));
    hr::deactivate_user(sami);
    // The deleted flag is set directly in the table.
    db::get_connection().exec(QStringLiteral("UPDATE users SET is_deleted = 1 WHERE uuid = ?"),
                              {gone});

    QStringList names;
    for (const User& u : hr::list_users()) {
        names.append(u.full_name);
        if (u.username == QStringLiteral("zaid")) {
            EXPECT_EQ(u.branch_name, QStringLiteral("الفرع الرئيسي"));
            EXPECT_EQ(u.role, QStringLiteral("cashier"));
        }
        if (u.username == QStringLiteral("sami")) {
            EXPECT_FALSE(u.is_active);
            EXPECT_EQ(u.branch_name, QString());
        }
    }
    // Sorted by full name, the deleted "Gone" is missing while the suspended "Sami" stays. The
    // Arabic name sorts after the Latin ones.
    EXPECT_EQ(names, (QStringList{"Root Admin", "Sami", "Test admin1", "زيد"}));
}

TEST_F(Users, UpdateWithoutAPasswordKeepsTheHash) {
    const User u = testsupport::create_user(QStringLiteral("cashier"), kMain);
    const QString hash = user_row(u.uuid).text("password_hash");
    testsupport::login_as(QStringLiteral("manager"));
    db::get_connection().exec(QStringLiteral("DELETE FROM audit_logs"));
    PinnedClock clock(QStringLiteral("2024-06-01T10:00:00"));
    // The empty branch argument clears the branch: it is stored as NULL, as the checks below show.
    hr::update_user(u.uuid, QStringLiteral("New Name"), QStringLiteral("viewer"), QString());

    const db::Row r = user_row(u.uuid);
    EXPECT_EQ(r.text("password_hash"), hash);
    EXPECT_EQ(r.text("full_name"), QStringLiteral("New Name"));
    EXPECT_EQ(r.text("role"), QStringLiteral("viewer"));
    EXPECT_TRUE(r.is_null("branch_uuid"));
    EXPECT_EQ(r.text("username"), u.username);
    EXPECT_EQ(r.text("updated_at"), QStringLiteral("2024-06-01T10:00:00"));
    // Without a new password, no password_reset entry is written.
    EXPECT_TRUE(entries("password_reset").empty());

    // An unknown uuid is an error, not a silent no-op.
    EXPECT_THROW(hr::update_user(QStringLiteral("missing"), QStringLiteral("X"),
                                 QStringLiteral("cashier"), QString()),
                 AppError);
}

TEST_F(Users, SettingAPasswordWritesTheCriticalEntryOfTheActingUser) {
    const User target = testsupport::create_user(QStringLiteral("cashier"));
    const User admin = testsupport::login_as(QStringLiteral("admin"), kMain);
    db::get_connection().exec(QStringLiteral("DELETE FROM audit_logs"));

    // A password set through update_user is recorded like one set through reset_password. The name
    // changes in the same call, so both entries quote the new name.
    hr::update_user(target.uuid, QStringLiteral("Salem"), QStringLiteral("cashier"), QString(),
                    QStringLiteral("by-update-1"));
    // A reason, when given, follows the name after a dash.
    hr::reset_password(target.uuid, QStringLiteral("by-reset-2"), QStringLiteral("forgot it"));

    const db::Rows rows = entries("password_reset");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text("description"), QStringLiteral("إعادة تعيين كلمة مرور «Salem»"));
    EXPECT_EQ(rows[1].text("description"),
              QStringLiteral("إعادة تعيين كلمة مرور «Salem» — forgot it"));
    for (const db::Row& r : rows) {
        EXPECT_EQ(r.text("severity"), QStringLiteral("critical"));
        EXPECT_EQ(r.text("table_name"), QStringLiteral("users"));
        EXPECT_EQ(r.text("record_uuid"), target.uuid);
        // The entry names the administrator who made the change, not the target account.
        EXPECT_EQ(r.text("user_uuid"), admin.uuid);
        EXPECT_EQ(r.text("user_name"), admin.full_name);
        EXPECT_EQ(r.text("branch_uuid"), kMain);
    }
    testsupport::logout();
    // Only the most recently set password works.
    EXPECT_FALSE(can_log_in(target, kPw));
    EXPECT_FALSE(can_log_in(target, QStringLiteral("by-update-1")));
    EXPECT_TRUE(can_log_in(target, QStringLiteral("by-reset-2")));
}

TEST_F(Users, RecoveryResetWithNobodyLoggedInNamesTheAccount) {
    const User admin = testsupport::create_user(QStringLiteral("admin"));
    db::get_connection().exec(QStringLiteral("DELETE FROM audit_logs"));
    // With nobody signed in, a fresh proof lets an administrator's password be set.
    hr::reset_password(admin.uuid, QStringLiteral("recovered-1"), QStringLiteral("recovery code"),
                       checked_code_proof());

    const db::Rows rows = entries("password_reset");
    ASSERT_EQ(rows.size(), 1u);
    // There is no acting user, so user_uuid is null and user_name holds the target's username
    // instead.
    EXPECT_TRUE(rows[0].is_null("user_uuid"));
    EXPECT_EQ(rows[0].text("user_name"), admin.username);
    EXPECT_EQ(rows[0].text("description"), QStringLiteral("إعادة تعيين كلمة مرور «") +
                                               admin.full_name +
                                               QStringLiteral("» — recovery code"));
    EXPECT_TRUE(can_log_in(admin, QStringLiteral("recovered-1")));

    // An account that does not exist is an error, not a silent success.
    db::get_connection().exec(QStringLiteral("DELETE FROM audit_logs"));
    EXPECT_THROW(hr::reset_password(QStringLiteral("missing"), QStringLiteral("x-123456"),
                                    QString(), checked_code_proof()),
                 AppError);
    // The refused reset writes no entry.
    EXPECT_TRUE(entries("password_reset").empty());
}

TEST_F(Users, WithNobodyLoggedInOnlyAFreshProofSetsAnAdministratorsPassword) {
    const User admin = testsupport::create_user(QStringLiteral("admin"));
    const User cashier = testsupport::create_user(QStringLiteral("cashier"));
    const QString pw = QStringLiteral("taken-over-1");
    using Reset = std::function<void()>;
    // Each of these must be refused with nobody signed in, leave every hash unchanged and write no
    // entry. A proof is required; it must not have been redeemed or moved from, and it covers only
    // administrator accounts.
    const struct {
        const char* name;
        Reset reset;
    } refused[] = {
        {"no proof at all", [&] { hr::reset_password(admin.uuid, pw); }},
        {"no proof, with a reason",
         [&] { hr::reset_password(admin.uuid, pw, QStringLiteral("recovery code")); }},
        {"a proof already used",
         [&] {
             recovery::RecoveryProof proof = checked_code_proof();
             // redeem consumes the proof, and the reset must then reject it.
             EXPECT_TRUE(recovery::redeem(proof));
             hr::reset_password(admin.uuid, pw, QString(), std::move(proof));
         }},
        {"a proof moved away",
         [&] {
             recovery::RecoveryProof proof = checked_code_proof();
             recovery::RecoveryProof elsewhere = std::move(proof);
             // The moved-from proof is passed on purpose; the reset must treat it as no proof at
             // all.
             hr::reset_password(admin.uuid, pw, QString(), std::move(proof));
         }},
        {"a cashier's account",
         [&] { hr::reset_password(cashier.uuid, pw, QString(), checked_code_proof()); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // The concatenation of all hashes must be identical after each refusal.
        const QString before = db::get_connection()
                                   .scalar(QStringLiteral("SELECT group_concat(password_hash)"
                                                          " FROM users"))
                                   .toString();
        EXPECT_THROW(c.reset(), PermissionError);
        EXPECT_EQ(db::get_connection()
                      .scalar(QStringLiteral("SELECT group_concat(password_hash) FROM users"))
                      .toString(),
                  before);
        EXPECT_TRUE(entries("password_reset").empty());
    }
    // Neither account ended up with the new password.
    EXPECT_FALSE(can_log_in(admin, pw));
    EXPECT_FALSE(can_log_in(cashier, pw));
}

TEST_F(Users, SuspensionBlocksLoginAndIsRecorded) {
    const User target = testsupport::create_user(QStringLiteral("cashier"));
    testsupport::login_as(QStringLiteral("manager"));
    db::get_connection().exec(QStringLiteral("DELETE FROM audit_logs"));
    hr::deactivate_user(target.uuid);
    // Suspend, reactivate, suspend: each change writes its own warning entry in this order, with a
    // prefix that tells suspension from activation.
    hr::activate_user(target.uuid);
    hr::deactivate_user(target.uuid);
    // An unknown uuid is an AppError.
    EXPECT_THROW(hr::set_user_active(QStringLiteral("missing"), true), AppError);

    QStringList texts;
    for (const db::Row& r : entries("update")) {
        texts.append(r.text("description"));
        EXPECT_EQ(r.text("severity"), QStringLiteral("warning"));
        EXPECT_EQ(r.text("record_uuid"), target.uuid);
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("إيقاف حساب الموظف: ") + target.full_name,
                                  QStringLiteral("تفعيل حساب الموظف: ") + target.full_name,
                                  QStringLiteral("إيقاف حساب الموظف: ") + target.full_name}));
    testsupport::logout();
    // After the final suspension the target cannot sign in.
    EXPECT_FALSE(can_log_in(target, kPw));
}

TEST_F(Users, ABrokenAuditLogNeverFailsTheChange) {
    const User target = testsupport::create_user(QStringLiteral("cashier"));
    testsupport::login_as(QStringLiteral("admin"));
    // Counted before the rename, to show afterwards that no entry reached the renamed table.
    const int entries_before =
        db::get_connection().scalar(QStringLiteral("SELECT count(*) FROM audit_logs")).toInt();
    // After the rename every audit insert fails, yet each change below must still commit.
    db::get_connection().exec(QStringLiteral("ALTER TABLE audit_logs RENAME TO audit_gone"));

    EXPECT_NO_THROW(hr::deactivate_user(target.uuid));
    EXPECT_NO_THROW(hr::reset_password(target.uuid, QStringLiteral("fresh-pass")));
    EXPECT_NO_THROW(hr::update_user(target.uuid, QStringLiteral("Kept"), QStringLiteral("viewer"),
                                    QString(), QStringLiteral("fresh-pass-2")));

    const db::Row r = user_row(target.uuid);
    EXPECT_EQ(r.integer("is_active"), 0);
    EXPECT_EQ(r.text("full_name"), QStringLiteral("Kept"));
    EXPECT_TRUE(hr::verify_password(QStringLiteral("fresh-pass-2"), r.text("password_hash")));
    // The old table still holds exactly the earlier count.
    EXPECT_EQ(
        db::get_connection().scalar(QStringLiteral("SELECT count(*) FROM audit_gone")).toInt(),
        entries_before);
}

TEST_F(Users, UsernamesAreStoredWithoutTheBlanksAroundThem) {
    testsupport::login_as(QStringLiteral("admin"));
    // Tabs, spaces and a U+00A0 around the name are all trimmed before storing.
    const QString uuid = hr::add_user(QStringLiteral(" \tsalem\u00A0 "), kPw,
                                      QStringLiteral("Salem"), QStringLiteral("cashier"));
    EXPECT_EQ(user_row(uuid).text("username"), QStringLiteral("salem"));
    // The same name with blanks is the same name.
    EXPECT_THROW(hr::add_user(QStringLiteral("salem "), kPw, QStringLiteral("Other"),
                              QStringLiteral("cashier")),
                 AppError);
    testsupport::logout();
    // can_log_in reads only the username, so a User with just that field set is enough.
    User salem;
    salem.username = QStringLiteral("salem");
    EXPECT_TRUE(can_log_in(salem, kPw));
}

TEST_F(Users, TheShopAlwaysKeepsAnActiveAdministrator) {
    const User other = testsupport::create_user(QStringLiteral("admin"));
    const User manager = testsupport::create_user(QStringLiteral("manager"));
    const QString root =
        db::get_connection()
            .scalar(QStringLiteral("SELECT uuid FROM users WHERE username = 'root'"))
            .toString();
    // Fragments of the three refusal messages; each case expects one of them or none.
    const QString self_refusal = QStringLiteral("You cannot suspend the account you are signed in");
    const QString last_suspended = QStringLiteral("last active administrator cannot be suspended");
    const QString last_demoted = QStringLiteral("must keep the administrator role");
    const auto demote = [](const QString& uuid) {
        hr::update_user(uuid, QStringLiteral("Demoted"), QStringLiteral("cashier"), QString());
    };
    struct Case {
        const char* name;
        const char* other_role;  // the second account's role
        bool other_active;
        const User* actor;  // null: root
        // The actor's own account was suspended by another till after they
        // signed in: their session still carries the administrator's rights.
        bool actor_suspended_meanwhile;
        std::function<void()> op;
        QString refusal;  // empty: allowed
    };
    // At least one active administrator must remain. Suspending one's own account is refused for
    // anyone. The check uses the table's current state, so a session opened before its own account
    // was suspended cannot demote or suspend the last active administrator.
    const std::vector<Case> cases = {
        {"the only administrator demotes themselves", "cashier", true, nullptr, false,
         [&] { demote(root); }, last_demoted},
        {"an administrator demotes themselves beside another", "admin", true, nullptr, false,
         [&] { demote(root); }, QString()},
        {"the other administrator is suspended", "admin", false, nullptr, false,
         [&] { demote(root); }, last_demoted},
        {"the only administrator renames themselves", "cashier", true, nullptr, false,
         [&] {
             hr::update_user(root, QStringLiteral("Owner"), QStringLiteral("admin"), QString());
         },
         QString()},
        {"an administrator suspends themselves beside another", "admin", true, nullptr, false,
         [&] { hr::deactivate_user(root); }, self_refusal},
        {"a manager suspends themselves", "admin", true, &manager, false,
         [&] { hr::deactivate_user(manager.uuid); }, self_refusal},
        {"an administrator suspends the other one", "admin", true, nullptr, false,
         [&] { hr::deactivate_user(other.uuid); }, QString()},
        {"suspending the last active one from a stale session", "admin", true, nullptr, true,
         [&] { hr::deactivate_user(other.uuid); }, last_suspended},
        {"demoting the last active one from a stale session", "admin", true, nullptr, true,
         [&] { demote(other.uuid); }, last_demoted},
        {"demoting a suspended administrator", "admin", false, nullptr, false,
         [&] { demote(other.uuid); }, QString()},
    };
    const auto state = [] {
        return db::get_connection()
            .scalar(QStringLiteral("SELECT group_concat(uuid || full_name || role || is_active)"
                                   " FROM users"))
            .toString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets every case: all accounts active, the second account takes the case's role, the
        // manager stays a manager, and every other row, root included, becomes an administrator.
        db::get_connection().exec(
            QStringLiteral("UPDATE users SET is_active = 1, role = CASE uuid WHEN ? THEN ?"
                           " WHEN ? THEN 'manager' ELSE 'admin' END"),
            {other.uuid, QString::fromLatin1(c.other_role), manager.uuid});
        const QString actor = c.actor ? c.actor->username : QStringLiteral("root");
        const QString actor_uuid = c.actor ? c.actor->uuid : root;
        // The actor signs in first, so the changes below happen after the session has started.
        hr::login(actor, kPw);
        db::get_connection().exec(QStringLiteral("UPDATE users SET is_active = ? WHERE uuid = ?"),
                                  {c.other_active ? 1 : 0, other.uuid});
        if (c.actor_suspended_meanwhile)
            db::get_connection().exec(
                QStringLiteral("UPDATE users SET is_active = 0 WHERE uuid = ?"), {actor_uuid});
        // A fingerprint of names, roles and active flags; a refused operation must leave it
        // unchanged.
        const QString before = state();
        if (c.refusal.isEmpty()) {
            EXPECT_NO_THROW(c.op());
        } else {
            try {
                c.op();
                ADD_FAILURE() << "accepted";
            } catch (const AppError& e) {
                EXPECT_TRUE(e.message().contains(c.refusal)) << e.message().toStdString();
            }
            EXPECT_EQ(state(), before);
        }
        // Whatever the outcome, at least one active administrator must remain after each case.
        EXPECT_GE(db::get_connection()
                      .scalar(QStringLiteral("SELECT count(*) FROM users WHERE role = 'admin'"
                                             " AND is_active = 1"))
                      .toInt(),
                  1);
        // Signing out lets the next case sign in again from scratch.
        testsupport::logout();
    }
}

// ---- two tills changing the administrators at once --------------------------------

// Child: signs in as args[1], says "ready", waits for the start file args[3],
// then gives the account args[2] the cashier role and prints what happened.
const bool kDemoter = testsupport::register_child_task("hr_demote", [](const QStringList& args) {
    // The base directory in args[0] makes the child use the parent's shop database. The child
    // polls for the start file every millisecond and prints one word for its outcome. It returns 0
    // in every case, so the parent learns the result only from standard output.
    config::set_base_dir(args.at(0));
    hr::login(args.at(1), kPw);
    std::printf("ready\n");
    std::fflush(stdout);
    while (!QFileInfo::exists(args.at(3))) QThread::msleep(1);
    try {
        hr::update_user(args.at(2), QStringLiteral("Demoted"), QStringLiteral("cashier"),
                        QString());
        std::printf("demoted\n");
    } catch (const AppError&) {
        std::printf("refused\n");
    } catch (const std::exception& e) {
        std::printf("failed %s\n", e.what());
    }
    std::fflush(stdout);
    return 0;
});

// Child: holds the write lock for args[1] milliseconds, having said "locked".
const bool kLockHolder =
    testsupport::register_child_task("hr_hold_lock", [](const QStringList& args) {
        // BEGIN IMMEDIATE takes the write lock at once. The rollback releases it without writing
        // anything.
        config::set_base_dir(args.at(0));
        db::Conn c = db::get_connection();
        c.begin_immediate();
        std::printf("locked\n");
        std::fflush(stdout);
        QThread::msleep(args.at(1).toULong());
        c.rollback();
        return 0;
    });

std::unique_ptr<QProcess> started_saying(const std::string& task, const QStringList& args,
                                         const QByteArray& word) {
    // Waits up to 10 s for the start, then reads output until the word appears or 30 s pass with
    // no new output. A timeout is recorded as a failure, but the process is still returned.
    auto p = testsupport::start_child(task, args);
    EXPECT_TRUE(p->waitForStarted(10000));
    QByteArray out;
    while (!out.contains(word) && p->waitForReadyRead(30000)) out += p->readAllStandardOutput();
    EXPECT_TRUE(out.contains(word)) << task;
    return p;
}

TEST_F(Users, TwoAdministratorsDemotingEachOtherAtOnceLeaveOne) {
    const User other = testsupport::create_user(QStringLiteral("admin"));
    const QString root =
        db::get_connection()
            .scalar(QStringLiteral("SELECT uuid FROM users WHERE username = 'root'"))
            .toString();
    QTemporaryDir work;
    const QString go = work.filePath(QStringLiteral("go"));
    // Each administrator tries to demote the other, and both wait on the same start file.
    auto a = started_saying("hr_demote", {shop->base_dir(), QStringLiteral("root"), other.uuid, go},
                            "ready");
    auto b = started_saying("hr_demote", {shop->base_dir(), other.username, root, go}, "ready");
    // Both demotions start while a third till holds the write lock, so both
    // read the administrators before either can write: only a check made
    // under the lock sees the other's change.
    auto holder =
        started_saying("hr_hold_lock", {shop->base_dir(), QStringLiteral("800")}, "locked");
    QFile start(go);
    // Creating the empty file releases both demoters together.
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    // All three processes must end, the lock holder included, before any output is read.
    for (QProcess* p : {a.get(), b.get(), holder.get()}) ASSERT_TRUE(p->waitForFinished(30000));

    // Each output is trimmed and the list sorted, so the check does not depend on which child won.
    QStringList outcomes{QString::fromUtf8(a->readAllStandardOutput()).trimmed(),
                         QString::fromUtf8(b->readAllStandardOutput()).trimmed()};
    outcomes.sort();
    EXPECT_EQ(outcomes, (QStringList{QStringLiteral("demoted"), QStringLiteral("refused")}));
    // Exactly one active administrator remains: the demotion that ran second saw the first one's
    // change.
    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT count(*) FROM users WHERE role = 'admin'"
                                         " AND is_active = 1"))
                  .toInt(),
              1);
}

}  // namespace
