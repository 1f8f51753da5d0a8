#pragma once

// Shifts: one cashier's stint at the till in one branch, opened with the cash
// in the drawer and closed by counting it. A shift is personal: two cashiers
// of one branch each have their own open shift at the same time. Every sale
// and every return rung up while a shift is open is tagged with it.
//
//   shifts::open_shift(Money::whole(100));
//   ...                                         // sales and returns
//   const auto s = shifts::get_open_shift();
//   const shifts::Shift closed = shifts::close_shift(s->uuid, counted);
//   if (auto z = shifts::get_z_report(closed.uuid)) show(*z);   // z_report.h
//
// The drawer's cash is what the cashier KEPT: a cash payment stores what was
// tendered, and the change handed back (everything paid above the sale's
// total, given only out of cash) is taken off it. Only refunds paid in cash
// leave the drawer; a refund to a card or to the customer's account does not.
// So the expected cash is opening + cash kept − cash refunds.
//
// While a shift is open its stored figures stay at 0 and every view computes
// them from the sales and returns; closing freezes them on the row, and a
// manager's correction re-derives them (sales figures are never typed in).
// Amounts are stored and shown at the currency's 3 decimals.
//
// Opening, closing and correcting each check and write under one write lock:
// two tills cannot open two shifts for one cashier, nor close one twice.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QList>
#include <QString>

#include <optional>

namespace shifts {

struct Shift {
    QString uuid;
    QString shift_number;
    QString branch_uuid;
    QString user_uuid;
    QString user_name;  // the cashier's full name; empty when the user row is gone
    Money opening_cash;
    Money closing_cash;
    Money expected_cash;
    Money difference;
    Money total_sales;
    Money total_cash;
    Money total_card;
    Money total_credit;
    Money total_returns;
    int sale_count = 0;
    int return_count = 0;
    QString status = QStringLiteral("open");
    QString opened_at;
    QString closed_at;
    QString notes;

    static Shift from_row(const db::Row& row);
    bool is_open() const { return status == QLatin1String("open"); }
};

// A counted difference smaller than this counts as none when a report or the
// history judges it (the close dialog, which follows every key stroke, uses
// 0.001).
inline constexpr Money REPORT_TOLERANCE = Money::from_units(100);  // 0.01

// The open shift of `user_uuid` in `branch_uuid` (the latest opened when
// there are several), or nothing. An absent branch means the session's branch
// (the main branch when the session names none), an absent user the session's
// user; with nobody logged in and no user given, nothing. Read-only.
std::optional<Shift> get_open_shift(const std::optional<QString>& branch_uuid = std::nullopt,
                                    const std::optional<QString>& user_uuid = std::nullopt);

// The uuid of that shift on the caller's connection (a sale tags itself with
// it inside its own transaction), or empty.
QString _open_shift_uuid(db::Conn& c, const QString& branch_uuid, const QString& user_uuid);

// Opens a shift for the session's user in the session's branch (the main
// branch when it names none) with the cash in the drawer, numbered
// "SH-" + local date + "-" + three digits, counted per branch and day. Refused:
// nobody logged in, a negative amount, and "لديك وردية مفتوحة بالفعل.
// أغلقها أولاً." when the cashier already has an open shift in the branch.
Shift open_shift(Money opening_cash, const QString& notes = QString());

// What a shift's sales and returns add up to, from the records. Sales are the
// completed, not deleted ones tagged with the shift; returns are the shift's
// not deleted returns, whatever their refund method.
struct ShiftTotals {
    int sale_count = 0;
    Money total_sales;   // their totals
    Money total_cash;    // cash kept: cash tendered less the change handed back
    Money total_card;    // payments of method "card"
    Money total_credit;  // payments of method "credit"
    int return_count = 0;
    Money total_returns;  // every refund
    Money cash_returns;   // the refunds paid out of the drawer

    // opening + cash kept − cash refunds.
    Money expected_cash(Money opening_cash) const;
};

ShiftTotals compute_shift_totals(const QString& shift_uuid);
ShiftTotals _compute_shift_totals(db::Conn& c, const QString& shift_uuid);

// Closes the shift: works out the expected cash, stores the counted cash, the
// difference (counted − expected, positive = over) and the totals, and marks
// it closed. Notes replace the stored ones unless empty. Refused:
// "الوردية غير موجودة", "الوردية مغلقة بالفعل" (also when another till closed
// it a moment ago), a negative count, and a shift of another cashier unless
// the session is a manager's.
Shift close_shift(const QString& shift_uuid, Money counted_cash, const QString& notes = QString());

// A manager's correction. What is not given keeps its stored value; an empty
// note given replaces the note. Times are UTC "yyyy-MM-ddTHH:mm:ss".
struct ShiftEdit {
    std::optional<Money> opening_cash{};
    std::optional<Money> closing_cash{};  // closed shifts only
    std::optional<QString> notes{};
    QString opened_at{};  // empty: unchanged
    QString closed_at{};  // empty: unchanged; closed shifts only
};

// Stores the corrected cash and times, re-derives every sales figure and the
// expected cash from the records (the difference too when the shift is
// closed; an open shift's stays 0), never changes the status, and writes a
// warning to the audit log. Refused: not a manager, "الوردية غير موجودة",
// negative amounts, a time that is not a timestamp, a closing time before the
// opening time, and a count or closing time for a shift still open.
Shift edit_shift(const QString& shift_uuid, const ShiftEdit& edit);

// The shift, deleted or not, or nothing.
std::optional<Shift> get_shift(const QString& shift_uuid);

// Shifts of the branch (default: the session's) that are not deleted, newest
// opened first, at most `limit`.
QList<Shift> list_shifts(const std::optional<QString>& branch_uuid = std::nullopt, int limit = 100);

// "SH-20250114-003": the branch's next number for the local date `day`
// (yyyyMMdd) on the caller's connection. Never reuses a number: one above the
// count of that day's shifts (deleted ones included) or the highest number
// taken, whichever is larger.
QString _next_shift_number(db::Conn& c, const QString& branch_uuid, const QString& day);

}  // namespace shifts
