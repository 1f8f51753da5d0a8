// Which shift is a cashier's open shift: personal, per branch, the latest
// opened, never a closed or deleted one; the session fills what is not given.

#include "modules/shifts/shifts.h"

#include "core/config.h"
#include "core/session/session.h"
#include "support/test_shop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sessions started without a branch resolve to this uuid, which the last check of
// TheSessionFillsWhatIsNotGiven depends on.
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
// A second branch; SetUp inserts its branches row before any shift points at it.
const QString kOther = QStringLiteral("branch-2");

// Writes shift rows straight into the table, so status, opened_at and is_deleted can take
// combinations that open_shift would never produce.
class OpenShift : public testsupport::ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        db::transaction([](db::Conn& c) {
            c.exec("INSERT INTO branches (uuid, name, code) VALUES (?, 'Second', 'B2')", {kOther});
            // Each user's uuid equals its username, so shift rows and lookups can name users as
            // plain strings.
            for (const char* u : {"amal", "badr"})
                c.exec(
                    "INSERT INTO users (uuid, username, password_hash, full_name, role)"
                    " VALUES (?, ?, 'x', ?, 'cashier')",
                    {QString::fromLatin1(u), QString::fromLatin1(u),
                     QStringLiteral("Cashier ") + QString::fromLatin1(u)});
        });
    }
    void TearDown() override {
        // Ends any session a test started, so a login cannot carry into the next test.
        session().end();
        ShopTest::TearDown();
    }
    // Every row gets opening cash 50 and shift number "SH-" plus its uuid, so a returned row can
    // be identified from its number alone.
    static void shift(const char* uuid, const QString& branch, const char* user, const char* status,
                      const char* opened_at, int deleted = 0) {
        db::transaction([&](db::Conn& c) {
            c.exec(
                "INSERT INTO shifts (uuid, branch_uuid, user_uuid, shift_number, status,"
                " opened_at, opening_cash, is_deleted) VALUES (?, ?, ?, ?, ?, ?, 50, ?)",
                {QString::fromLatin1(uuid), branch, QString::fromLatin1(user),
                 QStringLiteral("SH-") + QString::fromLatin1(uuid), QString::fromLatin1(status),
                 QString::fromLatin1(opened_at), deleted});
        });
    }
    static QString found(const std::optional<shifts::Shift>& s) {
        // An empty result becomes "(none)", letting the case table compare plain strings.
        return s ? s->uuid : QStringLiteral("(none)");
    }
};

TEST_F(OpenShift, ThePersonalLatestOpenShiftOfTheBranch) {
    shift("amal-closed", kMain, "amal", "closed", "2025-03-01T12:00:00");
    shift("amal-early", kMain, "amal", "open", "2025-03-01T08:00:00");
    shift("amal-late", kMain, "amal", "open", "2025-03-01T09:00:00");
    shift("amal-deleted", kMain, "amal", "open", "2025-03-01T11:00:00", 1);
    shift("amal-b2", kOther, "amal", "open", "2025-03-01T10:00:00");

    struct Case {
        const char* name;
        QString branch;
        const char* user;
        const char* expected;
    };
    // In the main branch the closed and the deleted rows were both opened after amal-late, so
    // getting amal-late shows both are filtered out before the latest-opened one is chosen;
    // amal-early loses only on its earlier opened_at.
    const std::vector<Case> cases = {
        {"latest open one, not the closed or the deleted one", kMain, "amal", "amal-late"},
        {"the other branch has its own", kOther, "amal", "amal-b2"},
        {"another cashier's shift is not ours", kMain, "badr", "(none)"},
        {"nobody", kMain, "", "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(shifts::get_open_shift(c.branch, QString::fromLatin1(c.user))),
                  QString::fromLatin1(c.expected))
            << c.name;

    const auto s = shifts::get_open_shift(kMain, QStringLiteral("amal"));
    ASSERT_TRUE(s);
    // user_name comes from the users row's full_name set in SetUp.
    EXPECT_EQ(s->user_name, "Cashier amal");
    EXPECT_EQ(s->shift_number, "SH-amal-late");
    EXPECT_EQ(s->opening_cash, Money::whole(50));
    EXPECT_EQ(s->status, "open");

    // The same answer on a connection of the caller's.
    db::Conn c = db::get_connection();
    EXPECT_EQ(shifts::_open_shift_uuid(c, kMain, "amal"), "amal-late");
    // On no match this lookup returns an empty string rather than an empty optional.
    EXPECT_EQ(shifts::_open_shift_uuid(c, kMain, "badr"), "");
}

TEST_F(OpenShift, TheSessionFillsWhatIsNotGiven) {
    shift("amal-main", kMain, "amal", "open", "2025-03-01T08:00:00");
    shift("amal-b2", kOther, "amal", "open", "2025-03-01T08:00:00");
    // No session and no arguments leave no user to match, so both open shifts go unfound.
    EXPECT_EQ(found(shifts::get_open_shift()), "(none)");  // nobody logged in

    User amal;
    amal.uuid = amal.username = QStringLiteral("amal");
    amal.role = QStringLiteral("cashier");
    session().start(amal, kOther);
    // With no arguments both branch and user come from the session, which is in the second branch.
    EXPECT_EQ(found(shifts::get_open_shift()), "amal-b2");
    // A branch given overrides the session's while the user still comes from it.
    EXPECT_EQ(found(shifts::get_open_shift(kMain)), "amal-main");
    // std::nullopt keeps the session's branch, the second one, and the user given replaces amal;
    // badr has nothing open there.
    EXPECT_EQ(found(shifts::get_open_shift(std::nullopt, QStringLiteral("badr"))), "(none)");

    // A session without a branch sells in the main branch, so its shift is there.
    session().start(amal);
    EXPECT_EQ(found(shifts::get_open_shift()), "amal-main");
}

}  // namespace
