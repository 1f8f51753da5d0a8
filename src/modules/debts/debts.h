#pragma once

// The debt ledger: debts the shop records by hand, what customers owe it
// ("receivable") and what it owes its suppliers ("payable"), each with a due
// date, partial payments and a status. It is separate from a customer's
// account balance (crm), which credit sales move by themselves.
//
//   const QString d = debts::create_debt({.party_name = u"Salem"_s, .amount = Money::whole(100),
//                                         .due_date = u"2026-07-01"_s, .paid_now =
//                                         Money::whole(30)});
//   const auto r = debts::pay_debt(d, Money::whole(20));       // r.remaining == 50, "partial"
//   for (const Debt& x : debts::list_debts({.overdue_only = true})) ...
//
// Amounts are kept at the currency's 3 decimals. A debt is outstanding while
// "open" or "partial"; a payment that leaves nothing settles it ("paid").
// Each payment is checked and written under one write lock: a payment above
// what is still owed is refused, so two tills paying one debt at once can
// never pay it beyond its amount, and a settled or cancelled debt takes no
// more payments.
//
// Money taken in cash against a receivable debt goes into the paying user's
// open cash session ("debt_collect", after the commit; no open session, no
// movement). Every payment is announced as "debt.payment" after its commit,
// the first payment of a new debt included, with:
//   payment_uuid, debt_uuid, debt_type ("receivable"/"payable"), party_uuid,
//   party_name, amount (number), method, created_at
// and the event's user is the session's. "debt.created" (debt_uuid,
// debt_type, party_uuid, party_name, amount) and "debt.cancelled"
// (debt_uuid, debt_type, remaining) are announced the same way.
//
// Writing (create, pay, cancel) is a manager's: anyone below is refused with
// PermissionError. Reading is open (the dashboard shows the summary).

#include "core/db/db.h"
#include "core/money/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace debts {

inline constexpr char RECEIVABLE[] = "receivable";
inline constexpr char PAYABLE[] = "payable";

inline constexpr char STATUS_OPEN[] = "open";
inline constexpr char STATUS_PARTIAL[] = "partial";
inline constexpr char STATUS_PAID[] = "paid";
inline constexpr char STATUS_CANCELLED[] = "cancelled";

// How a payment was made. The screens offer cash, bank and cheque.
inline constexpr char METHOD_CASH[] = "cash";
inline constexpr char METHOD_BANK[] = "bank";
inline constexpr char METHOD_CHEQUE[] = "cheque";
inline constexpr char METHOD_CARD[] = "card";

inline constexpr char EVENT_CREATED[] = "debt.created";
inline constexpr char EVENT_PAYMENT[] = "debt.payment";
inline constexpr char EVENT_CANCELLED[] = "debt.cancelled";

// The note of the payment made when a debt is recorded.
inline constexpr char16_t FIRST_PAYMENT_NOTE[] = u"دفعة أولى";

struct Debt {
    QString uuid;
    QString debt_type = QString::fromLatin1(RECEIVABLE);
    QString party_uuid;
    QString party_name;
    QString party_phone;
    QString sale_uuid;
    Money original_amount;
    Money paid_amount;
    Money remaining_amount;
    QString due_date;  // "yyyy-MM-dd" or empty
    QString status = QString::fromLatin1(STATUS_OPEN);
    QString notes;
    QString branch_uuid;
    QString created_by;
    QString created_at;
    QString updated_at;

    static Debt from_row(const db::Row& row);
    bool is_receivable() const { return debt_type == QLatin1String(RECEIVABLE); }
    bool is_outstanding() const;
    // Outstanding with a due date before `today`.
    bool is_overdue(const QDate& today) const;
    // The stored columns as a map (amounts as numbers), for the documents.
    QVariantMap to_map() const;
};

struct DebtPayment {
    QString uuid;
    QString debt_uuid;
    Money amount;
    QString method;
    QString notes;
    QString created_by;
    QString created_at;

    static DebtPayment from_row(const db::Row& row);
    QVariantMap to_map() const;
};

struct NewDebt {
    QString party_name;
    Money amount;
    QString debt_type = QString::fromLatin1(RECEIVABLE);
    QString party_uuid{};  // a customer (receivable) or supplier (payable), when chosen
    QString party_phone{};
    QString sale_uuid{};
    QString due_date{};  // "yyyy-MM-dd" or empty
    QString notes{};
    Money paid_now{};  // paid when the debt is recorded, in cash
};

// Records a debt; returns its uuid. Remaining = amount − paid now; status
// "paid" when nothing remains, "partial" when something was paid now, else
// "open". Something paid now is also a cash payment "دفعة أولى", written in
// the same transaction and treated as any cash payment afterwards.
// Refused: not a manager; a name with nothing visible; an amount not above 0;
// paid now below 0 or above the amount; a kind other than receivable or
// payable; a due date that is not a date; a party uuid naming no customer
// (receivable) or supplier (payable).
QString create_debt(const NewDebt& debt);

struct PayResult {
    Money paid;  // paid so far, this payment included
    Money remaining;
    QString status;
    QString payment_uuid;
};

// Pays `amount` (rounded to 3 decimals) toward an outstanding debt.
// Refused: not a manager; "الدين غير موجود"; an amount not above 0; a
// method other than cash, bank, cheque or card; a debt settled or cancelled;
// an amount above what is still owed.
PayResult pay_debt(const QString& debt_uuid, Money amount,
                   const QString& method = QString::fromLatin1(METHOD_CASH),
                   const QString& notes = QString());

// Cancels an outstanding debt; its payments stand. The reason, when given, is
// added under the debt's notes (which are kept). Refused: not a manager,
// "الدين غير موجود", a debt already settled or cancelled.
void cancel_debt(const QString& debt_uuid, const QString& reason = QString());

struct DebtFilter {
    QString debt_type{};  // empty: both
    // Empty: every status but "cancelled" (unless overdue_only).
    QString status{};
    QString party_uuid{};
    // Outstanding with a due date set and before today's local date.
    bool overdue_only = false;
    // Found in the party's name through the shared search folding; % and _
    // are plain characters.
    QString search{};
    int limit = 200;
    int offset = 0;
};

// Debts matching every filter given, newest first, one page.
QList<Debt> list_debts(const DebtFilter& filter = {});

std::optional<Debt> get_debt(const QString& debt_uuid);

// The debt's payments, oldest first.
QList<DebtPayment> get_debt_payments(const QString& debt_uuid);

struct DebtSummary {
    Money total_receivable;  // remaining of outstanding receivable debts
    Money total_payable;
    int overdue_count = 0;  // outstanding, due before today
    int month_due = 0;      // outstanding, due from today to the end of this month
};
// As of today's local date.
DebtSummary get_summary();

// What the party still owes (or is owed) over its outstanding debts.
Money get_party_balance(const QString& party_uuid);

}  // namespace debts
