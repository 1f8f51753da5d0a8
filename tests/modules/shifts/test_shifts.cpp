// Opening, closing and correcting shifts, and what their figures count: the
// cash KEPT (never the change handed back), cash refunds only out of the
// drawer, nothing of sales outside the shift, voided or deleted.

#include "modules/shifts/shift_test_util.h"

#include "modules/audit/audit.h"
#include "modules/pos/returns.h"
#include "modules/pos/void_edit.h"

#include <functional>
#include <vector>

namespace {

using namespace shifttest;

// Refusal messages the shift module raises, compared verbatim; the first is for a second open
// shift, the next two for an unknown and an already closed shift.
const QString kAlreadyOpen = QStringLiteral("لديك وردية مفتوحة بالفعل. أغلقها أولاً.");
const QString kNotFound = QStringLiteral("الوردية غير موجودة");
const QString kAlreadyClosed = QStringLiteral("الوردية مغلقة بالفعل");

// One situation at the till, played on a fresh shop.
struct EdgeCase {
    const char* name;
    // Gets the fixture itself, so a case can call its sell helper and its static row writers.
    std::function<void(ShiftTest&)> play;
};

// gtest calls this to print a parameter, so failures show the case's name rather than raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// Each parameter gets a fresh fixture, so every case starts with amal logged in, tea stocked and
// no shift.
class ShiftEdgeCases : public ShiftTest, public ::testing::WithParamInterface<EdgeCase> {};

void second_open_is_refused_another_cashier_can(ShiftTest&) {
    const shifts::Shift first = shifts::open_shift(m("50"));
    // A cashier may hold one open shift at a time.
    EXPECT_EQ(message_of([] { shifts::open_shift(m("10")); }), kAlreadyOpen);
    log_in(kBadr);
    const shifts::Shift theirs = shifts::open_shift(m("20"));
    EXPECT_NE(theirs.uuid, first.uuid);
    // Each cashier's lookup finds their own shift although both are open in the same branch.
    EXPECT_EQ(shifts::get_open_shift(kMain, kAmal)->uuid, first.uuid);
    EXPECT_EQ(shifts::get_open_shift(kMain, kBadr)->uuid, theirs.uuid);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shifts WHERE status = 'open'")), 2);
}

void numbers_count_per_branch_and_day(ShiftTest&) {
    // Optional so emplace can re-pin the clock: the old PinnedClock is destroyed before the new
    // one is built.
    std::optional<PinnedClock> clock;
    clock.emplace(QStringLiteral("2025-01-14T08:00:00"));
    const shifts::Shift first = shifts::open_shift(m("0"));
    // Numbers are SH-, the pinned day and a three-digit sequence within branch and day.
    EXPECT_EQ(first.shift_number, "SH-20250114-001");
    shifts::close_shift(first.uuid, m("0"));
    const shifts::Shift second = shifts::open_shift(m("0"));
    EXPECT_EQ(second.shift_number, "SH-20250114-002");
    shifts::close_shift(second.uuid, m("0"));
    // Deleted directly in the row, bypassing any module call, to show the sequence still counts
    // deleted shifts.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE shifts SET is_deleted = 1 WHERE uuid = ?"), {first.uuid});
    });
    const shifts::Shift third = shifts::open_shift(m("0"));
    EXPECT_EQ(third.shift_number, "SH-20250114-003");  // the deleted one still counts
    shifts::close_shift(third.uuid, m("0"));
    // Another branch has its own sequence.
    log_in(kBadr, add_branch(QStringLiteral("B2")));
    EXPECT_EQ(shifts::open_shift(m("0")).shift_number, "SH-20250114-001");
    log_in(kAmal);
    clock.emplace(QStringLiteral("2025-01-15T08:00:00"));
    // A new pinned day restarts the main branch's sequence too.
    EXPECT_EQ(shifts::open_shift(m("0")).shift_number, "SH-20250115-001");
}

void unknown_and_closed_shifts_are_refused(ShiftTest&) {
    const shifts::Shift s = shifts::open_shift(m("0"));
    shifts::close_shift(s.uuid, m("0"));
    EXPECT_EQ(message_of([&] { shifts::close_shift(s.uuid, m("0")); }), kAlreadyClosed);
    EXPECT_EQ(message_of([] { shifts::close_shift(QStringLiteral("nope"), m("0")); }), kNotFound);
    // Editing needs a manager, so mona logs in to reach the not-found check.
    log_in(kMona);
    EXPECT_EQ(message_of([] { shifts::edit_shift(QStringLiteral("nope"), {}); }), kNotFound);
    // Reads of an unknown uuid give empty results instead of throwing.
    EXPECT_FALSE(shifts::get_shift(QStringLiteral("nope")));
    EXPECT_FALSE(shifts::get_z_report(QStringLiteral("nope")));
}

void sales_outside_the_shift_voided_or_deleted_count_nowhere(ShiftTest& t) {
    const Sale before = t.sell("1", "7", {pay("cash", "7")});  // no shift yet
    // A sale made with no shift open keeps no shift uuid; the query reads a null as an empty
    // string.
    EXPECT_EQ(ShiftTest::shift_of_sale(before), "");
    const shifts::Shift s = shifts::open_shift(m("0"));
    const Sale kept = t.sell("1", "10", {pay("cash", "10")});
    const Sale voided = t.sell("1", "20", {pay("cash", "20")});
    const Sale deleted = t.sell("1", "40", {pay("card", "40")});
    // Statuses are written directly: one voided, one still completed but flagged deleted.
    ShiftTest::set_sale_status(voided.uuid, "voided");
    ShiftTest::set_sale_status(deleted.uuid, "completed", 1);
    log_in(kBadr);  // another cashier's sale goes to no shift of amal's
    // badr has no open shift, so this 80 cash sale lands in no shift at all, and not in amal's.
    t.sell("1", "80", {pay("cash", "80")});
    const shifts::ShiftTotals totals = shifts::compute_shift_totals(s.uuid);
    // Only the 10 cash sale remains: the 7 came before the shift, the 20 was voided and the 40
    // card sale deleted, so card stays at 0.
    EXPECT_EQ(totals.sale_count, 1);
    EXPECT_EQ(totals.total_sales, m("10"));
    EXPECT_EQ(totals.total_cash, m("10"));
    EXPECT_EQ(totals.total_card, m("0"));
    EXPECT_EQ(ShiftTest::shift_of_sale(kept), s.uuid);
}

void half_cash_half_points(ShiftTest& t) {
    const QString salem = customer(QStringLiteral("Salem"), "100");
    const shifts::Shift s = shifts::open_shift(m("0"));
    // Two teas at 10 make 20, half paid in points, with a customer on the sale.
    t.sell("2", "10", {pay("cash", "10"), pay("points", "10")}, {.customer_uuid = salem});
    const shifts::ShiftTotals totals = shifts::compute_shift_totals(s.uuid);
    EXPECT_EQ(totals.total_sales, m("20"));
    EXPECT_EQ(totals.total_cash, m("10"));
    EXPECT_EQ(totals.total_card + totals.total_credit, m("0"));
    // The points part shows up in the Z report's per-method map.
    EXPECT_EQ(shifts::get_z_report(s.uuid)->totals.payment_methods.value("points"), m("10"));
}

void change_handed_back_is_not_cash(ShiftTest& t) {
    const shifts::Shift s = shifts::open_shift(m("0"));
    t.sell("1", "42.5", {pay("cash", "50")});                   // 7.5 back
    t.sell("1", "45", {pay("card", "20"), pay("cash", "30")});  // 5 back, from the cash
    t.sell("1", "12", {pay("cash", "5"), pay("cash", "10")});   // two cash lines, 3 back
    // Each sale's cash kept equals its total less the non-cash part, as the sums below show.
    const shifts::ShiftTotals totals = shifts::compute_shift_totals(s.uuid);
    EXPECT_EQ(totals.total_cash, m("79.5"));  // 42.5 + 25 + 12
    EXPECT_EQ(totals.total_card, m("20"));
    EXPECT_EQ(totals.expected_cash(s.opening_cash), m("79.5"));
    // What the drawer holds is what each payment line stored less the change.
    EXPECT_EQ(money_at(QStringLiteral("SELECT total(amount) FROM payments WHERE method = 'cash'")),
              m("95"));
}

void opening_100_cash_250_refunds_30(ShiftTest& t) {
    const shifts::Shift s = shifts::open_shift(m("100"));
    t.sell("10", "20", {pay("cash", "200")});
    t.sell("5", "10", {pay("cash", "60")});  // 10 back: 50 kept
    ShiftTest::refund(s.uuid, "30", "cash");
    // 100 opening + 200 + 50 kept − 30 cash refund = 320.
    EXPECT_EQ(shifts::compute_shift_totals(s.uuid).expected_cash(s.opening_cash), m("320"));

    // Counted 318 against 320 gives −2, stored with the note given at close.
    const shifts::Shift short_two = shifts::close_shift(s.uuid, m("318"), QStringLiteral("coins"));
    EXPECT_EQ(short_two.status, "closed");
    EXPECT_EQ(short_two.expected_cash, m("320"));
    EXPECT_EQ(short_two.closing_cash, m("318"));
    EXPECT_EQ(short_two.difference, m("-2"));
    EXPECT_EQ(short_two.total_sales, m("250"));
    EXPECT_EQ(short_two.total_cash, m("250"));
    EXPECT_EQ(short_two.total_returns, m("30"));
    EXPECT_EQ(short_two.sale_count, 2);
    EXPECT_EQ(short_two.return_count, 1);
    EXPECT_EQ(short_two.notes, "coins");
    EXPECT_FALSE(short_two.closed_at.isEmpty());

    // The same shift counted at 320.005: over by 0.005, stored at 3 decimals,
    // within the report's tolerance.
    const shifts::Shift next = shifts::open_shift(m("100"));
    t.sell("10", "25", {pay("cash", "250")});
    ShiftTest::refund(next.uuid, "30", "cash");
    const shifts::Shift over = shifts::close_shift(next.uuid, m("320.005"));
    EXPECT_EQ(over.difference, m("0.005"));
    EXPECT_LT(over.difference.abs(), shifts::REPORT_TOLERANCE);
}

void card_and_credit_refunds_stay_out_of_the_drawer(ShiftTest& t) {
    const shifts::Shift s = shifts::open_shift(m("100"));
    t.sell("10", "10", {pay("cash", "100")});
    ShiftTest::refund(s.uuid, "30", "cash");
    ShiftTest::refund(s.uuid, "15", "card");
    ShiftTest::refund(s.uuid, "5", "credit");
    // All three refunds count in return_count and total_returns, but only the cash one in
    // cash_returns.
    const shifts::ShiftTotals totals = shifts::compute_shift_totals(s.uuid);
    EXPECT_EQ(totals.return_count, 3);
    EXPECT_EQ(totals.total_returns, m("50"));
    EXPECT_EQ(totals.cash_returns, m("30"));
    // 100 opening + 100 cash − 30 cash refund = 170: the 15 card and 5 credit refunds do not take
    // from the drawer, so a count of 170 balances.
    EXPECT_EQ(shifts::close_shift(s.uuid, m("170")).difference, m("0"));
}

// 100 taken, 30 refunded, then the sale voided: the void hands back the 70
// still out, so the drawer holds its opening cash again.
void a_sale_returned_in_part_then_voided_leaves_the_opening_cash(ShiftTest& t) {
    const shifts::Shift s = shifts::open_shift(m("100"));
    const Sale sale = t.sell("10", "10", {pay("cash", "100")});
    t.sell("1", "5", {pay("cash", "5")});
    // Returning 3 of the 10 teas at 10 refunds 30 cash and stamps the return with the open shift.
    pos::create_return(sale.uuid, {{sale.items[0].uuid, Qty::whole(3)}});
    // 100 opening + 100 + 5 − 30 = 175.
    EXPECT_EQ(shifts::compute_shift_totals(s.uuid).expected_cash(s.opening_cash), m("175"));
    // mona logs in to void the sale.
    log_in(kMona);
    pos::void_sale(sale.uuid);
    const shifts::ShiftTotals totals = shifts::compute_shift_totals(s.uuid);
    // The voided sale's 100 and its return's 30 both drop out: 100 opening + 5 = 105.
    EXPECT_EQ(totals.total_cash, m("5"));
    EXPECT_EQ(totals.cash_returns, m("0"));
    EXPECT_EQ(totals.expected_cash(s.opening_cash), m("105"));
}

void correcting_a_closed_shifts_opening_cash(ShiftTest& t) {
    const shifts::Shift s = shifts::open_shift(m("100"));
    // 25 teas at 10, 250 cash; with the 30 refund, 320 expected against a count of 318.
    t.sell("25", "10", {pay("cash", "250")});
    ShiftTest::refund(s.uuid, "30", "cash");
    const shifts::Shift closed = shifts::close_shift(s.uuid, m("318"));
    log_in(kMona);
    // Lowering opening cash by 10 lowers expected cash to 310 and moves the difference from −2 to
    // +8, leaving the count and the close time as they were.
    const shifts::Shift fixed = shifts::edit_shift(s.uuid, {.opening_cash = m("90")});
    EXPECT_EQ(fixed.expected_cash, closed.expected_cash - m("10"));
    EXPECT_EQ(fixed.difference, closed.difference + m("10"));
    EXPECT_EQ(fixed.status, "closed");
    EXPECT_EQ(fixed.closing_cash, m("318"));
    EXPECT_EQ(fixed.closed_at, closed.closed_at);
}

void correcting_an_open_shift_stores_its_live_figures(ShiftTest& t) {
    const shifts::Shift s = shifts::open_shift(m("100"));
    // 30 in sales, 20 handed back from the 50.
    t.sell("3", "10", {pay("cash", "50")});  // 20 back
    log_in(kMona);
    const shifts::Shift fixed = shifts::edit_shift(
        s.uuid, {.opening_cash = m("110"), .notes = QString(), .opened_at = s.opened_at});
    EXPECT_EQ(fixed.status, "open");
    EXPECT_EQ(fixed.total_sales, m("30"));
    EXPECT_EQ(fixed.total_cash, m("30"));
    EXPECT_EQ(fixed.sale_count, 1);
    // Stored figures are recomputed live: 110 + 30 = 140; with no count yet the difference is 0.
    EXPECT_EQ(fixed.expected_cash, m("140"));
    EXPECT_EQ(fixed.difference, m("0"));
}

// Each name becomes the test's name through the generator below, so names must stay unique and be
// letters and digits only.
const std::vector<EdgeCase> kEdgeCases = {
    {"SecondOpenIsRefusedAnotherCashierCan", second_open_is_refused_another_cashier_can},
    {"NumbersCountPerBranchAndDay", numbers_count_per_branch_and_day},
    {"UnknownAndClosedShiftsAreRefused", unknown_and_closed_shifts_are_refused},
    {"SalesOutsideTheShiftVoidedOrDeletedCountNowhere",
     sales_outside_the_shift_voided_or_deleted_count_nowhere},
    {"HalfCashHalfPoints", half_cash_half_points},
    {"ChangeHandedBackIsNotCash", change_handed_back_is_not_cash},
    {"Opening100Cash250Refunds30", opening_100_cash_250_refunds_30},
    {"CardAndCreditRefundsStayOutOfTheDrawer", card_and_credit_refunds_stay_out_of_the_drawer},
    {"ASaleReturnedInPartThenVoidedLeavesTheOpeningCash",
     a_sale_returned_in_part_then_voided_leaves_the_opening_cash},
    {"CorrectingAClosedShiftsOpeningCash", correcting_a_closed_shifts_opening_cash},
    {"CorrectingAnOpenShiftStoresItsLiveFigures", correcting_an_open_shift_stores_its_live_figures},
};

TEST_P(ShiftEdgeCases, Play) { GetParam().play(*this); }

INSTANTIATE_TEST_SUITE_P(Till, ShiftEdgeCases, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) {
                             return std::string(info.param.name);
                         });

class Shifts : public ShiftTest {};

TEST_F(Shifts, AClosedShiftTakesNoMoreSalesOrReturns) {
    const shifts::Shift s = shifts::open_shift(m("0"));
    // A sale made while the shift is open is stamped with its uuid.
    EXPECT_EQ(shift_of_sale(sell("1", "10", {pay("cash", "10")})), s.uuid);
    shifts::close_shift(s.uuid, m("10"));
    // After the close, sales get no shift until the next one opens.
    EXPECT_EQ(shift_of_sale(sell("1", "10", {pay("cash", "10")})), "");
    const shifts::Shift next = shifts::open_shift(m("0"));
    EXPECT_EQ(shift_of_sale(sell("1", "10", {pay("cash", "10")})), next.uuid);
    // A closed shift's frozen figures do not move with what came after.
    EXPECT_EQ(shifts::get_shift(s.uuid)->total_sales, m("10"));
    // Computing totals afresh for the closed shift still finds only its own one sale.
    EXPECT_EQ(shifts::compute_shift_totals(s.uuid).sale_count, 1);
    // The lookup the return service stamps with sees the new shift only.
    db::Conn c = db::get_connection();
    EXPECT_EQ(shifts::_open_shift_uuid(c, kMain, kAmal), next.uuid);
}

TEST_F(Shifts, ClosingAnotherCashiersShiftNeedsAManager) {
    const shifts::Shift s = shifts::open_shift(m("0"));
    log_in(kBadr);
    // A cashier closing another cashier's shift gets PermissionError and the shift stays open.
    EXPECT_THROW(shifts::close_shift(s.uuid, m("0")), PermissionError);
    EXPECT_TRUE(shifts::get_shift(s.uuid)->is_open());
    log_in(kMona);
    EXPECT_EQ(shifts::close_shift(s.uuid, m("0")).status, "closed");
}

TEST_F(Shifts, RefusedInputsChangeNothing) {
    session().end();
    // Any text other than "(no error)" means the call was refused.
    EXPECT_NE(message_of([] { shifts::open_shift(m("0")); }), "(no error)");  // nobody logged in
    log_in(kAmal);
    EXPECT_NE(message_of([] { shifts::open_shift(m("-1")); }), "(no error)");
    // Neither refusal, no login or a negative opening cash, left a row behind.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shifts")), 0);

    const shifts::Shift s = shifts::open_shift(m("10"), QStringLiteral("morning"));
    // Even a thousandth below zero is refused as a count.
    EXPECT_NE(message_of([&] { shifts::close_shift(s.uuid, m("-0.001")); }), "(no error)");
    EXPECT_THROW(shifts::edit_shift(s.uuid, {.opening_cash = m("1")}), PermissionError);

    log_in(kMona);
    struct Case {
        const char* name;
        shifts::ShiftEdit edit;
    };
    // Refused on an open shift even for a manager: a negative opening, a count or close time
    // before the shift is closed, and an unparsable time.
    const std::vector<Case> refused = {
        {"negative opening", {.opening_cash = m("-5")}},
        {"a count for an open shift", {.closing_cash = m("5")}},
        {"a closing time for an open shift", {.closed_at = QStringLiteral("2030-01-01T00:00:00")}},
        {"not a time", {.opened_at = QStringLiteral("yesterday")}},
    };
    for (const Case& c : refused)
        EXPECT_NE(message_of([&] { shifts::edit_shift(s.uuid, c.edit); }), "(no error)") << c.name;

    log_in(kAmal);
    shifts::close_shift(s.uuid, m("10"));
    log_in(kMona);
    const shifts::Shift closed = *shifts::get_shift(s.uuid);
    // Moving opened_at after closed_at is refused.
    EXPECT_NE(message_of([&] {
                  shifts::edit_shift(s.uuid, {.opened_at = QStringLiteral("2099-01-01T00:00:00")});
              }),
              "(no error)");  // would close before it opened
    // Reading back shows none of the refused edits touched the row, notes included.
    const shifts::Shift after = *shifts::get_shift(s.uuid);
    EXPECT_EQ(after.opening_cash, closed.opening_cash);
    EXPECT_EQ(after.opened_at, closed.opened_at);
    EXPECT_EQ(after.notes, "morning");
}

TEST_F(Shifts, ACorrectionIsAuditedAndKeepsWhatWasNotGiven) {
    const shifts::Shift s = shifts::open_shift(m("100"), QStringLiteral("first note"));
    shifts::close_shift(s.uuid, m("100"));
    log_in(kMona);
    // Only the count and close time are given; opening cash and note keep their values.
    const shifts::Shift fixed = shifts::edit_shift(
        s.uuid, {.closing_cash = m("99.5"), .closed_at = QStringLiteral("2030-05-01T18:00:00")});
    EXPECT_EQ(fixed.opening_cash, m("100"));
    EXPECT_EQ(fixed.notes, "first note");
    // 99.5 counted against 100 expected is −0.5.
    EXPECT_EQ(fixed.difference, m("-0.5"));
    EXPECT_EQ(fixed.closed_at, "2030-05-01T18:00:00");
    // An empty note given replaces the note.
    EXPECT_EQ(shifts::edit_shift(s.uuid, {.notes = QString()}).notes, "");

    const QList<QVariantMap> entries = audit::list_logs({.action = QStringLiteral("edit_shift")});
    // One audit entry per correction, two edits so far.
    ASSERT_EQ(entries.size(), 2);
    const QVariantMap& first = entries.last();  // newest first
    EXPECT_EQ(first.value(QStringLiteral("record_uuid")).toString(), s.uuid);
    EXPECT_EQ(first.value(QStringLiteral("table_name")).toString(), "shifts");
    // Corrections are logged as warnings under the manager who made them.
    EXPECT_EQ(first.value(QStringLiteral("severity")).toString(), "warning");
    EXPECT_EQ(first.value(QStringLiteral("user_uuid")).toString(), kMona);
    // The description wraps the shift number in fixed text.
    EXPECT_EQ(first.value(QStringLiteral("description")).toString(),
              QStringLiteral("تعديل وردية ") + s.shift_number + QStringLiteral(" بواسطة المدير"));
    // old_values holds the row before the first edit, when its opening cash and count were both
    // 100.
    EXPECT_TRUE(
        first.value(QStringLiteral("old_values")).toString().contains(QStringLiteral("100")));
}

TEST_F(Shifts, HistoryIsTheBranchesShiftsNewestFirst) {
    // Optional so each emplace replaces the pinned time with a later one.
    std::optional<PinnedClock> clock;
    clock.emplace(QStringLiteral("2025-01-14T08:00:00"));
    const shifts::Shift a = shifts::open_shift(m("1"));
    shifts::close_shift(a.uuid, m("1"));
    clock.emplace(QStringLiteral("2025-01-14T12:00:00"));
    const shifts::Shift b = shifts::open_shift(m("2"));
    clock.emplace(QStringLiteral("2025-01-14T13:00:00"));
    log_in(kBadr);
    const shifts::Shift c = shifts::open_shift(m("3"));
    log_in(kBadr, add_branch(QStringLiteral("B2")));
    // badr's shift in another branch stays out of the main branch's history.
    shifts::open_shift(m("4"));  // elsewhere
    // b is deleted directly and must vanish from history.
    db::transaction([&](db::Conn& conn) {
        conn.exec(QStringLiteral("UPDATE shifts SET is_deleted = 1 WHERE uuid = ?"), {b.uuid});
    });
    QStringList seen;
    for (const shifts::Shift& s : shifts::list_shifts(kMain)) seen << s.uuid;
    // Newest opened first: c at 13:00, then a at 8:00; b and the other branch's shift are left
    // out.
    EXPECT_EQ(seen, (QStringList{c.uuid, a.uuid}));
    EXPECT_EQ(shifts::list_shifts(kMain, 1).size(), 1);
    EXPECT_EQ(shifts::list_shifts(kMain).first().user_name, "Cashier badr");
}

}  // namespace
