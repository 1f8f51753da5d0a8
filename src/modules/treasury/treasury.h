#pragma once

// The treasury: the cash in a cashier's drawer, movement by movement.
//
// A cash session is opened with the cash in the drawer. Every cash sale of
// its cashier books the cash KEPT (tendered less the change handed back), a
// cash refund takes its amount out, a void hands the sale's cash back, a debt
// collected in cash comes in (subscribers.h); expenses, deposits and
// withdrawals are recorded by hand. Closing compares the counted cash with
// the expected cash (opening + every "in" − every "out") and stores the
// difference.
//
//   const QString s = treasury::open_session(Money::whole(50));
//   treasury::add_expense(s, Money::whole(5), category_uuid, category_name);
//   const auto closed = treasury::close_session(s, counted);   // closed.diff < 0: short
//
// A user has at most one open session, whatever the branch. Opening, closing
// and every movement check and write under one write lock: two tills cannot
// open two sessions for one user, close one twice, or add a movement to a
// session that another till has just closed. Amounts are kept at the
// currency's 3 decimals. The treasury is a manager's: the operations the
// treasury screen offers refuse anyone below (PermissionError); the reads
// other services need (the open session, one session's summary) do not.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace treasury {

// Movement types and their fixed directions.
inline constexpr char MOV_SALE[] = "sale";                  // in: cash kept of a sale
inline constexpr char MOV_RETURN[] = "return";              // out: a cash refund or a void
inline constexpr char MOV_DEBT_COLLECT[] = "debt_collect";  // in: a debt paid in cash
inline constexpr char MOV_EXPENSE[] = "expense";            // out, under a category
inline constexpr char MOV_DEPOSIT[] = "deposit";            // in
inline constexpr char MOV_WITHDRAWAL[] = "withdrawal";      // out
inline constexpr char DIR_IN[] = "in";
inline constexpr char DIR_OUT[] = "out";

// The label and icon of a movement type; an unknown type is shown as its own
// text with "💰".
QString movement_label(const QString& movement_type);
QString movement_icon(const QString& movement_type);

struct CashSession {
    QString uuid;
    QString cashier_uuid;
    QString cashier_name;
    QString branch_uuid;
    QString shift_uuid;
    Money opening_balance;
    std::optional<Money> closing_balance;  // absent while open
    std::optional<Money> expected_balance;
    std::optional<Money> difference;
    QString status = QStringLiteral("open");
    QString opened_at;
    QString closed_at;  // empty while open
    QString notes;

    static CashSession from_row(const db::Row& row);
    bool is_open() const { return status == QLatin1String("open"); }
    // How long it was (or has been) open, "2س 15د"; a session open a day or
    // more shows its days too, "1ي 2س 5د". "—" when a time cannot be read.
    QString duration(const QDateTime& now_utc) const;
};

struct CashMovement {
    QString uuid;
    QString session_uuid;
    QString movement_type;
    Money amount;  // always positive
    QString direction;
    QString category_uuid;
    QString category_name;
    QString reference_uuid;
    QString reference_type;
    QString description;
    QString created_by;
    QString created_at;

    static CashMovement from_row(const db::Row& row);
    bool is_in() const { return direction == QLatin1String(DIR_IN); }
    // The amount, negated unless it came in.
    Money signed_amount() const { return is_in() ? amount : -amount; }
    QString type_label() const { return movement_label(movement_type); }
    QString type_icon() const { return movement_icon(movement_type); }
};

// Opens a session in the session's branch with the cash in the drawer, for
// the session's user or, given `cashier_uuid`, for that user (a manager
// handing a cashier the float). Without a shift given it belongs to the
// cashier's open shift in that branch, when there is one. Returns its uuid.
// Refused: not a manager, nobody logged in, an unknown or inactive cashier, a
// negative amount, and "يوجد جلسة مفتوحة بالفعل — أغلقها أولاً" when the
// cashier has an open session.
QString open_session(Money opening_balance, const QString& notes = QString(),
                     const QString& shift_uuid = QString(),
                     const QString& cashier_uuid = QString());

struct CloseResult {
    Money opening;
    Money expected;
    Money actual;
    Money diff;  // actual − expected; below 0: short
};

// Closes the session with the counted cash; the note replaces the stored
// one, also when empty. Refused: not a manager, a negative count,
// "الجلسة غير موجودة", "الجلسة مغلقة بالفعل" (also when another till closed it
// a moment ago).
CloseResult close_session(const QString& session_uuid, Money actual_cash,
                          const QString& notes = QString());

// The open session of `cashier_uuid` (default: the session's user), or
// nothing. Should there be several, the one of `prefer_shift` first, then the
// newest.
std::optional<CashSession> get_open_session(const QString& cashier_uuid = QString(),
                                            const QString& prefer_shift = QString());
std::optional<CashSession> _open_session(db::Conn& c, const QString& cashier_uuid,
                                         const QString& prefer_shift = QString());

std::optional<CashSession> get_session(const QString& session_uuid);
std::optional<CashSession> _read_session(db::Conn& c, const QString& session_uuid);

// Sessions of every user and branch, newest opened first. Managers only.
QList<CashSession> list_sessions(int limit = 50, int offset = 0);

struct NewMovement {
    QString movement_type;
    Money amount{};
    QString direction = QString::fromLatin1(DIR_IN);
    QString category_uuid{};
    QString category_name{};
    QString description{};
    QString reference_uuid{};
    QString reference_type{};
};

// Adds a movement to an open session on the caller's connection (inside its
// write transaction); returns its uuid, or empty when the amount, rounded to
// the currency's places, is not above 0 (nothing is written then). Refused:
// "الجلسة غير موجودة", "الجلسة مغلقة بالفعل", a direction other than in/out.
QString _add_movement(db::Conn& c, const QString& session_uuid, const NewMovement& m);
// The same in a transaction of its own.
QString add_movement(const QString& session_uuid, const NewMovement& m);

// Movements recorded by hand, each in its own transaction; each returns the
// new movement's uuid. Refused: not a manager, an amount not above 0
// ("المبلغ يجب أن يكون أكبر من صفر"), an unknown or closed session.
QString add_expense(const QString& session_uuid, Money amount, const QString& category_uuid,
                    const QString& category_name, const QString& description = QString());
QString add_deposit(const QString& session_uuid, Money amount,
                    const QString& description = QString());
QString add_withdrawal(const QString& session_uuid, Money amount,
                       const QString& description = QString());

// The session's movements, oldest first (newest first with `newest_first`),
// a page of at most `limit` from `offset`. Managers only.
QList<CashMovement> list_movements(const QString& session_uuid, int limit = 200, int offset = 0,
                                   bool newest_first = false);
int count_movements(const QString& session_uuid);

// The figures of one session: opening, sales (cash kept), returns,
// collected, deposits, expenses, withdrawals, total_in, total_out, expected
// (opening + every in − every out), status, session; actual and difference
// once closed. Amounts as numbers. An empty map for an unknown session.
QVariantMap get_session_summary(const QString& session_uuid);

// The same figures typed, for screens and the invariant checks.
struct SessionSummary {
    Money opening, sales, returns, collected, deposits, expenses, withdrawals;
    Money total_in, total_out, expected;
    std::optional<Money> actual, difference;
    QString status;
};
std::optional<SessionSummary> session_summary(const QString& session_uuid);
// opening + every in − every out, on the caller's connection.
Money _expected_cash(db::Conn& c, const QString& session_uuid, Money opening);

struct ExpenseCategory {
    QString uuid;
    QString name_ar;
    QString icon;
    int sort_order = 0;
};
// The active categories in their order.
QList<ExpenseCategory> list_expense_categories();
// A new category after the last one; returns its uuid. Refused: not a
// manager, an empty name.
QString add_expense_category(const QString& name_ar, const QString& icon = QStringLiteral("💰"));

// Every expense of every session, by category name (empty: none), the
// largest total first. Managers only.
struct ExpenseTotal {
    QString category_name;
    int count = 0;
    Money total;
};
QList<ExpenseTotal> expenses_by_category();

// The number of open sessions of all users and the cash they should hold.
struct TreasurySummary {
    int open_sessions = 0;
    Money total_cash;
};
TreasurySummary get_treasury_summary();

// The message refusing an amount not above 0 (the vaults say it too).
QString msg_amount_not_positive();

}  // namespace treasury
