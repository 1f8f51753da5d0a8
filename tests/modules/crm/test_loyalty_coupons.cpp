// Loyalty points with their log and events, the one value of a point, the
// points statistics, and the coupon catalogue.

#include "modules/pos/pos_test_util.h"

namespace {

using namespace postest;

class Loyalty : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        Heard::of(Events::POINTS_EARNED).clear();
        Heard::of(Events::POINTS_REDEEMED).clear();
    }
    // Ordering by rowid gives the log in the order it was written.
    static db::Rows log_of(const QString& customer) {
        return rows(
            QStringLiteral("SELECT * FROM points_log WHERE customer_uuid = ? ORDER BY rowid"),
            {customer});
    }
};

TEST_F(Loyalty, AddingRedeemingAndAdjustingEachWriteOneLogLine) {
    const User cashier = testsupport::login_as(QStringLiteral("cashier"));
    // The second argument is the customer's starting points.
    const QString salem = customer(QStringLiteral("Salem"), "20");

    // The call returns the new balance: 20 + 10.5 = 30.5.
    EXPECT_EQ(
        crm::add_loyalty_points(salem, q("10.5"), QStringLiteral("gift"), QStringLiteral("s1")),
        q("30.5"));
    // A zero or negative award returns zero, raises no event (only one event is heard below) and
    // writes no log line.
    EXPECT_EQ(crm::add_loyalty_points(salem, q("0"), QStringLiteral("none")), Qty());
    EXPECT_EQ(crm::add_loyalty_points(salem, q("-3"), QStringLiteral("none")), Qty());
    ASSERT_EQ(Heard::of(Events::POINTS_EARNED).events.size(), 1);
    const QVariantMap earned = Heard::of(Events::POINTS_EARNED).events[0].data;
    EXPECT_EQ(earned.value(QStringLiteral("points")).toDouble(), 10.5);
    EXPECT_EQ(earned.value(QStringLiteral("reason")).toString(), QStringLiteral("gift"));

    // A redemption larger than the balance is capped at what is held, and the call returns the
    // amount actually taken.
    EXPECT_EQ(crm::redeem_loyalty_points(salem, q("100")), q("30.5"));
    EXPECT_EQ(crm::redeem_loyalty_points(salem, q("5")), Qty());  // nothing left
    ASSERT_EQ(Heard::of(Events::POINTS_REDEEMED).events.size(), 1);
    EXPECT_EQ(Heard::of(Events::POINTS_REDEEMED)
                  .events[0]
                  .data.value(QStringLiteral("points"))
                  .toDouble(),
              30.5);

    // With an empty reason, the log gets a default reason (the third expected row).
    crm::adjust_points(salem, q("20"), QString());
    // Taking 50 from 20 leaves 0, not -30. The log still records -50, with balance_after 0.
    EXPECT_EQ(crm::adjust_points(salem, q("-50"), QStringLiteral("correction")), Qty());

    const db::Rows log = log_of(salem);
    // Four lines are written: earn, redeem and two adjusts. The refused awards added none.
    ASSERT_EQ(log.size(), 4u);
    struct Expected {
        const char* type;
        double points;
        double after;
        const char* reason;
    };
    const Expected expected[] = {{"earn", 10.5, 30.5, "gift"},
                                 {"redeem", -30.5, 0, "استرداد نقاط"},
                                 {"adjust", 20, 20, "تعديل يدوي"},
                                 {"adjust", -50, 0, "correction"}};
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].text(QStringLiteral("txn_type")), QString::fromLatin1(expected[i].type));
        EXPECT_EQ(log[i].real(QStringLiteral("points")), expected[i].points);
        EXPECT_EQ(log[i].real(QStringLiteral("balance_after")), expected[i].after);
        EXPECT_EQ(log[i].text(QStringLiteral("reason")), QString::fromUtf8(expected[i].reason));
        EXPECT_EQ(log[i].text(QStringLiteral("created_by")), cashier.uuid);
    }
    // The fourth argument to add_loyalty_points is stored as the log line's sale_uuid.
    EXPECT_EQ(log[0].text(QStringLiteral("sale_uuid")), QStringLiteral("s1"));
    EXPECT_EQ(crm::get_customer(salem)->loyalty_points, Qty());

    // The log comes newest first and the second argument caps the count, so the final correction
    // leads.
    const QList<QVariantMap> newest = crm::get_points_log(salem, 2);
    ASSERT_EQ(newest.size(), 2);
    EXPECT_EQ(newest[0].value(QStringLiteral("reason")).toString(), QStringLiteral("correction"));
}

TEST_F(Loyalty, AnUnknownCustomerIsRefusedAndNothingIsLogged) {
    const QString nobody = db::new_uuid();
    for (const auto& op : std::vector<std::function<void()>>{
             [&] { crm::add_loyalty_points(nobody, q("5"), QStringLiteral("x")); },
             [&] { crm::redeem_loyalty_points(nobody, q("5")); },
             [&] { crm::adjust_points(nobody, q("5")); }})
        EXPECT_EQ(message_of(op), QStringLiteral("العميل غير موجود"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM points_log")), 0);
    EXPECT_TRUE(Heard::of(Events::POINTS_EARNED).events.isEmpty());
}

TEST_F(Loyalty, APointIsWorthOneOverTheRate) {
    struct Case {
        const char* rate;
        const char* points;
        const char* value;
    };
    // Value is points ÷ rate, rounded to 3 decimals half to even: 0.0005 goes to 0 and 0.0015 to
    // 0.002. A rate of 0 leaves points at face value (7.25 stays 7.25), and 10 ÷ 3 = 3.333.
    const Case cases[] = {{"4", "10", "2.5"},       {"0", "7.25", "7.25"}, {"1", "0.0005", "0"},
                          {"1", "0.0015", "0.002"}, {"3", "10", "3.333"},  {"0.5", "3", "6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.points);
        save_setting(QStringLiteral("points_rate"), QString::fromLatin1(c.rate));
        EXPECT_EQ(crm::points_to_value(q(c.points)), m(c.value));
    }
    save_setting(QStringLiteral("points_rate"), QStringLiteral("4"));
    // This is the inverse: 2.5 × 4 = 10 points.
    EXPECT_EQ(crm::points_for_value(m("2.5")), q("10"));
    // A sale earns total × rate: 12.345 × 4 = 49.38.
    EXPECT_EQ(crm::points_for_sale(m("12.345")), q("49.38"));
    EXPECT_EQ(crm::points_for_sale(Money()), Qty());
}

TEST_F(Loyalty, EachPointFigureIsRoundedOnceFromItsExactValue) {
    struct Case {
        const char* rate;
        const char* total;
        const char* earned;
    };
    // 10.0201 × 0.25 = 2.505025: 2.51, not 2.50 by way of 2.5050.
    const Case awards[] = {{"0.25", "10.0201", "2.51"},
                           {"0.25", "10.02", "2.5"},  // 2.505: a tie, to the even digit
                           {"3", "0.001", "0"},       // 0.003 points round away
                           {"0.0001", "1000", "0.1"}};
    // Points earned are rounded to 2 decimals, half to even, straight from the exact product.
    for (const Case& c : awards) {
        SCOPED_TRACE(std::string(c.rate) + " x " + c.total);
        save_setting(QStringLiteral("points_rate"), QString::fromLatin1(c.rate));
        EXPECT_EQ(crm::points_for_sale(m(c.total)), q(c.earned));
    }
}

TEST_F(Loyalty, PayingTheShownWorthOfPointsIsAccepted) {
    save_setting(QStringLiteral("points_rate"), QStringLiteral("3"));
    const QString tea = stocked(QStringLiteral("Tea"), "10", "5");
    struct Case {
        const char* held;
        // held ÷ 3 = worth, rounded once to 3 decimals.
        const char* worth;     // shown: held ÷ 3 rounded once to 3 decimals
        // worth × 3 = points redeemed, never more than is held.
        const char* redeemed;  // worth × 3, never more than is held
    };
    const Case cases[] = {
        {"3.0104", "1.003", "3.009"},   // 1.00346…: 1.003, not 1.004 by way of 1.0035
        {"3.0119", "1.004", "3.0119"},  // 1.00396… rounds up: all the points pay it
        {"30", "10", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        const QString who = customer(QString::fromLatin1(c.held), c.held);
        EXPECT_EQ(crm::points_to_value(q(c.held)), m(c.worth));
        const Sale s =
            pos::create_sale({line(tea, "1", "10")}, {pay("points", c.worth), pay("cash", "10")},
                             {.customer_uuid = who});
        EXPECT_EQ(s.points_redeemed, q(c.redeemed));
        // The balance after the sale is held - redeemed + earned, since the sale also awards
        // points.
        EXPECT_EQ(crm::get_customer(who)->loyalty_points,
                  q(c.held) - q(c.redeemed) + s.points_earned);
    }
    // A coin more than the shown worth is more than the points pay.
    const QString short_of = customer(QStringLiteral("Short"), "3.0104");
    // 1.004 × 3 = 3.012 points are needed against 3.0104 held, so the sale is refused with both
    // figures in the message.
    EXPECT_EQ(message_of([&] {
                  pos::create_sale({line(tea, "1", "10")},
                                   {pay("points", "1.004"), pay("cash", "9")},
                                   {.customer_uuid = short_of});
              }),
              QStringLiteral("نقاط العميل لا تكفي: المطلوب 3.012 نقطة والمتوفر 3.0104 / The"
                             " customer's points do not cover this payment: 3.012 needed,"
                             " 3.0104 held"));
}

TEST_F(Loyalty, ARateThatCannotBeCountedIsRefusedWithItsOwnMessage) {
    const QString tea = stocked(QStringLiteral("Tea"), "10", "5");
    const QString salem = customer(QStringLiteral("Salem"), "10");
    struct Case {
        const char* rate;
        QString message;
    };
    // Rates outside 0.0001 to 1000000 are refused, and the message quotes the setting as it was
    // stored.
    const Case cases[] = {
        {"0.00004",
         QStringLiteral("معدل النقاط في الإعدادات (0.00004) خارج الحدود من 0.0001 إلى 1000000 /"
                        " The points rate setting (0.00004) is outside 0.0001 to 1000000")},
        {"2000000",
         QStringLiteral("معدل النقاط في الإعدادات (2000000) خارج الحدود من 0.0001 إلى 1000000 /"
                        " The points rate setting (2000000) is outside 0.0001 to 1000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        save_setting(QStringLiteral("points_rate"), QString::fromLatin1(c.rate));
        EXPECT_EQ(message_of([] { crm::points_to_value(q("10")); }), c.message);
        EXPECT_EQ(message_of([] { crm::points_for_value(m("1")); }), c.message);
        EXPECT_EQ(message_of([] { crm::points_for_sale(m("10")); }), c.message);
        // A sale to a customer needs the rate to award points, so it fails with the same message.
        EXPECT_EQ(message_of([&] {
                      pos::create_sale({line(tea, "1", "5")}, {pay("cash", "5")},
                                       {.customer_uuid = salem});
                  }),
                  c.message);
        // A walk-in sale earns nothing and needs no rate.
        EXPECT_EQ(message_of([&] { pos::create_sale({line(tea, "1", "5")}, {pay("cash", "5")}); }),
                  QStringLiteral("(no error)"));
    }
    // At the ends of the range the figures are exact.
    save_setting(QStringLiteral("points_rate"), QStringLiteral("0.0001"));
    // 0.0001 ÷ 0.0001 = 1 exactly.
    EXPECT_EQ(crm::points_to_value(q("0.0001")), m("1"));
    save_setting(QStringLiteral("points_rate"), QStringLiteral("1000000"));
    EXPECT_EQ(crm::points_to_value(q("1500")), m("0.002"));  // 0.0015: a tie, to the even digit
}

TEST_F(Loyalty, StatsSumTheLivingCustomersAndRankTheTopFive) {
    const char* points[] = {"5", "40", "0", "12.5", "7", "100", "1"};
    for (int i = 0; i < 7; ++i) customer(QStringLiteral("C%1").arg(i), points[i]);
    crm::delete_customer(customer(QStringLiteral("Gone"), "1000"));
    const crm::PointsStats st = crm::get_points_stats();
    // 5 + 40 + 0 + 12.5 + 7 + 100 + 1 = 165.5. The deleted customer's 1000 is not counted.
    EXPECT_EQ(st.total_points, q("165.5"));
    QStringList top;
    for (const auto& h : st.top_customers) top << h.name;
    // The top five by points, highest first: 100, 40, 12.5, 7, 5.
    EXPECT_EQ(top, (QStringList{QStringLiteral("C5"), QStringLiteral("C1"), QStringLiteral("C3"),
                                QStringLiteral("C4"), QStringLiteral("C0")}));
    EXPECT_EQ(st.top_customers[0].loyalty_points, q("100"));
}

class Coupons : public SaleTest {};

TEST_F(Coupons, CodesAreStoredInUpperCaseAndBadCouponsAreRefused) {
    PinnedClock clock(QStringLiteral("2025-03-01T10:00:00"));
    // The code is given lowercase and padded; it is stored trimmed and in upper case.
    const QString uuid = crm::add_coupon({.code = QStringLiteral(" summer10 "),
                                          .discount_type = QStringLiteral("percent"),
                                          .discount_value = m("10"),
                                          .max_uses = 100,
                                          .valid_to = QStringLiteral("2025-08-31")});
    const db::Row row = one(QStringLiteral("SELECT * FROM coupons WHERE uuid = ?"), {uuid});
    EXPECT_EQ(row.text(QStringLiteral("code")), QStringLiteral("SUMMER10"));
    EXPECT_EQ(row.integer(QStringLiteral("max_uses")), 100);
    EXPECT_EQ(row.integer(QStringLiteral("used_count")), 0);
    // valid_from was not given, so it is stored as NULL rather than an empty string.
    EXPECT_TRUE(row.is_null(QStringLiteral("valid_from")));

    struct Refusal {
        crm::NewCoupon coupon;
        QString message;
    };
    const std::vector<Refusal> cases = {
        {{.code = QStringLiteral("Summer10"),
          .discount_type = QStringLiteral("fixed"),
          .discount_value = m("1")},
         QStringLiteral("رمز الكوبون مستخدم بالفعل: SUMMER10")},
        {{.code = QStringLiteral(" "), .discount_type = QStringLiteral("fixed")},
         QStringLiteral("رمز الكوبون مطلوب / A coupon needs a code")},
        {{.code = QStringLiteral("NEG"),
          .discount_type = QStringLiteral("fixed"),
          .discount_value = m("-1")},
         QStringLiteral("قيمة سالبة غير مقبولة / A coupon value cannot be negative")},
        {{.code = QStringLiteral("PCT"),
          .discount_type = QStringLiteral("percent"),
          .discount_value = m("100.5")},
         QStringLiteral("النسبة لا تتجاوز 100 / A percentage cannot be above 100")},
        {{.code = QStringLiteral("DATE"),
          .discount_type = QStringLiteral("fixed"),
          .discount_value = m("1"),
          .valid_from = QStringLiteral("01/03/2025")},
         QStringLiteral("تاريخ غير صالح / Invalid date: 01/03/2025")},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.message.toStdString());
        EXPECT_EQ(message_of([&] { crm::add_coupon(r.coupon); }), r.message);
    }
    // Every refusal wrote nothing, so only SUMMER10 exists.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM coupons")), 1);
}

TEST_F(Coupons, TheListHidesInactiveAndExpiredCouponsUnlessAsked) {
    PinnedClock clock(QStringLiteral("2025-03-01T10:00:00"));
    const auto add = [](const char* code, const char* valid_to) {
        return crm::add_coupon({.code = QString::fromLatin1(code),
                                .discount_type = QStringLiteral("fixed"),
                                .discount_value = m("1"),
                                .valid_to = QString::fromLatin1(valid_to)});
    };
    add("OPEN", "");
    // A coupon whose valid_to is the pinned day is still listed; the one that ended the day before
    // is not.
    add("TODAY", "2025-03-01");
    add("EXPIRED", "2025-02-28");
    // Deactivating hides the coupon from the default list.
    crm::deactivate_coupon(add("OFF", ""));
    const auto codes = [](const QList<QVariantMap>& list) {
        QStringList out;
        for (const QVariantMap& c : list) out << c.value(QStringLiteral("code")).toString();
        // The codes are sorted so the checks do not depend on the order the list returns.
        out.sort();
        return out;
    };
    EXPECT_EQ(codes(crm::list_coupons()),
              (QStringList{QStringLiteral("OPEN"), QStringLiteral("TODAY")}));
    // With true, all four coupons come back, including the expired and the inactive one.
    EXPECT_EQ(codes(crm::list_coupons(true)).size(), 4);
}

}  // namespace
