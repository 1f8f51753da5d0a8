// What the till's events book into the cash sessions: sales, refunds, voids
// and debts collected, into the right drawer, once, and nothing where the
// cashier has no open session.

#include "modules/treasury/treasury_test_util.h"

namespace {

using namespace treasurytest;

using Bookings = TreasuryTest;

struct Booked {
    QString type;
    QString direction;
    Money amount;
    QString description;
    bool operator==(const Booked&) const = default;
};

// Lets GoogleTest print a Booked when a list comparison fails, as type/direction, the amount to
// three decimals, and the quoted description.
std::ostream& operator<<(std::ostream& os, const Booked& b) {
    return os << b.type.toStdString() << '/' << b.direction.toStdString() << ' '
              << b.amount.text(3).toStdString() << " '" << b.description.toStdString() << "'";
}

// Reads the session's cash movements in insertion order (rowid), so the expected lists also check
// the order of booking. A NULL description reads as an empty string so it compares equal to "".
QList<Booked> booked(const QString& session_uuid) {
    QList<Booked> out;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT movement_type, direction, amount, coalesce(description, '')"
                            " FROM cash_movements WHERE session_uuid = ? ORDER BY rowid"),
             {session_uuid}))
        out.append({r.text(0), r.text(1), Money::from_double(r.real(2)), r.text(3)});
    return out;
}

// The row a cash sale adds: type sale, direction in, no description.
Booked in_sale(const char* amount) { return {"sale", "in", m(amount), ""}; }

TEST_F(Bookings, NoOpenSessionBooksNothingNotEvenLater) {
    log_in(kAmal);
    sell("1", "10", {pay("cash", "10")});
    // The session is opened only after the first sale, so this checks that an earlier sale is not
    // booked into it afterwards.
    const QString s = session_for(kAmal, "0");
    EXPECT_TRUE(booked(s).isEmpty());
    // Another cashier's open session does not take it either.
    const QString b = session_for(kBadr, "0");
    // Logs in as Amal again after Badr's session is set up, so the next sale is Amal's.
    log_in(kAmal);
    sell("1", "10", {pay("cash", "10")});
    EXPECT_EQ(booked(s), QList<Booked>{in_sale("10")});
    EXPECT_TRUE(booked(b).isEmpty());
}

TEST_F(Bookings, AnEditsAnnouncementOrARepeatBooksNothingMore) {
    const QString s = session_for(kAmal, "0");
    log_in(kAmal);
    Heard& heard = sales_heard();
    heard.clear();
    const Sale sale = sell("1", "10", {pay("cash", "10")});
    // Exactly one SALE_COMPLETED was heard, so the replay below repeats that same announcement.
    ASSERT_EQ(heard.events.size(), 1);
    const Event original = heard.events.first();
    // The same announcement heard again: the sale is in the drawer once.
    treasury::_on_sale_completed(original);
    QVariantMap edited = original.data;
    edited.insert(QStringLiteral("edited"), true);
    // An announcement marked edited, first with the full payload and then with only the sale uuid,
    // must add no second sale row.
    bus().emit(QString::fromLatin1(Events::SALE_COMPLETED), edited, original.user_uuid);
    bus().emit(QString::fromLatin1(Events::SALE_COMPLETED),
               {{QStringLiteral("sale_uuid"), sale.uuid}, {QStringLiteral("edited"), true}},
               original.user_uuid);
    EXPECT_EQ(booked(s), QList<Booked>{in_sale("10")});
}

TEST_F(Bookings, TheCashierOfThePayloadWinsOverTheEventsUser) {
    const QString s = session_for(kBadr, "0");
    log_in(kAmal);
    // The bus user is Amal but the payload names Badr as cashier, so the 4 of cash must go to
    // Badr's session.
    bus().emit(QString::fromLatin1(Events::SALE_COMPLETED),
               {{QStringLiteral("sale_uuid"), QStringLiteral("elsewhere")},
                {QStringLiteral("total_amount"), 4.0},
                {QStringLiteral("cashier_uuid"), kBadr},
                {QStringLiteral("payments"),
                 QVariantList{QVariantMap{{QStringLiteral("method"), QStringLiteral("cash")},
                                          {QStringLiteral("amount"), 4.0}}}}},
               kAmal);
    EXPECT_EQ(booked(s), QList<Booked>{in_sale("4")});
}

// Should a cashier hold two open sessions (a file from before sessions were
// checked under the lock), the one of the sale's shift takes the sale.
TEST_F(Bookings, TwoOpenSessionsTheShiftsOneTakesTheSale) {
    log_in(kAmal);
    const shifts::Shift shift = shifts::open_shift(m("0"));
    // Inserts an open session straight into the table, bypassing the usual open path, so one
    // cashier can hold two at once.
    const auto add_session = [&](const char* opened_at, const QString& shift_uuid) {
        const QString uuid = db::new_uuid();
        db::transaction([&](db::Conn& c) {
            c.exec(QStringLiteral("INSERT INTO cash_sessions (uuid, cashier_uuid, cashier_name,"
                                  " shift_uuid, opening_balance, status, opened_at)"
                                  " VALUES (?, ?, 'amal', ?, 0, 'open', ?)"),
                   {uuid, kAmal, db::fk(shift_uuid), QString::fromLatin1(opened_at)});
        });
        return uuid;
    };
    // The session on the shift is the older one, so picking it shows that the shift counts for
    // more than recency.
    const QString of_shift = add_session("2020-01-01T08:00:00", shift.uuid);
    const QString newest = add_session("2030-01-01T08:00:00", QString());
    sell("1", "10", {pay("cash", "10")});
    EXPECT_EQ(booked(of_shift), QList<Booked>{in_sale("10")});
    EXPECT_TRUE(booked(newest).isEmpty());
    // Without a shift to go by, the newest.
    shifts::close_shift(shift.uuid, m("10"));
    sell("1", "3", {pay("cash", "3")});
    EXPECT_EQ(booked(newest), QList<Booked>{in_sale("3")});
}

TEST_F(Bookings, OnlyRefundsPaidInCashLeaveTheDrawer) {
    const QString ali = customer(QStringLiteral("Ali"));
    const QString s = session_for(kAmal, "100");
    log_in(kAmal);
    const Sale sale = sell("5", "10", {pay("cash", "50")}, {.customer_uuid = ali});
    const QString item = sale.items.first().uuid;
    const struct {
        const char* method;
        bool leaves_drawer;
    } cases[] = {{"cash", true}, {"card", false}, {"credit", false}};
    for (const auto& c : cases)
        pos::create_return(sale.uuid, {{item, q("1")}},
                           {.refund_method = QString::fromLatin1(c.method)});
    const QString note = QStringLiteral("مرتجع الفاتورة ") + sale.sale_number;
    EXPECT_EQ(booked(s), (QList<Booked>{in_sale("50"), {"return", "out", m("10"), note}}));
    EXPECT_EQ(summary(s).returns, m("10"));
    // 100 opening + 50 sale − 10 cash refund = 140.
    EXPECT_EQ(summary(s).expected, m("140"));
}

TEST_F(Bookings, AVoidHandsBackTheCashNoRefundHasTakenYet) {
    const QString ali = customer(QStringLiteral("Ali"), "100");
    const QString s = session_for(kAmal, "0");
    log_in(kAmal);
    // Paid 50 in cash for a 20 total: only the 20 kept is booked in, not the change.
    const Sale plain = sell("2", "10", {pay("cash", "50")});
    const Sale returned = sell("3", "10", {pay("cash", "30")});
    pos::create_return(returned.uuid, {{returned.items.first().uuid, q("1")}});
    const Sale by_card = sell("1", "10", {pay("card", "10")});
    // Only the 5 paid in cash reaches the drawer. The points and card parts book nothing, and
    // neither does a void of them.
    const Sale mixed = sell("2", "10", {pay("cash", "5"), pay("points", "5"), pay("card", "10")},
                            {.customer_uuid = ali});
    log_in(kMona);
    // Mona voids all four sales. By_card gets no row, because no cash came in for it.
    for (const Sale& sale : {plain, returned, by_card, mixed}) pos::void_sale(sale.uuid);

    const auto voided = [&](const Sale& sale, const char* amount) {
        return Booked{"return", "out", m(amount),
                      QStringLiteral("إلغاء الفاتورة ") + sale.sale_number};
    };
    // Each void hands back what the sale's cash brought in less its cash refunds: plain 20,
    // returned 30−10=20, mixed 5. The total is 20+30−10+5−20−20−5 = 0.
    EXPECT_EQ(
        booked(s),
        (QList<Booked>{
            in_sale("20"),
            in_sale("30"),
            {"return", "out", m("10"), QStringLiteral("مرتجع الفاتورة ") + returned.sale_number},
            in_sale("5"),
            voided(plain, "20"),
            voided(returned, "20"),
            voided(mixed, "5"),
        }));
    EXPECT_EQ(summary(s).expected, m("0"));
}

TEST_F(Bookings, AVoidAfterTheDrawerClosedComesOutOfTheVoidingManagersDrawer) {
    const QString s = session_for(kAmal, "0");
    log_in(kAmal);
    const Sale sale = sell("1", "10", {pay("cash", "10")});
    log_in(kMona);
    // Amal's session is closed before the void, so the void cannot book into it.
    treasury::close_session(s, m("10"));
    const QString own = treasury::open_session(m("50"));
    pos::void_sale(sale.uuid);
    // The 10 goes out of the session that Mona, the voiding manager, has open. Her opening balance
    // of 50 covers it.
    EXPECT_EQ(booked(own), (QList<Booked>{{"return", "out", m("10"),
                                           QStringLiteral("إلغاء الفاتورة ") + sale.sale_number}}));
    // The closed session keeps only its sale row.
    EXPECT_EQ(booked(s).size(), 1);
}

TEST_F(Bookings, ADebtCollectedInCashComesIn) {
    EXPECT_EQ(treasury::book_debt_collection(QStringLiteral("d1"), m("15"), QStringLiteral("سالم"),
                                             kAmal),
              QString());  // no open session
    const QString s = session_for(kAmal, "0");
    // With a session open, a zero amount still books nothing and gives back an empty uuid.
    EXPECT_EQ(
        treasury::book_debt_collection(QStringLiteral("d1"), m("0"), QStringLiteral("x"), kAmal),
        QString());
    const QString uuid = treasury::book_debt_collection(QStringLiteral("d1"), m("15"),
                                                        QStringLiteral("سالم"), kAmal);
    // A booked collection returns the new movement's uuid, and the lookup below uses that uuid.
    EXPECT_FALSE(uuid.isEmpty());
    EXPECT_EQ(booked(s), (QList<Booked>{{"debt_collect", "in", m("15"), "تحصيل دين من: سالم"}}));
    EXPECT_EQ(summary(s).collected, m("15"));
    // The movement is marked with reference type debt.
    EXPECT_EQ(
        one(QStringLiteral("SELECT reference_type FROM cash_movements WHERE uuid = ?"), {uuid})
            .text(0),
        "debt");
}

}  // namespace
