// The cash drawer: who may open it by hand, what the audit log keeps, which
// printer it hangs on, and the pulse bytes that reach that printer.

#include "modules/printing/drawer.h"

#include "core/db/db.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/printing/print_output.h"
#include "modules/printing/printers.h"
#include "support/cups_harness.h"
#include "support/test_shop.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Starts a session for a made-up user whose uuid, username and full name are built from the role.
void sign_in(const QString& role) {
    User u;
    u.uuid = QStringLiteral("user-") + role;
    u.username = role;
    u.full_name = QStringLiteral("Test ") + role;
    u.role = role;
    session().start(u);
}

// A sale with a fixed number and one payment of 5 per method, in the order given.
Sale paid_by(std::initializer_list<const char*> methods) {
    Sale s;
    s.sale_number = QStringLiteral("MAIN-2026-00007");
    for (const char* m : methods)
        s.payments.append({QString::fromLatin1(m), Money::parse(u"5").value()});
    return s;
}

// Only rows with action drawer_open, oldest first, so each check can count or index them by age.
db::Rows drawer_entries() {
    return db::get_connection().query(
        "SELECT * FROM audit_logs WHERE action = 'drawer_open' ORDER BY rowid");
}

class Drawer : public testsupport::ShopTest {
protected:
    // Ends the session before the shop teardown, so the next test starts with nobody signed in.
    void TearDown() override {
        session().end();
        ShopTest::TearDown();
    }
};

TEST_F(Drawer, TheManualRoleRuleDecidesBeforeAnythingIsSentOrLogged) {
    struct Case {
        const char* min_role;
        const char* user_role;  // "" = nobody signed in
        bool allowed;
    };
    // An empty minimum role lets anyone signed in open the drawer, but nobody signed in is
    // refused. A minimum role that names no role leaves only admin allowed.
    const Case cases[] = {
        {"", "cashier", true},           {"", "viewer", true},         {"", "", false},
        {"manager", "cashier", false},   {"manager", "manager", true}, {"manager", "admin", true},
        {" Manager ", "cashier", false},  // written loosely, still a role
        {"boss", "manager", false},       // names no role: administrators only
        {"boss", "admin", true},         {"viewer", "viewer", true},
    };
    for (const Case& c : cases) {
        save_setting("drawer_manual_min_role", c.min_role);
        session().end();
        if (*c.user_role) sign_in(c.user_role);
        // The count is taken before each case because audit rows pile up across the loop.
        const auto before = drawer_entries().size();
        const auto r = drawer::open_manually();
        const std::string what = std::string(c.min_role) + " / " + c.user_role;
        // No drawer printer is set up, so even an allowed opening fails. An allowed user gets the
        // printer error plus one audit row; a refused one gets "role" and no row, so the role
        // check comes first.
        EXPECT_FALSE(r.ok) << what;  // no drawer printer in this shop
        if (c.allowed) {
            EXPECT_EQ(r.error, "no printer configured for the cash drawer") << what;
            EXPECT_EQ(drawer_entries().size(), before + 1) << what;
        } else {
            EXPECT_EQ(r.error, "role") << what;
            EXPECT_EQ(drawer_entries().size(), before) << what;
        }
    }
}

TEST_F(Drawer, AFailedManualOpeningIsAuditedWithItsError) {
    sign_in("cashier");
    drawer::open_manually();
    // A reason given replaces the default description. It is stored trimmed, and either way " —
    // failed: " and the error are appended.
    drawer::open_manually("  Change for a customer  ");
    const db::Rows rows = drawer_entries();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text("description"),
              "فتح الدرج يدوياً / Cash drawer opened by hand — failed: no printer configured for "
              "the cash drawer");
    EXPECT_EQ(rows[1].text("description"),
              "Change for a customer — failed: no printer configured for the cash drawer");
    EXPECT_EQ(rows[0].text("table_name"), "printers");
    EXPECT_EQ(rows[0].text("severity"), "warning");
    EXPECT_EQ(rows[0].text("user_uuid"), "user-cashier");
    const QJsonObject values =
        QJsonDocument::fromJson(rows[0].text("new_values").toUtf8()).object();
    EXPECT_EQ(values.value("printer").toString(), "");
    // The default of true means the check passes only when the key exists and holds false.
    EXPECT_FALSE(values.value("opened").toBool(true));
    EXPECT_EQ(values.value("error").toString(), "no printer configured for the cash drawer");
}

// The drawer_printer setting wins over a registered printer, which wins over printer_name. Each
// value is trimmed.
TEST_F(Drawer, ThePrinterComesFromTheSettingThenTheRegistryThenTheOldSetting) {
    save_setting("printer_name", "  Legacy  ");
    EXPECT_EQ(drawer::drawer_printer_name(), "Legacy");

    sign_in("manager");
    printers::add_printer("Counter", "Registered", "receipt", true);
    EXPECT_EQ(drawer::drawer_printer_name(), "Registered");

    save_setting("drawer_printer", " Drawer-1 ");
    EXPECT_EQ(drawer::drawer_printer_name(), "Drawer-1");
}

TEST(DrawerCash, ASaleTookCashWhenAnyLineIsCash) {
    EXPECT_FALSE(drawer::sale_took_cash(paid_by({})));
    EXPECT_FALSE(drawer::sale_took_cash(paid_by({"card", "credit"})));
    EXPECT_TRUE(drawer::sale_took_cash(paid_by({"card", "cash"})));
    // The method must be exactly "cash": "Cash" does not count, and a sale with no payments took
    // no cash.
    EXPECT_FALSE(drawer::sale_took_cash(paid_by({"Cash"})));
    // The same check works on a list of payment maps, looking only at each entry's method.
    EXPECT_TRUE(drawer::sale_took_cash(
        QVariantList{QVariantMap{{"method", "card"}}, QVariantMap{{"method", "cash"}}}));
    EXPECT_FALSE(drawer::sale_took_cash(QVariantList{QVariantMap{{"method", "points"}}}));
}

// The pulse on a real queue.
class DrawerOnCups : public Drawer {
protected:
    // One print server for the whole suite, kept in a static because it is shared by every test in
    // it.
    static void SetUpTestSuite() { server = new testsupport::CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // Skips with the server's reason when it could not start, before any shop is set up.
        if (!server->ready())
            GTEST_SKIP() << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not "
                            "start: "
                         << server->why_not_ready().toStdString() << " ***\n";
        Drawer::SetUp();
        scoped = std::make_unique<testsupport::ScopedPrintServer>(server->server());
        ASSERT_NE(printer.port(), 0);
        // A raw queue forwards each job to the listener's port; an empty string from add_raw_queue
        // means it was added.
        ASSERT_EQ(server->add_raw_queue("drawer_q", printer.port()), "");
        save_setting("drawer_printer", "drawer_q");
    }
    void TearDown() override {
        scoped.reset();
        // The print server scope is released first, and the base teardown runs only when shop is
        // set.
        if (shop) Drawer::TearDown();
    }

    static testsupport::CupsServer* server;
    std::unique_ptr<testsupport::ScopedPrintServer> scoped;
    testsupport::RawPrinterListener printer;
};

// Stays null until SetUpTestSuite creates the server.
testsupport::CupsServer* DrawerOnCups::server = nullptr;

TEST_F(DrawerOnCups, ThePinSelectsTheConnectorByte) {
    // The pin chooses the connector byte: "5" gives 1, while "2", "7" and "0" give 0.
    const std::pair<const char*, char> pins[] = {{"2", 0}, {"5", 1}, {"7", 0}, {"0", 0}};
    for (const auto& [pin, connector] : pins) {
        save_setting("drawer_pin", pin);
        const auto r = drawer::test();
        ASSERT_TRUE(r.ok) << pin << ": " << r.error.toStdString();
        const auto bytes = printer.next_job(10s);
        ASSERT_TRUE(bytes.has_value()) << pin;
        // Each job is five bytes: two fixed leading bytes, the connector byte, then two fixed
        // trailing bytes.
        EXPECT_EQ(*bytes, QByteArray("\x1b\x70", 2) + connector + QByteArray("\x19\x64", 2)) << pin;
    }
}

TEST_F(DrawerOnCups, OnlyASaleThatTookCashOpensTheDrawer) {
    save_setting("drawer_pin", "5");
    const auto card = drawer::open_for_sale(paid_by({"card"}));
    // A card-only sale is not an error: ok is false with an empty error, and nothing is sent.
    EXPECT_FALSE(card.ok);
    EXPECT_EQ(card.error, "");

    const auto split = drawer::open_for_sale(paid_by({"card", "cash"}));
    EXPECT_TRUE(split.ok) << split.error.toStdString();
    const auto bytes = printer.next_job(10s);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, QByteArray("\x1b\x70\x01\x19\x64", 5));

    // With this setting at "0", even a cash sale leaves the drawer shut, again with no error.
    save_setting("drawer_open_on_cash", "0");
    const auto off = drawer::open_for_sale(paid_by({"cash"}));
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(off.error, "");
    // Nothing was sent for the card sale or with the setting off.
    EXPECT_FALSE(printer.next_job(300ms).has_value());
    // Openings for a sale write no audit row.
    EXPECT_TRUE(drawer_entries().empty());  // only the manual opening is audited
}

TEST_F(DrawerOnCups, AManualOpeningIsAuditedAsOpened) {
    save_setting("drawer_manual_min_role", "manager");
    sign_in("manager");
    const auto r = drawer::open_manually();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(printer.next_job(10s).has_value());
    const db::Rows rows = drawer_entries();
    ASSERT_EQ(rows.size(), 1u);
    // A successful opening keeps the default description with no failure suffix.
    EXPECT_EQ(rows[0].text("description"), "فتح الدرج يدوياً / Cash drawer opened by hand");
    const QJsonObject values =
        QJsonDocument::fromJson(rows[0].text("new_values").toUtf8()).object();
    // The row names the queue actually used and records opened as true with an empty error.
    EXPECT_EQ(values.value("printer").toString(), "drawer_q");
    EXPECT_TRUE(values.value("opened").toBool());
    EXPECT_EQ(values.value("error").toString(), "");
}

}  // namespace
