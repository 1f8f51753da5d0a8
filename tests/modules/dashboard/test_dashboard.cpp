// The home screen's figures on a small shop whose every sum is worked out by
// hand below: local days that cross UTC midnight, voided and deleted sales,
// stock over the product's own rows, products that stopped selling, and a
// database that cannot be read.

#include "modules/dashboard/dashboard.h"

#include "modules/dashboard/dashboard_test_util.h"

#include "core/db/db.h"
#include "support/test_shop.h"

#include <gtest/gtest.h>

namespace {

using namespace dashtest;

using Dashboard = testsupport::ShopTest;

// Tripoli is two hours ahead of UTC all year: local 15 June 10:00.
TEST_F(Dashboard, FiguresOfTodayYesterdayAndTheMonth) {
    const testsupport::LocalZone zone("Africa/Tripoli");
    const testsupport::PinnedClock clock(QStringLiteral("2026-06-15T08:00:00"));
    product("tea", QStringLiteral("شاي"), 2);
    product("rice", QStringLiteral("أرز"), 10);
    product("sugar", QStringLiteral("سكر"), 1);
    product("oil", QStringLiteral("زيت"), 1);
    product("salt", QStringLiteral("ملح"), 1);
    product("old", QStringLiteral("قديم"), 1, 5, /*active=*/false);
    product("gone", QStringLiteral("محذوف"), 1, 5, true, /*deleted=*/true);
    stock("tea", 4);
    stock("rice", 20);
    stock("sugar", 100);
    stock("oil", 50);
    // salt has no stock row: it counts as 0.

    // Today, local: 00:30 (still 14 June in UTC) and 09:15.
    sale("2026-06-14T22:30:00", 100, {{"tea", 3, 30}, {"rice", 7, 70}});
    sale("2026-06-15T07:15:00", 50.5, {{"tea", 5, 50.5}});
    // Neither a voided nor a deleted sale counts, nor makes sugar a recent seller.
    sale("2026-06-15T07:30:00", 999, {{"sugar", 1, 999}}, "voided");
    sale("2026-06-15T07:40:00", 888, {{"sugar", 1, 888}}, "completed", /*deleted=*/true);
    // Yesterday, local: 23:59:59 and 00:00:00.
    sale("2026-06-14T21:59:59", 1200);
    sale("2026-06-13T22:00:00", 300);
    // 1 June 00:00 local is this month; a second before is May.
    sale("2026-05-31T22:00:00", 10);
    sale("2026-05-31T21:59:59", 7);
    // Oil last sold 40 days ago.
    sale("2026-05-06T10:00:00", 5, {{"oil", 1, 5}});

    const dashboard::Figures f = dashboard::get_figures();
    ASSERT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_EQ(f.count, 2);
    EXPECT_EQ(f.today, m("150.5"));
    EXPECT_EQ(f.yest, m("1500"));
    EXPECT_EQ(f.month, m("1660.5"));
    EXPECT_EQ(f.rev, m("150.5"));
    EXPECT_EQ(f.cost, m("86"));  // 3 × 2 + 7 × 10 + 5 × 2
    EXPECT_EQ(f.profit(), m("64.5"));

    ASSERT_EQ(f.top.size(), 2);
    EXPECT_EQ(f.top[0].name, QStringLiteral("شاي"));
    EXPECT_EQ(f.top[0].qty, q("8"));
    EXPECT_EQ(f.top[0].revenue, m("80.5"));
    EXPECT_EQ(f.top[1].name, QStringLiteral("أرز"));
    EXPECT_EQ(f.top[1].qty, q("7"));

    ASSERT_EQ(f.low.size(), 2);
    EXPECT_EQ(f.low[0].name, QStringLiteral("ملح"));
    EXPECT_EQ(f.low[0].stock, Qty());
    EXPECT_EQ(f.low[1].name, QStringLiteral("شاي"));
    EXPECT_EQ(f.low[1].stock, q("4"));

    ASSERT_EQ(f.slow.size(), 2);
    EXPECT_EQ(f.slow[0].name, QStringLiteral("سكر"));
    EXPECT_EQ(f.slow[0].stock, q("100"));
    EXPECT_TRUE(f.slow[0].last_sold_at.isEmpty());
    EXPECT_EQ(f.slow[1].name, QStringLiteral("زيت"));
    EXPECT_EQ(f.slow[1].last_sold_at, QStringLiteral("2026-05-06T10:00:00"));

    ASSERT_EQ(f.by_hour.size(), 24);
    EXPECT_EQ(f.by_hour[0], m("100"));
    EXPECT_EQ(f.by_hour[9], m("50.5"));
    Money hours;
    for (const Money& h : f.by_hour) hours += h;
    EXPECT_EQ(hours, f.today);

    ASSERT_EQ(f.by_day.size(), dashboard::HISTORY_DAYS);
    EXPECT_EQ(f.by_day.front().day, QDate(2026, 5, 17));
    EXPECT_EQ(f.by_day.back().day, QDate(2026, 6, 15));
    EXPECT_EQ(f.by_day.back().total, m("150.5"));
    EXPECT_EQ(f.by_day[28].total, m("1500"));
    EXPECT_EQ(f.by_day[14].day, QDate(2026, 5, 31));
    EXPECT_EQ(f.by_day[14].total, m("7"));
    EXPECT_EQ(f.by_day[15].total, m("10"));

    ASSERT_TRUE(f.debts.has_value());
    ASSERT_TRUE(f.points.has_value());
}

// A sale a quarter of an hour either side of local midnight, in a zone whole
// hours away from UTC and in one half an hour off: the two share a UTC hour
// in Kolkata, yet fall on different local days.
TEST_F(Dashboard, ASaleBelongsToTheLocalDayAndHourItWasRungUpIn) {
    struct Case {
        const char* zone;
        const char* now_utc;
        const char* before_midnight;
        const char* after_midnight;
    };
    const Case cases[] = {
        {"Africa/Tripoli", "2026-06-15T08:00:00", "2026-06-14T21:45:00", "2026-06-14T22:15:00"},
        {"Asia/Kolkata", "2026-06-15T08:00:00", "2026-06-14T18:15:00", "2026-06-14T18:45:00"},
        {"America/New_York", "2026-06-15T20:00:00", "2026-06-15T03:45:00", "2026-06-15T04:15:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        db::get_connection().exec(QStringLiteral("DELETE FROM sales"));
        const testsupport::LocalZone zone(c.zone);
        const testsupport::PinnedClock clock(QString::fromLatin1(c.now_utc));
        sale(c.before_midnight, 40);
        sale(c.after_midnight, 2);
        const dashboard::Figures f = dashboard::get_figures();
        ASSERT_TRUE(f.ok) << f.error.toStdString();
        EXPECT_EQ(f.today, m("2"));
        EXPECT_EQ(f.yest, m("40"));
        EXPECT_EQ(f.by_hour[0], m("2"));
        EXPECT_EQ(f.by_day.back().total, m("2"));
        EXPECT_EQ(f.by_day[dashboard::HISTORY_DAYS - 2].total, m("40"));
    }
}

TEST_F(Dashboard, AShopWithoutSalesShowsZeros) {
    const testsupport::PinnedClock clock(QStringLiteral("2026-06-15T08:00:00"));
    const dashboard::Figures f = dashboard::get_figures();
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.today, Money());
    EXPECT_EQ(f.month, Money());
    EXPECT_EQ(f.profit(), Money());
    EXPECT_TRUE(f.top.isEmpty());
    EXPECT_EQ(f.by_hour, QList<Money>(24, Money()));
    EXPECT_EQ(f.by_day.size(), dashboard::HISTORY_DAYS);
    ASSERT_TRUE(f.debts.has_value());
    EXPECT_EQ(f.debts->total_receivable, Money());
    ASSERT_TRUE(f.points.has_value());
    EXPECT_TRUE(f.points->top_customers.isEmpty());
}

// When the sales cannot be read nothing of them is shown as a figure, while
// the debts, read by their own service, still are.
TEST_F(Dashboard, AnUnreadableSalesTableGivesNoFiguresButKeepsTheDebts) {
    const testsupport::PinnedClock clock(QStringLiteral("2026-06-15T08:00:00"));
    sale("2026-06-15T07:15:00", 50);
    db::Conn c = db::get_connection();
    c.exec_script(
        QStringLiteral("PRAGMA foreign_keys=OFF; ALTER TABLE sale_items RENAME TO"
                       " sale_items_moved;"));
    c.close();
    const dashboard::Figures f = dashboard::get_figures();
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(f.error.isEmpty());
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.today, Money());
    EXPECT_TRUE(f.by_hour.isEmpty());
    EXPECT_TRUE(f.debts.has_value());
}

}  // namespace
