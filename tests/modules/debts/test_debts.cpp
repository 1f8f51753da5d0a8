// The debt ledger: recording and paying debts (a table of cases), refusals,
// the cash a debt brings into the drawer, what is announced, cancelling,
// the lists and the summary, and who may write.

#include "modules/debts/debts_test_util.h"

#include "core/settings/settings.h"

#include <vector>

namespace {

using namespace debtstest;

using Debts = DebtTest;

// The three figures a case checks, read back from the stored debt and not taken from pay_debt's
// result.
struct Outcome {
    QString status;
    Money paid;
    Money remaining;
};

// Goes through debt(), which dereferences get_debt's result without checking, so uuid must belong
// to an existing debt.
Outcome outcome_of(const QString& uuid) {
    const debts::Debt d = debt(uuid);
    return {d.status, d.paid_amount, d.remaining_amount};
}

// Each case records a receivable for amount with paid_now and then applies its payments in order.
// A nonzero paid_now adds one payment row, so "the rest paid later" ends with 2 rows.
TEST_F(Debts, RecordingAndPayingMoveTheFiguresAndTheStatus) {
    struct Case {
        const char* name;
        const char* amount;
        const char* paid_now;
        std::vector<const char*> payments;  // each must go through
        const char* status;
        const char* paid;
        const char* remaining;
        int payment_rows;
    };
    // In "two partial payments", 20 + 30.5 = 50.5 is paid and 100 − 50.5 = 49.5 is left. In
    // "amounts kept at three decimals", 10.0004 is held as 10, so a single payment of 10 settles
    // the debt.
    const std::vector<Case> cases = {
        {"nothing paid", "100", "0", {}, "open", "0", "100", 0},
        {"paid in full at once", "100", "100", {}, "paid", "100", "0", 1},
        {"part paid at once", "100", "30", {}, "partial", "30", "70", 1},
        {"the rest paid later", "100", "30", {"70"}, "paid", "100", "0", 2},
        {"two partial payments", "100", "0", {"20", "30.5"}, "partial", "50.5", "49.5", 2},
        // Kept to the coin: 69.9995 is 70.000, which is exactly what is owed.
        {"a fourth decimal rounds to the coin", "100", "30", {"69.9995"}, "paid", "100", "0", 2},
        {"the smallest coin left", "100", "0", {"99.999"}, "partial", "99.999", "0.001", 1},
        {"amounts kept at three decimals", "10.0004", "0", {"10"}, "paid", "10", "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // debt_of defaults to a receivable in kSalem's name.
        const QString d = debt_of(c.amount, c.paid_now);
        // Every payment in a case is expected to go through. A refusal here would throw and end
        // the test.
        for (const char* p : c.payments) debts::pay_debt(d, m(p));
        const Outcome o = outcome_of(d);
        EXPECT_EQ(o.status, QString::fromLatin1(c.status));
        EXPECT_EQ(o.paid, m(c.paid));
        EXPECT_EQ(o.remaining, m(c.remaining));
        const auto payments = debts::get_debt_payments(d);
        EXPECT_EQ(payments.size(), c.payment_rows);
        // The ledger's figures are the sum of its payment rows.
        EXPECT_EQ(payments_total(d), o.paid);
        // Also checks that paid + remaining equals the original amount in every case, for example
        // 99.999 + 0.001 = 100.
        EXPECT_EQ(o.paid + o.remaining, debt(d).original_amount);
    }

    // The payment made at recording time is a cash one with its own note.
    const QString at_once = debt_of("100", "100");
    // Recording a debt that is paid in full makes exactly one row: a cash payment with the
    // first-payment note, made by the signed-in kMona.
    const auto first = debts::get_debt_payments(at_once);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].method, "cash");
    EXPECT_EQ(first[0].notes, QStringLiteral("دفعة أولى"));
    EXPECT_EQ(first[0].amount, m("100"));
    EXPECT_EQ(first[0].created_by, kMona);

    // Method and notes are passed explicitly. The read-back below expects the notes to be stored
    // trimmed.
    const debts::PayResult r = debts::pay_debt(debt_of("50"), m("20"), QStringLiteral("bank"),
                                               QStringLiteral("  transfer 17 "));
    EXPECT_EQ(r.paid, m("20"));
    EXPECT_EQ(r.remaining, m("30"));
    EXPECT_EQ(r.status, "partial");
    // A fresh debt with paid_now 0 has no payment rows.
    const auto rows = debts::get_debt_payments(debt_of("1"));  // none yet
    EXPECT_TRUE(rows.isEmpty());
    // Read straight from the table, to see what pay_debt stored rather than the module's view of
    // it.
    const db::Row stored =
        one(QStringLiteral("SELECT * FROM debt_payments WHERE uuid = ?"), {r.payment_uuid});
    EXPECT_EQ(stored.text(QStringLiteral("method")), "bank");
    EXPECT_EQ(stored.text(QStringLiteral("notes")), "transfer 17");
}

TEST_F(Debts, PaymentsThatWouldPayTooMuchOrNothingAreRefusedAndWriteNothing) {
    // d has 70 left. The above-amount message quotes that figure with three decimals, as 70.000.
    const QString d = debt_of("100", "30");
    const QString settled = debt_of("10", "10");
    const QString cancelled = debt_of("10");
    debts::cancel_debt(cancelled);
    // Messages are compared whole, so the three-decimal figure inside the text is part of what is
    // checked.
    const QString above = QStringLiteral(
        "المبلغ أكبر من المتبقي على الدين (70.000) / The amount is more than what is still owed"
        " (70.000)");
    const QString closed =
        QStringLiteral("هذا الدين مسدد أو ملغى / This debt is already settled or cancelled");
    const QString not_positive = QStringLiteral("المبلغ يجب أن يكون أكبر من صفر");
    struct Case {
        QString debt;
        const char* amount;
        const char* method;
        QString message;
    };
    const std::vector<Case> cases = {
        // Paying 80 of the 70 still owed would collect 10 nobody owes.
        {d, "80", "cash", above},
        {d, "70.001", "cash", above},
        {d, "0", "cash", not_positive},
        {d, "-5", "cash", not_positive},
        {d, "0.0004", "cash", not_positive},  // nothing at the currency's coin
        {d, "10", "points", QStringLiteral("طريقة الدفع غير معروفة / Unknown payment method")},
        {settled, "1", "cash", closed},
        {cancelled, "1", "cash", closed},
        {db::new_uuid(), "1", "cash", QStringLiteral("الدين غير موجود")},
    };
    // Rows are counted before and after the loop. Together, the refused calls must leave the count
    // unchanged.
    const qint64 before = count(QStringLiteral("SELECT count(*) FROM debt_payments"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // Each case is checked only by its refusal text. The method is passed as Latin-1 text.
        EXPECT_EQ(message_of(
                      [&] { debts::pay_debt(c.debt, m(c.amount), QString::fromLatin1(c.method)); }),
                  c.message);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM debt_payments")), before);
    // d still reads partial with 70 left, so no refused case changed the ledger figures.
    const Outcome o = outcome_of(d);
    EXPECT_EQ(o.status, "partial");
    EXPECT_EQ(o.remaining, m("70"));
}

TEST_F(Debts, RecordingRefusesWhatTheLedgerCannotHold) {
    const QString supplier = db::new_uuid();
    // The supplier is inserted directly, so this uuid exists only in suppliers and not among the
    // customers.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO suppliers (uuid, name) VALUES (?, 'Mill')"), {supplier});
    });
    const QString customer_uuid = customer(QStringLiteral("Huda"));
    struct Case {
        const char* name;
        debts::NewDebt debt;
        QString message;  // empty: recorded
    };
    // Builds a valid receivable of 100 for Huda and applies one change. Each case then differs
    // from a valid debt in a single field.
    const auto with = [](auto change) {
        debts::NewDebt d{.party_name = QStringLiteral("Huda"), .amount = m("100")};
        change(d);
        return d;
    };
    const std::vector<Case> cases = {
        {"blank name", with([](debts::NewDebt& d) { d.party_name = QStringLiteral("  "); }),
         QStringLiteral("اسم صاحب الدين مطلوب / The debt needs a name")},
        {"direction marks only",
         with([](debts::NewDebt& d) { d.party_name = QString::fromUtf16(u"\u202E\u200F"); }),
         QStringLiteral("اسم صاحب الدين مطلوب / The debt needs a name")},
        {"no amount", with([](debts::NewDebt& d) { d.amount = Money(); }),
         QStringLiteral("المبلغ يجب أن يكون أكبر من صفر")},
        {"negative amount", with([](debts::NewDebt& d) { d.amount = m("-1"); }),
         QStringLiteral("المبلغ يجب أن يكون أكبر من صفر")},
        {"paid now above the amount", with([](debts::NewDebt& d) { d.paid_now = m("120"); }),
         QStringLiteral(
             "المبلغ المدفوع أكبر من مبلغ الدين / The amount paid is more than the debt")},
        {"paid now negative", with([](debts::NewDebt& d) { d.paid_now = m("-1"); }),
         QStringLiteral(
             "المبلغ المدفوع لا يمكن أن يكون سالباً / The amount paid cannot be negative")},
        {"unknown kind", with([](debts::NewDebt& d) { d.debt_type = QStringLiteral("loan"); }),
         QStringLiteral("نوع الدين غير معروف / Unknown kind of debt")},
        {"due date not a date",
         with([](debts::NewDebt& d) { d.due_date = QStringLiteral("2026-02-30"); }),
         QStringLiteral(
             "تاريخ الاستحقاق غير صالح (yyyy-MM-dd) / The due date is not a date (yyyy-MM-dd)")},
        {"due date in another form",
         with([](debts::NewDebt& d) { d.due_date = QStringLiteral("1/7/2026"); }),
         QStringLiteral(
             "تاريخ الاستحقاق غير صالح (yyyy-MM-dd) / The due date is not a date (yyyy-MM-dd)")},
        {"a customer's debt naming a supplier",
         with([&](debts::NewDebt& d) { d.party_uuid = supplier; }),
         QStringLiteral("صاحب الدين غير موجود / No such customer or supplier")},
        {"a customer's debt", with([&](debts::NewDebt& d) { d.party_uuid = customer_uuid; }), {}},
        {"a supplier's debt",
         with([&](debts::NewDebt& d) {
             d.party_uuid = supplier;
             // A supplier's uuid is accepted with the payable kind. The case above shows the same
             // uuid refused under the default kind.
             d.debt_type = QString::fromLatin1(debts::PAYABLE);
         }),
         {}},
        {"paid now equal to the amount",
         with([](debts::NewDebt& d) { d.paid_now = m("100"); }),
         {}},
    };
    // Rows are counted before each case. An empty message means the debt must be stored and
    // exactly one row added; any other message means no row is added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = count(QStringLiteral("SELECT count(*) FROM debts"));
        if (c.message.isEmpty()) {
            EXPECT_FALSE(debts::create_debt(c.debt).isEmpty());
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM debts")), before + 1);
        } else {
            EXPECT_EQ(message_of([&] { debts::create_debt(c.debt); }), c.message);
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM debts")), before);
        }
    }

    // What is stored: trimmed texts, empty ones as NULL, the session's branch and user.
    const QString d = debts::create_debt({.party_name = QStringLiteral("  Sa\u202Elem "),
                                          .amount = m("12.5"),
                                          .party_phone = QStringLiteral(" 0912 "),
                                          .due_date = QStringLiteral("2026-07-01"),
                                          .notes = QStringLiteral("  ")});
    // The stored row shows the name trimmed with its direction mark removed, blank notes stored as
    // NULL, and no party_uuid when none was given.
    const db::Row row = one(QStringLiteral("SELECT * FROM debts WHERE uuid = ?"), {d});
    EXPECT_EQ(row.text(QStringLiteral("party_name")), "Salem");
    EXPECT_EQ(row.text(QStringLiteral("party_phone")), "0912");
    EXPECT_TRUE(row.is_null(QStringLiteral("notes")));
    EXPECT_TRUE(row.is_null(QStringLiteral("party_uuid")));
    EXPECT_EQ(row.text(QStringLiteral("due_date")), "2026-07-01");
    // kMona is the signed-in user in this fixture, so she is recorded as the creator.
    EXPECT_EQ(row.text(QStringLiteral("created_by")), kMona);
    EXPECT_EQ(row.text(QStringLiteral("debt_type")), "receivable");
    EXPECT_FALSE(row.text(QStringLiteral("created_at")).isEmpty());
}

TEST_F(Debts, CashTakenForACustomersDebtGoesIntoThePayersOpenSession) {
    // mine is the session whose cash movements are checked below.
    const QString mine = session_for(kMona, "0");
    const QString receivable = debt_of("100", "0", debts::RECEIVABLE, QStringLiteral("Salem"));
    const QString payable = debt_of("100", "0", debts::PAYABLE, QStringLiteral("Mill"));

    // Of the five payments that follow, only the cash ones on receivables are expected to move
    // cash: the 25 here and the 15 paid at recording for Huda. The bank payment and the payments
    // on payables add no movement.
    debts::pay_debt(receivable, m("25"));
    debts::pay_debt(receivable, m("10"), QStringLiteral("bank"));
    debts::pay_debt(payable, m("40"));
    // The cash paid when a customer's debt is recorded came into the drawer too.
    debt_of("50", "15", debts::RECEIVABLE, QStringLiteral("Huda"));
    debt_of("50", "15", debts::PAYABLE, QStringLiteral("Mill"));

    const db::Rows moved = rows(
        QStringLiteral("SELECT movement_type, direction, amount, description, reference_type,"
                       " reference_uuid FROM cash_movements WHERE session_uuid = ? ORDER BY rowid"),
        {mine});
    // Exactly two rows, in rowid order, which is the order they were written. 25 + 15 = 40
    // collected.
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].text(0), "debt_collect");
    EXPECT_EQ(moved[0].text(1), "in");
    // The amount is read as a double and turned back into Money, so it can be compared exactly.
    EXPECT_EQ(Money::from_double(moved[0].real(2)), m("25"));
    EXPECT_EQ(moved[0].text(3), QStringLiteral("تحصيل دين من: Salem"));
    EXPECT_EQ(moved[0].text(4), "debt");
    EXPECT_EQ(moved[0].text(5), receivable);
    EXPECT_EQ(Money::from_double(moved[1].real(2)), m("15"));
    EXPECT_EQ(moved[1].text(3), QStringLiteral("تحصيل دين من: Huda"));
    EXPECT_EQ(summary(mine).collected, m("40"));

    // Without an open session of the payer's own the payment stands and no
    // drawer is touched (another cashier's session included).
    session_for(kAmal, "0");
    // kAmal's session is left open, to show that another cashier's drawer is not used for mona's
    // payment.
    log_in(kMona);
    // Closing mona's session leaves her with no open session before the next payment.
    treasury::close_session(mine, m("40"));
    const auto r = debts::pay_debt(receivable, m("5"));
    // 100 − 25 − 10 − 5 = 60. The payment still counts even though no movement is written.
    EXPECT_EQ(r.remaining, m("60"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cash_movements")), 2);
}

TEST_F(Debts, EveryPaymentIsAnnouncedAfterItsCommit) {
    // The events gathered for each event name. They are cleared first, because events from earlier
    // tests may remain.
    Heard& paid = Heard::of(debts::EVENT_PAYMENT);
    Heard& created = Heard::of(debts::EVENT_CREATED);
    Heard& cancelled = Heard::of(debts::EVENT_CANCELLED);
    paid.clear();
    created.clear();
    cancelled.clear();
    // The handler sees the payment already stored.
    int stored_when_heard = -1;
    // The handler counts the payment row by the event's payment_uuid. A count of 1 shows the event
    // is sent after the row is committed.
    paid.on_event = [&](const Event& e) {
        stored_when_heard = static_cast<int>(
            count(QStringLiteral("SELECT count(*) FROM debt_payments WHERE uuid = ?"),
                  {e.data.value(QStringLiteral("payment_uuid"))}));
    };

    const QString d = debt_of("100", "30", debts::PAYABLE, QStringLiteral("Mill"));
    const auto r = debts::pay_debt(d, m("20.5"), QStringLiteral("cheque"));
    paid.on_event = nullptr;
    EXPECT_EQ(stored_when_heard, 1);
    // Refused, because 500 is more than the 49.5 left. No payment event must follow.
    message_of([&] { debts::pay_debt(d, m("500")); });  // refused: nothing heard

    ASSERT_EQ(created.events.size(), 1);
    EXPECT_EQ(created.events[0].data.value(QStringLiteral("debt_uuid")).toString(), d);
    EXPECT_EQ(created.events[0].data.value(QStringLiteral("amount")).toDouble(), 100.0);
    // Two payment events: the 30 paid at recording and the 20.5 cheque. The refused call adds
    // none.
    ASSERT_EQ(paid.events.size(), 2);
    const QVariantMap first = paid.events[0].data;
    EXPECT_EQ(first.value(QStringLiteral("amount")).toDouble(), 30.0);
    EXPECT_EQ(first.value(QStringLiteral("method")).toString(), "cash");
    const QVariantMap second = paid.events[1].data;
    EXPECT_EQ(second.value(QStringLiteral("payment_uuid")).toString(), r.payment_uuid);
    EXPECT_EQ(second.value(QStringLiteral("debt_uuid")).toString(), d);
    EXPECT_EQ(second.value(QStringLiteral("debt_type")).toString(), "payable");
    EXPECT_EQ(second.value(QStringLiteral("party_name")).toString(), "Mill");
    EXPECT_EQ(second.value(QStringLiteral("amount")).toDouble(), 20.5);
    EXPECT_EQ(second.value(QStringLiteral("method")).toString(), "cheque");
    EXPECT_FALSE(second.value(QStringLiteral("created_at")).toString().isEmpty());
    // The event carries the acting user, kMona, as well as its data.
    EXPECT_EQ(paid.events[1].user_uuid, std::optional<QString>(kMona));

    debts::cancel_debt(d);
    ASSERT_EQ(cancelled.events.size(), 1);
    // 100 − 30 − 20.5 = 49.5, the remaining figure the cancel event reports.
    EXPECT_EQ(cancelled.events[0].data.value(QStringLiteral("remaining")).toDouble(), 49.5);
}

TEST_F(Debts, CancellingKeepsThePaymentsAndTheNotes) {
    const QString d = debts::create_debt({.party_name = QStringLiteral("Salem"),
                                          .amount = m("100"),
                                          .notes = QStringLiteral("fridge on credit"),
                                          .paid_now = m("30")});
    // The reason is trimmed and added after the existing notes, following a newline.
    debts::cancel_debt(d, QStringLiteral("  returned the fridge "));
    const debts::Debt after = debt(d);
    EXPECT_EQ(after.status, "cancelled");
    EXPECT_EQ(after.notes, QStringLiteral("fridge on credit\nreturned the fridge"));
    EXPECT_EQ(after.paid_amount, m("30"));
    EXPECT_EQ(debts::get_debt_payments(d).size(), 1);
    // Exactly one audit row is expected for this cancel.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM audit_logs WHERE action = 'cancel_debt'"
                                   " AND record_uuid = ?"),
                    {d}),
              1);

    const QString quiet = debt_of("5");
    // With no reason and no existing notes, the notes stay empty and gain no newline.
    debts::cancel_debt(quiet);
    EXPECT_EQ(debt(quiet).notes, "");
    // Once is enough; a settled debt is not cancelled either.
    const QString closed =
        QStringLiteral("هذا الدين مسدد أو ملغى / This debt is already settled or cancelled");
    // Cancelling a second time and cancelling a settled debt both give the same closed message.
    EXPECT_EQ(message_of([&] { debts::cancel_debt(d); }), closed);
    EXPECT_EQ(message_of([&] { debts::cancel_debt(debt_of("5", "5")); }), closed);
    EXPECT_EQ(message_of([&] { debts::cancel_debt(db::new_uuid()); }),
              QStringLiteral("الدين غير موجود"));
}

TEST_F(Debts, ListsFilterByKindStatusPartyDueDateAndName) {
    // Today is pinned to 10 June 2026, so overdue means due on 9 June or earlier.
    PinnedClock at(QStringLiteral("2026-06-10T09:00:00"));
    const QString huda_uuid = customer(QStringLiteral("Huda"));
    const QString ahmad =
        debt_of("10", "0", debts::RECEIVABLE, QStringLiteral("أحمد"), QStringLiteral("2026-06-09"));
    const QString percent = debt_of("10", "4", debts::RECEIVABLE, QStringLiteral("100% Club"),
                                    QStringLiteral("2026-05-01"));
    const QString mill =
        debt_of("10", "0", debts::PAYABLE, QStringLiteral("Mill"), QStringLiteral("2026-06-30"));
    const QString settled = debt_of("10", "10", debts::RECEIVABLE, QStringLiteral("Paid"),
                                    QStringLiteral("2026-01-01"));
    const QString gone =
        debt_of("10", "0", debts::RECEIVABLE, QStringLiteral("Gone"), QStringLiteral("2026-01-01"));
    debts::cancel_debt(gone);
    const QString undated = debt_of("10", "0", debts::PAYABLE, QStringLiteral("Undated"));
    // huda is the only debt linked to a party uuid, that of the customer created above.
    const QString huda = debts::create_debt(
        {.party_name = QStringLiteral("Huda"), .amount = m("7"), .party_uuid = huda_uuid});

    // Reduces a list to its uuids, so both the membership and the order are compared.
    const auto uuids = [](const QList<debts::Debt>& list) {
        QStringList out;
        for (const debts::Debt& d : list) out << d.uuid;
        return out;
    };
    struct Case {
        const char* name;
        debts::DebtFilter filter;
        QStringList expected;  // newest first
    };
    // The default order is newest first by creation: huda, undated, settled, mill, percent, ahmad.
    // The cancelled debt, gone, appears only when cancelled is asked for. "one page" skips huda
    // and takes the next two. "%" and "_" are matched as plain characters, so "_" finds no name.
    const std::vector<Case> cases = {
        {"everything but cancelled", {}, {huda, undated, settled, mill, percent, ahmad}},
        {"cancelled only", {.status = QStringLiteral("cancelled")}, {gone}},
        {"partial", {.status = QStringLiteral("partial")}, {percent}},
        {"suppliers", {.debt_type = QStringLiteral("payable")}, {undated, mill}},
        {"one party", {.party_uuid = huda_uuid}, {huda}},
        // Due before today and still owed; a debt with no due date is never late.
        {"overdue", {.overdue_only = true}, {percent, ahmad}},
        {"no supplier is late", {.debt_type = QStringLiteral("payable"), .overdue_only = true}, {}},
        {"name folded", {.search = QStringLiteral("احمد")}, {ahmad}},
        {"a percent sign is a percent sign", {.search = QStringLiteral("%")}, {percent}},
        {"an underscore matches nothing", {.search = QStringLiteral("_")}, {}},
        {"one page", {.limit = 2, .offset = 1}, {undated, settled}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uuids(debts::list_debts(c.filter)), c.expected);
    }
    // A party's balance is what is left on its debts: 7, then 5 after paying 2. An unknown party
    // gives zero.
    EXPECT_EQ(debts::get_party_balance(huda_uuid), m("7"));
    debts::pay_debt(huda, m("2"));
    EXPECT_EQ(debts::get_party_balance(huda_uuid), m("5"));
    EXPECT_EQ(debts::get_party_balance(db::new_uuid()), Money());
    // is_overdue compares against the date it is given. ahmad, due 9 June, is late on 10 June.
    // settled is paid, so it is not.
    EXPECT_TRUE(debt(ahmad).is_overdue(QDate(2026, 6, 10)));
    EXPECT_FALSE(debt(settled).is_overdue(QDate(2026, 6, 10)));
}

TEST_F(Debts, TheSummaryCountsWhatIsStillOwed) {
    PinnedClock at(QStringLiteral("2026-06-10T09:00:00"));
    struct Row {
        const char* type;
        const char* amount;
        const char* paid;
        const char* due;
        bool cancel;
    };
    // The last six columns are what each row contributes to the figures below.
    const Row book[] = {
        {debts::RECEIVABLE, "100", "30", "2026-06-30", false},  // due this month
        {debts::RECEIVABLE, "50", "0", "2026-06-09", false},    // overdue (yesterday)
        {debts::RECEIVABLE, "20", "0", "2026-06-10", false},    // due today: this month
        {debts::RECEIVABLE, "5", "0", "", false},               // no due date: neither
        {debts::RECEIVABLE, "9", "9", "2026-06-01", false},     // paid: nothing
        {debts::RECEIVABLE, "8", "0", "2026-06-01", true},      // cancelled: nothing
        {debts::PAYABLE, "40.25", "0", "2026-07-01", false},    // next month
        {debts::PAYABLE, "10", "2.5", "2026-05-31", false},     // overdue
    };
    for (const Row& r : book) {
        const QString d =
            debt_of(r.amount, r.paid, r.type, QStringLiteral("Party"), QString::fromLatin1(r.due));
        // Cancelled only after recording, so the row exists but must count for nothing.
        if (r.cancel) debts::cancel_debt(d);
    }
    // Receivables left: 70 + 50 + 20 + 5 = 145, with the paid and cancelled rows adding nothing.
    // Payables left: 40.25 + 7.5 = 47.75. Overdue: 9 June and 31 May. Due this month: 30 June and
    // 10 June.
    const debts::DebtSummary s = debts::get_summary();
    EXPECT_EQ(s.total_receivable, m("145"));
    EXPECT_EQ(s.total_payable, m("47.75"));
    EXPECT_EQ(s.overdue_count, 2);
    EXPECT_EQ(s.month_due, 2);
}

TEST_F(Debts, OnlyAManagerWritesTheLedger) {
    const QString d = debt_of("100");
    log_in(kAmal);  // a cashier
    const std::vector<std::function<void()>> writes = {
        [] { debt_of("5"); },
        [&] { debts::pay_debt(d, m("1")); },
        [&] { debts::cancel_debt(d); },
    };
    // Each write must throw PermissionError when a cashier is signed in.
    for (const auto& w : writes) EXPECT_THROW(w(), PermissionError);
    // Reading stays open.
    EXPECT_EQ(debts::list_debts().size(), 1);
    EXPECT_EQ(debts::get_summary().total_receivable, m("100"));
    // The refused pay and cancel left the debt unchanged, still open.
    EXPECT_EQ(outcome_of(d).status, "open");
    session().end();
    // With no one signed in, a payment is refused as well.
    EXPECT_THROW(debts::pay_debt(d, m("1")), PermissionError);
}

}  // namespace
