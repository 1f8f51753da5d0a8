// The treasury screen driven as a manager would: open a session, record
// into it, close it against the count; every session and the expenses by
// category; a page of movements at a time; refusals shown while the dialog
// stays open. Pictures in Arabic and English.

#include "ui/treasury/treasury_ui_fixture.h"

#include "modules/shifts/z_report.h"
#include "ui/treasury/treasury_dialogs.h"
#include "ui/treasury/treasury_screen.h"
#include "ui/widgets/simple_widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

namespace {

using namespace treasuryui;

using TreasuryScreenTest = ScreenTest;

TEST_F(TreasuryScreenTest, OpenRecordAndCloseASessionFromTheScreen) {
    TreasuryScreen screen;
    // The buttons are read after refresh(). With no open session there is an open button and no
    // close button.
    screen.refresh();
    ASSERT_NE(screen.open_button(), nullptr);
    EXPECT_EQ(screen.close_button(), nullptr);

    // The handler is registered before the click that opens the dialog, and it fills in the dialog
    // and confirms it.
    modal::when_shown<treasury_ui::OpenSessionDialog>([&](treasury_ui::OpenSessionDialog* d) {
        set_amount(d->amount_box(), "50");
        QTest::keyClicks(d->note_edit(), QStringLiteral("  morning "));
        d->open_button()->click();
    });
    screen.open_button()->click();
    const auto open = treasury::get_open_session();
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->opening_balance, m("50"));
    // The surrounding spaces of the note are trimmed.
    EXPECT_EQ(open->notes, "morning");
    ASSERT_NE(screen.close_button(), nullptr);
    EXPECT_TRUE(screen.header_label()->text().contains(QStringLiteral("Cashier mona")));
    EXPECT_EQ(screen.card(0)->value_label()->text(), "50.000 د.ل");

    // A cash sale of the manager's own lands in the session.
    sell("2", "10", {pay("cash", "50")});
    modal::when_shown<treasury_ui::MovementDialog>([&](treasury_ui::MovementDialog* d) {
        set_amount(d->amount_box(), "5");
        // Category index 4 is the one shown as "صيانة" in the newest movement row.
        d->category_box()->setCurrentIndex(4);
        d->confirm_button()->click();
    });
    screen.action_button(QStringLiteral("expense"))->click();
    EXPECT_EQ(screen.card(1)->value_label()->text(), "20.000 د.ل");
    EXPECT_EQ(screen.card(2)->value_label()->text(), "5.000 د.ل");
    EXPECT_EQ(screen.card(5)->value_label()->text(), "65.000 د.ل");
    ASSERT_EQ(screen.movements_table()->rowCount(), 2);
    // Movements are listed newest first, so the expense is row 0 and the sale is row 1.
    const QStringList newest = row_texts(screen.movements_table(), 0);
    EXPECT_EQ(newest.mid(1), (QStringList{"📤  مصروف", "صيانة", "-5.000 د.ل"}));
    // The expense amount is drawn in red.
    EXPECT_EQ(screen.movements_table()->item(0, 3)->foreground().color(), QColor("#DC2626"));
    EXPECT_EQ(row_texts(screen.movements_table(), 1).value(3), "+20.000 د.ل");

    QString banner_at_open, banner_short;
    modal::when_shown<treasury_ui::CloseSessionDialog>([&](treasury_ui::CloseSessionDialog* d) {
        banner_at_open = d->banner()->text();
        set_amount(d->counted_box(), "60");
        banner_short = d->banner()->text();
        d->close_button()->click();
    });
    screen.close_button()->click();
    // The count starts at the expected amount, so the banner first shows no difference. Entering
    // 60 against 65 then shows a shortage of 5.
    EXPECT_EQ(banner_at_open, "✅ لا يوجد فرق");
    EXPECT_EQ(banner_short, "⬇️  عجز 5.000 د.ل  ⚠️");
    EXPECT_FALSE(treasury::get_open_session().has_value());
    EXPECT_NE(screen.open_button(), nullptr);
    ASSERT_EQ(screen.sessions_table()->rowCount(), 1);
    const QStringList closed = row_texts(screen.sessions_table(), 0);
    // The closed row holds expected 65, counted 60, a difference of −5, and the closed status.
    EXPECT_EQ(closed.value(4), "65.000 د.ل");
    EXPECT_EQ(closed.value(5), "60.000 د.ل");
    EXPECT_EQ(closed.value(6), "-5.000 د.ل");
    EXPECT_EQ(closed.value(7), "مغلقة");
    EXPECT_TRUE(boxes.shown(QStringLiteral("alert")).empty());
}

TEST_F(TreasuryScreenTest, TheCloseBannerFollowsTheCount) {
    // The expected amount is the opening 100 plus the 20 deposit, which is 120.
    const QString s = session_for(kAmal, "100");
    treasury::add_deposit(s, m("20"));
    treasury_ui::CloseSessionDialog d(s);
    d.show();
    const struct {
        const char* counted;
        const char* banner;
    } cases[] = {
        {"120", "✅ لا يوجد فرق"},
        {"120.005", "⬆️  زيادة 0.005 د.ل"},
        {"119.5", "⬇️  عجز 0.500 د.ل  ⚠️"},
        {"1200", "⬆️  زيادة 1,080.000 د.ل"},
    };
    for (const auto& c : cases) {
        set_amount(d.counted_box(), c.counted);
        EXPECT_EQ(d.banner()->text(), QString::fromUtf8(c.banner)) << c.counted;
    }
    EXPECT_EQ(d.expected_label()->text(), "120.000 د.ل");
}

TEST_F(TreasuryScreenTest, ARefusalIsShownAndTheDialogStaysOpen) {
    const QString s = session_for(kMona, "10");
    treasury_ui::MovementDialog d(s, QStringLiteral("withdrawal"));
    d.show();
    set_amount(d.amount_box(), "3");
    // The session is closed after the dialog was opened, so the confirm meets an already closed
    // session.
    treasury::close_session(s, m("10"));  // another till closed it meanwhile
    d.confirm_button()->click();
    ASSERT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).front().message, "الجلسة مغلقة بالفعل");
    EXPECT_TRUE(d.isVisible());
    // The dialog is neither accepted nor rejected; result() is still 0, and no movement is
    // recorded.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(treasury::count_movements(s), 0);

    // Opening a second session for oneself is refused the same way.
    const QString again = session_for(kAmal, "0");
    // This opens a session for the logged-in user. Amal's session from the line above does not
    // stop it, but this one makes the dialog's own open attempt a duplicate.
    treasury::open_session(m("1"));
    treasury_ui::OpenSessionDialog open;
    open.show();
    open.open_button()->click();
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).back().message,
              "يوجد جلسة مفتوحة بالفعل — أغلقها أولاً");
    EXPECT_TRUE(open.opened_uuid().isEmpty());
    EXPECT_FALSE(again.isEmpty());
}

TEST_F(TreasuryScreenTest, AManagerOpensAndClosesACashiersSession) {
    treasury_ui::OpenSessionDialog open;
    // The cashier is picked by the uuid stored as item data, not by position.
    const int amal = open.cashier_box()->findData(kAmal);
    ASSERT_GE(amal, 0);
    open.cashier_box()->setCurrentIndex(amal);
    set_amount(open.amount_box(), "25");
    open.open_button()->click();
    const auto s = treasury::get_open_session(kAmal);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(open.opened_uuid(), s->uuid);
    // The session belongs to Amal; the logged-in manager still has none.
    EXPECT_FALSE(treasury::get_open_session().has_value());

    TreasuryScreen screen;
    screen.refresh();
    ASSERT_EQ(screen.sessions_table()->rowCount(), 1);
    EXPECT_EQ(row_texts(screen.sessions_table(), 0).value(4), "25.000 د.ل");  // live
    modal::when_shown<treasury_ui::CloseSessionDialog>(
        [&](treasury_ui::CloseSessionDialog* d) { d->close_button()->click(); });
    screen.close_session_of_row(0);
    EXPECT_FALSE(treasury::get_open_session(kAmal).has_value());
    // The handler closes without changing the count, which starts at the expected 25, so the
    // difference is zero.
    EXPECT_EQ(row_texts(screen.sessions_table(), 0).value(6), "0.000 د.ل");
    EXPECT_EQ(row_texts(screen.sessions_table(), 0).value(7), "مغلقة");
}

TEST_F(TreasuryScreenTest, LongListsComeAPageAtATime) {
    const QString s = treasury::open_session(m("0"));
    // 120 deposits give more rows than two pages hold, so three loads are needed to show them all.
    for (int i = 0; i < 120; ++i) treasury::add_deposit(s, Money::whole(1 + i % 3));
    TreasuryScreen screen;
    screen.refresh();
    EXPECT_EQ(screen.movements_table()->rowCount(), TreasuryScreen::PAGE);
    screen.more_movements_button()->click();
    EXPECT_EQ(screen.movements_table()->rowCount(), 2 * TreasuryScreen::PAGE);
    screen.more_movements_button()->click();
    EXPECT_EQ(screen.movements_table()->rowCount(), 120);
    // Once every movement is shown, the more button is hidden.
    EXPECT_TRUE(screen.more_movements_button()->isHidden());
}

TEST_F(TreasuryScreenTest, ExpensesWithoutACategoryGroupAsOther) {
    const QString s = treasury::open_session(m("100"));
    // Expenses with no category id and no name fall into the "أخرى" group.
    treasury::add_expense(s, m("4"), QString(), QString());
    treasury::add_expense(s, m("6"), QString(), QString());
    const auto cats = treasury::list_expense_categories();
    treasury::add_expense(s, m("2"), cats[1].uuid, cats[1].name_ar);
    TreasuryScreen screen;
    screen.refresh();
    ASSERT_EQ(screen.expenses_table()->rowCount(), 2);
    // The two uncategorised expenses, 4 + 6 = 10, form one row with count 2, listed before the
    // categorised 2.
    EXPECT_EQ(row_texts(screen.expenses_table(), 0), (QStringList{"أخرى", "2", "10.000 د.ل"}));
    EXPECT_EQ(row_texts(screen.expenses_table(), 1).value(0), cats[1].name_ar);
}

TEST_F(TreasuryScreenTest, PicturesInArabicAndEnglish) {
    themed();
    const QString s = treasury::open_session(m("150"), QStringLiteral("صباحي"));
    sell("3", "12.5", {pay("cash", "40")});
    sell("1", "30", {pay("cash", "10"), pay("card", "20")});
    const auto cats = treasury::list_expense_categories();
    treasury::add_expense(s, m("18.750"), cats[2].uuid, cats[2].name_ar);
    treasury::add_deposit(s, m("100"), QStringLiteral("فكة"));
    treasury::add_withdrawal(s, m("60"));
    // A closed session with a shortage of 0.5 gives the sessions tab a difference to show.
    const QString closed = session_for(kAmal, "80");
    treasury::close_session(closed, m("79.5"));
    for (const char* language : {"ar", "en"}) {
        // A new screen and new dialogs are built on each pass, so they take the language that was
        // just set.
        in_language(language);
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language);
        TreasuryScreen screen;
        screen.refresh();
        shoot(screen, QStringLiteral("treasury_current") + suffix, QSize(1200, 820));
        screen.tabs()->setCurrentIndex(1);
        shoot(screen, QStringLiteral("treasury_sessions") + suffix, QSize(1200, 820));
        treasury_ui::CloseSessionDialog close(s);
        set_amount(close.counted_box(), "200");
        shoot(close, QStringLiteral("treasury_close") + suffix);
        treasury_ui::MovementDialog expense(s, QStringLiteral("expense"));
        shoot(expense, QStringLiteral("treasury_expense") + suffix);
    }
}

// The handlers the main window loads are registered once; the Z report of a
// shift carries the summary of its cash session.
TEST_F(TreasuryScreenTest, RegisteringTwiceSubscribesOnceAndFeedsTheZReport) {
    const QString sale = QString::fromLatin1(Events::SALE_COMPLETED);
    // The handler count is taken before registering, because the fixture may already have
    // registered the handlers.
    const int before = bus().handler_count(sale);
    treasury::register_subscribers();
    const int once = bus().handler_count(sale);
    treasury::register_subscribers();
    EXPECT_EQ(bus().handler_count(sale), once);
    // The first registration adds at most one handler, and the second adds none.
    EXPECT_LE(once - before, 1);

    log_in(kAmal);
    const shifts::Shift shift = shifts::open_shift(m("0"));
    const QString s = session_for(kAmal, "30");
    log_in(kAmal);
    // The sale is made while logged in as Amal, so its 10 in cash goes to her session: 30 + 10 =
    // 40 is expected.
    sell("1", "10", {pay("cash", "10")});
    const auto z = shifts::get_z_report(shift.uuid);
    ASSERT_TRUE(z.has_value());
    // The Z report of the shift carries the uuid of the cash session along with its expected
    // amount.
    EXPECT_EQ(z->treasury.value(QStringLiteral("session")).toString(), s);
    EXPECT_EQ(z->treasury.value(QStringLiteral("expected")).toDouble(), 40.0);
}

}  // namespace
