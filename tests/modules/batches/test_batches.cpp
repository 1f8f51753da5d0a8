// Lots with expiry: drawn first-expiring-first by a sale inside its
// transaction, given back to the same lots by returns and voids, expired lots
// kept off the counter, the expiry list and the recall lookup.

#include "modules/batches/stock_features.h"
#include "modules/pos/test_returns_util.h"
#include "modules/receiving/receiving.h"

#include <QHash>

namespace {

using namespace rettest;

// Tests that pin the clock to this moment see lots dated 2025-01-15 and 2025-03-01 as still in
// date, so first-expiring-first order and days left work out the same on every run.
const QString kNewYear = QStringLiteral("2025-01-01T09:00:00");

// The fixture inherits the sale, return and stock helpers from ReturnsTest. Its one addition is
// the features member, which keeps the lot, serial and recipe hooks plugged in for the length of
// each test.
class Batches : public ReturnsTest {
protected:
    void SetUp() override {
        ReturnsTest::SetUp();
        // With this flag off, sales leave lots alone; SwitchedOffASaleLeavesTheLotsAlone turns it
        // off partway through to check exactly that.
        set_flag("cap_batches", true);
    }

    // An empty expiry makes an undated lot, which sorts after every dated one (C in the first
    // test). An empty branch is passed to add_batch unchanged.
    static QString lot(const QString& product, const char* quantity, const char* expiry,
                       const char* number, const QString& branch = QString()) {
        return batches::add_batch(product, q(quantity),
                                  {.expiry_date = QString::fromLatin1(expiry),
                                   .batch_no = QString::fromLatin1(number),
                                   .branch_uuid = branch});
    }
    // Reads the stored row directly, with no is_deleted filter, so it still reports the count of a
    // lot that has been deleted.
    static Qty left_in(const QString& lot_uuid) {
        return qty_at(QStringLiteral("SELECT quantity FROM product_batches WHERE uuid = ?"),
                      {lot_uuid});
    }
    // What a sale line still holds of each lot.
    static QHash<QString, Qty> drawn_by(const QString& sale_item_uuid) {
        // Accumulates with += so several drawing rows on one lot add up to a single figure. A lot
        // whose drawings were all given back stays in the map at zero, which the full-return check
        // relies on.
        QHash<QString, Qty> out;
        for (const db::Row& r :
             rows(QStringLiteral("SELECT batch_uuid, quantity FROM sale_item_batches"
                                 " WHERE sale_item_uuid = ?"),
                  {sale_item_uuid}))
            out[r.text(0)] += rowread::qty(r, QStringLiteral("quantity"));
        return out;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the hooks cover the
    // whole test and are restored before the next fixture runs.
    featuretest::InstalledStockFeatures features;
};

TEST_F(Batches, ASaleDrawsTheSoonestLotFirstThenTheNextThenTheLoosePool) {
    PinnedClock clock(kNewYear);
    const QString drug = stocked(QStringLiteral("Drug"), "30");
    const QString a = lot(drug, "5", "2025-03-01", "A");
    const QString b = lot(drug, "2", "2025-01-15", "B");
    const QString c = lot(drug, "10", "", "C");
    // 5 + 2 + 10 = 17 is held in lots; 30 - 17 = 13 is loose stock that no lot accounts for.
    EXPECT_EQ(batches::batched_quantity(drug), q("17"));
    EXPECT_EQ(batches::unbatched_quantity(drug), q("13"));
    QStringList order;
    for (const auto& l : batches::list_batches(drug)) order << l.batch_no;
    // Lots are ordered soonest expiry first (B on 01-15, then A on 03-01), and the undated C comes
    // last.
    EXPECT_EQ(order, (QStringList{"B", "A", "C"}));

    const Sale first = sell({line(drug, "4", "10")});
    // 4 wanted: B's 2 are taken first because it expires first, then 2 from A, leaving A with 3.
    EXPECT_EQ(drawn_by(first.items[0].uuid), (QHash<QString, Qty>{{b, q("2")}, {a, q("2")}}));
    const Sale second = sell({line(drug, "20", "10")});
    // 3 left in A, all 10 of C, and 7 from the stock no lot accounts for.
    EXPECT_EQ(drawn_by(second.items[0].uuid), (QHash<QString, Qty>{{a, q("3")}, {c, q("10")}}));
    EXPECT_EQ(left_in(a), Qty());
    EXPECT_EQ(left_in(b), Qty());
    EXPECT_EQ(left_in(c), Qty());
    // 30 - 4 - 20 = 6 remain, and all of it is loose: 13 - 7 = 6.
    EXPECT_EQ(inventory::get_stock(drug), q("6"));
    EXPECT_EQ(batches::unbatched_quantity(drug), q("6"));
    // Passing false as the third argument leaves out lots that hold nothing, so the list is empty
    // once every lot is drained. The default call on the next line still returns all three.
    EXPECT_TRUE(batches::list_batches(drug, QString(), false).isEmpty());
    EXPECT_EQ(batches::list_batches(drug).size(), 3);
}

TEST_F(Batches, ReturnsAndVoidsGiveBackToTheLotsTheLineDrewOn) {
    PinnedClock clock(kNewYear);
    const QString drug = stocked(QStringLiteral("Drug"), "20");
    const QString a = lot(drug, "5", "2025-03-01", "A");
    const QString b = lot(drug, "2", "2025-01-15", "B");

    // Both drawings come from one sale line at one pinned moment, so the uuid alone decides which
    // one a return reaches first.
    const Sale both = sell({line(drug, "4", "10")});  // B 2, A 2, one timestamp
    // One back goes to the drawing with the greater uuid (same time, newest first).
    const auto drawings = rows(QStringLiteral("SELECT batch_uuid FROM sale_item_batches"
                                              " WHERE sale_item_uuid = ? ORDER BY uuid DESC"),
                               {both.items[0].uuid});
    ASSERT_EQ(drawings.size(), 2u);
    const QString newest = drawings[0].text(0);
    give_back(both, 0, "1");
    // Whichever lot is newest gets the unit back. A had 3 left after the sale, so it goes to 4; B
    // was drained to 0, so it goes to 1.
    EXPECT_EQ(left_in(newest), newest == a ? q("4") : q("1"));
    EXPECT_EQ(drawn_by(both.items[0].uuid).value(newest), q("1"));
    give_back(both, 0, "3");
    EXPECT_EQ(left_in(a), q("5"));
    EXPECT_EQ(left_in(b), q("2"));
    // After 1 + 3 units are returned, both drawings remain on the line at zero rather than being
    // removed.
    EXPECT_EQ(drawn_by(both.items[0].uuid), (QHash<QString, Qty>{{a, Qty()}, {b, Qty()}}));

    // A void puts back what is still out, and nothing twice after a return.
    const Sale voided = sell({line(drug, "3", "10")});  // B 2, A 1
    give_back(voided, 0, "1");
    // B 2 and A 1 were drawn; the return put 1 back, so the void restores only the 2 still out and
    // credits no lot twice.
    pos::void_sale(voided.uuid);
    EXPECT_EQ(left_in(a), q("5"));
    EXPECT_EQ(left_in(b), q("2"));
    EXPECT_EQ(inventory::get_stock(drug), q("20"));
    // 20 in stock with 5 + 2 in lots leaves 13 loose, the same figures as before either sale.
    EXPECT_EQ(batches::unbatched_quantity(drug), q("13"));
}

TEST_F(Batches, ExpiredLotsAreNeverSoldAndGoodsOnlyInThemAreRefused) {
    // On this date OLD (01-15) has expired and GOOD (03-01) has not.
    PinnedClock clock(QStringLiteral("2025-02-01T09:00:00"));
    const QString drug = stocked(QStringLiteral("Drug"), "10");
    const QString old = lot(drug, "2", "2025-01-15", "OLD");
    const QString good = lot(drug, "5", "2025-03-01", "GOOD");  // 3 loose besides

    const Sale s = sell({line(drug, "5", "10")});
    // OLD expires sooner but is already expired, so all 5 come from GOOD and OLD keeps its 2.
    EXPECT_EQ(drawn_by(s.items[0].uuid), (QHash<QString, Qty>{{good, q("5")}}));
    EXPECT_EQ(left_in(old), q("2"));
    sell({line(drug, "3", "10")});  // the loose stock
    EXPECT_EQ(inventory::get_stock(drug), q("2"));

    // What is left on the shelf is the expired lot.
    const QString before = snapshot();
    // The 2 left on the shelf are only in the expired lot, so even one unit cannot be covered by
    // stock that is within its date.
    EXPECT_EQ(message_of([&] { sell({line(drug, "1", "10")}); }),
              QStringLiteral("لا تُباع الدفعات المنتهية الصلاحية: الصالح من \"Drug\" لا يكفي /"
                             " Expired lots are not sold: not enough of \"Drug\" is within its"
                             " date"));
    // The snapshot comparison shows the refused sale changed nothing in the database.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(left_in(old), q("2"));

    // Written off, the lot no longer stands in the way of new stock.
    batches::delete_batch(old);
    // Deleting the lot does not take its 2 units out of stock: 2 + 4 received - 5 sold = 1.
    receiving::receive(drug, q("4"));
    sell({line(drug, "5", "10")});
    EXPECT_EQ(inventory::get_stock(drug), q("1"));
}

TEST_F(Batches, SwitchedOffASaleLeavesTheLotsAlone) {
    PinnedClock clock(kNewYear);
    const QString drug = stocked(QStringLiteral("Drug"), "10");
    const QString a = lot(drug, "5", "2025-03-01", "A");
    set_flag("cap_batches", false);
    // With the flag off, the sale takes 3 from stock without writing any lot drawing.
    const Sale s = sell({line(drug, "3", "10")});
    EXPECT_EQ(left_in(a), q("5"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sale_item_batches")), 0);
    set_flag("cap_batches", true);
    // The flag is back on, but the line has no drawings, so the return restores stock (10) and
    // leaves A at 5.
    give_back(s, 0, "3");  // drew on no lot: nothing to give back
    EXPECT_EQ(left_in(a), q("5"));
    EXPECT_EQ(inventory::get_stock(drug), q("10"));
}

TEST_F(Batches, ADeliveryWithAnExpiryRecordsItsLot) {
    PinnedClock clock(kNewYear);
    const QString drug = stocked(QStringLiteral("Drug"), "0");
    // The batch number is given with surrounding spaces; the lot stores it trimmed as "L-9".
    const auto r = receiving::receive(drug, q("12"),
                                      {.unit_cost = m("2.5"),
                                       .batch_number = QStringLiteral(" L-9 "),
                                       .expiry_date = QStringLiteral("2026-06-30")});
    ASSERT_FALSE(r.batch_uuid.isEmpty());
    const auto lots = batches::list_batches(drug);
    ASSERT_EQ(lots.size(), 1);
    EXPECT_EQ(lots[0].uuid, r.batch_uuid);
    EXPECT_EQ(lots[0].batch_no, QStringLiteral("L-9"));
    EXPECT_EQ(lots[0].expiry_date, QStringLiteral("2026-06-30"));
    EXPECT_EQ(lots[0].quantity, q("12"));
    EXPECT_EQ(lots[0].cost, m("2.5"));
    // Stock started at 0, so all 12 received sit in the new lot and none is loose.
    EXPECT_EQ(batches::unbatched_quantity(drug), Qty());
}

TEST_F(Batches, TheExpiryListRunsByDateWithDaysLeftAndSkipsWhatHoldsNothing) {
    // Days left are counted from 06-10. last-week gives -7, today 0, in-ten 10 and in-forty 40.
    PinnedClock clock(QStringLiteral("2025-06-10T09:00:00"));
    const QString milk = stocked(QStringLiteral("Milk"), "100");
    const QString yogurt = stocked(QStringLiteral("Yogurt"), "100");
    const QString other = add_branch(QStringLiteral("B2"));
    lot(milk, "1", "2025-06-03", "last-week");
    lot(yogurt, "1", "2025-06-10", "today");
    lot(milk, "1", "2025-06-20", "in-ten");
    lot(yogurt, "1", "2025-07-20", "in-forty");
    lot(milk, "1", "", "undated");
    // A lot emptied to zero and a deleted lot are both created only to show that the list skips
    // them.
    batches::update_batch(lot(milk, "1", "2025-06-11", "emptied"), {.quantity = Qty()});
    batches::delete_batch(lot(milk, "1", "2025-06-12", "deleted"));
    lot(milk, "1", "2025-06-13", "elsewhere", other);

    const auto listed = [](int days, bool expired) {
        QStringList out;
        for (const auto& e : batches::near_expiry(days, kMain, expired))
            out << e.batch.batch_no + u':' + QString::number(e.days_left) + u':' + e.name;
        return out;
    };
    // With a 30-day window, in-forty falls outside; the undated, emptied, deleted and other-branch
    // lots never appear. true also admits the lot already past its date.
    EXPECT_EQ(listed(30, true),
              (QStringList{"last-week:-7:Milk", "today:0:Yogurt", "in-ten:10:Milk"}));
    // With false the expired lot drops out, while the lot expiring today (0 days left) stays.
    EXPECT_EQ(listed(30, false), (QStringList{"today:0:Yogurt", "in-ten:10:Milk"}));
    // At 90 days, in-forty joins today and in-ten.
    EXPECT_EQ(listed(90, false).size(), 3);
    // The other branch holds only "elsewhere", 3 days from expiry.
    EXPECT_EQ(batches::near_expiry(30, other).size(), 1);
}

TEST_F(Batches, ARecallFindsEverySaleStillHoldingGoodsOfTheLot) {
    PinnedClock clock(kNewYear);
    const QString drug = stocked(QStringLiteral("Drug"), "20");
    const QString a = lot(drug, "6", "2025-03-01", "A");
    const QString salem = customer(QStringLiteral("Salem"));
    // All 6 units of lot A go out across these three sales: 2 + 3 + 1.
    const Sale walk_in = sell({line(drug, "2", "10")});
    const Sale to_salem = sell({line(drug, "3", "10")}, {.customer_uuid = salem});
    const Sale returned = sell({line(drug, "1", "10")});
    give_back(returned, 0, "1");
    give_back(to_salem, 0, "1");

    const auto found = batches::sales_containing(a);
    // The third sale was given back in full, so it no longer holds any of A and is left out.
    ASSERT_EQ(found.size(), 2);
    // Newest first, with what is still out.
    EXPECT_EQ(found[0].sale_uuid, to_salem.uuid);
    EXPECT_EQ(found[0].customer_name, QStringLiteral("Salem"));
    // Salem bought 3 and returned 1, so 2 are still out.
    EXPECT_EQ(found[0].quantity, q("2"));
    EXPECT_EQ(found[0].line_name, QStringLiteral("Drug"));
    EXPECT_EQ(found[1].sale_uuid, walk_in.uuid);
    // A walk-in sale has no customer, so its name comes back empty.
    EXPECT_TRUE(found[1].customer_name.isEmpty());
    EXPECT_EQ(found[1].quantity, q("2"));
}

TEST_F(Batches, BadLotsAreRefusedAndOnlyAManagerWritesThem) {
    const QString drug = stocked(QStringLiteral("Drug"), "5");
    struct Refusal {
        const char* name;
        const char* quantity;
        batches::BatchFields fields;
        QString message;
    };
    const std::vector<Refusal> cases = {
        {"no quantity",
         "0",
         {},
         QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero")},
        {"negative cost",
         "1",
         {.cost = m("-1")},
         QStringLiteral("التكلفة لا تكون سالبة / A cost cannot be negative")},
        {"unreadable expiry", "1", {.expiry_date = QStringLiteral("31/12/2026")}, QString()},
        {"unknown branch", "1", {.branch_uuid = db::new_uuid()}, QString()},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        const QString msg = message_of([&] { batches::add_batch(drug, q(r.quantity), r.fields); });
        if (r.message.isEmpty()) {
            // Here only the fact of a refusal is checked; message_of returns "(no error)" when
            // nothing was thrown.
            EXPECT_NE(msg, QStringLiteral("(no error)"));
        } else {
            EXPECT_EQ(msg, r.message);
        }
    }
    EXPECT_EQ(message_of([&] { batches::add_batch(db::new_uuid(), q("1")); }),
              QStringLiteral("الصنف غير موجود / The product does not exist"));
    const QString kept = lot(drug, "2", "2025-03-01", "A");
    EXPECT_EQ(message_of([&] { batches::update_batch(kept, {.quantity = q("-1")}); }),
              QStringLiteral("الكمية لا تكون سالبة / A quantity cannot be negative"));
    batches::delete_batch(kept);
    // The lot was deleted just above, so an update now finds no lot.
    EXPECT_EQ(message_of([&] { batches::update_batch(kept, {.batch_no = QStringLiteral("X")}); }),
              QStringLiteral("الدفعة غير موجودة / The lot does not exist"));
    // The deleted rows are still in the table but marked with is_deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM product_batches WHERE is_deleted = 0")),
              0);

    as(cashier);
    EXPECT_THROW(batches::add_batch(drug, q("1")), PermissionError);
    // As a cashier both writes throw PermissionError, even the delete of a lot that is already
    // gone.
    EXPECT_THROW(batches::delete_batch(kept), PermissionError);
}

TEST_F(Batches, ADishDrawsItsIngredientsLotsAndAReturnGivesBackWhatTheSaleTook) {
    PinnedClock clock(kNewYear);
    set_flag("cap_recipes", true);
    const QString cake = stocked(QStringLiteral("Cake"), "0");
    const QString flour = stocked(QStringLiteral("Flour"), "50");
    const QString egg = stocked(QStringLiteral("Egg"), "50");
    // Each cake takes 2 flour and 1 egg, and the cake itself holds no stock.
    recipes::add_ingredient(cake, flour, q("2"));
    recipes::add_ingredient(cake, egg, q("1"));
    const QString f1 = lot(flour, "4", "2025-02-01", "F1");
    const QString f2 = lot(flour, "10", "2025-05-01", "F2");
    const QString e1 = lot(egg, "10", "2025-01-20", "E1");

    const Sale s = sell({line(cake, "3", "10")});
    // 3 cakes need 6 flour, taken as all 4 of F1 (it expires first) plus 2 of F2, and 3 eggs from
    // E1. The drawings are recorded against the cake's sale line.
    EXPECT_EQ(drawn_by(s.items[0].uuid),
              (QHash<QString, Qty>{{f1, q("4")}, {f2, q("2")}, {e1, q("3")}}));
    // Today's recipe is richer; the return still gives back what the sale took.
    recipes::add_ingredient(cake, flour, q("5"));
    give_back(s, 0, "1");
    // One cake back returns 2 flour and 1 egg: 0 + 8 + 2 = 10 across the flour lots, and 46 = 50 -
    // 6 + 2 in flour stock. The sum is checked because the 2 flour may land in either lot.
    EXPECT_EQ(left_in(f1) + left_in(f2), q("10"));
    EXPECT_EQ(left_in(e1), q("8"));
    EXPECT_EQ(inventory::get_stock(flour), q("46"));
    // Returning the last two cakes refills every lot and brings both ingredients back to 50.
    give_back(s, 0, "2");
    EXPECT_EQ(left_in(f1), q("4"));
    EXPECT_EQ(left_in(e1), q("10"));
    EXPECT_EQ(inventory::get_stock(flour), q("50"));
    EXPECT_EQ(inventory::get_stock(egg), q("50"));
}

}  // namespace
