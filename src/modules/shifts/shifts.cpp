/*
 * Opens, closes, corrects and reads cashier shifts, each a row in shifts whose money figures are
 * recomputed from sales, payments and returns through the shared SQL in shift_sql.h. open_shift
 * numbers a new shift per branch and local day, and refuses a second open shift for the same
 * cashier in that branch. close_shift and edit_shift both call _compute_shift_totals inside their
 * own transaction and freeze the result on the row through the same column list (kSetFigures)
 * filled in the same order (figures). Each writes only if the status it read is still there, so a
 * close racing another write ends in an error, not a double update.
 */
#include "modules/shifts/shifts.h"

#include "core/clock.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/money/checked.h"
#include "core/records.h"
#include "core/session/session.h"
#include "modules/audit/audit.h"
#include "modules/shifts/shift_sql.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace shifts {
namespace {

// The one condition that makes a shift "the open shift" of a cashier in a
// branch; both lookups below use it so they can never disagree.
const QString kOpenShiftWhere = QStringLiteral(
    " WHERE s.branch_uuid = ? AND s.user_uuid = ? AND s.status = 'open'"
    " AND coalesce(s.is_deleted, 0) = 0 ORDER BY s.opened_at DESC, s.rowid DESC LIMIT 1");

// Every read of a shift goes through this, so each Shift carries user_name; the LEFT JOIN still
// returns a shift whose user row is gone, only without that name.
const QString kSelectShift = QStringLiteral(
    "SELECT s.*, u.full_name AS user_name FROM shifts s LEFT JOIN users u ON u.uuid = s.user_uuid");

QString msg_already_open() { return QStringLiteral("لديك وردية مفتوحة بالفعل. أغلقها أولاً."); }
QString msg_not_found() { return QStringLiteral("الوردية غير موجودة"); }
QString msg_already_closed() { return QStringLiteral("الوردية مغلقة بالفعل"); }
QString msg_negative() {
    return QStringLiteral("لا يمكن أن يكون المبلغ سالباً / An amount cannot be negative");
}

// The session's branch, or the main branch when the session has none or an empty one.
QString session_branch() {
    const QString b = session().branch_uuid.value_or(QString());
    return b.isEmpty() ? QString::fromLatin1(config::MAIN_BRANCH_UUID) : b;
}

// An amount as it is kept: at the currency's places.
Money kept(Money amount) { return amount.rounded(AMOUNT_DECIMALS); }

// Callers run this before opening any transaction, so a negative amount writes nothing; zero
// passes.
void require_not_negative(Money amount) {
    if (amount < Money()) throw AppError(msg_negative());
}

// Reads on the caller's connection so, inside a transaction, it sees that transaction's rows; it
// does not filter on is_deleted, so a deleted shift is still found by uuid.
std::optional<Shift> read_shift(db::Conn& c, const QString& uuid) {
    const auto row = c.query_one(kSelectShift + QStringLiteral(" WHERE s.uuid = ?"), {uuid});
    if (!row) return std::nullopt;
    return Shift::from_row(*row);
}

// "yyyy-MM-ddTHH:mm:ss", read as UTC; invalid when the text is not one.
QDateTime utc_timestamp(const QString& text) {
    // fromString gives a local-time value; setTimeZone keeps the same clock fields and only
    // relabels them as UTC, so no hours shift.
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (t.isValid()) t.setTimeZone(QTimeZone::utc());
    return t;
}

// Only the validity is checked: the caller's text is returned and stored unchanged, and the error
// quotes at most its first 40 characters.
QString checked_time(const QString& text) {
    if (!utc_timestamp(text).isValid())
        throw AppError(
            QStringLiteral("وقت غير صالح: %1 / Not a valid time: %1").arg(text.left(40)));
    return text;
}

}  // namespace

// Counts default to 0, and status keeps Shift's own default when the row has none.
Shift Shift::from_row(const db::Row& row) {
    using namespace rowread;
    Shift s;
    s.uuid = text(row, QStringLiteral("uuid"));
    s.shift_number = text(row, QStringLiteral("shift_number"));
    s.branch_uuid = text(row, QStringLiteral("branch_uuid"));
    s.user_uuid = text(row, QStringLiteral("user_uuid"));
    s.user_name = text(row, QStringLiteral("user_name"));
    s.opening_cash = money(row, QStringLiteral("opening_cash"));
    s.closing_cash = money(row, QStringLiteral("closing_cash"));
    s.expected_cash = money(row, QStringLiteral("expected_cash"));
    s.difference = money(row, QStringLiteral("difference"));
    s.total_sales = money(row, QStringLiteral("total_sales"));
    s.total_cash = money(row, QStringLiteral("total_cash"));
    s.total_card = money(row, QStringLiteral("total_card"));
    s.total_credit = money(row, QStringLiteral("total_credit"));
    s.total_returns = money(row, QStringLiteral("total_returns"));
    s.sale_count = static_cast<int>(whole(row, QStringLiteral("sale_count"), 0));
    s.return_count = static_cast<int>(whole(row, QStringLiteral("return_count"), 0));
    s.status = text(row, QStringLiteral("status"), s.status);
    s.opened_at = text(row, QStringLiteral("opened_at"));
    s.closed_at = text(row, QStringLiteral("closed_at"));
    s.notes = text(row, QStringLiteral("notes"));
    return s;
}

// Nothing when no user is given and none is signed in. With several open rows, the latest
// opened_at wins, then the latest rowid, the same pick _open_shift_uuid makes.
std::optional<Shift> get_open_shift(const std::optional<QString>& branch_uuid,
                                    const std::optional<QString>& user_uuid) {
    QString branch = branch_uuid ? *branch_uuid : session().branch_uuid.value_or(QString());
    if (branch.isEmpty()) branch = QString::fromLatin1(config::MAIN_BRANCH_UUID);
    const QString user = user_uuid ? *user_uuid : session().user_uuid.value_or(QString());
    if (user.isEmpty()) return std::nullopt;

    db::Conn c = db::get_connection();
    const auto row = c.query_one(kSelectShift + kOpenShiftWhere, {branch, user});
    if (!row) return std::nullopt;
    return Shift::from_row(*row);
}

// Empty when there is no open shift or no user; on the caller's connection, so within open_shift
// it runs under that transaction's lock.
QString _open_shift_uuid(db::Conn& c, const QString& branch_uuid, const QString& user_uuid) {
    if (user_uuid.isEmpty()) return {};
    return c
        .scalar(QStringLiteral("SELECT s.uuid FROM shifts s") + kOpenShiftWhere,
                {branch_uuid, user_uuid})
        .toString();
}

// Numbers look like "SH-<day>-NNN", counted per branch and per day prefix.
QString _next_shift_number(db::Conn& c, const QString& branch_uuid, const QString& day) {
    const QString prefix = QStringLiteral("SH-") + day + QLatin1Char('-');
    // Counted and read under the caller's write lock. The highest number
    // taken guards against a row removed by hand: its number is not reused.
    const auto row = c.query_one(
        QStringLiteral("SELECT count(*), coalesce(max(CAST(substr(shift_number, ?) AS INTEGER)), 0)"
                       " FROM shifts WHERE branch_uuid = ? AND substr(shift_number, 1, ?) = ?"),
        {prefix.size() + 1, branch_uuid, prefix.size(), prefix});
    // The larger of the count and the highest number, plus one: three rows with the highest at 5
    // give 006; four rows whose highest number reads as 3 give 005. The arg pads to at least three
    // digits, so the thousandth is "1000".
    const qint64 next = std::max(row->integer(0), row->integer(1)) + 1;
    return prefix + QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
}

// Needs a signed-in user; the shift belongs to that user and to the session's branch.
Shift open_shift(Money opening_cash, const QString& notes) {
    if (!session().user_uuid || session().user_uuid->isEmpty())
        throw AppError(QStringLiteral("سجّل الدخول أولاً / Log in first"));
    require_not_negative(opening_cash);
    const QString user = *session().user_uuid;
    const QString branch = session_branch();
    const QString uuid = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        // Checked under the write lock the insert holds, so two tills
        // opening for one cashier at once end with one shift.
        if (!_open_shift_uuid(c, branch, user).isEmpty()) throw AppError(msg_already_open());
        const QString now = db::now_iso();
        const QString number = _next_shift_number(
            c, branch, clock_::today_local().toString(QStringLiteral("yyyyMMdd")));
        c.exec(QStringLiteral("INSERT INTO shifts (uuid, branch_uuid, user_uuid, shift_number,"
                              " opening_cash, status, notes, opened_at, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, ?, 'open', ?, ?, ?, ?)"),
               {uuid, branch, user, number, kept(opening_cash).to_double(), notes, now, now, now});
    });
    // Reread after commit so the caller gets the row as stored, user_name included.
    return *get_shift(uuid);
}

// Opening cash at currency places, plus cash kept, less cash refunds: opening 100, cash kept 450,
// cash refunds 20 give 530.
Money ShiftTotals::expected_cash(Money opening_cash) const {
    return checked_amounts([&] { return kept(opening_cash) + total_cash - cash_returns; });
}

// Every amount is summed in SQL as ten-thousandths and turned back with Money::from_units. Methods
// other than cash, card and credit fill no field here, yet their sales still count in total_sales.
ShiftTotals _compute_shift_totals(db::Conn& c, const QString& shift_uuid) {
    ShiftTotals t;
    const auto sales =
        c.query_one(QStringLiteral("SELECT count(*), ") + sql::sum_units("total_amount") +
                        QStringLiteral(" FROM sales") + sql::completed_of_shift(),
                    {shift_uuid});
    // An aggregate without GROUP BY always returns one row, so the dereference holds even for a
    // shift with no sales.
    t.sale_count = static_cast<int>(sales->integer(0));
    t.total_sales = Money::from_units(sales->integer(1));

    for (const db::Row& r : c.query(sql::payments_by_method(), {shift_uuid})) {
        const QString method = r.text(0);
        const Money amount = Money::from_units(r.integer(1));
        if (method == QLatin1String(sql::CASH))
            t.total_cash = amount;
        else if (method == QLatin1String("card"))
            t.total_card = amount;
        else if (method == QLatin1String("credit"))
            t.total_credit = amount;
    }

    // Also one aggregate row; refunds against sales voided later are already left out by the
    // query.
    const auto returns = c.query_one(sql::returns_of_shift(), {shift_uuid});
    t.return_count = static_cast<int>(returns->integer(0));
    t.total_returns = Money::from_units(returns->integer(1));
    t.cash_returns = Money::from_units(returns->integer(2));
    return t;
}

// Live figures on a fresh connection, outside any transaction; nothing is written.
ShiftTotals compute_shift_totals(const QString& shift_uuid) {
    db::Conn c = db::get_connection();
    return _compute_shift_totals(c, shift_uuid);
}

namespace {

// The figures frozen on the row by closing and by a correction.
QVariantList figures(const ShiftTotals& t) {
    // Order must match kSetFigures column for column, since both are spliced into the same
    // positional UPDATE.
    return {kept(t.total_sales).to_double(),
            kept(t.total_cash).to_double(),
            kept(t.total_card).to_double(),
            kept(t.total_credit).to_double(),
            kept(t.total_returns).to_double(),
            t.sale_count,
            t.return_count};
}

const QString kSetFigures = QStringLiteral(
    "total_sales = ?, total_cash = ?, total_card = ?, total_credit = ?, total_returns = ?,"
    " sale_count = ?, return_count = ?");

}  // namespace

// Counted and expected cash are both rounded to currency places before subtracting, so the stored
// difference is exact at that precision: counted 525 against expected 530 stores -5.
Shift close_shift(const QString& shift_uuid, Money counted_cash, const QString& notes) {
    require_not_negative(counted_cash);
    db::transaction([&](db::Conn& c) {
        const auto s = read_shift(c, shift_uuid);
        if (!s) throw AppError(msg_not_found());
        if (!s->is_open()) throw AppError(msg_already_closed());
        // Closing someone else's shift needs a manager; the role check throws inside the
        // transaction, which then writes nothing.
        if (s->user_uuid != session().user_uuid.value_or(QString()))
            session().require_role(QStringLiteral("manager"));
        const ShiftTotals t = _compute_shift_totals(c, shift_uuid);
        const Money expected = kept(t.expected_cash(s->opening_cash));
        const Money counted = kept(counted_cash);
        const Money difference = checked_amounts([&] { return counted - expected; });
        const QString now = db::now_iso();
        QVariantList params{counted.to_double(), expected.to_double(), difference.to_double()};
        params += figures(t);
        // Empty notes keep the stored ones through nullif and coalesce in the UPDATE.
        params += QVariantList{notes, now, now, shift_uuid};
        // Conditional on the shift still being open: a till that closed it a
        // moment ago leaves nothing to change here.
        const qint64 changed =
            c.exec(QStringLiteral(
                       "UPDATE shifts SET closing_cash = ?, expected_cash = ?, difference = ?, ") +
                       kSetFigures +
                       QStringLiteral(", status = 'closed', notes = coalesce(nullif(?, ''), notes),"
                                      " closed_at = ?, updated_at = ?, sync_status = 'pending'"
                                      " WHERE uuid = ? AND status = 'open'"),
                   params);
        // Zero rows means another till closed it after the read above.
        if (changed != 1) throw AppError(msg_already_closed());
    });
    return *get_shift(shift_uuid);
}

// Manager only. Totals are recomputed from the current sales, so any correction also refreshes the
// frozen figures and the expected cash from the new opening amount.
Shift edit_shift(const QString& shift_uuid, const ShiftEdit& edit) {
    session().require_role(QStringLiteral("manager"));
    if (edit.opening_cash) require_not_negative(*edit.opening_cash);
    if (edit.closing_cash) require_not_negative(*edit.closing_cash);
    Shift before;
    db::transaction([&](db::Conn& c) {
        const auto s = read_shift(c, shift_uuid);
        if (!s) throw AppError(msg_not_found());
        before = *s;
        // An open shift has no count or closing time yet, so neither may be corrected.
        if (s->is_open() && (edit.closing_cash || !edit.closed_at.isEmpty()))
            throw AppError(
                QStringLiteral("الوردية ما زالت مفتوحة: لا عدّ ولا وقت إغلاق لتعديله / The shift"
                               " is still open: it has no count or closing time to correct"));
        // Fields left unset keep their stored values, rounded again to currency places.
        const Money opening = kept(edit.opening_cash.value_or(s->opening_cash));
        const Money closing = kept(edit.closing_cash.value_or(s->closing_cash));
        const QString notes = edit.notes.value_or(s->notes);
        const QString opened_at =
            edit.opened_at.isEmpty() ? s->opened_at : checked_time(edit.opened_at);
        const QString closed_at =
            edit.closed_at.isEmpty() ? s->closed_at : checked_time(edit.closed_at);
        // Compared only when a valid closing time exists; an open shift's empty closed_at skips
        // it.
        if (!closed_at.isEmpty() && utc_timestamp(closed_at).isValid() &&
            utc_timestamp(closed_at) < utc_timestamp(opened_at))
            throw AppError(
                QStringLiteral("وقت الإغلاق قبل وقت الفتح / The closing time is before the"
                               " opening time"));

        const ShiftTotals t = _compute_shift_totals(c, shift_uuid);
        const Money expected = kept(t.expected_cash(opening));
        // An open shift keeps a difference of Money(); a closed one gets closing less the new
        // expected cash.
        const Money difference =
            s->is_open() ? Money() : checked_amounts([&] { return closing - expected; });
        QVariantList params{opening.to_double(), closing.to_double(), expected.to_double(),
                            difference.to_double()};
        params += figures(t);
        // The status read is bound last, for the WHERE status = ? guard.
        params += QVariantList{notes, opened_at, closed_at, db::now_iso(), shift_uuid, s->status};
        // The status read above is the status written against: a close that
        // slipped in between would find nothing to change.
        const qint64 changed =
            c.exec(QStringLiteral(
                       "UPDATE shifts SET opening_cash = ?, closing_cash = ?, expected_cash = ?,"
                       " difference = ?, ") +
                       kSetFigures +
                       QStringLiteral(", notes = ?, opened_at = ?, closed_at = ?, updated_at = ?,"
                                      " sync_status = 'pending' WHERE uuid = ? AND status = ?"),
                   params);
        // A status changed by a concurrent close leaves no row to update and surfaces as not
        // found.
        if (changed != 1) throw AppError(msg_not_found());
    });
    // The audit entry is written after the transaction commits, comparing the shift as read inside
    // it with the row reread here.
    const Shift after = *get_shift(shift_uuid);
    const auto values = [](const Shift& s) {
        return QVariantMap{{QStringLiteral("opening_cash"), s.opening_cash.to_double()},
                           {QStringLiteral("closing_cash"), s.closing_cash.to_double()},
                           {QStringLiteral("expected_cash"), s.expected_cash.to_double()},
                           {QStringLiteral("difference"), s.difference.to_double()},
                           {QStringLiteral("opened_at"), s.opened_at},
                           {QStringLiteral("closed_at"), s.closed_at},
                           {QStringLiteral("notes"), s.notes}};
    };
    audit::log_action({.action = QStringLiteral("edit_shift"),
                       .table_name = QStringLiteral("shifts"),
                       .record_uuid = shift_uuid,
                       .description = QStringLiteral("تعديل وردية ") + after.shift_number +
                                      QStringLiteral(" بواسطة المدير"),
                       .old_values = values(before),
                       .new_values = values(after),
                       .severity = QString::fromLatin1(audit::SEVERITY_WARNING)});
    return after;
}

std::optional<Shift> get_shift(const QString& shift_uuid) {
    db::Conn c = db::get_connection();
    return read_shift(c, shift_uuid);
}

// Open and closed shifts alike, newest opened first; a negative limit becomes 0 and returns an
// empty list.
QList<Shift> list_shifts(const std::optional<QString>& branch_uuid, int limit) {
    const QString branch = branch_uuid ? *branch_uuid : session_branch();
    db::Conn c = db::get_connection();
    QList<Shift> out;
    for (const db::Row& r :
         c.query(kSelectShift +
                     QStringLiteral(" WHERE s.branch_uuid = ? AND coalesce(s.is_deleted, 0) = 0"
                                    " ORDER BY s.opened_at DESC, s.rowid DESC LIMIT ?"),
                 {branch, std::max(0, limit)}))
        out.append(Shift::from_row(r));
    return out;
}

}  // namespace shifts
