// Writing audit entries: what each form stores, and that a failed write never
// reaches the caller.

#include "modules/audit/audit.h"

#include "core/db/db.h"
#include "core/session/session.h"
#include "support/test_shop.h"

#include <gtest/gtest.h>

namespace {

using testsupport::PinnedClock;
using testsupport::ShopTest;

// Fixture for writing entries; checks read the raw table so the stored values can be seen as
// written.
class AuditWrite : public ShopTest {
protected:
    void TearDown() override {
        session().end();
        // Puts back the 8000 ms busy timeout, because the locked-database test lowers it to 150
        // ms.
        db::set_busy_timeout(std::chrono::milliseconds(8000));
        ShopTest::TearDown();
    }

    // The user's full_name, not the username, is what entries store as user_name.
    static void start_session(const QString& branch = QStringLiteral("b-1")) {
        User u;
        u.uuid = QStringLiteral("u-mona");
        u.username = QStringLiteral("mona");
        u.full_name = QStringLiteral("منى علي");
        u.role = QStringLiteral("manager");
        session().start(u, branch);
    }

    // Reads the table directly in rowid order, which is the order the rows were inserted.
    static db::Rows entries() {
        return db::get_connection().query(
            QStringLiteral("SELECT * FROM audit_logs ORDER BY rowid"));
    }
};

TEST_F(AuditWrite, EntryTakesUserNameAndBranchFromTheSession) {
    start_session();
    PinnedClock clock(QStringLiteral("2024-05-01T09:30:00"));
    audit::log_action({.action = QStringLiteral("create"),
                       .table_name = QStringLiteral("products"),
                       .record_uuid = QStringLiteral("p-1"),
                       .description = QStringLiteral("منتج جديد"),
                       .new_values = {{QStringLiteral("name"), QStringLiteral("شاي")},
                                      {QStringLiteral("price"), 2.5}}});

    const db::Rows rows = entries();
    ASSERT_EQ(rows.size(), 1u);
    const db::Row& r = rows[0];
    // 36 characters is the length of a UUID written with hyphens.
    EXPECT_EQ(r.text("uuid").size(), 36);
    EXPECT_EQ(r.text("user_uuid"), QStringLiteral("u-mona"));
    EXPECT_EQ(r.text("user_name"), QStringLiteral("منى علي"));
    EXPECT_EQ(r.text("branch_uuid"), QStringLiteral("b-1"));
    EXPECT_EQ(r.text("action"), QStringLiteral("create"));
    EXPECT_EQ(r.text("table_name"), QStringLiteral("products"));
    EXPECT_EQ(r.text("record_uuid"), QStringLiteral("p-1"));
    EXPECT_EQ(r.text("severity"), QStringLiteral("info"));
    // The pinned time is stored as given, with no zone suffix.
    EXPECT_EQ(r.text("created_at"), QStringLiteral("2024-05-01T09:30:00"));
    // Arabic stays as UTF-8 text in the JSON, not \u escapes; an empty map is NULL.
    EXPECT_EQ(r.text("new_values"), QStringLiteral("{\"name\":\"شاي\",\"price\":2.5}"));
    // No old_values were passed, so the column is NULL; no IP address is set either.
    EXPECT_TRUE(r.is_null("old_values"));
    EXPECT_TRUE(r.is_null("ip_address"));
}

TEST_F(AuditWrite, WithoutASessionTheEntryHasNoUserAndNoBranch) {
    audit::log_create(QStringLiteral("products"), QStringLiteral("p-1"), QStringLiteral("x"));
    const db::Rows rows = entries();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].is_null("user_uuid"));
    EXPECT_TRUE(rows[0].is_null("branch_uuid"));
    // With no session, user_uuid and branch_uuid are NULL and user_name reads back empty.
    EXPECT_EQ(rows[0].text("user_name"), QString());
}

// Table-driven: each case clears the table, runs one write form and checks the single row it
// leaves.
TEST_F(AuditWrite, EachFormStoresItsActionTableSeverityAndWords) {
    start_session();
    struct Case {
        const char* name;
        std::function<void()> write;
        QString action, table, severity, record, description, old_values, new_values;
    };
    const std::vector<Case> cases = {
        {"price change",
         [] {
             // The text shows prices with three decimals, so 13.2505 appears as 13.250, while
             // new_values keeps the full 13.2505.
             audit::log_price_change(QStringLiteral("شاي"), QStringLiteral("p-1"),
                                     Money::parse(u"12.5").value(),
                                     Money::parse(u"13.2505").value());
         },
         "update", "products", "warning", "p-1", "تغيير سعر 'شاي': 12.500 ← 13.250",
         "{\"price\":12.5}", "{\"price\":13.2505}"},
        {"stock decrease with reason",
         [] {
             // A delta of -3.5 is written as a decrease of 3.50 with the balance to two decimals;
             // the reason follows a dash, and old_values stays empty.
             audit::log_stock_adjustment(QStringLiteral("Tea"), QStringLiteral("p-2"),
                                         Qty::parse(u"-3.5").value(), Qty::whole(10),
                                         QStringLiteral("تالف"));
         },
         "update", "inventory", "warning", "p-2",
         "تعديل مخزون 'Tea': نقص 3.50 (الرصيد الجديد: 10.00) — تالف", "",
         "{\"balance\":10,\"delta\":-3.5,\"reason\":\"تالف\"}"},
        {"stock increase without reason",
         [] {
             // The balance 12.125 shows as 12.12 in the text but stays 12.125 in the JSON; with no
             // reason nothing is added after the balance, and the JSON reason is empty.
             audit::log_stock_adjustment(QStringLiteral("Tea"), QStringLiteral("p-2"),
                                         Qty::whole(2), Qty::parse(u"12.125").value());
         },
         "update", "inventory", "warning", "p-2",
         "تعديل مخزون 'Tea': زيادة 2.00 (الرصيد الجديد: 12.12)", "",
         "{\"balance\":12.125,\"delta\":2,\"reason\":\"\"}"},
        {"zero change counts as a decrease",
         [] {
             // A zero delta takes the decrease wording. A reason of only spaces is not added to
             // the text but is stored unchanged in the JSON.
             audit::log_stock_adjustment(QStringLiteral("Tea"), QStringLiteral("p-2"), Qty(),
                                         Qty::whole(4), QStringLiteral("  "));
         },
         "update", "inventory", "warning", "p-2",
         "تعديل مخزون 'Tea': نقص 0.00 (الرصيد الجديد: 4.00)", "",
         "{\"balance\":4,\"delta\":0,\"reason\":\"  \"}"},
        {"sale void",
         [] {
             // Voiding a sale records action void on table sales, shows the amount to three
             // decimals and stores no values.
             audit::log_sale_void(QStringLiteral("MAIN-2024-00007"), QStringLiteral("s-7"),
                                  Money::parse(u"45.25").value());
         },
         "void", "sales", "warning", "s-7", "إلغاء فاتورة MAIN-2024-00007 (المبلغ: 45.250)", "",
         ""},
        {"suspension",
         [] {
             // false gives the suspension wording; the next case passes true for the activation
             // wording.
             audit::log_user_status_change(QStringLiteral("سالم"), QStringLiteral("u-9"), false);
         },
         "update", "users", "warning", "u-9", "إيقاف حساب الموظف: سالم", "", ""},
        {"activation",
         [] { audit::log_user_status_change(QStringLiteral("سالم"), QStringLiteral("u-9"), true); },
         "update", "users", "warning", "u-9", "تفعيل حساب الموظف: سالم", "", ""},
        {"delete",
         [] {
             // The map passed to log_delete is stored as old_values.
             audit::log_delete(QStringLiteral("products"), QStringLiteral("p-3"),
                               QStringLiteral("حذف"), {{QStringLiteral("name"), "x"}});
         },
         "delete", "products", "warning", "p-3", "حذف", "{\"name\":\"x\"}", ""},
        {"update with its own severity",
         [] {
             // The last argument overrides the severity, here critical instead of warning.
             audit::log_update(QStringLiteral("shifts"), QStringLiteral("sh-1"),
                               QStringLiteral("d"), {}, {}, QStringLiteral("critical"));
         },
         "update", "shifts", "critical", "sh-1", "d", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing before each case means rows[0] is always the entry this case wrote.
        db::get_connection().exec(QStringLiteral("DELETE FROM audit_logs"));
        c.write();
        const db::Rows rows = entries();
        ASSERT_EQ(rows.size(), 1u);
        const db::Row& r = rows[0];
        EXPECT_EQ(r.text("action"), c.action);
        EXPECT_EQ(r.text("table_name"), c.table);
        EXPECT_EQ(r.text("severity"), c.severity);
        EXPECT_EQ(r.text("record_uuid"), c.record);
        EXPECT_EQ(r.text("description"), c.description);
        EXPECT_EQ(r.text("old_values"), c.old_values);
        EXPECT_EQ(r.text("new_values"), c.new_values);
        // Every form takes user_uuid from the session that was started above.
        EXPECT_EQ(r.text("user_uuid"), QStringLiteral("u-mona"));
    }
}

// These forms need no session: the user is passed in directly. The failed login stores the typed
// name as user_name, no uuid, and severity warning.
TEST_F(AuditWrite, LoginFormsCarryTheirOwnUserAndName) {
    audit::log_login(QStringLiteral("mona"), QStringLiteral("u-mona"), QStringLiteral("منى"));
    audit::log_login_failed(QStringLiteral("Mona"));
    audit::log_logout(QStringLiteral("u-mona"), QStringLiteral("منى"));

    const db::Rows rows = entries();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text("action"), QStringLiteral("login"));
    EXPECT_EQ(rows[0].text("description"), QStringLiteral("تسجيل دخول: منى (mona)"));
    EXPECT_EQ(rows[0].text("user_uuid"), QStringLiteral("u-mona"));
    EXPECT_EQ(rows[0].text("user_name"), QStringLiteral("منى"));
    EXPECT_EQ(rows[0].text("severity"), QStringLiteral("info"));

    EXPECT_EQ(rows[1].text("action"), QStringLiteral("login_failed"));
    EXPECT_EQ(rows[1].text("description"), QStringLiteral("محاولة دخول فاشلة: Mona"));
    EXPECT_TRUE(rows[1].is_null("user_uuid"));
    EXPECT_EQ(rows[1].text("user_name"), QStringLiteral("Mona"));
    EXPECT_EQ(rows[1].text("severity"), QStringLiteral("warning"));

    EXPECT_EQ(rows[2].text("action"), QStringLiteral("logout"));
    EXPECT_EQ(rows[2].text("description"), QStringLiteral("تسجيل خروج: منى"));
    EXPECT_EQ(rows[2].text("user_uuid"), QStringLiteral("u-mona"));
    for (const db::Row& r : rows) EXPECT_EQ(r.text("table_name"), QStringLiteral("users"));
}

TEST_F(AuditWrite, AMissingTableIsSwallowedAndNothingIsWritten) {
    start_session();
    // With the table renamed, every insert into audit_logs fails. Both calls must swallow that,
    // and the renamed table stays empty.
    db::get_connection().exec(QStringLiteral("ALTER TABLE audit_logs RENAME TO audit_logs_away"));
    EXPECT_NO_THROW(audit::log_sale_void(QStringLiteral("N-1"), QStringLiteral("s"), Money()));
    EXPECT_NO_THROW(audit::log_action({.action = QStringLiteral("create")}));
    EXPECT_EQ(
        db::get_connection().scalar(QStringLiteral("SELECT count(*) FROM audit_logs_away")).toInt(),
        0);
}

TEST_F(AuditWrite, ALockedDatabaseDropsTheEntryWithoutFailing) {
    // Shortened so the blocked write gives up after 150 ms instead of waiting 8 seconds.
    db::set_busy_timeout(std::chrono::milliseconds(150));
    {
        db::Conn holder = db::get_connection();
        // While holder's immediate transaction is open, the entry cannot be written; the call must
        // drop it without throwing, and rollback then releases the lock.
        holder.begin_immediate();
        EXPECT_NO_THROW(audit::log_login_failed(QStringLiteral("x")));
        holder.rollback();
    }
    // The dropped entry is not written later once the lock clears.
    EXPECT_TRUE(entries().empty());
    // Once the lock is gone, entries are written again.
    audit::log_login_failed(QStringLiteral("y"));
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(AuditWrite, AnEntryWrittenBeforeTheCallersFailedTransactionStays) {
    audit::log_create(QStringLiteral("products"), QStringLiteral("p-1"), QStringLiteral("x"));
    EXPECT_THROW(db::transaction([](db::Conn& c) {
                     // The entry was written before this transaction began, so the rollback caused
                     // by the throw undoes the DELETE and the entry survives.
                     c.exec(QStringLiteral("DELETE FROM audit_logs"));
                     throw AppError(QStringLiteral("refused"));
                 }),
                 AppError);
    EXPECT_EQ(entries().size(), 1u);
}

}  // namespace
