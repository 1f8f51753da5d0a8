// The Z report: what the shift's sales, payments and returns came to, the
// invoice range, tax and voids, the best sellers, and the cash session that
// goes with the shift.

#include "modules/shifts/shift_test_util.h"

#include "modules/treasury/treasury.h"

namespace {

using namespace shifttest;

class ZReport : public ShiftTest {};

TEST_F(ZReport, TotalsMethodsRangeTaxVoidsAndBestSellers) {
    const QString coffee = stocked(QStringLiteral("Coffee"), "1000", "3", "1");
    const QString salem = customer(QStringLiteral("Salem"), "0", "0");
    const shifts::Shift s = shifts::open_shift(m("20"));
    const Sale first = sell("2", "10", {pay("cash", "25")}, {.tax_rate = Rate::whole(10)});
    pos::create_sale({line(coffee, "3", "3"), line(tea, "1", "10")},
                     {pay("card", "10"), pay("cash", "10")}, {.discount_amount = m("1")});
    pos::create_sale({line(coffee, "1", "3")}, {pay("credit", "3")}, {.customer_uuid = salem});
    const Sale voided = sell("4", "10", {pay("cash", "40")});
    set_sale_status(voided.uuid, "voided");
    refund(s.uuid, "4", "cash");
    refund(s.uuid, "6", "card");

    const auto z = shifts::get_z_report(s.uuid);
    ASSERT_TRUE(z);
    const shifts::ZTotals& t = z->totals;
    EXPECT_EQ(t.sales_count, 3);
    EXPECT_EQ(t.total_amount, m("43"));  // 22 + 18 + 3
    EXPECT_EQ(t.total_discount, m("1"));
    EXPECT_EQ(t.tax_total, m("2"));
    EXPECT_EQ(t.returns_total, m("10"));
    EXPECT_EQ(t.return_count, 2);
    EXPECT_EQ(t.cash_returns, m("4"));
    EXPECT_EQ(t.voided_count, 1);
    EXPECT_EQ(t.voided_amount, m("40"));
    EXPECT_EQ(t.first_sale_number, first.sale_number);
    EXPECT_EQ(t.last_sale_number, voided.sale_number);
    // Cash is what was kept (25 − 3 back, 10 − 2 back): the methods add up
    // to what the sales came to.
    const QMap<QString, Money> methods{{QStringLiteral("cash"), m("30")},
                                       {QStringLiteral("card"), m("10")},
                                       {QStringLiteral("credit"), m("3")}};
    EXPECT_EQ(t.payment_methods, methods);

    ASSERT_EQ(z->top_products.size(), 2);
    EXPECT_EQ(z->top_products[0].product_name, "Tea");
    EXPECT_EQ(z->top_products[0].qty, q("3"));
    EXPECT_EQ(z->top_products[0].total, m("30"));
    EXPECT_EQ(z->top_products[1].product_name, "Coffee");
    EXPECT_EQ(z->top_products[1].qty, q("4"));
    EXPECT_EQ(z->top_products[1].total, m("12"));

    // Still open: the live figures, never zeros.
    EXPECT_TRUE(z->shift.is_open());
    EXPECT_EQ(z->shift.total_sales, m("43"));
    EXPECT_EQ(z->shift.sale_count, 3);
    EXPECT_EQ(z->shift.expected_cash, m("46"));  // 20 + 30 − 4
    EXPECT_EQ(z->shift.total_cash, m("30"));
    EXPECT_EQ(z->shift.total_card, m("10"));
    EXPECT_EQ(z->shift.total_credit, m("3"));
    EXPECT_EQ(z->shift.return_count, 2);
    EXPECT_EQ(z->shift.total_returns, m("10"));
    EXPECT_EQ(z->shift.user_name, "Cashier amal");
}

TEST_F(ZReport, AtMostTenBestSellersLargestFirst) {
    const shifts::Shift s = shifts::open_shift(m("0"));
    for (int i = 1; i <= 12; ++i) {
        const QString p = stocked(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), "100");
        const QByteArray price = QByteArray::number(i);
        pos::create_sale({line(p, "1", price.constData())}, {pay("cash", price.constData())});
    }
    const auto z = shifts::get_z_report(s.uuid);
    ASSERT_EQ(z->top_products.size(), shifts::Z_TOP_PRODUCTS);
    EXPECT_EQ(z->top_products.first().product_name, "P12");
    EXPECT_EQ(z->top_products.last().product_name, "P03");
}

TEST_F(ZReport, TheCashSessionThatGoesWithTheShift) {
    std::optional<PinnedClock> clock;
    const auto at = [&](const char* utc) { clock.emplace(QString::fromLatin1(utc)); };
    // The manager opens the cashiers' sessions (and closes amal's); their
    // opening amounts tell them apart.
    const auto session_of = [&](const QString& cashier, const char* opening, bool close) {
        log_in(kMona);
        const QString uuid = treasury::open_session(m(opening), QString(), QString(), cashier);
        if (close) treasury::close_session(uuid, m("0"));
        log_in(kAmal);
        return uuid;
    };
    const auto opening_shown = [](const shifts::Shift& s) {
        const auto z = shifts::get_z_report(s.uuid);
        return z->treasury.isEmpty() ? -1.0
                                     : z->treasury.value(QStringLiteral("opening")).toDouble();
    };

    at("2025-03-09T22:00:00");
    session_of(kAmal, "5", true);  // the day before
    at("2025-03-10T07:00:00");
    session_of(kBadr, "7", false);  // another cashier's
    at("2025-03-10T08:00:00");
    const shifts::Shift first = shifts::open_shift(m("0"));
    EXPECT_EQ(opening_shown(first), -1.0);
    shifts::close_shift(first.uuid, m("0"));

    // The cashier's session of the same (UTC) day, opened with no shift open.
    at("2025-03-10T08:45:00");
    session_of(kAmal, "10", true);
    EXPECT_EQ(opening_shown(first), 10.0);

    // A session opened while a shift is open belongs to it and is its
    // report's, even when a newer one of that day has no shift.
    at("2025-03-10T09:00:00");
    const shifts::Shift second = shifts::open_shift(m("0"));
    at("2025-03-10T10:00:00");
    const QString own = session_of(kAmal, "20", true);
    EXPECT_EQ(treasury::get_session(own)->shift_uuid, second.uuid);
    shifts::close_shift(second.uuid, m("0"));
    at("2025-03-10T12:00:00");
    session_of(kAmal, "30", false);
    EXPECT_EQ(opening_shown(second), 20.0);
    // A shift with no session of its own takes the newest of that day.
    EXPECT_EQ(opening_shown(first), 30.0);

    const auto z = shifts::get_z_report(second.uuid);
    EXPECT_EQ(z->treasury.value(QStringLiteral("status")).toString(), "closed");
    EXPECT_TRUE(z->treasury.contains(QStringLiteral("actual")));
}

TEST_F(ZReport, AClosedShiftShowsItsFrozenFigures) {
    const shifts::Shift s = shifts::open_shift(m("5"));
    sell("1", "10", {pay("cash", "10")});
    shifts::close_shift(s.uuid, m("15"));
    const Sale later = sell("1", "10", {pay("cash", "10")});  // after the close: no shift
    EXPECT_EQ(shift_of_sale(later), "");
    const auto z = shifts::get_z_report(s.uuid);
    EXPECT_EQ(z->shift.total_sales, m("10"));
    EXPECT_EQ(z->shift.closing_cash, m("15"));
    EXPECT_EQ(z->shift.difference, m("0"));
    EXPECT_EQ(z->totals.sales_count, 1);
}

}  // namespace
