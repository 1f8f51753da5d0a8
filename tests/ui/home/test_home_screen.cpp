// The home screen driven as a manager sees it in the morning: the buttons
// the role may open, today's figures against yesterday's, the debt cards and
// the overdue banner, the lists, and the refresh that reads on a thread of
// its own while the window keeps going; pictures in Arabic and English.

#include "modules/dashboard/dashboard_test_util.h"

#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "modules/crm/customers.h"
#include "modules/debts/debts.h"
#include "support/people.h"
#include "support/test_shop.h"
#include "support/ui/shots.h"
#include "ui/home/home_screen.h"
#include "ui/widgets/bar_chart.h"
#include "ui/widgets/simple_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace dashtest;

// Each test owns at most one screen through `screen`, built by `shown()` or directly, and the
// fixture tears it down before anything else is reset.
class HomeScreenTest : public testsupport::ShopTest {
protected:
    // The tests run in English, left to right, so expected texts can be written as English
    // literals. TearDown puts Arabic and right to left back afterwards.
    void SetUp() override {
        ShopTest::SetUp();
        i18n::set_language(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    void TearDown() override {
        // Destroying the screen first waits for any worker it started. Only then is the loader
        // seam cleared and the session ended, so no read is still running against them.
        screen.reset();
        // An empty function undoes a loader a test installed, such as the slow counting one in
        // ARefreshNeverHoldsTheWindowUp.
        HomeScreen::set_loader({});
        session().end();
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        ShopTest::TearDown();
    }
    // A screen as the main window shows it: built, shown, refreshed, and
    // waited for until its figures are in.
    HomeScreen& shown(QSize size = QSize(1200, 900)) {
        // Assigning replaces and destroys any earlier screen. This is what lets the role loop call
        // `shown()` once per role.
        screen = std::make_unique<HomeScreen>();
        screen->resize(size);
        screen->show();
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
        // functions returning void, and this one returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        refreshed();
        return *screen;
    }
    void refreshed() {
        // The spy exists before `refresh()` is called, so the `figures_shown` that the worker
        // emits later cannot be missed. The test waits up to 10 s for it.
        QSignalSpy landed(screen.get(), &HomeScreen::figures_shown);
        screen->refresh();
        EXPECT_TRUE(landed.wait(10'000));
    }
    // The value and sub-line of the summary card `id`.
    std::pair<QString, QString> card(const char* id) const {
        // Cards are matched by their "figure" property, not by position. A missing card records a
        // failure and returns two empty strings, so the test goes on.
        for (StatCard* c : screen->figures_column()->findChildren<StatCard*>())
            if (c->property("figure").toString() == QLatin1String(id))
                return {c->value_label()->text(), c->sub_label()->text()};
        ADD_FAILURE() << "no card " << id;
        return {};
    }
    // This returns nullptr when no section carries that id. Tests use that to prove a section was
    // not built at all.
    QWidget* section(const char* id) const {
        for (QWidget* w : screen->figures_column()->findChildren<QWidget*>())
            if (w->property("section").toString() == QLatin1String(id)) return w;
        return nullptr;
    }
    // `findChildren` is recursive, so labels nested at any depth under `w` are collected.
    QStringList texts_in(QWidget* w) const {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
        return out;
    }

    std::unique_ptr<HomeScreen> screen;
};

// Buttons are compared as an ordered list, so both the role filter and the order are checked.
TEST_F(HomeScreenTest, EachRoleSeesTheButtonsOfTheScreensItMayOpen) {
    // These are all ten screens; manager and admin are expected to reach every one.
    const QStringList all{"pos",        "shifts",  "inventory", "crm",   "debts",
                          "accounting", "reports", "hr",        "audit", "settings"};
    const struct {
        const char* role;
        QStringList screens;
    } cases[] = {
        {"viewer", {}},
        {"cashier", {"pos", "shifts"}},
        {"manager", all},
        {"admin", all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        testsupport::login_as(QString::fromLatin1(c.role));
        HomeScreen& home = shown();
        QStringList labels;
        for (IconButton* b : home.quick_buttons()) labels << b->label();
        QStringList expected;
        // The expected labels are derived from QUICK_ICONS in its own order. For a cashier, only
        // the icons whose screen is "pos" or "shifts" survive, each labelled by `i18n::tr` of its
        // key.
        for (const HomeScreen::QuickIcon& q : HomeScreen::QUICK_ICONS())
            if (c.screens.contains(QString::fromLatin1(q.screen)))
                expected << i18n::tr(QString::fromLatin1(q.key));
        EXPECT_EQ(labels, expected);
    }

    // After the loop the screen belongs to admin, the last case, and has every button. Its third
    // button must emit `navigate` with "inventory".
    QSignalSpy went(screen.get(), &HomeScreen::navigate);
    QTest::mouseClick(screen->quick_buttons().at(2), Qt::LeftButton);
    ASSERT_EQ(went.count(), 1);
    EXPECT_EQ(went.at(0).at(0).toString(), QStringLiteral("inventory"));
}

TEST_F(HomeScreenTest, TodayAgainstYesterdayTheMonthAndTheProfit) {
    // The zone is Tripoli and the clock is pinned to the morning of 15 June. Sale times are
    // written in UTC and bucketed by local hour.
    const testsupport::LocalZone zone("Africa/Tripoli");
    const testsupport::PinnedClock clock(QStringLiteral("2026-06-15T08:00:00"));
    testsupport::login_as(QStringLiteral("manager"));
    // The 400 is tea's unit cost. Two pieces sold for 1200 give cost 800, profit 1200−800=400, and
    // margin 400/1200=33.3%.
    product("tea", QStringLiteral("شاي"), 400);
    sale("2026-06-15T06:00:00", 1200, {{"tea", 2, 1200}});
    // Yesterday's 1500 sale has no lines. It counts toward the month and the day chart but adds no
    // cost. Today minus yesterday is 1200−1500=−300, shown as "(-) 300".
    sale("2026-06-14T06:00:00", 1500);
    shown();
    EXPECT_EQ(card("today"),
              std::pair(QStringLiteral("1,200 LYD"), QStringLiteral("vs yesterday (-) 300 LYD")));
    EXPECT_EQ(card("count").first, QStringLiteral("1"));
    // The month total is 1200 + 1500 = 2700.
    EXPECT_EQ(card("month"), std::pair(QStringLiteral("2,700 LYD"), QStringLiteral("June 2026")));
    EXPECT_EQ(card("rev").first, QStringLiteral("1,200 LYD"));
    EXPECT_EQ(card("cost").first, QStringLiteral("800 LYD"));
    EXPECT_EQ(card("profit"), std::pair(QStringLiteral("400 LYD"), QStringLiteral("margin 33.3%")));
    ASSERT_NE(section("top_today"), nullptr);
    EXPECT_TRUE(texts_in(section("top_today")).contains(QStringLiteral("2 pcs")));
    // The hour chart has one bar per local hour, so index 8 is 08:00 Tripoli.
    EXPECT_EQ(screen->hour_chart()->count(), 24);
    EXPECT_EQ(screen->hour_chart()->bar(8).value, 1200.0);  // 06:00 UTC is 08:00 in Tripoli
    EXPECT_EQ(screen->day_chart()->count(), dashboard::HISTORY_DAYS);
    // The last bar is today, so HISTORY_DAYS − 2 is yesterday's bar.
    EXPECT_EQ(screen->day_chart()->bar(dashboard::HISTORY_DAYS - 2).value, 1500.0);

    // Equal days read "(+)" with 0.
    sale("2026-06-15T07:00:00", 300.5);
    sale("2026-06-14T07:00:00", 0.5);
    // Today becomes 1200+300.5=1500.5 and yesterday 1500+0.5=1500.5, so the difference is exactly
    // 0.
    refreshed();
    EXPECT_EQ(card("today").second, QStringLiteral("vs yesterday (+) 0 LYD"));
    EXPECT_EQ(card("today").first, QStringLiteral("1,500.5 LYD"));
}

// No sales and no debts: zero figures and a 0.0% margin with zero revenue. No best-seller or
// loyalty sections, no overdue banner and no receivable card are built.
TEST_F(HomeScreenTest, ADayWithoutSalesShowsZerosAndNoBestSellers) {
    testsupport::login_as(QStringLiteral("manager"));
    shown();
    EXPECT_EQ(card("today"),
              std::pair(QStringLiteral("0 LYD"), QStringLiteral("vs yesterday (+) 0 LYD")));
    EXPECT_EQ(card("profit").second, QStringLiteral("margin 0.0%"));
    EXPECT_EQ(section("top_today"), nullptr);
    EXPECT_EQ(section("top_points"), nullptr);
    EXPECT_TRUE(screen->figures_column()->findChildren<QFrame*>("overdue_banner").isEmpty());
    // This checks that the receivable card is absent. `card()` is not used because it would record
    // a failure for a missing card.
    for (StatCard* c : screen->figures_column()->findChildren<StatCard*>())
        EXPECT_NE(c->property("figure").toString(), QStringLiteral("receivable"));
}

TEST_F(HomeScreenTest, DebtCardsShowWithDebtsAndTheBannerOnlyWhenSomeAreLate) {
    const testsupport::PinnedClock clock(QStringLiteral("2026-06-15T08:00:00"));
    testsupport::login_as(QStringLiteral("manager"));
    // The debt has no due date, so it is never late. It yields the receivable card but no banner.
    debts::create_debt({.party_name = QStringLiteral("Salem"), .amount = m("250.5")});
    shown();
    bool receivable = false;
    // The loop uses a flag instead of `card()`, so the card's absence fails through the EXPECT
    // below rather than inside the helper.
    for (StatCard* c : screen->figures_column()->findChildren<StatCard*>())
        if (c->property("figure").toString() == QLatin1String("receivable")) {
            receivable = true;
            EXPECT_EQ(c->value_label()->text(), QStringLiteral("250.5 LYD"));
        }
    EXPECT_TRUE(receivable);
    EXPECT_TRUE(screen->figures_column()->findChildren<QFrame*>("overdue_banner").isEmpty());

    // Due on 1 June against the pinned 15 June, this debt is overdue, so exactly one banner
    // appears with the count n=1.
    debts::create_debt({.party_name = QStringLiteral("Late"),
                        .amount = m("10"),
                        .due_date = QStringLiteral("2026-06-01")});
    refreshed();
    const auto banners = screen->figures_column()->findChildren<QFrame*>("overdue_banner");
    ASSERT_EQ(banners.size(), 1);
    // Banner labels are joined so the translated "home.overdue_count" sentence can be found in any
    // one of them.
    EXPECT_TRUE(texts_in(banners[0])
                    .join(u'|')
                    .contains(i18n::tr(QStringLiteral("home.overdue_count"),
                                       {{QStringLiteral("n"), "1"}})));
    QSignalSpy went(screen.get(), &HomeScreen::navigate);
    // The banner's "view_debts" button is expected to emit `navigate` with "debts".
    QTest::mouseClick(banners[0]->findChild<QPushButton*>("view_debts"), Qt::LeftButton);
    ASSERT_EQ(went.count(), 1);
    EXPECT_EQ(went.at(0).at(0).toString(), QStringLiteral("debts"));
}

// Thousands get commas and trailing zeros are dropped ("-3.10" becomes "-3.1"). Up to three
// decimals survive ("1250.125"), while 0.0004 shows as "0".
TEST_F(HomeScreenTest, FiguresAreWrittenWithoutDecimalsThatSayNothing) {
    const struct {
        const char* amount;
        const char* shown;
    } cases[] = {{"1250", "1,250"}, {"1250.5", "1,250.5"}, {"1250.125", "1,250.125"},
                 {"0", "0"},        {"-3.10", "-3.1"},     {"1234567.25", "1,234,567.25"},
                 {"0.0004", "0"}};
    // Streaming the input names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(HomeScreen::fmt_figure(m(c.amount)), QString::fromLatin1(c.shown)) << c.amount;
}

// The figures take as long as they take on a worker: the window goes on
// drawing and answering meanwhile, a refresh asked for while one runs runs
// once more afterwards, and closing the screen waits for the worker.
TEST_F(HomeScreenTest, ARefreshNeverHoldsTheWindowUp) {
    // Only one screen is built here. The slow loader is installed after `shown()`, so the initial
    // refresh used the normal read.
    testsupport::login_as(QStringLiteral("manager"));
    shown();
    std::atomic_int reads{0};
    // The loader runs on the worker thread: it sleeps 600 ms, counts the call atomically, then
    // returns the real figures.
    HomeScreen::set_loader([&reads] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ++reads;
        return dashboard::get_figures();
    });
    sale("2026-06-15T06:00:00", 10);  // whenever now is, the screen just reads again

    QElapsedTimer gap;
    qint64 longest = 0;
    // This timer ticks every 5 ms on the GUI thread. `gap.restart()` records the longest stretch
    // between ticks, which is how long the event loop stood still.
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    QSignalSpy landed(screen.get(), &HomeScreen::figures_shown);
    QElapsedTimer call;
    call.start();
    // Both calls must return within 100 ms even though one read takes 600 ms. The second call
    // arrives while the first is running.
    screen->refresh();
    screen->refresh();  // while the first runs
    EXPECT_LT(call.elapsed(), 100);
    EXPECT_TRUE(screen->loading());
    gap.start();
    tick.start();
    ASSERT_TRUE(landed.wait(10'000));
    // Either both emissions have already landed, or the test waits once more for the one from the
    // queued refresh.
    ASSERT_TRUE(landed.count() == 2 || landed.wait(10'000));
    tick.stop();
    // Two reads show that the refresh requested mid-read ran exactly once more, not zero or
    // several times.
    EXPECT_EQ(reads.load(), 2);
    // A held window would have stood still for the whole 600 ms read.
    EXPECT_LT(longest, 300);

    // The screen is destroyed while the third 600 ms read is running. A count of 3 afterwards
    // shows the destructor waited for that read.
    screen->refresh();
    EXPECT_TRUE(screen->loading());
    screen.reset();  // waits for the worker; nothing lands on a screen that is gone
    EXPECT_EQ(reads.load(), 3);
}

TEST_F(HomeScreenTest, PicturesInArabicAndEnglish) {
    // The clock is pinned to 12:00 UTC, 14:00 in Tripoli, so every morning sale falls earlier in
    // the local day.
    const testsupport::LocalZone zone("Africa/Tripoli");
    const testsupport::PinnedClock clock(QStringLiteral("2026-06-15T12:00:00"));
    testsupport::login_as(QStringLiteral("admin"));
    product("tea", QStringLiteral("شاي أخضر"), 2);
    product("rice", QStringLiteral("أرز بسمتي 5 كغ"), 30);
    product("sugar", QStringLiteral("سكر"), 1);
    product("oil", QStringLiteral("زيت زيتون"), 20);
    stock("tea", 3);
    stock("rice", 40);
    stock("sugar", 0);
    stock("oil", 120);
    // Six UTC times spread over the morning, with amounts stepping by 47.25: 35, 82.25, 129.5,
    // 176.75, 224, 271.25. Each is split 40% tea and 60% rice.
    const char* hours[] = {"2026-06-15T05:10:00", "2026-06-15T06:20:00", "2026-06-15T07:30:00",
                           "2026-06-15T08:40:00", "2026-06-15T09:50:00", "2026-06-15T11:05:00"};
    double amount = 35;
    for (const char* h : hours) {
        sale(h, amount, {{"tea", 4, amount * 0.4}, {"rice", 1, amount * 0.6}});
        amount += 47.25;
    }
    // These are the 29 previous days at 09:00 UTC, with amounts of 400 + (d·137) mod 900. For
    // example d=1 gives 537 and d=7 gives 400+59=459, so values stay between 400 and 1299.
    for (int d = 1; d < 30; ++d) {
        // The ISO text of a UTC time ends in "Z". `left(19)` keeps the "yyyy-MM-ddTHH:mm:ss" form
        // that the other `sale()` calls use.
        const QByteArray when =
            QDateTime(QDate(2026, 6, 15).addDays(-d), QTime(9, 0), QTimeZone::utc())
                .toString(Qt::ISODate)
                .left(19)
                .toLatin1();
        sale(when.constData(), 400 + (d * 137) % 900);
    }
    // This creates one overdue receivable, due 1 June, and one payable marked by `debt_type`, so
    // both debt kinds and the banner appear.
    debts::create_debt({.party_name = QStringLiteral("سالم"),
                        .amount = m("1250.5"),
                        .due_date = QStringLiteral("2026-06-01")});
    debts::create_debt({.party_name = QStringLiteral("مورد الحبوب"),
                        .amount = m("800"),
                        .debt_type = QString::fromLatin1(debts::PAYABLE)});
    const QString c = crm::add_customer({.name = QStringLiteral("نور")});
    // Loyalty points are written straight to the table by the uuid that `add_customer` returned.
    db::get_connection().exec(QStringLiteral("UPDATE customers SET loyalty_points = 420"
                                             " WHERE uuid = ?"),
                              {c});

    shots::Camera camera;
    // Each language gets a fresh screen built after `Camera::language`, so its texts and direction
    // come from that language. It is tall enough for every section and is destroyed before the
    // next language.
    for (const char* lang : {"ar", "en"}) {
        shots::Camera::language(lang);
        screen = std::make_unique<HomeScreen>();
        screen->resize(1280, 2000);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        refreshed();
        camera.take(*screen, QStringLiteral("home_") + QString::fromLatin1(lang));
        screen.reset();
    }
}

}  // namespace
