// The lists the sale documents read: sales by branch, status, customer, day
// and search text, returns by branch, and a sale found by its number.

#include "modules/pos/test_returns_util.h"

#include "modules/pos/sale_queries.h"

namespace {

using namespace rettest;

// Six sales over two branches, each differing from the others in one way a filter can test: date,
// status, customer, payment mix or branch. The cases below refer to them by their index in
// numbers.
class SaleLists : public ReturnsTest {
protected:
    void SetUp() override {
        ReturnsTest::SetUp();
        tea = stocked(QStringLiteral("Tea"), "100", "10", "4");
        north = add_branch(QStringLiteral("NORTH"));
        inventory::adjust_stock(tea, q("10"), north);
        ahmed = customer(QStringLiteral("أحمد سالم"));
        // One sale a day from 1 to 5 March in the main branch, the 4th voided,
        // the 2nd and 3rd to Ahmed (the 3rd by card and cash), and one sale in
        // the northern branch on the 5th.
        for (int day = 1; day <= 5; ++day) {
            // Each main-branch sale is stamped 23:30 on its day, so a date_to of the 4th only
            // keeps the 4th's sale if the whole of that day counts.
            PinnedClock clock(QStringLiteral("2025-03-0%1T23:30:00").arg(day));
            const bool his = day == 2 || day == 3;
            const QList<PaymentLine> pays =
                day == 3 ? QList<PaymentLine>{pay("card", "4"), pay("cash", "6")}
                         : QList<PaymentLine>{pay("cash", "10")};
            // Only the 2nd and 3rd go to Ahmed, and the 3rd is paid 4 by card plus 6 in cash, so
            // its list entry carries two payment methods.
            numbers << sell({line(tea, "1", "10")}, {.customer_uuid = his ? ahmed : QString()},
                            pays)
                           .sale_number;
        }
        // numbers[3] is the 4 March sale; voiding it makes it the one sale the completed-only case
        // leaves out.
        pos::void_sale(pos::get_sale_by_number(numbers[3])->uuid);
        // The sale made from the northern branch draws on the 10 units added there and takes
        // NORTH-2025-00001. as(manager) then puts the session back on the main branch, which is
        // the branch a default filter lists.
        session().start(manager, north);
        PinnedClock clock(QStringLiteral("2025-03-05T08:00:00"));
        numbers << sell({line(tea, "1", "10")}).sale_number;
        as(manager);
    }
    static QStringList numbers_of(const QList<pos::SaleListEntry>& list) {
        QStringList out;
        for (const auto& e : list) out << e.sale.sale_number;
        return out;
    }
    QString tea;
    QString north;
    QString ahmed;
    QStringList numbers;  // MAIN-2025-00001..5, NORTH-2025-00001
};

TEST_F(SaleLists, ListSalesCombinesItsFiltersNewestFirst) {
    struct Case {
        const char* name;
        pos::SaleFilter filter;
        QList<int> expected;  // indexes into `numbers`
    };
    // In the every-branch case the northern sale at 08:00 on the 5th sits between the main sale at
    // 23:30 on the 5th and the one on the 4th, so the order is by time across branches, not
    // grouped by branch. A search of "%" finding nothing shows the text is not used as a LIKE
    // pattern.
    const std::vector<Case> cases = {
        {"the session's branch by default", {}, {4, 3, 2, 1, 0}},
        {"an empty branch lists every branch", {.branch_uuid = QString()}, {4, 5, 3, 2, 1, 0}},
        {"completed only", {.status = QStringLiteral("completed")}, {4, 2, 1, 0}},
        {"one customer", {.customer_uuid = ahmed}, {2, 1}},
        {"from a day to a day, both whole",
         {.date_from = QStringLiteral("2025-03-02"), .date_to = QStringLiteral("2025-03-04")},
         {3, 2, 1}},
        {"a search in the number, any letter case",
         {.search = QStringLiteral("main-2025-0000")},
         {4, 3, 2, 1, 0}},
        {"a search in the customer's name, any hamza", {.search = QStringLiteral("احمد")}, {2, 1}},
        {"a search with pattern characters is plain text", {.search = QStringLiteral("%")}, {}},
        {"at most the limit", {.limit = 2}, {4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected;
        for (int i : c.expected) expected << numbers[i];
        EXPECT_EQ(numbers_of(pos::list_sales(c.filter)), expected);
    }

    // Newest first: list[0] is the 3 March sale paid by card and cash, list[1] the 2 March cash
    // sale.
    const auto list = pos::list_sales({.customer_uuid = ahmed});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].payment_methods.split(QLatin1Char(',')).size(), 2);
    EXPECT_TRUE(list[0].payment_methods.contains(QStringLiteral("card")));
    EXPECT_EQ(list[1].payment_methods, QStringLiteral("cash"));
    EXPECT_EQ(list[0].sale.customer_name, QStringLiteral("أحمد سالم"));
    EXPECT_EQ(list[0].sale.cashier_name, manager.full_name);
    EXPECT_EQ(list[0].user_uuid, manager.uuid);
    EXPECT_EQ(list[0].sale.total_amount, m("10"));
    EXPECT_TRUE(list[0].sale.items.isEmpty());

    // A date not in year-month-day form is refused with a bilingual message that repeats the text
    // given.
    EXPECT_EQ(message_of([] { pos::list_sales({.date_from = QStringLiteral("1/3/2025")}); }),
              QStringLiteral("تاريخ غير صالح / Invalid date: 1/3/2025"));
}

TEST_F(SaleLists, ReturnsAreListedByBranchWithTheirSaleNumber) {
    // The spaces around the number are trimmed before the lookup.
    const auto second =
        pos::get_sale_by_number(QStringLiteral("  ") + numbers[1] + QStringLiteral(" "));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->items.size(), 1);
    EXPECT_FALSE(pos::get_sale_by_number(QStringLiteral("MAIN-2025-99999")).has_value());

    // Both returns are stamped in the same second, so the order of all returns depends on which
    // row came later.
    PinnedClock later(QStringLiteral("2025-03-06T09:00:00"));
    const QString against = give_back(*second, 0, "1");
    // A manual return from the northern branch, tied to no sale, refunding 3.
    session().start(manager, north);
    const QString manual = pos::create_return(QList<pos::ManualReturnLine>{{tea, q("1"), m("3")}});
    as(manager);

    // With no argument only the session's main branch is listed, so only the return against the
    // sale shows, refunding the line's full price of 10.
    const auto here = pos::list_returns();
    ASSERT_EQ(here.size(), 1);
    EXPECT_EQ(here[0].uuid, against);
    EXPECT_EQ(here[0].original_sale_number, numbers[1]);
    EXPECT_EQ(here[0].refund_amount, m("10"));
    EXPECT_EQ(here[0].refund_method, QStringLiteral("cash"));
    EXPECT_EQ(here[0].user_uuid, manager.uuid);

    // An empty branch lists every branch; the second argument caps the count.
    const auto all = pos::list_returns(QString());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].uuid, manual);  // same second: the later row first
    EXPECT_EQ(all[0].original_sale_number, QString());
    EXPECT_EQ(all[0].branch_uuid, north);
    EXPECT_EQ(pos::list_returns(QString(), 1).size(), 1);
}

}  // namespace
