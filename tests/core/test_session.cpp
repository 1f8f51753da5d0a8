// The session: who is logged in, the branch chosen, and role checks.

#include "core/errors.h"
#include "core/session/session.h"

#include <gtest/gtest.h>

namespace {

// Builds a user whose uuid, username, full name and role all come from the role text. For example,
// "manager" gives the uuid "u-manager", which the first test checks. The branch is a null QString
// unless one is passed.
User user_with(const QString& role, const QString& branch = QString()) {
    User u;
    u.uuid = QStringLiteral("u-") + role;
    u.username = role;
    u.full_name = role;
    u.role = role;
    u.branch_uuid = branch;
    return u;
}

TEST(Session, StartChoosesTheBranchAndEndClearsEverything) {
    struct Case {
        const char* name;
        QString user_branch;
        QString given_branch;
        QString expected;
    };
    // The branch is chosen in this order: a non-empty login branch, then the user's own branch,
    // then empty text.
    const std::vector<Case> cases = {
        {"given branch wins", "b-user", "b-login", "b-login"},
        {"else the user's own", "b-user", "", "b-user"},
        {"else empty text", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.start(user_with(QStringLiteral("manager"), c.user_branch), c.given_branch);
        EXPECT_TRUE(s.is_logged_in());
        EXPECT_EQ(s.user_uuid, QStringLiteral("u-manager"));
        ASSERT_TRUE(s.branch_uuid.has_value());  // empty text, not absent
        EXPECT_EQ(*s.branch_uuid, c.expected);
        // Starting as "manager" sets level 3, and end() sets it back to 0 along with clearing
        // every optional field.
        EXPECT_EQ(s.role_level, 3);

        s.end();
        EXPECT_FALSE(s.is_logged_in());
        EXPECT_FALSE(s.user.has_value());
        EXPECT_FALSE(s.user_uuid.has_value());
        EXPECT_FALSE(s.branch_uuid.has_value());
        EXPECT_EQ(s.role_level, 0);
    }
}

TEST(Session, CanComparesTheSessionLevelWithTheRole) {
    struct Case {
        const char* logged_in_as;  // "" = nobody
        const char* min_role;
        bool allowed;
    };
    // With nobody logged in, "viewer" and unknown role names pass but "cashier" does not. A check
    // passes when the session's level is at least the level of the role asked for, and an unknown
    // name on either side counts as 0.
    const Case cases[] = {
        {"", "viewer", true},          {"", "cashier", false},       {"", "no-such-role", true},
        {"viewer", "viewer", true},    {"viewer", "cashier", false}, {"cashier", "cashier", true},
        {"cashier", "manager", false}, {"manager", "admin", false},  {"admin", "admin", true},
        {"cashier", "Manager", true},   // role names are exact: an unknown name counts 0
        {"auditor", "cashier", false},  // a role not in ROLES is level 0
        {"auditor", "viewer", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.logged_in_as) + " asks " + c.min_role);
        Session s;
        // An empty name leaves the session unstarted, which is how "nobody" is tested.
        if (*c.logged_in_as) s.start(user_with(QString::fromLatin1(c.logged_in_as)));
        EXPECT_EQ(s.can(QString::fromLatin1(c.min_role)), c.allowed);
        if (c.allowed) {
            EXPECT_NO_THROW(s.require_role(QString::fromLatin1(c.min_role)));
        } else {
            try {
                s.require_role(QString::fromLatin1(c.min_role));
                ADD_FAILURE() << "no permission error";
            } catch (const PermissionError& e) {
                // The error text is a fixed prefix followed by the role name exactly as it was
                // asked for.
                EXPECT_EQ(e.message(), QStringLiteral("هذه العملية تتطلب صلاحية: ") +
                                           QString::fromLatin1(c.min_role));
            }
        }
    }
}

}  // namespace
