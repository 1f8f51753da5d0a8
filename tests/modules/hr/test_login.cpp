// Signing in and out: the refusals and their order, hash upgrades, the
// session's branch, and the entries and event that follow.

#include "modules/hr/login.h"

#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/events/events.h"
#include "core/session/session.h"
#include "modules/hr/branches.h"
#include "modules/hr/passwords.h"
#include "modules/hr/users.h"
#include "support/people.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <gtest/gtest.h>

namespace {

using testsupport::PeopleTest;
using testsupport::PinnedClock;

const QString kPw = QString::fromLatin1(testsupport::TEST_PASSWORD);

// Fixture over PeopleTest. Its helpers read and write the users and audit_logs tables through the
// shared connection directly, so the assertions check what hr::login actually stored rather than
// what hr reports back.
class Login : public PeopleTest {
protected:
    // Returns the raw password_hash text of one account, so a test can see whether a login rewrote
    // it.
    static QString stored_hash(const QString& uuid) {
        return db::get_connection()
            .scalar(QStringLiteral("SELECT password_hash FROM users WHERE uuid = ?"), {uuid})
            .toString();
    }
    static void set_hash(const QString& uuid, const QString& hash) {
        // Besides the hash, updated_at is set to the marker text 'before', so a later read can
        // tell whether login changed anything other than password_hash.
        db::get_connection().exec(
            QStringLiteral(
                "UPDATE users SET password_hash = ?, updated_at = 'before' WHERE uuid = ?"),
            {hash, uuid});
    }
    static db::Rows entries(const char* action) {
        // Rows come back in insertion order (rowid), so rows[0] is the oldest entry for that
        // action and rows.back() the newest.
        return db::get_connection().query(
            QStringLiteral("SELECT * FROM audit_logs WHERE action = ? ORDER BY rowid"),
            {QString::fromLatin1(action)});
    }
    // The refusal's message, or "" when login succeeded.
    static QString refusal(const QString& username, const QString& password,
                           const QString& branch = QString()) {
        // Only PermissionError is caught. Any other exception leaves this helper and fails the
        // test, so a refusal thrown as a different type is never mistaken for the expected
        // message.
        try {
            hr::login(username, password, branch);
        } catch (const PermissionError& e) {
            return e.message();
        }
        return QString();
    }
};

TEST_F(Login, RefusalsComeInOrderEachWithAFailedLoginEntry) {
    // The cashier is the account that exists. The viewer is suspended below, which needs an
    // administrator's session, hence the login_as before and the logout after.
    const User cashier = testsupport::create_user(QStringLiteral("cashier"));
    const User suspended = testsupport::create_user(QStringLiteral("viewer"));
    testsupport::login_as(QStringLiteral("admin"));
    hr::deactivate_user(suspended.uuid);
    testsupport::logout();
    // Setup entries are removed so that they never count as login attempts.
    db::get_connection().exec(QStringLiteral("DELETE FROM audit_logs"));

    struct Case {
        QString username, password;
        const char16_t* message;
    };
    // The expected messages fix the order of the checks: an unknown name is refused first, then a
    // wrong password, and suspension only last. An uppercased or extended username is an unknown
    // user, not a near match.
    const std::vector<Case> cases = {
        {QStringLiteral("nobody"), kPw, hr::MSG_NO_SUCH_USER},
        {cashier.username.toUpper(), kPw, hr::MSG_NO_SUCH_USER},  // case matters
        {cashier.username + QStringLiteral("x"), kPw, hr::MSG_NO_SUCH_USER},
        {cashier.username, QStringLiteral("wrong"), hr::MSG_WRONG_PASSWORD},
        {cashier.username, kPw + QStringLiteral(" "), hr::MSG_WRONG_PASSWORD},
        // Only someone who knows the password learns that the account is suspended.
        {suspended.username, QStringLiteral("wrong"), hr::MSG_WRONG_PASSWORD},
        {suspended.username, kPw, hr::MSG_SUSPENDED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.username.toStdString() + " / " + c.password.toStdString());
        // Cleared on each pass, so exactly one login_failed row is expected per attempt.
        db::get_connection().exec(QStringLiteral("DELETE FROM audit_logs"));
        EXPECT_EQ(refusal(c.username, c.password), QString::fromUtf16(c.message));
        EXPECT_FALSE(session().is_logged_in());
        const db::Rows rows = entries("login_failed");
        ASSERT_EQ(rows.size(), 1u);
        // user_name holds the text as typed, for example the uppercased name, while user_uuid
        // stays null even when the account does exist.
        EXPECT_EQ(rows[0].text("user_name"), c.username);
        EXPECT_TRUE(rows[0].is_null("user_uuid"));
        EXPECT_EQ(rows[0].text("severity"), QStringLiteral("warning"));
        // A refused attempt must never also leave a successful login entry.
        EXPECT_TRUE(entries("login").empty());
    }
}

TEST_F(Login, SuccessStartsTheSessionThenWritesTheEntryAndAnnouncesIt) {
    // The main branch's uuid is read back through get_branch, so the user is created in a branch
    // that is known to exist.
    const QString branch = hr::get_branch(QString::fromLatin1(config::MAIN_BRANCH_UUID))->uuid;
    const User made = testsupport::create_user(QStringLiteral("manager"), branch);
    std::vector<Event> heard;
    // Registered once for the process; it records only while this test runs.
    static std::vector<Event>* sink = nullptr;
    // The handler lambda has no captures, so it reaches this test's vector only through the static
    // sink pointer. sink is cleared right after login, so events from other tests are dropped and
    // the address of the local vector is never used after the test returns.
    static bool subscribed = false;
    if (!subscribed) {
        bus().subscribe(QString::fromLatin1(Events::USER_LOGIN), [](const Event& e) {
            if (sink) sink->push_back(e);
        });
        subscribed = true;
    }
    sink = &heard;
    // The pinned time is what created_at must hold exactly at the check below.
    PinnedClock clock(QStringLiteral("2024-05-01T08:00:00"));
    // Only this call runs while sink is set, so every event counted in heard comes from this one
    // login.
    const User u = hr::login(made.username, kPw);
    sink = nullptr;

    EXPECT_EQ(u.uuid, made.uuid);
    EXPECT_EQ(u.role, QStringLiteral("manager"));
    EXPECT_EQ(u.branch_name, QStringLiteral("الفرع الرئيسي"));
    EXPECT_EQ(session().user_uuid, made.uuid);
    EXPECT_EQ(session().branch_uuid, branch);
    // The manager role gives the session role level 3.
    EXPECT_EQ(session().role_level, 3);

    const db::Rows rows = entries("login");
    // The newest login row is the one this call wrote; taking back() ignores any earlier rows.
    ASSERT_FALSE(rows.empty());
    const db::Row& r = rows.back();
    EXPECT_EQ(r.text("user_uuid"), made.uuid);
    EXPECT_EQ(r.text("user_name"), made.full_name);
    EXPECT_EQ(r.text("branch_uuid"), branch);  // written after the session started
    // The description is a fixed prefix, then the full name, then the username in parentheses.
    EXPECT_EQ(r.text("description"), QStringLiteral("تسجيل دخول: ") + made.full_name +
                                         QStringLiteral(" (") + made.username +
                                         QStringLiteral(")"));
    EXPECT_EQ(r.text("created_at"), QStringLiteral("2024-05-01T08:00:00"));

    // Exactly one USER_LOGIN event is expected. Both its data map and its own user_uuid field name
    // the account that signed in.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].data.value(QStringLiteral("user_uuid")).toString(), made.uuid);
    EXPECT_EQ(heard[0].user_uuid, made.uuid);
}

TEST_F(Login, SessionBranchIsTheChosenOneElseTheUsersElseEmpty) {
    testsupport::login_as(QStringLiteral("admin"));
    // Adding a branch needs an administrator's session; add_branch returns the new branch's uuid.
    const QString north = hr::add_branch(QStringLiteral("North"), QStringLiteral("N"));
    testsupport::logout();
    const User with_branch = testsupport::create_user(QStringLiteral("cashier"), north);
    const User without = testsupport::create_user(QStringLiteral("cashier"));
    const QString main = QString::fromLatin1(config::MAIN_BRANCH_UUID);

    struct Case {
        const char* name;
        // Holds a reference to the local users above, which live for the whole loop.
        const User& user;
        QString chosen, expected;
    };
    // The order of preference: a chosen branch beats the user's own branch, and the user's own
    // beats nothing. With neither, the session still gets a value, an empty text.
    const std::vector<Case> cases = {
        {"chosen branch wins", with_branch, main, main},
        {"else the user's own", with_branch, QString(), north},
        {"else empty text", without, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hr::login(c.user.username, kPw, c.chosen);
        // branch_uuid is an optional. Even in the last case it must be engaged and hold an empty
        // QString rather than be left empty.
        ASSERT_TRUE(session().branch_uuid.has_value());
        EXPECT_EQ(*session().branch_uuid, c.expected);
        // Signing out between cases makes each login start with no session.
        hr::logout();
    }
}

TEST_F(Login, UsernamesAreMatchedWithoutTheBlanksAroundThem) {
    const User cashier = testsupport::create_user(QStringLiteral("cashier"));
    // An account stored with blanks before names were trimmed on the way in.
    const User legacy = testsupport::create_user(QStringLiteral("viewer"));
    // The padded name is written straight into the table, bypassing the trimming that add_user
    // does.
    db::get_connection().exec(QStringLiteral("UPDATE users SET username = ? WHERE uuid = ?"),
                              {QStringLiteral(" old-name "), legacy.uuid});
    // Typed names are trimmed on both sides, including tabs and U+00A0, and the stored names are
    // compared trimmed too: " old-name " and "old-name" both find the padded row. "   " trims to
    // nothing and is refused, and "old" shows that no prefix match is made.
    const struct {
        QString typed;
        QString expected_uuid;  // empty: refused as unknown
    } cases[] = {
        {QStringLiteral(" ") + cashier.username, cashier.uuid},
        {cashier.username + QStringLiteral("\t "), cashier.uuid},
        {QStringLiteral("\u00A0") + cashier.username, cashier.uuid},
        {QStringLiteral("old-name"), legacy.uuid},
        {QStringLiteral(" old-name "), legacy.uuid},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("old"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // An empty expected uuid means the attempt must be refused as an unknown user.
        if (c.expected_uuid.isEmpty()) {
            EXPECT_EQ(refusal(c.typed, kPw), QString::fromUtf16(hr::MSG_NO_SUCH_USER));
            continue;
        }
        EXPECT_EQ(hr::login(c.typed, kPw).uuid, c.expected_uuid);
        hr::logout();
    }
}

TEST_F(Login, AChosenBranchMustBeOpen) {
    testsupport::login_as(QStringLiteral("admin"));
    const QString closed = hr::add_branch(QStringLiteral("Closed"), QStringLiteral("CL"));
    // The closing false makes this branch the closed one that the case list below expects to be
    // refused.
    hr::update_branch(closed, QStringLiteral("Closed"), QString(), QString(), QString(), false);
    const QString removed = hr::add_branch(QStringLiteral("Removed"), QStringLiteral("RM"));
    // The deleted flag is set directly in the table.
    db::get_connection().exec(QStringLiteral("UPDATE branches SET is_deleted = 1 WHERE uuid = ?"),
                              {removed});
    const QString open = hr::add_branch(QStringLiteral("Open"), QStringLiteral("OP"));
    testsupport::logout();
    const User cashier = testsupport::create_user(QStringLiteral("cashier"));

    // A chosen branch must exist, be open and not be deleted. Blanks around an open branch's uuid
    // are trimmed, and the session then holds the bare uuid, as the check in the accepted path
    // shows.
    const struct {
        const char* name;
        QString branch;
        bool accepted;
    } cases[] = {
        {"an open branch", open, true},
        {"the same with blanks around it", QStringLiteral(" ") + open + QStringLiteral(" "), true},
        {"no such branch", QStringLiteral("00000000-0000-0000-0000-00000000dead"), false},
        {"a closed branch", closed, false},
        {"a deleted branch", removed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so exactly one login_failed row is expected for each refused branch.
        db::get_connection().exec(QStringLiteral("DELETE FROM audit_logs"));
        if (c.accepted) {
            hr::login(cashier.username, kPw, c.branch);
            EXPECT_EQ(session().branch_uuid, open);
            hr::logout();
            continue;
        }
        EXPECT_EQ(refusal(cashier.username, kPw, c.branch),
                  QString::fromUtf16(hr::MSG_BRANCH_UNAVAILABLE));
        EXPECT_FALSE(session().is_logged_in());
        // A refused branch is recorded as a failed login like the other refusals, with no login
        // entry.
        EXPECT_EQ(entries("login_failed").size(), 1u);
        EXPECT_TRUE(entries("login").empty());
    }
}

TEST_F(Login, OlderHashesComeOutAsScryptAndStillWork) {
    // The key is PBKDF2-HMAC-SHA256 over the password with this salt, 1000 rounds and a 32-byte
    // output.
    const QByteArray salt = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    QByteArray key(32, '\0');
    const QByteArray pw = kPw.toUtf8();
    PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(),
                      reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(), 1000,
                      EVP_sha256(), key.size(), reinterpret_cast<unsigned char*>(key.data()));
    // Two older stored forms: a bare lowercase hex SHA-256 of the password, and
    // pbkdf2_sha256$rounds$salt$key with the salt and key in hex.
    const std::vector<std::pair<const char*, QString>> older = {
        {"legacy",
         QString::fromLatin1(QCryptographicHash::hash(pw, QCryptographicHash::Sha256).toHex())},
        {"pbkdf2", QStringLiteral("pbkdf2_sha256$1000$") + QString::fromLatin1(salt.toHex()) +
                       QLatin1Char('$') + QString::fromLatin1(key.toHex())},
    };
    for (const auto& [name, hash] : older) {
        SCOPED_TRACE(name);
        const User u = testsupport::create_user(QStringLiteral("cashier"));
        // Each pass uses a fresh account, so the upgrade from one form cannot hide the other.
        set_hash(u.uuid, hash);

        // The first successful login verifies the old form and stores a new hash.
        hr::login(u.username, kPw);
        hr::logout();
        const QString now_stored = stored_hash(u.uuid);
        // The new hash is scrypt with N 16384, r 8 and p 1, which needs_rehash treats as current.
        EXPECT_TRUE(now_stored.startsWith(QStringLiteral("scrypt$16384$8$1$")));
        EXPECT_FALSE(hr::needs_rehash(now_stored));
        // Only the hash changed.
        EXPECT_EQ(
            db::get_connection()
                .scalar(QStringLiteral("SELECT updated_at FROM users WHERE uuid = ?"), {u.uuid})
                .toString(),
            QStringLiteral("before"));

        // The second login verifies against the upgraded hash.
        EXPECT_NO_THROW(hr::login(u.username, kPw));
        hr::logout();
        EXPECT_EQ(stored_hash(u.uuid), now_stored);  // a current hash is left alone
        // The rewritten hash still refuses a wrong password.
        EXPECT_EQ(refusal(u.username, QStringLiteral("wrong")),
                  QString::fromUtf16(hr::MSG_WRONG_PASSWORD));
    }
}

TEST_F(Login, DamagedStoredHashIsAWrongPasswordNotACrash) {
    const User u = testsupport::create_user(QStringLiteral("cashier"));
    // A fresh hash split on '$' gives six fields: scheme, N, r, p, salt and key. The cases below
    // replace single fields by index.
    const QString good = stored_hash(u.uuid);
    const QStringList f = good.split(QLatin1Char('$'));
    // Each damaged form must behave exactly like a wrong password: the same message and no
    // exception of another type.
    const std::vector<std::pair<const char*, QString>> damaged = {
        {"five fields", QStringList(f.mid(0, 5)).join(QLatin1Char('$'))},
        {"salt not hexadecimal",
         QStringList{f[0], f[1], f[2], f[3], QString(32, u'q'), f[5]}.join(QLatin1Char('$'))},
        {"N not a number",
         QStringList{f[0], QStringLiteral("lots"), f[2], f[3], f[4], f[5]}.join(QLatin1Char('$'))},
        {"empty", QString()},
    };
    for (const auto& [name, hash] : damaged) {
        SCOPED_TRACE(name);
        set_hash(u.uuid, hash);
        EXPECT_EQ(refusal(u.username, kPw), QString::fromUtf16(hr::MSG_WRONG_PASSWORD));
        EXPECT_EQ(stored_hash(u.uuid), hash);  // no upgrade of what did not verify
    }
}

TEST_F(Login, LogoutWritesItsEntryBeforeTheSessionEnds) {
    // Signing in with the main branch lets the logout entry's branch_uuid be checked. The entry
    // must be written while the session still holds the user and the branch.
    const User u = testsupport::login_as(QStringLiteral("cashier"),
                                         QString::fromLatin1(config::MAIN_BRANCH_UUID));
    db::get_connection().exec(QStringLiteral("DELETE FROM audit_logs"));
    hr::logout();
    EXPECT_FALSE(session().is_logged_in());
    const db::Rows rows = entries("logout");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text("user_uuid"), u.uuid);
    // The description is a fixed prefix followed by the user's full name.
    EXPECT_EQ(rows[0].text("description"), QStringLiteral("تسجيل خروج: ") + u.full_name);
    EXPECT_EQ(rows[0].text("branch_uuid"), QString::fromLatin1(config::MAIN_BRANCH_UUID));

    hr::logout();  // nobody logged in: nothing to record
    EXPECT_EQ(entries("logout").size(), 1u);
}

TEST_F(Login, ABrokenAuditLogNeverStopsALoginOrChangesARefusal) {
    const User u = testsupport::create_user(QStringLiteral("cashier"));
    // After the rename every audit insert fails. The refusal must still come with its usual
    // message, and signing in and out must still succeed.
    db::get_connection().exec(QStringLiteral("ALTER TABLE audit_logs RENAME TO audit_gone"));

    EXPECT_EQ(refusal(u.username, QStringLiteral("wrong")),
              QString::fromUtf16(hr::MSG_WRONG_PASSWORD));
    EXPECT_NO_THROW(hr::login(u.username, kPw));
    EXPECT_TRUE(session().is_logged_in());
    EXPECT_NO_THROW(hr::logout());
    EXPECT_FALSE(session().is_logged_in());
}

}  // namespace
