// Receiving a delivery: the checks that run before anything is written, the
// one transaction that moves stock, cost, lot and serials together, and the
// capabilities that decide whether lots and serials are recorded.

#include "modules/receiving/receiving.h"

#include "core/errors.h"
#include "modules/inventory/inventory_test_util.h"

namespace {

using namespace invtest;

// The product is created in SetUp, so each test starts with its own phone and an empty stock
// history.
class Receiving : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        phone = product(QStringLiteral("Phone"), "0", 2);
    }
    // Returns the AppError's message, or a marker text when nothing was thrown; any other
    // exception type passes through to the test.
    static QString message_of(const std::function<void()>& f) {
        try {
            f();
        } catch (const AppError& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }
    // Adds the row counts of movements, lots and serials into one number, so a write to any of the
    // three tables changes the total.
    static qint64 written() {
        return count(
            QStringLiteral("SELECT (SELECT count(*) FROM stock_movements) +"
                           " (SELECT count(*) FROM product_batches) +"
                           " (SELECT count(*) FROM product_serials)"));
    }
    QString phone;
};

TEST_F(Receiving, BadDeliveriesAreRefusedBeforeAnythingIsWritten) {
    // Turning the capability flags on is not enough: the lot and serial modules must be present as
    // well, or receiving refuses (see the last receiving test).
    ScopedLotsAndSerials modules;
    set_flag("cap_serials", true);
    set_flag("cap_batches", true);
    // Stores one serial first so the "already recorded" case has something to collide with; it is
    // kept cleaned as OLD1.
    receiving::receive(phone, Qty::whole(1), {.serials = {QStringLiteral("OLD-1")}});
    const qint64 before = written();

    struct Refusal {
        const char* name;
        const char* quantity;
        QStringList serials;
        QString message;
        QString expiry{};
    };
    // The first case carries duplicate serials with a zero quantity, so its zero-quantity message
    // shows that the quantity is checked first.
    const std::vector<Refusal> cases = {
        {"zero, before any serial test",
         "0",
         {"A1", "A1"},
         QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero")},
        {"negative",
         "-2",
         {},
         QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero")},
        {"the same after cleaning",
         "3",
         {"A1", "a-1"},
         QStringLiteral("رقم تسلسلي مكرر في هذه الدفعة / The same serial appears twice in this"
                        " delivery")},
        {"more numbers than units",
         "3",
         {"A1", "A2", "A3", "A4"},
         QStringLiteral("عدد الأرقام (4) أكبر من الكمية (3) / 4 serials for 3 received")},
        {"more numbers than a fractional quantity",
         "2.5",
         {"A1", "A2", "A3"},
         QStringLiteral("عدد الأرقام (3) أكبر من الكمية (2.5) / 3 serials for 2.5 received")},
        {"already recorded",
         "2",
         {"B1", "old 1"},
         QStringLiteral("الرقم مسجّل مسبقاً / already recorded: OLD1")},
        {"unreadable expiry", "2", {}, QString(), QStringLiteral("31/12/2026")},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        const QString msg = message_of([&] {
            receiving::receive(phone, q(r.quantity),
                               {.expiry_date = r.expiry, .serials = r.serials});
        });
        // A case with no expected message only needs some AppError; here that is the day-first
        // expiry date, while ISO dates such as 2027-01-31 are accepted.
        if (r.message.isEmpty()) {
            EXPECT_NE(msg, QStringLiteral("(no error)"));
        } else {
            EXPECT_EQ(msg, r.message);
        }
        // Each refusal must leave the combined count of movements, lots and serials just as it
        // was.
        EXPECT_EQ(written(), before);
    }
    EXPECT_EQ(message_of([&] { receiving::receive(db::new_uuid(), Qty::whole(1)); }),
              QStringLiteral("الصنف غير موجود / The product does not exist"));
    // Stock is still the single unit from the first delivery, so none of the refused calls moved
    // it.
    EXPECT_EQ(inventory::get_stock(phone), Qty::whole(1));
}

TEST_F(Receiving, ADeliveryMovesStockCostLotAndSerialsTogether) {
    ScopedLotsAndSerials modules;
    set_flag("cap_serials", true);
    set_flag("cap_batches", true);
    const QString branch = add_branch(QStringLiteral("B2"));
    // The lot number is only trimmed, so its dash stays; serials are upper-cased and lose their
    // dashes, so imei-001 is stored as IMEI001.
    const auto r = receiving::receive(
        phone, Qty::whole(3),
        {.unit_cost = m("120.5"),
         .batch_number = QStringLiteral(" L-7 "),
         .expiry_date = QStringLiteral("2027-01-31"),
         .serials = receiving::parse_serials(QStringLiteral("imei-001, IMEI-002\n")),
         .branch_uuid = branch});

    EXPECT_EQ(r.quantity, Qty::whole(3));
    EXPECT_EQ(inventory::get_stock(phone, branch), Qty::whole(3));
    // The unit cost given with the delivery becomes the product's cost.
    EXPECT_EQ(inventory::get_product(phone)->cost, m("120.5"));
    // The stock change is recorded as an adjustment, with a default note when the caller gives
    // none.
    const db::Row mv = movements(phone, branch).at(0);
    EXPECT_EQ(mv.text(QStringLiteral("movement_type")), QStringLiteral("adjustment"));
    EXPECT_EQ(mv.text(QStringLiteral("notes")), QStringLiteral("استلام بضاعة / goods received"));

    const db::Rows lots = rows(QStringLiteral("SELECT * FROM product_batches"));
    ASSERT_EQ(lots.size(), 1u);
    // The lot row keeps the trimmed number, the quantity, the unit cost and the branch, and its
    // uuid is the one receive returns.
    EXPECT_EQ(lots[0].text(QStringLiteral("uuid")), r.batch_uuid);
    EXPECT_EQ(lots[0].text(QStringLiteral("batch_no")), QStringLiteral("L-7"));
    EXPECT_EQ(lots[0].real(QStringLiteral("quantity")), 3.0);
    EXPECT_EQ(lots[0].real(QStringLiteral("cost")), 120.5);
    EXPECT_EQ(lots[0].text(QStringLiteral("branch_uuid")), branch);

    const db::Rows units =
        rows(QStringLiteral("SELECT uuid, serial FROM product_serials ORDER BY rowid"));
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].text(1), QStringLiteral("IMEI001"));
    EXPECT_EQ(units[1].text(1), QStringLiteral("IMEI002"));
    // receive returns the uuids of the new serial rows, not the numbers, in the order they were
    // inserted.
    EXPECT_EQ(r.serials, (QStringList{units[0].text(0), units[1].text(0)}));

    // The stock change went through the adjustment: audited, and low stock announced.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM audit_logs WHERE table_name ="
                                   " 'inventory'")),
              1);
    // With no branch given the stock goes to the main branch; one unit there is at or below the
    // phone's level of 2, so a low-stock event is heard.
    receiving::receive(phone, Qty::whole(1), {.notes = QStringLiteral("sample")});
    EXPECT_EQ(Heard::of(Events::STOCK_LOW).events.size(), 1);  // 1 at the main branch, level 2
    EXPECT_EQ(movements(phone, kMain).at(0).text(QStringLiteral("notes")),
              QStringLiteral("sample"));
    EXPECT_EQ(inventory::get_product(phone)->cost, m("120.5"));  // no cost given: unchanged
}

TEST_F(Receiving, LotsAndSerialsAreRecordedOnlyWhileTheirCapabilityIsOn) {
    ScopedLotsAndSerials modules;
    // With both capabilities off, a lot number and a serial are ignored without an error while the
    // stock still moves.
    EXPECT_FALSE(receiving::wants_batch());
    EXPECT_FALSE(receiving::wants_serials());
    const auto r = receiving::receive(
        phone, Qty::whole(2),
        {.batch_number = QStringLiteral("L1"), .serials = {QStringLiteral("S1")}});
    EXPECT_EQ(r.batch_uuid, QString());
    EXPECT_TRUE(r.serials.isEmpty());
    EXPECT_EQ(inventory::get_stock(phone), Qty::whole(2));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM product_batches")), 0);

    set_flag("cap_batches", true);
    EXPECT_TRUE(receiving::wants_batch());
    // Without a lot number or an expiry date there is no lot to record.
    EXPECT_EQ(receiving::receive(phone, Qty::whole(1)).batch_uuid, QString());
    // An expiry date alone, with no lot number, is enough to create a lot.
    EXPECT_NE(
        receiving::receive(phone, Qty::whole(1), {.expiry_date = QStringLiteral("2027-05-01")})
            .batch_uuid,
        QString());
}

// set_add_serial returns the hook it replaced, and the test puts that hook back once the call has
// failed.
TEST_F(Receiving, AFailureAfterTheStockMovedLeavesTheStockAsItWas) {
    ScopedLotsAndSerials modules;
    set_flag("cap_serials", true);
    // The serial module refuses the second unit (another till took it meanwhile).
    const auto previous = inventory::hooks::set_add_serial([](db::Conn& c, const QString& product,
                                                              const QString& number, Money,
                                                              const QString& branch) {
        // The first serial goes in and the stock is already adjusted when the second one throws,
        // so the checks below show the whole transaction rolled back.
        if (number == QStringLiteral("TAKEN"))
            throw AppError(QStringLiteral("الرقم التسلسلي مسجّل مسبقاً / already recorded: TAKEN"));
        const QString uuid = db::new_uuid();
        c.exec(QStringLiteral("INSERT INTO product_serials (uuid, product_uuid, branch_uuid,"
                              " serial) VALUES (?, ?, ?, ?)"),
               {uuid, product, branch, number});
        return uuid;
    });
    EXPECT_THROW(receiving::receive(phone, Qty::whole(2),
                                    {.unit_cost = Money::whole(9), .serials = {"FREE", "TAKEN"}}),
                 AppError);
    inventory::hooks::set_add_serial(previous);
    // Stock, cost, the inserted FREE serial and the audit row are all gone, and no low-stock event
    // is heard for the stock that briefly moved.
    EXPECT_EQ(inventory::get_stock(phone), Qty());
    EXPECT_EQ(inventory::get_product(phone)->cost, Money());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM product_serials")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM audit_logs")), 0);
    EXPECT_TRUE(Heard::of(Events::STOCK_LOW).events.isEmpty());
}

TEST_F(Receiving, ACapabilityOnWithoutItsModuleRefusesRatherThanDropTheData) {
    // No ScopedLotsAndSerials here, so the capability is on while its module is absent.
    set_flag("cap_serials", true);
    EXPECT_THROW(receiving::receive(phone, Qty::whole(1), {.serials = {QStringLiteral("S1")}}),
                 AppError);
    set_flag("cap_batches", true);
    EXPECT_THROW(receiving::receive(phone, Qty::whole(1), {.batch_number = QStringLiteral("L")}),
                 AppError);
    // Neither refused delivery moved the stock.
    EXPECT_EQ(inventory::get_stock(phone), Qty());
    receiving::receive(phone, Qty::whole(1));  // nothing to record: fine
    EXPECT_EQ(inventory::get_stock(phone), Qty::whole(1));
}

// parse_serials only splits the text: empty pieces are dropped, while case and dashes are kept, as
// imei-1 shows; cleaning happens later, inside receive.
TEST(ParseSerials, CommasAndAnyWhiteSpaceSeparateNumbers) {
    struct Case {
        const char* text;
        QStringList serials;
    };
    const std::vector<Case> cases = {
        {"A1\nA2\r\nA3\n", {"A1", "A2", "A3"}},
        {"A1, A2,,A3\tA4", {"A1", "A2", "A3", "A4"}},
        {"  ,\n ", {}},
        {"imei-1", {"imei-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(receiving::parse_serials(QString::fromLatin1(c.text)), c.serials);
    }
}

}  // namespace
