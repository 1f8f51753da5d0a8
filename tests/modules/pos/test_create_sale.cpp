// Completing a sale: every row it writes, the event after the commit, the
// refusals that leave the shop as it was, credit, points and coupons, and the
// composition into a caller's own transaction.

#include "modules/pos/pos_test_util.h"

#include "core/config.h"
#include "core/session/session.h"

namespace {

using namespace postest;

// The pinned clock time. Sales made under it get a created_at equal to this text and numbers with
// the year 2025.
const QString kDay = QStringLiteral("2025-03-01T10:00:00");

// Each test starts with Tea (10 in stock, price 10, cost 4) and Cup (5 in stock, price 5, cost
// 1.5).
class CreateSale : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        tea = stocked(QStringLiteral("Tea"), "10", "10", "4");
        cup = stocked(QStringLiteral("Cup"), "5", "5", "1.5");
    }
    // Inserts a shift straight into the table for the main branch, with the status and opening
    // time the test picks.
    static void open_shift(const QString& uuid, const QString& user, const QString& status,
                           const QString& opened_at) {
        db::transaction([&](db::Conn& c) {
            c.exec(QStringLiteral("INSERT INTO shifts (uuid, branch_uuid, user_uuid, status,"
                                  " opened_at) VALUES (?, ?, ?, ?, ?)"),
                   {uuid, kMain, user, status, opened_at});
        });
    }
    // Reads the customer's stored points back as Qty; balance_of reads the balance as Money.
    static Qty points_of(const QString& customer) {
        return qty_at(QStringLiteral("SELECT loyalty_points FROM customers WHERE uuid = ?"),
                      {customer});
    }
    static Money balance_of(const QString& customer) {
        return money_at(QStringLiteral("SELECT balance FROM customers WHERE uuid = ?"), {customer});
    }
    QString tea;
    QString cup;
};

// Tea 2 × 10 = 20 and Cup 1 × 5 = 5 make 25, and cash 30 gives 5 change. At the default rate the
// 25 earns 25 points. The sale number joins the branch code, the year and a counter that starts at
// 00001.
TEST_F(CreateSale, WritesTheSaleLinesPaymentsStockAndCustomerThenAnnouncesIt) {
    PinnedClock clock(kDay);
    const User cashier = testsupport::login_as(QStringLiteral("cashier"));
    const QString salem = customer(QStringLiteral("Salem"));
    open_shift(QStringLiteral("shift-closed"), cashier.uuid, QStringLiteral("closed"),
               QStringLiteral("2025-03-01T09:00:00"));
    open_shift(QStringLiteral("shift-open"), cashier.uuid, QStringLiteral("open"),
               QStringLiteral("2025-03-01T08:00:00"));
    // -1 means the handler never ran. The handler counts the sale's row when the event arrives, so
    // 1 shows the sale was already stored when it was announced.
    qint64 committed_when_heard = -1;
    sales_heard().on_event = [&](const Event& e) {
        committed_when_heard = count(QStringLiteral("SELECT count(*) FROM sales WHERE uuid = ?"),
                                     {e.data.value(QStringLiteral("sale_uuid"))});
    };

    // Only the Cup line has a unit name; the Tea line's unit is stored as empty text.
    pos::CartLine cups = line(cup, "1", "5");
    cups.unit_name = QStringLiteral("piece");
    const Sale s = pos::create_sale({line(tea, "2", "10"), cups}, {pay("cash", "30")},
                                    {.customer_uuid = salem, .notes = QStringLiteral("n1")});

    EXPECT_EQ(s.sale_number, QStringLiteral("MAIN-2025-00001"));
    EXPECT_EQ(s.branch_uuid, kMain);
    EXPECT_EQ(s.total_amount, m("25"));
    EXPECT_EQ(s.change_amount, m("5"));
    EXPECT_EQ(s.points_earned, q("25"));
    EXPECT_EQ(s.created_at, kDay);
    ASSERT_EQ(s.items.size(), 2);
    EXPECT_EQ(s.items[0].product_name, QStringLiteral("Tea"));
    EXPECT_EQ(s.items[1].cost_price, m("1.5"));
    ASSERT_EQ(s.payments.size(), 1);

    const db::Row row = one(QStringLiteral("SELECT * FROM sales WHERE uuid = ?"), {s.uuid});
    EXPECT_EQ(row.text(QStringLiteral("user_uuid")), cashier.uuid);
    EXPECT_EQ(row.text(QStringLiteral("customer_uuid")), salem);
    // The open shift is taken even though the closed one was opened later (09:00 against 08:00).
    EXPECT_EQ(row.text(QStringLiteral("shift_uuid")), QStringLiteral("shift-open"));
    EXPECT_EQ(row.text(QStringLiteral("status")), QStringLiteral("completed"));
    EXPECT_EQ(row.real(QStringLiteral("points_earned")), 25.0);
    EXPECT_EQ(row.real(QStringLiteral("points_redeemed")), 0.0);
    EXPECT_TRUE(row.is_null(QStringLiteral("coupon_uuid")));
    EXPECT_EQ(row.text(QStringLiteral("notes")), QStringLiteral("n1"));
    EXPECT_EQ(row.text(QStringLiteral("created_at")), kDay);

    const db::Rows items = rows(
        QStringLiteral("SELECT * FROM sale_items WHERE sale_uuid = ? ORDER BY rowid"), {s.uuid});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text(QStringLiteral("product_name")), QStringLiteral("Tea"));
    EXPECT_EQ(items[0].real(QStringLiteral("quantity")), 2.0);
    EXPECT_EQ(items[0].real(QStringLiteral("cost_price")), 4.0);
    EXPECT_EQ(items[0].real(QStringLiteral("subtotal")), 20.0);
    EXPECT_EQ(items[0].real(QStringLiteral("discount")), 0.0);
    EXPECT_TRUE(items[0].is_null(QStringLiteral("variant_uuid")));
    EXPECT_EQ(items[0].text(QStringLiteral("unit")), QString());
    EXPECT_EQ(items[1].text(QStringLiteral("unit")), QStringLiteral("piece"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM payments WHERE sale_uuid = ? AND"
                                   " method = 'cash' AND amount = 30"),
                    {s.uuid}),
              1);

    // Stock falls by the quantities sold, 10 to 8 and 5 to 4, with one "sale" movement per line
    // referring to the sale.
    EXPECT_EQ(inventory::get_stock(tea), q("8"));
    EXPECT_EQ(inventory::get_stock(cup), q("4"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM stock_movements WHERE reference_uuid = ?"
                                   " AND movement_type = 'sale'"),
                    {s.uuid}),
              2);

    // One "earn" entry in the points log, with the balance after it and a reason that carries the
    // amount in three decimals.
    EXPECT_EQ(points_of(salem), q("25"));
    const db::Rows log =
        rows(QStringLiteral("SELECT * FROM points_log WHERE customer_uuid = ?"), {salem});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text(QStringLiteral("txn_type")), QStringLiteral("earn"));
    EXPECT_EQ(log[0].real(QStringLiteral("points")), 25.0);
    EXPECT_EQ(log[0].real(QStringLiteral("balance_after")), 25.0);
    EXPECT_EQ(log[0].text(QStringLiteral("sale_uuid")), s.uuid);
    EXPECT_EQ(log[0].text(QStringLiteral("reason")), QStringLiteral("مشتريات 25.000 د.ل"));

    // Exactly one SALE_COMPLETED event, carrying the sale's figures, its payments and each cart
    // line's cost and quantity.
    ASSERT_EQ(sales_heard().events.size(), 1);
    EXPECT_EQ(committed_when_heard, 1);
    const Event& e = sales_heard().events[0];
    EXPECT_EQ(e.user_uuid, std::optional<QString>(cashier.uuid));
    EXPECT_EQ(e.data.value(QStringLiteral("sale_number")).toString(), s.sale_number);
    EXPECT_EQ(e.data.value(QStringLiteral("branch_uuid")).toString(), kMain);
    EXPECT_EQ(e.data.value(QStringLiteral("total_amount")).toDouble(), 25.0);
    EXPECT_EQ(e.data.value(QStringLiteral("subtotal")).toDouble(), 25.0);
    EXPECT_EQ(e.data.value(QStringLiteral("tax_amount")).toDouble(), 0.0);
    EXPECT_EQ(e.data.value(QStringLiteral("discount_amount")).toDouble(), 0.0);
    EXPECT_EQ(e.data.value(QStringLiteral("change_amount")).toDouble(), 5.0);
    EXPECT_EQ(e.data.value(QStringLiteral("customer_uuid")).toString(), salem);
    EXPECT_EQ(e.data.value(QStringLiteral("points_earned")).toDouble(), 25.0);
    EXPECT_EQ(e.data.value(QStringLiteral("points_redeemed")).toDouble(), 0.0);
    const QVariantList payments = e.data.value(QStringLiteral("payments")).toList();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].toMap().value(QStringLiteral("method")).toString(),
              QStringLiteral("cash"));
    EXPECT_EQ(payments[0].toMap().value(QStringLiteral("amount")).toDouble(), 30.0);
    const QVariantList cart = e.data.value(QStringLiteral("cart")).toList();
    ASSERT_EQ(cart.size(), 2);
    EXPECT_EQ(cart[0].toMap().value(QStringLiteral("cost")).toDouble(), 4.0);
    EXPECT_EQ(cart[0].toMap().value(QStringLiteral("quantity")).toDouble(), 2.0);
    EXPECT_EQ(cart[1].toMap().value(QStringLiteral("cost")).toDouble(), 1.5);
}

// With no login and no customer the row has null customer, user and shift, but the branch is still
// the main one. No points are earned or logged, and the event's customer_uuid is empty.
TEST_F(CreateSale, AWalkInSaleWithNobodyLoggedInHasNoCustomerUserOrShift) {
    const Sale s = pos::create_sale({line(tea, "1", "10")}, {pay("card", "10")});
    const db::Row row = one(QStringLiteral("SELECT * FROM sales WHERE uuid = ?"), {s.uuid});
    EXPECT_TRUE(row.is_null(QStringLiteral("customer_uuid")));
    EXPECT_TRUE(row.is_null(QStringLiteral("user_uuid")));
    EXPECT_TRUE(row.is_null(QStringLiteral("shift_uuid")));
    EXPECT_EQ(row.text(QStringLiteral("branch_uuid")), kMain);
    EXPECT_EQ(s.points_earned, Qty());
    ASSERT_EQ(sales_heard().events.size(), 1);
    EXPECT_EQ(sales_heard().events[0].data.value(QStringLiteral("customer_uuid")).toString(),
              QString());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM points_log")), 0);
}

// Three Tea are put into B2 with an adjustment. The sale made while logged in to B2 takes stock
// from B2 only (3 to 2, while main stays at 10). It is numbered from B2's own counter, starting at
// 00001.
TEST_F(CreateSale, ASaleInAnotherBranchTakesThatBranchsStockAndNumbering) {
    PinnedClock clock(kDay);
    const QString b2 = add_branch(QStringLiteral("B2"));
    db::transaction([&](db::Conn& c) {
        inventory::_delta(c, tea, QString(), b2, q("3"), QStringLiteral("adjustment"));
    });
    testsupport::login_as(QStringLiteral("cashier"), b2);
    const Sale s = pos::create_sale({line(tea, "1", "10")}, {pay("cash", "10")});
    EXPECT_EQ(s.sale_number, QStringLiteral("B2-2025-00001"));
    EXPECT_EQ(inventory::get_stock(tea, b2), q("2"));
    EXPECT_EQ(inventory::get_stock(tea, kMain), q("10"));
}

// A credit line needs a customer only when its amount is above zero: 0 passes and 0.001 is
// refused.
TEST_F(CreateSale, CreditNeedsACustomerOnlyForAnAmountAboveZero) {
    const QString credit_refused = QStringLiteral(
        "البيع بالآجل يحتاج عميلاً — اختر العميل أولاً / A credit sale needs a"
        " customer — choose one first");
    EXPECT_EQ(message_of([&] {
                  pos::create_sale({line(tea, "1", "10")}, {pay("cash", "10"), pay("credit", "0")});
              }),
              QStringLiteral("(no error)"));
    EXPECT_EQ(
        message_of([&] {
            pos::create_sale({line(tea, "1", "10")}, {pay("cash", "10"), pay("credit", "0.001")});
        }),
        credit_refused);

    // With a customer the credit part goes on the account; the card part does not.
    const QString salem = customer(QStringLiteral("Salem"), "0", "2");
    // The credit 7 is taken off the account balance, 2 − 7 = −5; the card 3 is not added to it.
    pos::create_sale({line(tea, "1", "10")}, {pay("credit", "7"), pay("card", "3")},
                     {.customer_uuid = salem});
    EXPECT_EQ(balance_of(salem), m("-5"));
    // The zero-credit sale and this one; the refused sale stored nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales")), 2);
}

// Each case is refused with its own message. It leaves every sale table, the stock movements, both
// stocks, Salem's points and balance, and the event list as they were.
TEST_F(CreateSale, RefusalsStoreNothingAndAnnounceNothing) {
    const QString salem = customer(QStringLiteral("Salem"), "30", "0");
    const QString gone = customer(QStringLiteral("Gone"), "100", "0");
    crm::delete_customer(gone);
    const QString variant = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO product_variants (uuid, product_uuid, name) VALUES"
                              " (?, ?, 'Large')"),
               {variant, tea});
    });
    pos::CartLine variant_line = line(tea, "1", "10");
    variant_line.variant_uuid = variant;

    // batches is written to the cap_batches setting before each case; only the last case turns it
    // on.
    struct Refusal {
        const char* name;
        QList<pos::CartLine> cart;
        QList<PaymentLine> payments;
        pos::SaleOptions options;
        QString message;
        const char* batches = "0";
    };
    // Some traces: "points worth less" needs 5 × 10 = 50 points while Salem holds 30. "card above
    // what is owed" pays 10.001 by card on a 10 sale, and credit 6 plus card 6 makes 12 on 10.
    // Each line of the too-large case comes to 1000 × 500000000000. A deleted customer is refused
    // as not found, like an unknown uuid.
    const std::vector<Refusal> cases = {
        {"empty cart", {}, {pay("cash", "1")}, {}, QStringLiteral("السلة فارغة")},
        {"points without a customer",
         {line(tea, "1", "10")},
         {pay("points", "10")},
         {},
         QStringLiteral("الدفع بالنقاط يحتاج عميلاً — اختر العميل أولاً / Paying by points needs"
                        " a customer — choose one first")},
        {"negative payment",
         {line(tea, "1", "10")},
         {pay("cash", "11"), pay("card", "-1")},
         {},
         QStringLiteral("مبلغ سالب / A payment cannot be negative")},
        {"negative discount",
         {line(tea, "1", "10")},
         {pay("cash", "10")},
         {.discount_amount = m("-1")},
         QStringLiteral("الخصم لا يكون سالباً / A discount cannot be negative")},
        {"a line discount above its line",
         {line(tea, "1", "10", "15")},
         {pay("cash", "10")},
         {},
         QStringLiteral("خصم السطر أكبر من قيمته / A line discount cannot exceed the line amount")},
        {"a negative line discount (a hidden surcharge)",
         {line(tea, "1", "10", "-5")},
         {pay("cash", "15")},
         {},
         QStringLiteral("خصم السطر لا يكون سالباً / A line discount cannot be negative")},
        {"a negative unit price",
         {line(tea, "1", "10"), line(cup, "1", "-3")},
         {pay("cash", "7")},
         {},
         QStringLiteral("سعر الوحدة لا يكون سالباً / A unit price cannot be negative")},
        {"a negative tax rate",
         {line(tea, "1", "10")},
         {pay("cash", "5")},
         {.tax_rate = Rate::whole(-50)},
         QStringLiteral("نسبة الضريبة لا تكون سالبة / A tax rate cannot be negative")},
        {"a total beyond what can be counted",
         {line(tea, "1000", "500000000000"), line(cup, "1000", "500000000000")},
         {pay("cash", "1")},
         {},
         QStringLiteral("المبلغ أكبر مما يمكن حسابه / The amount is too large to be handled")},
        {"a line of no quantity",
         {line(tea, "1", "10"), line(cup, "0", "5")},
         {pay("cash", "10")},
         {},
         QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero")},
        {"card above what is owed",
         {line(tea, "1", "10")},
         {pay("card", "10.001")},
         {},
         QStringLiteral("المبالغ غير النقدية أكبر من المستحق / Payments other than cash cannot"
                        " exceed the amount due")},
        {"credit and card together above what is owed",
         {line(tea, "1", "10")},
         {pay("credit", "6"), pay("card", "6")},
         {.customer_uuid = salem},
         QStringLiteral("المبالغ غير النقدية أكبر من المستحق / Payments other than cash cannot"
                        " exceed the amount due")},
        {"unknown customer",
         {line(tea, "1", "10")},
         {pay("cash", "10")},
         {.customer_uuid = db::new_uuid()},
         QStringLiteral("العميل غير موجود")},
        {"deleted customer",
         {line(tea, "1", "10")},
         {pay("points", "10")},
         {.customer_uuid = gone},
         QStringLiteral("العميل غير موجود")},
        {"points worth less than the points payment",
         {line(tea, "5", "10")},
         {pay("points", "50")},
         {.customer_uuid = salem},
         QStringLiteral("نقاط العميل لا تكفي: المطلوب 50 نقطة والمتوفر 30 / The customer's"
                        " points do not cover this payment: 50 needed, 30 held")},
        {"variant line with no variant module",
         {line(cup, "1", "5"), variant_line},
         {pay("cash", "15")},
         {},
         QStringLiteral("المتغيّرات غير متاحة في هذه النسخة / Variants are not available in this"
                        " build")},
        {"batches on with no batch module",
         {line(tea, "1", "10")},
         {pay("cash", "10")},
         {},
         QStringLiteral("تتبع الدفعات غير متاح في هذه النسخة / Batch tracking is not available in"
                        " this build"),
         "1"},
    };
    // Counts taken once before the loop, so every case is checked against the same starting state.
    const qint64 rows_before = sale_rows();
    const qint64 movements_before = count(QStringLiteral("SELECT count(*) FROM stock_movements"));
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        // Set on every pass, so each case runs with the value it names.
        save_setting(QStringLiteral("cap_batches"), QString::fromLatin1(r.batches));
        EXPECT_EQ(message_of([&] { pos::create_sale(r.cart, r.payments, r.options); }), r.message);
        EXPECT_EQ(sale_rows(), rows_before);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM stock_movements")), movements_before);
        EXPECT_EQ(inventory::get_stock(tea), q("10"));
        EXPECT_EQ(inventory::get_stock(cup), q("5"));
        EXPECT_EQ(points_of(salem), q("30"));
        EXPECT_EQ(balance_of(salem), Money());
        EXPECT_TRUE(sales_heard().events.isEmpty());
    }
}

// Tea is taken before the scarce line fails, and then the whole sale is undone. Tea is back at 10,
// no movement or row stays and no event is heard. The counter is not used either, so the next sale
// is still 00001.
TEST_F(CreateSale, ASecondLineShortOfStockUndoesTheFirstAndUsesNoNumber) {
    PinnedClock clock(kDay);
    const QString scarce = stocked(QStringLiteral("Scarce"), "1");
    const qint64 movements_before = count(QStringLiteral("SELECT count(*) FROM stock_movements"));
    EXPECT_EQ(
        message_of([&] {
            pos::create_sale({line(tea, "2", "10"), line(scarce, "3", "10")}, {pay("cash", "50")});
        }),
        QStringLiteral("المخزون غير كافٍ. المتوفر: 1.0"));
    EXPECT_EQ(inventory::get_stock(tea), q("10"));
    EXPECT_EQ(inventory::get_stock(scarce), q("1"));
    EXPECT_EQ(sale_rows(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM stock_movements")), movements_before);
    EXPECT_TRUE(sales_heard().events.isEmpty());
    EXPECT_EQ(pos::create_sale({line(tea, "1", "10")}, {pay("cash", "10")}).sale_number,
              QStringLiteral("MAIN-2025-00001"));
}

TEST_F(CreateSale, PointsPayAtTheirValueAndEachSaleEarnsOnce) {
    // The customer's own handler stays subscribed and must not credit again.
    crm::register_subscribers();
    // Called twice, yet the balance below shows the sale's points credited once.
    crm::register_subscribers();
    // Salem holds 30 points. The 5 × 10 = 50 sale is paid with 30 by points and 20 in cash at the
    // default rate, and earns 50 on the 50 total. The balance goes 30 → 0 → 50.
    const QString salem = customer(QStringLiteral("Salem"), "30");
    const Sale s = pos::create_sale(
        {line(tea, "5", "10")}, {pay("points", "30"), pay("cash", "20")}, {.customer_uuid = salem});
    EXPECT_EQ(s.points_redeemed, q("30"));
    EXPECT_EQ(s.points_earned, q("50"));
    EXPECT_EQ(points_of(salem), q("50"));  // 30 − 30 + 50
    const db::Rows log = rows(
        QStringLiteral("SELECT txn_type, points, balance_after, sale_uuid, reason FROM points_log"
                       " WHERE customer_uuid = ? ORDER BY rowid"),
        {salem});
    // The redeem entry comes before the earn entry, each with the balance after it: 0, then 50.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text(0), QStringLiteral("redeem"));
    EXPECT_EQ(log[0].real(1), -30.0);
    EXPECT_EQ(log[0].real(2), 0.0);
    EXPECT_EQ(log[0].text(3), s.uuid);
    EXPECT_EQ(log[0].text(4), QStringLiteral("استرداد نقاط"));
    EXPECT_EQ(log[1].text(0), QStringLiteral("earn"));
    EXPECT_EQ(log[1].real(1), 50.0);
    EXPECT_EQ(log[1].real(2), 50.0);
    EXPECT_EQ(
        one(QStringLiteral("SELECT points_redeemed FROM sales WHERE uuid = ?"), {s.uuid}).real(0),
        30.0);

    // Four points to the dinar: 2.5 paid by points takes 10 points; the
    // sale of 2.5 earns round(2.5 × 4, 2) = 10.
    save_setting(QStringLiteral("points_rate"), QStringLiteral("4"));
    const QString huda = customer(QStringLiteral("Huda"), "10");
    const Sale r =
        pos::create_sale({line(cup, "1", "2.5")}, {pay("points", "2.5")}, {.customer_uuid = huda});
    EXPECT_EQ(r.points_redeemed, q("10"));
    EXPECT_EQ(r.points_earned, q("10"));
    // Huda held 10, spent 10 and earned 10, so she ends at 10.
    EXPECT_EQ(points_of(huda), q("10"));

    // A stored rate of 0 counts as 1; the award is rounded to 2 decimals.
    save_setting(QStringLiteral("points_rate"), QStringLiteral("0"));
    const Sale t =
        pos::create_sale({line(cup, "1", "1.235")}, {pay("cash", "2")}, {.customer_uuid = huda});
    // 1.235 × 1 = 1.235, rounded to two decimals as 1.24.
    EXPECT_EQ(t.points_earned, q("1.24"));
}

TEST_F(CreateSale, CouponsApplyWithinTheirRulesAndFailingOnesAreLeftOutSilently) {
    PinnedClock clock(kDay);
    crm::add_coupon({.code = QStringLiteral("pct10"),
                     .discount_type = QStringLiteral("percent"),
                     .discount_value = m("10")});
    crm::add_coupon({.code = QStringLiteral("FIX5"),
                     .discount_type = QStringLiteral("fixed"),
                     .discount_value = m("5"),
                     .min_purchase = m("20")});
    crm::add_coupon({.code = QStringLiteral("BIG"),
                     .discount_type = QStringLiteral("fixed"),
                     .discount_value = m("100")});
    const QString once = crm::add_coupon({.code = QStringLiteral("ONCE"),
                                          .discount_type = QStringLiteral("fixed"),
                                          .discount_value = m("3"),
                                          .max_uses = 1});
    crm::add_coupon({.code = QStringLiteral("OLD"),
                     .discount_type = QStringLiteral("fixed"),
                     .discount_value = m("3"),
                     .valid_to = QStringLiteral("2025-02-28")});
    crm::add_coupon({.code = QStringLiteral("SOON"),
                     .discount_type = QStringLiteral("fixed"),
                     .discount_value = m("3"),
                     .valid_from = QStringLiteral("2025-03-02")});
    crm::add_coupon({.code = QStringLiteral("TODAY"),
                     .discount_type = QStringLiteral("fixed"),
                     .discount_value = m("1"),
                     .valid_from = QStringLiteral("2025-03-01"),
                     .valid_to = QStringLiteral("2025-03-01")});

    // validate_coupon matches codes without regard to case ("Pct10", and "old" below). 10 percent
    // of 50 is 5, and 10 percent of 0.0005 comes to 0.
    EXPECT_EQ(pos::validate_coupon(QStringLiteral("Pct10"), m("50")).discount, m("5"));
    EXPECT_EQ(pos::validate_coupon(QStringLiteral("pct10"), m("0.0005")).discount, Money());
    // A fixed 100 is capped at the 30 bought.
    EXPECT_EQ(pos::validate_coupon(QStringLiteral("BIG"), m("30")).discount, m("30"));
    // The date limits are inclusive: TODAY is valid on its only day, and FIX5 on exactly 20.
    EXPECT_EQ(pos::validate_coupon(QStringLiteral("TODAY"), m("30")).discount, m("1"));
    EXPECT_EQ(pos::validate_coupon(QStringLiteral("FIX5"), m("20")).discount, m("5"));
    // 19.999 is under the minimum of 20 and is refused, with the minimum written in three
    // decimals.
    EXPECT_EQ(message_of([] { pos::validate_coupon(QStringLiteral("FIX5"), m("19.999")); }),
              QStringLiteral("الحد الأدنى للشراء: 20.000 د.ل"));
    // Expired, not yet valid and unknown codes share one message that repeats the code as typed.
    for (const char* code : {"old", "SOON", "NOPE"})
        EXPECT_EQ(
            message_of([&] { pos::validate_coupon(QString::fromLatin1(code), m("50")); }),
            QStringLiteral("الكوبون غير صالح أو منتهي الصلاحية: ") + QString::fromLatin1(code));

    // The larger of the typed discount and the coupon's wins.
    const Sale a =
        pos::create_sale({line(tea, "5", "10")}, {pay("cash", "50")},
                         {.discount_amount = m("6"), .coupon_code = QStringLiteral("pct10")});
    // Tea 5 × 10 = 50: pct10 gives 5, so the typed 6 is larger and wins.
    EXPECT_EQ(a.discount_amount, m("6"));
    const Sale b =
        pos::create_sale({line(tea, "1", "10")}, {pay("cash", "10")},
                         {.discount_amount = m("0.5"), .coupon_code = QStringLiteral("ONCE")});
    // ONCE gives 3 against a typed 0.5, so the total is 10 − 3 = 7 and the coupon is stored on the
    // sale.
    EXPECT_EQ(b.discount_amount, m("3"));
    EXPECT_EQ(b.total_amount, m("7"));
    EXPECT_EQ(one(QStringLiteral("SELECT coupon_uuid FROM sales WHERE uuid = ?"), {b.uuid}).text(0),
              once);
    // Used up: the next sale goes on without it, and without a word.
    const Sale c = pos::create_sale({line(tea, "1", "10")}, {pay("cash", "10")},
                                    {.coupon_code = QStringLiteral("ONCE")});
    // ONCE had max_uses 1 and the previous sale used it. This sale gets no discount and no stored
    // coupon, with no error, and used_count stays 1.
    EXPECT_EQ(c.discount_amount, Money());
    EXPECT_TRUE(one(QStringLiteral("SELECT coupon_uuid FROM sales WHERE uuid = ?"), {c.uuid})
                    .is_null(QStringLiteral("coupon_uuid")));
    EXPECT_EQ(count(QStringLiteral("SELECT used_count FROM coupons WHERE uuid = ?"), {once}), 1);
    EXPECT_EQ(message_of([] { pos::validate_coupon(QStringLiteral("ONCE"), m("50")); }),
              QStringLiteral("الكوبون غير صالح أو منتهي الصلاحية: ONCE"));
    // An expired coupon is skipped the same way at sale time, where validate_coupon refuses it.
    const Sale d = pos::create_sale({line(tea, "1", "10")}, {pay("cash", "10")},
                                    {.coupon_code = QStringLiteral("OLD")});
    EXPECT_EQ(d.discount_amount, Money());
}

// ---- the stock features' steps -------------------------------------------------

struct Recorded {
    // Each hook call is one "|"-joined line, so a whole sequence of calls is compared at once.
    QStringList calls;
};

// A variant "Large" of Tea with cost 6 gets 3 in stock at the main branch, and the sale of 2 goes
// through the variant deduct hook.
TEST_F(CreateSale, VariantLinesTakeTheVariantsStockNameAndCost) {
    const QString large = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO product_variants (uuid, product_uuid, name, name_ar,"
                              " cost) VALUES (?, ?, 'Large', 'كبير', 6)"),
               {large, tea});
        inventory::_delta(c, tea, large, kMain, q("3"), QStringLiteral("adjustment"));
    });
    Recorded seen;
    // The hook records its arguments and makes the stock change itself. The previous hook is
    // returned and put back right after the sale, before any check that could stop the test.
    const auto previous = pos::hooks::set_variant_deduct(
        [&](db::Conn& c, const QString& variant, const QString& product, Qty quantity,
            const QString& branch, const QString& sale) {
            seen.calls << variant + QLatin1Char('|') + product + QLatin1Char('|') +
                              quantity.text(1) + QLatin1Char('|') + branch;
            inventory::_delta(c, product, variant, branch, -quantity, QStringLiteral("sale"),
                              {sale, QStringLiteral("sale"), QString()});
        });
    pos::CartLine l = line(tea, "2", "12");
    l.variant_uuid = large;
    l.variant_name = QStringLiteral("كبير");
    const Sale s = pos::create_sale({l}, {pay("cash", "24")});
    pos::hooks::set_variant_deduct(previous);

    EXPECT_EQ(seen.calls,
              QStringList{large + QLatin1Char('|') + tea + QStringLiteral("|2.0|") + kMain});
    // Only the variant's stock falls, from 3 to 1; Tea's own stock stays at 10.
    EXPECT_EQ(inventory::get_stock(tea, kMain, large), q("1"));
    EXPECT_EQ(inventory::get_stock(tea), q("10"));
    const db::Row item =
        one(QStringLiteral("SELECT * FROM sale_items WHERE sale_uuid = ?"), {s.uuid});
    EXPECT_EQ(item.text(QStringLiteral("variant_uuid")), large);
    // The stored name joins the product and variant names. The cost is the variant's 6, both in
    // the row and in the event's cart.
    EXPECT_EQ(item.text(QStringLiteral("product_name")), QStringLiteral("Tea • كبير"));
    EXPECT_EQ(item.real(QStringLiteral("cost_price")), 6.0);
    EXPECT_EQ(sales_heard()
                  .events[0]
                  .data.value(QStringLiteral("cart"))
                  .toList()[0]
                  .toMap()
                  .value(QStringLiteral("cost"))
                  .toDouble(),
              6.0);
}

// Cake is made of 0.25 Flour each and has no stock of its own, so selling 2 takes 0.5 Flour (10 to
// 9.5). The batch and serial hooks run only once cap_batches and cap_serials are set.
TEST_F(CreateSale, LotsAreDrawnPerIngredientAndSerialsPerLineOnlyWhileSwitchedOn) {
    ScopedRecipes recipes;
    set_flag("cap_recipes", true);
    const QString flour = stocked(QStringLiteral("Flour"), "10");
    const QString cake = stocked(QStringLiteral("Cake"), "0");
    ScopedRecipes::add_line(cake, flour, "0.25");
    Recorded lots;
    Recorded serials;
    // The replacement hooks only record; the previous ones are put back after the second sale.
    const auto prev_batch = pos::hooks::set_batch_allocate(
        [&](db::Conn&, const QString& item, const QString& product, Qty quantity, const QString&) {
            lots.calls << item + QLatin1Char('|') + product + QLatin1Char('|') + quantity.text(2);
        });
    const auto prev_serial =
        pos::hooks::set_serial_allocate([&](db::Conn&, const QString& item, const QString& serial) {
            serials.calls << item + QLatin1Char('|') + serial;
        });
    pos::CartLine phone_line = line(tea, "1", "10");
    phone_line.serial_uuid = QStringLiteral("serial-1");
    const QList<pos::CartLine> cart{line(cake, "2", "5"), phone_line};

    // With both flags off the sale goes through and neither hook is called.
    const Sale off = pos::create_sale(cart, {pay("cash", "20")});
    EXPECT_TRUE(lots.calls.isEmpty());
    EXPECT_TRUE(serials.calls.isEmpty());
    EXPECT_EQ(inventory::get_stock(flour), q("9.5"));

    set_flag("cap_batches", true);
    set_flag("cap_serials", true);
    const Sale on = pos::create_sale(cart, {pay("cash", "20")});
    pos::hooks::set_batch_allocate(prev_batch);
    pos::hooks::set_serial_allocate(prev_serial);
    ASSERT_EQ(on.items.size(), 2);
    // Lots are drawn for Flour under the Cake line's item uuid, 2 × 0.25 = 0.50, and for Tea under
    // its own line, 1.00. The serial hook runs only for the line that carries a serial.
    EXPECT_EQ(lots.calls,
              (QStringList{on.items[0].uuid + QLatin1Char('|') + flour + QStringLiteral("|0.50"),
                           on.items[1].uuid + QLatin1Char('|') + tea + QStringLiteral("|1.00")}));
    EXPECT_EQ(serials.calls, QStringList{on.items[1].uuid + QStringLiteral("|serial-1")});
    // The first sale's result is not read further.
    Q_UNUSED(off);
}

// ---- inside a caller's transaction ------------------------------------------------

TEST_F(CreateSale, InsideACallersTransactionItCommitsAndAnnouncesOnlyWithTheCaller) {
    PinnedClock clock(kDay);
    // The caller's transaction throws after create_sale_tx, so the sale's rows and stock change
    // are rolled back with it and no event is sent.
    try {
        db::transaction([&](db::Conn& c) {
            pos::create_sale_tx(c, {line(tea, "1", "10")}, {pay("cash", "10")});
            throw AppError(QStringLiteral("the caller's own step failed"));
        });
    } catch (const AppError&) {
    }
    EXPECT_EQ(sale_rows(), 0);
    EXPECT_EQ(inventory::get_stock(tea), q("10"));
    EXPECT_TRUE(sales_heard().events.isEmpty());

    // In a committed transaction the caller can still write to the sale before the commit.
    // create_sale_tx sends no event; the event comes only when announce_sale is called afterwards.
    // The rolled-back attempt used no number, so this sale is 00001.
    const pos::CompletedSale done = db::transaction([&](db::Conn& c) {
        auto sale = pos::create_sale_tx(c, {line(tea, "1", "10")}, {pay("cash", "10")});
        c.exec(QStringLiteral("UPDATE sales SET notes = 'stamped' WHERE uuid = ?"),
               {sale.sale.uuid});
        return sale;
    });
    EXPECT_TRUE(sales_heard().events.isEmpty());
    pos::announce_sale(done);
    ASSERT_EQ(sales_heard().events.size(), 1);
    EXPECT_EQ(done.sale.sale_number, QStringLiteral("MAIN-2025-00001"));
    EXPECT_EQ(inventory::get_stock(tea), q("9"));

    // A connection with no open transaction is refused with DbError.
    db::Conn outside = db::get_connection();
    EXPECT_THROW(pos::create_sale_tx(outside, {line(tea, "1", "10")}, {pay("cash", "10")}),
                 DbError);
}

}  // namespace
