// The one totals arithmetic (subtotal, discount, tax, total, change), and the
// sale storing exactly what it computes.

#include "modules/pos/pos_test_util.h"

namespace {

using namespace postest;

struct Line {
    const char* quantity;
    const char* price;
    const char* discount = "0";
};

struct Case {
    const char* name;
    std::vector<Line> lines;
    const char* discount;
    const char* tax_rate;
    std::vector<std::pair<const char*, const char*>> payments;
    const char* subtotal;
    const char* tax;
    const char* total;
    const char* change;
};

TEST(SaleTotals, EdgeCases) {
    const std::vector<Case> cases = {
        {"two lines, discount and tax",
         {{"2", "1.250"}, {"1", "3.000"}},
         "0.5",
         "10",
         {{"cash", "10"}},
         "5.5",
         "0.5",
         "5.5",
         "4.5"},
        {"discount above the subtotal: no tax, total 0, all paid back",
         {{"1", "3"}},
         "5",
         "10",
         {{"cash", "1"}},
         "3",
         "0",
         "0",
         "1"},
        {"tax half way rounds to the even digit (down)",
         {{"1", "0.0025"}},
         "0",
         "10",
         {},
         "0.0025",
         "0.0002",
         "0.0027",
         "0"},
        {"tax half way rounds to the even digit (up)",
         {{"1", "0.0035"}},
         "0",
         "10",
         {},
         "0.0035",
         "0.0004",
         "0.0039",
         "0"},
        {"line subtotal half way rounds to even",
         {{"1.5", "0.0001"}, {"0.5", "0.0001"}},
         "0",
         "0",
         {},
         "0.0002",
         "0",
         "0.0002",
         "0"},
        {"line discount inside the line subtotal",
         {{"2", "1.250", "0.5"}},
         "0",
         "0",
         {{"card", "2"}},
         "2",
         "0",
         "2",
         "0"},
        {"weighed quantity", {{"0.735", "12.5"}}, "0", "0", {}, "9.1875", "0", "9.1875", "0"},
        {"underpaid: no change", {{"1", "10"}}, "0", "0", {{"card", "4"}}, "10", "0", "10", "0"},
        {"change comes out of the cash of a split",
         {{"4", "25"}},
         "0",
         "0",
         {{"card", "40"}, {"cash", "70"}},
         "100",
         "0",
         "100",
         "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<pos::CartLine> cart;
        for (const Line& l : c.lines) {
            pos::CartLine line;
            line.quantity = q(l.quantity);
            line.unit_price = m(l.price);
            line.discount = m(l.discount);
            cart.append(line);
        }
        QList<PaymentLine> payments;
        for (const auto& [method, amount] : c.payments) payments.append(pay(method, amount));
        const pos::Totals t = pos::compute_totals(
            cart, m(c.discount), Rate::parse(QString::fromLatin1(c.tax_rate)).value(), payments);
        EXPECT_EQ(t.subtotal, m(c.subtotal));
        EXPECT_EQ(t.discount, m(c.discount));
        EXPECT_EQ(t.tax, m(c.tax));
        EXPECT_EQ(t.total, m(c.total));
        EXPECT_EQ(t.change, m(c.change));
    }
}

class SaleTotalsStored : public SaleTest {};

TEST_F(SaleTotalsStored, TheSaleStoresWhatTheTotalsComputeAndTheCashAsTendered) {
    const QString a = stocked(QStringLiteral("A"), "10");
    const QString b = stocked(QStringLiteral("B"), "10");
    const Sale s =
        pos::create_sale({line(a, "2", "1.250"), line(b, "1", "3.000")}, {pay("cash", "10")},
                         {.discount_amount = m("0.5"), .tax_rate = Rate::whole(10)});
    EXPECT_EQ(s.subtotal, m("5.5"));
    EXPECT_EQ(s.tax_amount, m("0.5"));
    EXPECT_EQ(s.total_amount, m("5.5"));
    EXPECT_EQ(s.change_amount, m("4.5"));
    const db::Row row = one(QStringLiteral("SELECT * FROM sales WHERE uuid = ?"), {s.uuid});
    EXPECT_EQ(row.real(QStringLiteral("subtotal")), 5.5);
    EXPECT_EQ(row.real(QStringLiteral("discount_amount")), 0.5);
    EXPECT_EQ(row.real(QStringLiteral("tax_amount")), 0.5);
    EXPECT_EQ(row.real(QStringLiteral("total_amount")), 5.5);
    EXPECT_EQ(money_at(QStringLiteral("SELECT amount FROM payments WHERE sale_uuid = ?"), {s.uuid}),
              m("10"));
    ASSERT_EQ(sales_heard().events.size(), 1);
    EXPECT_EQ(sales_heard().events[0].data.value(QStringLiteral("change_amount")).toDouble(), 4.5);
}

}  // namespace
