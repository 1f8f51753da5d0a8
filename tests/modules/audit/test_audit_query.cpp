// Reading the audit log: filters, distinct lists, today's counts and purging.

#include "modules/audit/audit.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "support/test_shop.h"

#include <gtest/gtest.h>

namespace {

using testsupport::PinnedClock;
using testsupport::ShopTest;

// Fixture for reading the log; each test writes its own entries under chosen clock times, then
// reads them back through the audit query functions.
class AuditQuery : public ShopTest {
protected:
    // Ends any session a test started before the base fixture's teardown runs, so no logged-in
    // user carries over into the next test.
    void TearDown() override {
        session().end();
        ShopTest::TearDown();
    }

    // Writes an entry at a chosen UTC time.
    static void at(const char* utc, const audit::Entry& e) {
        // The clock is pinned only while this call runs, so each entry gets `utc` as its
        // created_at and later reads can pin a different "now".
        PinnedClock clock(QString::fromLatin1(utc));
        audit::log_action(e);
    }

    // Every entry goes to table "users"; the user name and uuid default to empty. Action,
    // description and user name go through UTF-8 because the tests pass Arabic text.
    static audit::Entry entry(const char* action, const char* description,
                              const char* user_name = "", const char* user_uuid = "",
                              const char* severity = "info") {
        return {.action = QString::fromUtf8(action),
                .table_name = QStringLiteral("users"),
                .description = QString::fromUtf8(description),
                .severity = QString::fromLatin1(severity),
                .user_uuid = QString::fromLatin1(user_uuid),
                .user_name = QString::fromUtf8(user_name)};
    }

    // Keeps the order list_logs returns, so tests can check it is newest first.
    static QStringList descriptions(const audit::LogFilter& f) {
        QStringList out;
        for (const QVariantMap& m : audit::list_logs(f))
            out.append(m.value(QStringLiteral("description")).toString());
        return out;
    }
};

// The four entries sit one second either side of the 2024-05-10 boundaries; a from/to of that same
// day returns only "first" and "last", so both ends of the day are included.
TEST_F(AuditQuery, DateFiltersUseTheStoredDayAndIncludeBothEnds) {
    at("2024-05-09T23:59:59", entry("login", "before"));
    at("2024-05-10T00:00:00", entry("login", "first"));
    at("2024-05-10T23:59:59", entry("login", "last"));
    at("2024-05-11T00:00:00", entry("login", "after"));

    PinnedClock now(QStringLiteral("2024-05-11T12:00:00"));
    EXPECT_EQ(descriptions({.date_from = "2024-05-10", .date_to = "2024-05-10"}),
              (QStringList{"last", "first"}));
    EXPECT_EQ(descriptions({.date_to = "2024-05-11"}),
              (QStringList{"after", "last", "first", "before"}));
    EXPECT_EQ(descriptions({.date_from = "2024-05-11"}), QStringList{"after"});
    // A malformed date and a date that does not exist (30 February) both throw AppError instead of
    // quietly matching nothing.
    EXPECT_THROW(audit::list_logs({.date_from = "10/05/2024"}), AppError);
    EXPECT_THROW(audit::list_logs({.date_to = "2024-02-30"}), AppError);
}

TEST_F(AuditQuery, EqualityFiltersCombineAndTheLimitKeepsTheNewest) {
    at("2024-05-10T08:00:00", entry("login", "a", "Ali", "u-1"));
    at("2024-05-10T09:00:00", entry("logout", "b", "Ali", "u-1"));
    at("2024-05-10T10:00:00", entry("login", "c", "Sara", "u-2", "warning"));
    at("2024-05-10T11:00:00", entry("login", "d", "Ali", "u-1", "warning"));

    // Filters combine with AND: u-1 plus login gives d and a, leaving out b (logout) and c (u-2).
    EXPECT_EQ(descriptions({.user_uuid = "u-1", .action = "login"}), (QStringList{"d", "a"}));
    EXPECT_EQ(descriptions({.action = "login", .severity = "warning"}), (QStringList{"d", "c"}));
    EXPECT_EQ(descriptions({.table_name = "sales"}), QStringList{});
    // The limit keeps the two newest entries, d and c, not the first two written.
    EXPECT_EQ(descriptions({.limit = 2}), (QStringList{"d", "c"}));

    const QList<QVariantMap> rows = audit::list_logs({.limit = 1});
    ASSERT_EQ(rows.size(), 1);
    // On failure, the missing column name is printed with the message.
    for (const char* column :
         {"uuid", "user_uuid", "action", "table_name", "record_uuid", "old_values", "new_values",
          "ip_address", "created_at", "description", "severity", "branch_uuid", "user_name"})
        EXPECT_TRUE(rows[0].contains(QString::fromLatin1(column))) << column;
}

TEST_F(AuditQuery, SearchIgnoresLatinCaseMatchesArabicExactlyAndTakesWildcardsLiterally) {
    at("2024-05-10T08:00:00", entry("login", "تسجيل دخول: علي (ali)", "ALI"));
    at("2024-05-10T09:00:00", entry("update", "خصم 50% على الشاي"));
    at("2024-05-10T10:00:00", entry("update", "خصم 500 على القهوة"));
    at("2024-05-10T11:00:00", entry("update", "file_name"));
    at("2024-05-10T12:00:00", entry("update", "filename"));
    at("2024-05-10T13:00:00", entry("update", "path a\\b"));

    // "Ali" finds the entry whose text holds "(ali)" in lower case and whose user name is "ALI" in
    // upper case.
    EXPECT_EQ(descriptions({.search = "Ali"}), QStringList{"تسجيل دخول: علي (ali)"});
    EXPECT_EQ(descriptions({.search = "علي"}), QStringList{"تسجيل دخول: علي (ali)"});
    // "50%" matches only the 50% entry and not the one with 500, so % is taken literally; in the
    // same way "_" matches file_name but not filename.
    EXPECT_EQ(descriptions({.search = "50%"}), QStringList{"خصم 50% على الشاي"});
    EXPECT_EQ(descriptions({.search = "_"}), QStringList{"file_name"});
    EXPECT_EQ(descriptions({.search = "a\\b"}), QStringList{"path a\\b"});
    // A search holding a quote and SQL text matches nothing and does not throw.
    EXPECT_EQ(descriptions({.search = "' OR 1=1 --"}), QStringList{});
}

TEST_F(AuditQuery, DistinctActionsAndUsersLeaveOutEntriesWithoutThem) {
    at("2024-05-10T08:00:00", entry("logout", "a", "Sara", "u-2"));
    at("2024-05-10T09:00:00", entry("login", "b", "Ali", "u-1"));
    at("2024-05-10T10:00:00", entry("login", "c", "Ali", "u-1"));
    // A failed login adds the action login_failed but stores no user uuid, and the entry below
    // adds an empty action for a user already listed.
    audit::log_login_failed(QStringLiteral("ghost"));
    at("2024-05-10T11:00:00", entry("", "no action", "Ali", "u-1"));

    // Sorted by name; the empty action is left out.
    EXPECT_EQ(audit::get_distinct_actions(), (QStringList{"login", "login_failed", "logout"}));
    const auto users = audit::get_distinct_users();
    // Only u-1 and u-2, ordered by uuid; "ghost" has no uuid and Ali appears once despite three
    // entries.
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].user_uuid, QStringLiteral("u-1"));
    EXPECT_EQ(users[0].user_name, QStringLiteral("Ali"));
    EXPECT_EQ(users[1].user_uuid, QStringLiteral("u-2"));
    EXPECT_EQ(users[1].user_name, QStringLiteral("Sara"));
}

TEST_F(AuditQuery, TodaysCountsCoverTheLocalDay) {
    // Tests run with TZ=UTC, so the local day is the stored day here.
    at("2024-05-09T23:59:59", entry("login", "yesterday"));
    at("2024-05-10T00:00:00", entry("login", "x"));
    // Warnings count both warning and critical, so this entry and the next give 2; logins count
    // only the action "login", giving 1.
    at("2024-05-10T10:00:00", entry("update", "x", "", "", "warning"));
    at("2024-05-10T11:00:00", entry("password_reset", "x", "", "", "critical"));
    at("2024-05-10T23:59:59", entry("logout", "x"));
    at("2024-05-11T00:00:00", entry("login", "tomorrow"));

    // The entries at 23:59:59 the day before and at 00:00:00 the day after fall outside the
    // counted day, leaving 4.
    PinnedClock now(QStringLiteral("2024-05-10T15:00:00"));
    const audit::TodayActivity a = audit::count_today_activity();
    EXPECT_EQ(a.total, 4);
    EXPECT_EQ(a.warnings, 2);
    EXPECT_EQ(a.logins, 1);
}

// In UTC+2, local midnight on 1 June is 22:00 UTC on 31 May. The day runs until the next local
// midnight, 22:00 UTC on 1 June.
TEST(AuditDayBounds, ALocalDayAheadOfUtcStartsTheEveningBefore) {
    const auto [from, to] =
        audit::_day_bounds_utc(QDate(2024, 6, 1), QTimeZone(2 * 3600));  // UTC+2
    EXPECT_EQ(from, QStringLiteral("2024-05-31T22:00:00"));
    EXPECT_EQ(to, QStringLiteral("2024-06-01T22:00:00"));
}

TEST_F(AuditQuery, PurgeDeletesOnlyEntriesBeforeTheCutoffDay) {
    at("2024-01-09T23:59:59", entry("login", "old"));
    at("2024-01-10T00:00:00", entry("login", "kept"));
    PinnedClock now(QStringLiteral("2024-01-20T12:00:00"));
    // With now at 2024-01-20 and 10 days, the cutoff is 2024-01-10: the entry at 01-09 23:59:59 is
    // deleted and the count 1 is returned, while 01-10 00:00:00 stays.
    EXPECT_EQ(audit::purge_old_logs(10), 1);
    EXPECT_EQ(descriptions({}), QStringList{"kept"});
    // A negative day count throws and deletes nothing.
    EXPECT_THROW(audit::purge_old_logs(-1), AppError);
    EXPECT_EQ(descriptions({}), QStringList{"kept"});
}

}  // namespace
