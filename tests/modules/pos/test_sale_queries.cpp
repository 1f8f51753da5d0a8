// Reading a stored sale back for its receipt: names of the customer and the
// cashier, the lines still on it, the payments in the order they were given,
// and the change.

#include "modules/pos/pos_test_util.h"
#include "modules/pos/sale_queries.h"

namespace {

using namespace postest;

class SaleQueries : public SaleTest {};

TEST_F(SaleQueries, GetSaleReadsTheStoredSaleWithNamesLinesAndPaymentsInOrder) {
    PinnedClock clock(QStringLiteral("2025-03-01T10:00:00"));
    const User cashier = testsupport::login_as(QStringLiteral("cashier"));
    const QString tea = stocked(QStringLiteral("Tea"), "10", "10");
    const QString cup = stocked(QStringLiteral("Cup"), "10", "5");
    const QString salem = customer(QStringLiteral("Salem"), "0", "0");

    // Many lines of one timestamp: only the stored order can keep them in order.
    QList<PaymentLine> payments;
    for (int i = 0; i < 12; ++i) payments.append(pay(i % 2 ? "card" : "credit", "1"));
    payments.append(pay("cash", "20"));
    const Sale sold = pos::create_sale({line(tea, "2", "10"), line(cup, "1", "5")}, payments,
                                       {.customer_uuid = salem});

    const auto back = pos::get_sale(sold.uuid);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->sale_number, sold.sale_number);
    EXPECT_EQ(back->customer_name, "Salem");
    EXPECT_EQ(back->cashier_name, cashier.full_name);
    EXPECT_EQ(back->total_amount, m("25"));
    EXPECT_EQ(back->created_at, "2025-03-01T10:00:00");
    ASSERT_EQ(back->items.size(), 2);
    EXPECT_EQ(back->items[0].product_uuid, tea);
    EXPECT_EQ(back->items[0].uuid, sold.items[0].uuid);
    EXPECT_EQ(back->items[1].product_uuid, cup);
    ASSERT_EQ(back->payments.size(), payments.size());
    for (int i = 0; i < payments.size(); ++i) {
        EXPECT_EQ(back->payments[i].method, payments[i].method) << i;
        EXPECT_EQ(back->payments[i].amount, payments[i].amount) << i;
    }
    EXPECT_EQ(back->change_amount, m("7"));  // 32 given for 25
    EXPECT_EQ(back->change_amount, sold.change_amount);

    // A line an edit took off is no longer on it; a voided sale is still found.
    db::transaction([&](db::Conn& c) {
        c.exec("UPDATE sale_items SET is_deleted = 1 WHERE uuid = ?", {sold.items[1].uuid});
        c.exec("UPDATE sales SET status = 'voided', is_deleted = 1 WHERE uuid = ?", {sold.uuid});
    });
    const auto edited = pos::get_sale(sold.uuid);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->status, "voided");
    ASSERT_EQ(edited->items.size(), 1);
    EXPECT_EQ(edited->items[0].product_uuid, tea);

    EXPECT_FALSE(pos::get_sale(QStringLiteral("no-such-sale")).has_value());
}

TEST_F(SaleQueries, AWalkInSaleHasNoCustomerNameAndNoChangeWhenPaidExactly) {
    testsupport::login_as(QStringLiteral("cashier"));
    const QString tea = stocked(QStringLiteral("Tea"), "10", "10");
    const Sale sold = pos::create_sale({line(tea, "1", "10")}, {pay("card", "10")});
    const auto back = pos::get_sale(sold.uuid);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->customer_name, "");
    EXPECT_EQ(back->change_amount, Money());
}

}  // namespace
