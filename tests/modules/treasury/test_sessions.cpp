// Cash sessions: opening, closing, the movements recorded by hand, the
// summary and the refusals, all on a real database.

#include "modules/treasury/treasury_test_util.h"

#include <QTimeZone>

#include <functional>

namespace {

using namespace treasurytest;

using Sessions = TreasuryTest;

// The manager opens Amal's drawer with 50. Amal's two sales put 20 and 10 in cash, while the 15 on
// card stays out. The manager then books an expense of 5, a deposit of 30 and a withdrawal of 40,
// so expected = 50 + 20 + 10 − 5 + 30 − 40 = 65. A count of 60 closes it 5 short.
TEST_F(Sessions, ADayOfOneDrawerAddsUpAndTheCountShowsTheShortfall) {
    const QString s = session_for(kAmal, "50");
    log_in(kAmal);
    sell("2", "10", {pay("cash", "20")});
    sell("1", "25", {pay("cash", "10"), pay("card", "15")});
    // Expense, deposit and withdrawal are manager-only calls, as OnlyAManagerKeepsTheTreasury
    // checks, hence the switch back to the manager before them.
    log_in(kMona);
    treasury::add_expense(s, m("5"), QString(), QStringLiteral("صيانة"));
    treasury::add_deposit(s, m("30"), QStringLiteral("float"));
    treasury::add_withdrawal(s, m("40"));

    const treasury::SessionSummary before = summary(s);
    EXPECT_EQ(before.sales, m("30"));
    EXPECT_EQ(before.expenses, m("5"));
    EXPECT_EQ(before.deposits, m("30"));
    EXPECT_EQ(before.withdrawals, m("40"));
    EXPECT_EQ(before.expected, m("65"));
    // There is no count before closing, so actual is absent rather than zero.
    EXPECT_FALSE(before.actual.has_value());

    const treasury::CloseResult r = treasury::close_session(s, m("60"), QStringLiteral("count"));
    EXPECT_EQ(r.opening, m("50"));
    EXPECT_EQ(r.expected, m("65"));
    EXPECT_EQ(r.actual, m("60"));
    // diff is actual minus expected: 60 − 65 = −5.
    EXPECT_EQ(r.diff, m("-5"));

    const auto closed = treasury::get_session(s);
    EXPECT_FALSE(closed->is_open());
    EXPECT_EQ(closed->difference, m("-5"));
    EXPECT_EQ(closed->expected_balance, m("65"));
    EXPECT_EQ(closed->notes, "count");
    // The map form carries the same figures as doubles, plus a status string. An unknown uuid
    // yields an empty map rather than an error.
    const QVariantMap map = treasury::get_session_summary(s);
    EXPECT_EQ(map.value("actual").toDouble(), 60.0);
    EXPECT_EQ(map.value("difference").toDouble(), -5.0);
    EXPECT_EQ(map.value("status").toString(), "closed");
    EXPECT_TRUE(treasury::get_session_summary(QStringLiteral("nope")).isEmpty());
}

// The drawer books what it kept, never what was tendered: the change goes
// back out of the cash lines, the last ones first.
TEST_F(Sessions, ASaleBooksTheCashKeptOneMovementPerCashLine) {
    const QString ali = customer(QStringLiteral("Ali"), "1000");
    // Each case is one tea sold on its own; booked lists the cash movements that sale must leave,
    // in line order.
    const struct {
        const char* name;
        const char* price;  // one tea
        QList<PaymentLine> payments;
        QList<Money> booked;
    } cases[] = {
        {"cash with change", "20", {pay("cash", "50")}, {m("20")}},
        {"two cash lines, change off the last",
         "25",
         {pay("cash", "10"), pay("cash", "20")},
         {m("10"), m("15")}},
        {"change eats a whole line", "10", {pay("cash", "10"), pay("cash", "5")}, {m("10")}},
        {"cash and card", "35", {pay("cash", "30"), pay("card", "5")}, {m("30")}},
        {"half points", "20", {pay("cash", "10"), pay("points", "10")}, {m("10")}},
        {"card only", "20", {pay("card", "20")}, {}},
        {"points only", "20", {pay("points", "20")}, {}},
        {"account", "20", {pay("credit", "20")}, {}},
        {"thousandths", "0.125", {pay("cash", "0.2")}, {m("0.125")}},
    };
    // Opening at 0 keeps the final sales total equal to the cash booked by these cases alone.
    const QString s = session_for(kAmal, "0");
    log_in(kAmal);
    for (const auto& c : cases) {
        // Every sale carries the same customer, the points and account cases included.
        const Sale sale = sell("1", c.price, c.payments, {.customer_uuid = ali});
        QList<Money> booked;
        // Movements are found through the sale's uuid and read in insertion order, so the list
        // compares line by line with booked. Each one must be an incoming sale movement that
        // refers to a sale.
        for (const db::Row& r : db::get_connection().query(
                 QStringLiteral("SELECT amount, movement_type, direction, reference_type"
                                " FROM cash_movements WHERE reference_uuid = ? ORDER BY rowid"),
                 {sale.uuid})) {
            booked.append(Money::from_double(r.real(0)));
            EXPECT_EQ(r.text(1), "sale");
            EXPECT_EQ(r.text(2), "in");
            EXPECT_EQ(r.text(3), "sale");
        }
        // QList equality checks both count and order, so the card, points and account cases must
        // book no movement at all. In the third case the change of 5 swallows the whole last line,
        // which then books nothing.
        EXPECT_EQ(booked, c.booked) << c.name;
    }
    // The cash kept over all cases is 20 + 25 + 10 + 30 + 10 + 0.125 = 95.125; the card, points
    // and account lines add nothing.
    EXPECT_EQ(summary(s).sales, m("95.125"));
}

TEST_F(Sessions, RefusalsNameTheirReasonAndWriteNothing) {
    // s stays open for the cases that need a live session. done, Badr's session, is closed at once
    // to give the closed-session cases a target.
    const QString s = session_for(kAmal, "10");
    const QString done = session_for(kBadr, "0");
    treasury::close_session(done, m("0"));
    // Sessions and movements are counted as one figure, so a stray row in either table shows up.
    const qint64 rows_before =
        count(QStringLiteral("SELECT (SELECT count(*) FROM cash_sessions) +"
                             " (SELECT count(*) FROM cash_movements)"));
    const QString not_positive = QStringLiteral("المبلغ يجب أن يكون أكبر من صفر");
    const QString closed = QStringLiteral("الجلسة مغلقة بالفعل");
    // Each case pairs an action with the exact message it must raise; name labels a failure.
    const struct {
        const char* name;
        std::function<void()> act;
        QString message;
    } cases[] = {
        {"second session for one cashier", [] { session_for(kAmal, "5"); },
         QStringLiteral("يوجد جلسة مفتوحة بالفعل — أغلقها أولاً")},
        {"closing twice", [&] { treasury::close_session(done, m("0")); }, closed},
        {"closing an unknown session", [] { treasury::close_session(QStringLiteral("x"), m("0")); },
         QStringLiteral("الجلسة غير موجودة")},
        {"expense into a closed session", [&] { treasury::add_expense(done, m("1"), {}, {}); },
         closed},
        {"deposit into an unknown session",
         [] { treasury::add_deposit(QStringLiteral("x"), m("1")); },
         QStringLiteral("الجلسة غير موجودة")},
        {"deposit of 0", [&] { treasury::add_deposit(s, m("0")); }, not_positive},
        {"withdrawal rounding to 0", [&] { treasury::add_withdrawal(s, m("0.0004")); },
         not_positive},
        {"negative expense", [&] { treasury::add_expense(s, m("-3"), {}, {}); }, not_positive},
        {"negative opening", [] { treasury::open_session(m("-1")); },
         QStringLiteral("لا يمكن أن يكون المبلغ سالباً / An amount cannot be negative")},
        {"negative count", [&] { treasury::close_session(s, m("-1")); },
         QStringLiteral("لا يمكن أن يكون المبلغ سالباً / An amount cannot be negative")},
        {"opening for nobody known",
         [] { treasury::open_session(m("1"), {}, {}, QStringLiteral("ghost")); },
         QStringLiteral("المستخدم غير موجود / No such user")},
        {"a movement going sideways",
         [&] {
             // Only known directions are accepted; "up" is refused and the message names it.
             treasury::add_movement(s, {.movement_type = QStringLiteral("sale"),
                                        .amount = m("1"),
                                        .direction = QStringLiteral("up")});
         },
         QStringLiteral("اتجاه حركة غير معروف / Unknown direction: up")},
    };
    // Every action must throw exactly its message. The first case shows that a cashier holds at
    // most one open session. The withdrawal of 0.0004, below a thousandth, is refused as not
    // positive.
    for (const auto& c : cases) EXPECT_EQ(message_of(c.act), c.message) << c.name;
    // No refusal may leave a row behind in either table.
    EXPECT_EQ(count(QStringLiteral("SELECT (SELECT count(*) FROM cash_sessions) +"
                                   " (SELECT count(*) FROM cash_movements)")),
              rows_before);
    // The refused negative count did not close s.
    EXPECT_TRUE(treasury::get_session(s)->is_open());

    // A zero amount through the generic entry is nothing to book, not an error.
    EXPECT_EQ(
        treasury::add_movement(s, {.movement_type = QStringLiteral("sale"), .amount = m("0")}),
        QString());
}

TEST_F(Sessions, OnlyAManagerKeepsTheTreasury) {
    // Amal's session is opened by the manager, then Amal logs in herself.
    const QString s = session_for(kAmal, "10");
    log_in(kAmal);
    const std::function<void()> manager_only[] = {
        [] { treasury::open_session(m("1")); },
        [&] { treasury::close_session(s, m("10")); },
        [&] { treasury::add_expense(s, m("1"), {}, {}); },
        [&] { treasury::add_deposit(s, m("1")); },
        [&] { treasury::add_withdrawal(s, m("1")); },
        [] { treasury::list_sessions(); },
        [&] { treasury::list_movements(s); },
        [] { treasury::expenses_by_category(); },
        [] { treasury::add_expense_category(QStringLiteral("x")); },
    };
    // Each call must refuse the cashier with a PermissionError, whether it writes or only lists.
    for (const auto& act : manager_only) EXPECT_THROW(act(), PermissionError);
    // What other services read stays open to the cashier.
    EXPECT_EQ(treasury::get_open_session()->uuid, s);
    // With no movements booked, expected is just the opening of 10.
    EXPECT_EQ(treasury::get_session_summary(s).value("expected").toDouble(), 10.0);
}

TEST_F(Sessions, SessionsArePersonalAndBelongToTheOpenShift) {
    log_in(kAmal);
    // Amal opens a shift. The manager then opens sessions for Amal and for Badr, and, with no
    // cashier given, one for herself.
    const shifts::Shift shift = shifts::open_shift(m("0"));
    const QString a = session_for(kAmal, "5");
    const QString b = session_for(kBadr, "7");
    const QString own = treasury::open_session(m("1"), QStringLiteral("  mine "));
    // Only Amal has a shift open, so only her session carries its uuid; Badr's is left empty.
    EXPECT_EQ(treasury::get_session(a)->shift_uuid, shift.uuid);
    EXPECT_EQ(treasury::get_session(a)->cashier_name, "Cashier amal");
    EXPECT_EQ(treasury::get_session(b)->shift_uuid, QString());
    // Without a user, get_open_session finds the logged-in manager's own session; given a cashier,
    // it finds that cashier's session.
    EXPECT_EQ(treasury::get_open_session()->uuid, own);
    EXPECT_EQ(treasury::get_open_session(kBadr)->uuid, b);

    // The argument caps the list: three sessions exist and two come back.
    const auto all = treasury::list_sessions(2);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(treasury::get_treasury_summary().open_sessions, 3);
    // Total cash sums the open sessions: 5 + 7 + 1 = 13.
    EXPECT_EQ(treasury::get_treasury_summary().total_cash, m("13"));
    treasury::close_session(b, m("7"));
    // Once b is closed, Badr has no open session and the open count falls from 3 to 2.
    EXPECT_FALSE(treasury::get_open_session(kBadr).has_value());
    // Closing another till's session is a manager's right: it happened above.
    EXPECT_EQ(treasury::get_treasury_summary().open_sessions, 2);
}

TEST_F(Sessions, DurationShowsHoursMinutesAndWholeDays) {
    // Now is passed in and fixed at noon UTC, so the result never depends on the real clock.
    const QDateTime now = QDateTime(QDate(2025, 3, 2), QTime(12, 0), QTimeZone::utc());
    const struct {
        const char* opened;
        const char* closed;
        const char* shown;
    } cases[] = {
        {"2025-03-02T09:45:00", "", "2س 15د"},
        {"2025-03-01T09:55:00", "", "1ي 2س 5د"},
        {"2025-03-01T10:00:00", "2025-03-01T10:00:59", "0س 0د"},
        {"garbage", "", "—"},
        {"2025-03-02T13:00:00", "", "—"},  // opened after "now": a clock gone wrong
    };
    // With now at noon, an opening at 09:45 the same day shows 2 hours 15 minutes. One at 09:55
    // the day before is 26 h 5 min, shown as one day, 2 hours and 5 minutes. A session closed
    // after 59 seconds is measured to its close with seconds dropped, giving 0 and 0. An
    // unreadable or future opening gives the dash.
    for (const auto& c : cases) {
        treasury::CashSession s;
        s.opened_at = QString::fromLatin1(c.opened);
        s.closed_at = QString::fromLatin1(c.closed);
        EXPECT_EQ(s.duration(now), QString::fromUtf8(c.shown)) << c.opened;
    }
}

TEST_F(Sessions, ExpensesGroupByCategoryWithTheUncategorisedTogether) {
    // Nine categories are already seeded before the test adds any.
    const auto seeded = treasury::list_expense_categories();
    ASSERT_EQ(seeded.size(), 9);
    EXPECT_EQ(seeded.first().name_ar, "مصروفات تشغيل");
    // With an empty icon, the new category gets the default icon. It is placed last, its
    // sort_order 9 following the seeded nine.
    const QString extra = treasury::add_expense_category(QStringLiteral("ضيافة"), QString());
    const auto now = treasury::list_expense_categories();
    EXPECT_EQ(now.last().uuid, extra);
    EXPECT_EQ(now.last().sort_order, 9);
    EXPECT_EQ(now.last().icon, "💰");

    const QString s = session_for(kAmal, "100");
    treasury::add_expense(s, m("3"), seeded[4].uuid, seeded[4].name_ar);
    treasury::add_expense(s, m("4"), seeded[4].uuid, seeded[4].name_ar);
    treasury::add_expense(s, m("10"), QString(), QString());
    treasury::add_expense(s, m("1.5"), extra, QStringLiteral("ضيافة"));
    // The two expenses in the fifth seeded category fold into one group: count 2, total 3 + 4 = 7.
    // The uncategorised 10 forms its own group with an empty name. The groups come back in the
    // order 10, 7, 1.5.
    const auto totals = treasury::expenses_by_category();
    ASSERT_EQ(totals.size(), 3);
    EXPECT_EQ(totals[0].category_name, QString());
    EXPECT_EQ(totals[0].total, m("10"));
    EXPECT_EQ(totals[1].category_name, seeded[4].name_ar);
    EXPECT_EQ(totals[1].count, 2);
    EXPECT_EQ(totals[1].total, m("7"));
    EXPECT_EQ(totals[2].total, m("1.5"));
}

TEST_F(Sessions, MovementsPageNewestFirst) {
    const QString s = session_for(kAmal, "0");
    // Each deposit gets its own pinned minute, 10:01 to 10:05, with amounts 1 to 5, so their time
    // order is known.
    for (int i = 1; i <= 5; ++i) {
        PinnedClock at(QStringLiteral("2025-03-02T10:0%1:00").arg(i));
        treasury::add_deposit(s, Money::whole(i));
    }
    EXPECT_EQ(treasury::count_movements(s), 5);
    // Two per page, skipping one, newest first: the 5 is skipped, and 4 then 3 come back.
    const auto page = treasury::list_movements(s, 2, 1, true);
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[0].amount, m("4"));
    EXPECT_EQ(page[1].amount, m("3"));
    EXPECT_EQ(page[0].type_label(), "إيداع");
    // A deposit comes in, so its signed amount stays positive.
    EXPECT_EQ(page[0].signed_amount(), m("4"));
    // Without those arguments the list runs oldest first, starting with the 1.
    EXPECT_EQ(treasury::list_movements(s).first().amount, m("1"));
    // An unknown movement type keeps its own text as label and falls back to the default icon.
    EXPECT_EQ(treasury::movement_label(QStringLiteral("odd")), "odd");
    EXPECT_EQ(treasury::movement_icon(QStringLiteral("odd")), "💰");
}

}  // namespace
