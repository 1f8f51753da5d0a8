/*
 * Keeps cash-drawer sessions and their movements in cash_sessions and cash_movements. open_session
 * creates a session, and _add_movement adds in/out movements to it, either from the event handlers
 * or through add_expense, add_deposit and add_withdrawal. close_session stores the counted cash
 * next to the expected amount from _expected_cash. Amounts are rounded with kept and combined
 * inside checked_amounts. SQL sums come back in integer units via the shifts::sql helpers and
 * Money::from_units. Writes that depend on a session's state re-check it in the WHERE clause of
 * the same INSERT or UPDATE. Functions whose names start with an underscore use the caller's
 * connection, so they run inside its transaction.
 */
#include "modules/treasury/treasury.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/money/checked.h"
#include "core/records.h"
#include "core/session/session.h"
#include "modules/shifts/shift_sql.h"
#include "modules/shifts/shifts.h"

#include <QTimeZone>

#include <algorithm>

namespace treasury {
namespace {

// Role required by every write here except automatic bookings, and by the session and movement
// listings.
const QString kManager = QStringLiteral("manager");

QString msg_already_open() { return QStringLiteral("يوجد جلسة مفتوحة بالفعل — أغلقها أولاً"); }
QString msg_not_found() { return QStringLiteral("الجلسة غير موجودة"); }
QString msg_closed() { return QStringLiteral("الجلسة مغلقة بالفعل"); }
QString msg_negative() {
    return QStringLiteral("لا يمكن أن يكون المبلغ سالباً / An amount cannot be negative");
}

struct TypeInfo {
    const char* type;
    const char16_t* label;
    const char16_t* icon;
};

// Display label and icon per known movement type; unknown types fall back in movement_label and
// movement_icon.
const TypeInfo kTypes[] = {
    {MOV_SALE, u"مبيعة نقدية", u"🛒"},    {MOV_RETURN, u"مرتجع", u"↩️"},
    {MOV_DEBT_COLLECT, u"تحصيل دين", u"💳"}, {MOV_EXPENSE, u"مصروف", u"📤"},
    {MOV_DEPOSIT, u"إيداع", u"📥"},          {MOV_WITHDRAWAL, u"سحب", u"💸"},
};

// Linear search; nullptr when the type is not in the table.
const TypeInfo* type_info(const QString& type) {
    for (const TypeInfo& t : kTypes)
        if (type == QLatin1String(t.type)) return &t;
    return nullptr;
}

Money kept(Money amount) { return amount.rounded(AMOUNT_DECIMALS); }

// nullopt becomes an invalid QVariant, so a session not yet closed reports no value rather than 0.
QVariant optional_money(const std::optional<Money>& m) {
    return m ? QVariant(m->to_double()) : QVariant();
}

// Keeps NULL apart from zero: the closing figures stay empty until the session is closed.
std::optional<Money> money_or_none(const db::Row& row, const QString& column) {
    if (row.is_null(column)) return std::nullopt;
    return rowread::money(row, column);
}

QString session_user() { return session().user_uuid.value_or(QString()); }

// A manual movement: checked, then written under the write lock.
QString manual_movement(const QString& session_uuid, Money amount, NewMovement m) {
    // The role is checked before the amount, so an unauthorised caller gets the role error
    // whatever it passes.
    session().require_role(kManager);
    // Checked after rounding, so an amount that rounds to zero is refused here rather than
    // silently skipped by _add_movement.
    if (kept(amount) <= Money()) throw AppError(msg_amount_not_positive());
    m.amount = amount;
    // The unrounded amount is passed on; _add_movement rounds it again and writes in a transaction
    // of its own.
    return add_movement(session_uuid, m);
}

QDateTime utc_time(const QString& text) {
    // Only the first 19 characters are parsed, dropping fractional seconds and any offset suffix;
    // the result is then read as UTC. Text in another shape gives an invalid time.
    QDateTime t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (t.isValid()) t.setTimeZone(QTimeZone::utc());
    return t;
}

}  // namespace

std::optional<CashSession> _read_session(db::Conn& c, const QString& uuid) {
    const auto row =
        c.query_one(QStringLiteral("SELECT * FROM cash_sessions WHERE uuid = ?"), {uuid});
    if (!row) return std::nullopt;
    return CashSession::from_row(*row);
}

QString msg_amount_not_positive() { return QStringLiteral("المبلغ يجب أن يكون أكبر من صفر"); }

QString movement_label(const QString& movement_type) {
    const TypeInfo* t = type_info(movement_type);
    // Unknown types show their raw name.
    return t ? QString::fromUtf16(t->label) : movement_type;
}

QString movement_icon(const QString& movement_type) {
    const TypeInfo* t = type_info(movement_type);
    return t ? QString::fromUtf16(t->icon) : QStringLiteral("💰");
}

// The three closing figures stay nullopt until a close writes them.
CashSession CashSession::from_row(const db::Row& row) {
    using namespace rowread;
    CashSession s;
    s.uuid = text(row, QStringLiteral("uuid"));
    s.cashier_uuid = text(row, QStringLiteral("cashier_uuid"));
    s.cashier_name = text(row, QStringLiteral("cashier_name"));
    s.branch_uuid = text(row, QStringLiteral("branch_uuid"));
    s.shift_uuid = text(row, QStringLiteral("shift_uuid"));
    s.opening_balance = money(row, QStringLiteral("opening_balance"));
    s.closing_balance = money_or_none(row, QStringLiteral("closing_balance"));
    s.expected_balance = money_or_none(row, QStringLiteral("expected_balance"));
    s.difference = money_or_none(row, QStringLiteral("difference"));
    s.status = text(row, QStringLiteral("status"), QStringLiteral("open"));
    // An empty status as well as a missing one counts as open.
    if (s.status.isEmpty()) s.status = QStringLiteral("open");
    s.opened_at = text(row, QStringLiteral("opened_at"));
    s.closed_at = text(row, QStringLiteral("closed_at"));
    s.notes = text(row, QStringLiteral("notes"));
    return s;
}

// An invalid time, or a close before the open, shows a dash. Example: opened 08:00, now 10:30 the
// next day, gives 1590 minutes: 1 day, 1590 / 60 % 24 = 2 hours and 30 minutes.
QString CashSession::duration(const QDateTime& now_utc) const {
    const QDateTime from = utc_time(opened_at);
    const QDateTime to = closed_at.isEmpty() ? now_utc : utc_time(closed_at);
    if (!from.isValid() || !to.isValid() || to < from) return QStringLiteral("—");
    const qint64 minutes = from.secsTo(to) / 60;
    const qint64 days = minutes / (24 * 60);
    const qint64 hours = minutes / 60 % 24;
    const QString time = QStringLiteral("%1س %2د").arg(hours).arg(minutes % 60);
    // Whole days are shown: a session forgotten overnight must not read as
    // a short one.
    return days > 0 ? QStringLiteral("%1ي ").arg(days) + time : time;
}

CashMovement CashMovement::from_row(const db::Row& row) {
    using namespace rowread;
    CashMovement m;
    m.uuid = text(row, QStringLiteral("uuid"));
    m.session_uuid = text(row, QStringLiteral("session_uuid"));
    m.movement_type = text(row, QStringLiteral("movement_type"));
    m.amount = money(row, QStringLiteral("amount"));
    // A missing direction reads as incoming.
    m.direction = text(row, QStringLiteral("direction"), QString::fromLatin1(DIR_IN));
    m.category_uuid = text(row, QStringLiteral("category_uuid"));
    m.category_name = text(row, QStringLiteral("category_name"));
    m.reference_uuid = text(row, QStringLiteral("reference_uuid"));
    m.reference_type = text(row, QStringLiteral("reference_type"));
    m.description = text(row, QStringLiteral("description"));
    m.created_by = text(row, QStringLiteral("created_by"));
    m.created_at = text(row, QStringLiteral("created_at"));
    return m;
}

// The steps run in order: role, login, negative check, rounding with overflow check, branch
// (falling back to the main branch), then the cashier's name. Opening for someone else needs an
// active, undeleted user. The uuid is made before the transaction and is returned only if the
// insert succeeds.
QString open_session(Money opening_balance, const QString& notes, const QString& shift_uuid,
                     const QString& cashier_uuid) {
    session().require_role(kManager);
    const QString self = session_user();
    if (self.isEmpty()) throw AppError(QStringLiteral("سجّل الدخول أولاً / Log in first"));
    if (opening_balance < Money()) throw AppError(msg_negative());
    const Money opening = checked_amounts([&] { return kept(opening_balance); });
    QString branch = session().branch_uuid.value_or(QString());
    if (branch.isEmpty()) branch = QString::fromLatin1(config::MAIN_BRANCH_UUID);
    const QString user = cashier_uuid.isEmpty() ? self : cashier_uuid;
    QString name;
    if (user == self) {
        name = session().user ? session().user->full_name : QString();
    } else {
        const auto row = db::get_connection().query_one(
            QStringLiteral("SELECT full_name FROM users WHERE uuid = ? AND is_active = 1"
                           " AND coalesce(is_deleted, 0) = 0"),
            {user});
        if (!row) throw AppError(QStringLiteral("المستخدم غير موجود / No such user"));
        name = row->text(0);
    }
    if (name.isEmpty()) name = QStringLiteral("Unknown");

    const QString uuid = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        // Without an explicit shift, the open shift of this branch and cashier is linked.
        const QString shift =
            shift_uuid.isEmpty() ? shifts::_open_shift_uuid(c, branch, user) : shift_uuid;
        // Checked and written under the write lock: two tills opening for one
        // user at once end with one session.
        const qint64 added = c.exec(
            QStringLiteral("INSERT INTO cash_sessions (uuid, cashier_uuid, cashier_name,"
                           " branch_uuid, shift_uuid, opening_balance, status, opened_at, notes)"
                           " SELECT ?, ?, ?, ?, ?, ?, 'open', ?, ?"
                           " WHERE NOT EXISTS (SELECT 1 FROM cash_sessions"
                           "  WHERE cashier_uuid = ? AND status = 'open')"),
            {uuid, user, name, branch, db::fk(shift), opening.to_double(), db::now_iso(), notes,
             user});
        // No row inserted means the cashier already has an open session.
        if (added != 1) throw AppError(msg_already_open());
    });
    return uuid;
}

// Movements that are not "in" are subtracted, and no movements give a net of 0. Example: opening
// 100, in 50, out 20 gives 130.
Money _expected_cash(db::Conn& c, const QString& session_uuid, Money opening) {
    const qint64 net = c.scalar(QStringLiteral("SELECT coalesce(sum(CASE WHEN direction = 'in'"
                                               " THEN %1 ELSE -%1 END), 0)"
                                               " FROM cash_movements WHERE session_uuid = ?")
                                    .arg(shifts::sql::units("amount")),
                                {session_uuid})
                           .toLongLong();
    return checked_amounts([&] { return opening + Money::from_units(net); });
}

// Expected cash and the status change share one transaction, so every movement written before it
// is counted, and _add_movement refuses any written after it. diff = actual − expected: counting
// 125 against 130 stores −5.
CloseResult close_session(const QString& session_uuid, Money actual_cash, const QString& notes) {
    session().require_role(kManager);
    if (actual_cash < Money()) throw AppError(msg_negative());
    const Money actual = checked_amounts([&] { return kept(actual_cash); });
    return db::transaction([&](db::Conn& c) {
        const auto s = _read_session(c, session_uuid);
        if (!s) throw AppError(msg_not_found());
        if (!s->is_open()) throw AppError(msg_closed());
        CloseResult r;
        r.opening = s->opening_balance;
        r.expected = _expected_cash(c, session_uuid, s->opening_balance);
        r.actual = actual;
        r.diff = checked_amounts([&] { return actual - r.expected; });
        const qint64 changed = c.exec(
            QStringLiteral("UPDATE cash_sessions SET closing_balance = ?, expected_balance = ?,"
                           " difference = ?, status = 'closed', closed_at = ?, notes = ?"
                           " WHERE uuid = ? AND status = 'open'"),
            {r.actual.to_double(), r.expected.to_double(), r.diff.to_double(), db::now_iso(), notes,
             session_uuid});
        // The conditional UPDATE catches a session closed by another till between the read and the
        // write.
        if (changed != 1) throw AppError(msg_closed());
        return r;
    });
}

// Sessions of prefer_shift come first: the comparison gives 1 for a match and 0 or NULL otherwise,
// with NULL read as 0. Then the newest opened, with rowid breaking ties. An empty cashier returns
// nothing without a query.
std::optional<CashSession> _open_session(db::Conn& c, const QString& cashier_uuid,
                                         const QString& prefer_shift) {
    if (cashier_uuid.isEmpty()) return std::nullopt;
    const auto row = c.query_one(
        QStringLiteral("SELECT * FROM cash_sessions WHERE cashier_uuid = ? AND status = 'open'"
                       " ORDER BY coalesce(shift_uuid = ?, 0) DESC, opened_at DESC, rowid DESC"
                       " LIMIT 1"),
        {cashier_uuid, prefer_shift});
    if (!row) return std::nullopt;
    return CashSession::from_row(*row);
}

std::optional<CashSession> get_open_session(const QString& cashier_uuid,
                                            const QString& prefer_shift) {
    db::Conn c = db::get_connection();
    // An empty cashier means the logged-in user.
    return _open_session(c, cashier_uuid.isEmpty() ? session_user() : cashier_uuid, prefer_shift);
}

std::optional<CashSession> get_session(const QString& session_uuid) {
    db::Conn c = db::get_connection();
    return _read_session(c, session_uuid);
}

QList<CashSession> list_sessions(int limit, int offset) {
    session().require_role(kManager);
    QList<CashSession> out;
    for (const db::Row& r :
         db::get_connection().query(QStringLiteral("SELECT * FROM cash_sessions"
                                                   " ORDER BY opened_at DESC, rowid DESC"
                                                   " LIMIT ? OFFSET ?"),
                                    {std::max(0, limit), std::max(0, offset)}))
        out.append(CashSession::from_row(r));
    return out;
}

QString _add_movement(db::Conn& c, const QString& session_uuid, const NewMovement& m) {
    // The direction is checked first, because _expected_cash subtracts anything not "in". The
    // message quotes at most 20 characters of the bad value.
    if (m.direction != QLatin1String(DIR_IN) && m.direction != QLatin1String(DIR_OUT))
        throw AppError(QStringLiteral("اتجاه حركة غير معروف / Unknown direction: ") +
                       m.direction.left(20));
    const Money amount = checked_amounts([&] { return kept(m.amount); });
    // An amount not above zero after rounding writes nothing and returns empty; the sale handler
    // relies on this for cash lines zeroed by the change.
    if (amount <= Money()) return {};
    const QString uuid = db::new_uuid();
    // Written only while the session is open, under the caller's write lock:
    // nothing lands in a session another till has just closed.
    const qint64 added = c.exec(
        QStringLiteral("INSERT INTO cash_movements (uuid, session_uuid, movement_type, amount,"
                       " direction, category_uuid, category_name, reference_uuid, reference_type,"
                       " description, created_by, created_at)"
                       " SELECT ?, uuid, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? FROM cash_sessions"
                       " WHERE uuid = ? AND status = 'open'"),
        {uuid, m.movement_type, amount.to_double(), m.direction, db::fk(m.category_uuid),
         m.category_name, db::fk(m.reference_uuid), db::fk(m.reference_type), m.description,
         db::fk(session_user()), db::now_iso(), session_uuid});
    // No row written: a missing session and a closed one are told apart for the message.
    if (added != 1) {
        if (!_read_session(c, session_uuid)) throw AppError(msg_not_found());
        throw AppError(msg_closed());
    }
    return uuid;
}

// For callers without a transaction of their own.
QString add_movement(const QString& session_uuid, const NewMovement& m) {
    return db::transaction([&](db::Conn& c) { return _add_movement(c, session_uuid, m); });
}

QString add_expense(const QString& session_uuid, Money amount, const QString& category_uuid,
                    const QString& category_name, const QString& description) {
    return manual_movement(session_uuid, amount,
                           {.movement_type = QString::fromLatin1(MOV_EXPENSE),
                            .direction = QString::fromLatin1(DIR_OUT),
                            .category_uuid = category_uuid,
                            .category_name = category_name,
                            .description = description});
}

QString add_deposit(const QString& session_uuid, Money amount, const QString& description) {
    return manual_movement(session_uuid, amount,
                           {.movement_type = QString::fromLatin1(MOV_DEPOSIT),
                            .direction = QString::fromLatin1(DIR_IN),
                            .description = description});
}

QString add_withdrawal(const QString& session_uuid, Money amount, const QString& description) {
    return manual_movement(session_uuid, amount,
                           {.movement_type = QString::fromLatin1(MOV_WITHDRAWAL),
                            .direction = QString::fromLatin1(DIR_OUT),
                            .description = description});
}

QList<CashMovement> list_movements(const QString& session_uuid, int limit, int offset,
                                   bool newest_first) {
    session().require_role(kManager);
    // Only one of two keywords is put into the SQL, and rowid keeps the order stable when
    // created_at values are equal.
    const QString order = newest_first ? QStringLiteral("DESC") : QStringLiteral("ASC");
    QList<CashMovement> out;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT * FROM cash_movements WHERE session_uuid = ?"
                            " ORDER BY created_at %1, rowid %1 LIMIT ? OFFSET ?")
                 .arg(order),
             {session_uuid, std::max(0, limit), std::max(0, offset)}))
        out.append(CashMovement::from_row(r));
    return out;
}

// Unlike list_movements, no role is required.
int count_movements(const QString& session_uuid) {
    return db::get_connection()
        .scalar(QStringLiteral("SELECT count(*) FROM cash_movements WHERE session_uuid = ?"),
                {session_uuid})
        .toInt();
}

std::optional<SessionSummary> session_summary(const QString& session_uuid) {
    db::Conn c = db::get_connection();
    const auto s = _read_session(c, session_uuid);
    if (!s) return std::nullopt;
    SessionSummary out;
    out.opening = s->opening_balance;
    out.status = s->status;
    out.actual = s->closing_balance;
    out.difference = s->difference;
    // One row per type and direction pair, summed in integer units.
    const db::Rows rows = c.query(QStringLiteral("SELECT movement_type, direction, %1"
                                                 " FROM cash_movements WHERE session_uuid = ?"
                                                 " GROUP BY movement_type, direction")
                                      .arg(shifts::sql::sum_units("amount")),
                                  {session_uuid});
    checked_amounts([&] {
        for (const db::Row& r : rows) {
            const QString type = r.text(0);
            const bool in = r.text(1) == QLatin1String(DIR_IN);
            const Money amount = Money::from_units(r.integer(2));
            (in ? out.total_in : out.total_out) += amount;
            Money* named = nullptr;
            if (in && type == QLatin1String(MOV_SALE)) named = &out.sales;
            if (in && type == QLatin1String(MOV_DEBT_COLLECT)) named = &out.collected;
            if (in && type == QLatin1String(MOV_DEPOSIT)) named = &out.deposits;
            if (!in && type == QLatin1String(MOV_RETURN)) named = &out.returns;
            if (!in && type == QLatin1String(MOV_EXPENSE)) named = &out.expenses;
            if (!in && type == QLatin1String(MOV_WITHDRAWAL)) named = &out.withdrawals;
            if (named) *named += amount;
        }
        // Every movement counts, whatever its type: the expected cash is the
        // one the close stores.
        out.expected = out.opening + out.total_in - out.total_out;
    });
    return out;
}

QVariantMap get_session_summary(const QString& session_uuid) {
    const auto s = session_summary(session_uuid);
    // A missing session gives an empty map.
    if (!s) return {};
    return {
        {QStringLiteral("session"), session_uuid},
        {QStringLiteral("opening"), s->opening.to_double()},
        {QStringLiteral("sales"), s->sales.to_double()},
        {QStringLiteral("returns"), s->returns.to_double()},
        {QStringLiteral("collected"), s->collected.to_double()},
        {QStringLiteral("deposits"), s->deposits.to_double()},
        {QStringLiteral("expenses"), s->expenses.to_double()},
        {QStringLiteral("withdrawals"), s->withdrawals.to_double()},
        {QStringLiteral("total_in"), s->total_in.to_double()},
        {QStringLiteral("total_out"), s->total_out.to_double()},
        {QStringLiteral("expected"), s->expected.to_double()},
        {QStringLiteral("actual"), optional_money(s->actual)},
        {QStringLiteral("difference"), optional_money(s->difference)},
        {QStringLiteral("status"), s->status},
    };
}

QList<ExpenseCategory> list_expense_categories() {
    QList<ExpenseCategory> out;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT uuid, name_ar, coalesce(nullif(icon, ''), '💰') AS icon,"
                            " coalesce(sort_order, 0) AS sort_order FROM expense_categories"
                            " WHERE is_active = 1 ORDER BY sort_order, rowid")))
        out.append({r.text(0), r.text(1), r.text(2), static_cast<int>(r.integer(3))});
    return out;
}

QString add_expense_category(const QString& name_ar, const QString& icon) {
    session().require_role(kManager);
    // The name is trimmed first, so a name of only spaces is refused.
    const QString name = name_ar.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("اسم الفئة مطلوب / The category needs a name"));
    const QString uuid = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        // The next sort order is read and written in one statement: max + 1, or 0 for the first
        // category.
        c.exec(QStringLiteral("INSERT INTO expense_categories (uuid, name_ar, icon, is_active,"
                              " sort_order, created_at)"
                              " SELECT ?, ?, ?, 1, coalesce(max(sort_order) + 1, 0), ?"
                              " FROM expense_categories"),
               {uuid, name, icon.isEmpty() ? QStringLiteral("💰") : icon, db::now_iso()});
    });
    return uuid;
}

QList<ExpenseTotal> expenses_by_category() {
    session().require_role(kManager);
    QList<ExpenseTotal> out;
    // Totals cover every session, open or closed. Expenses without a category are grouped under an
    // empty name; the largest total comes first, then by name.
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT coalesce(category_name, '') AS name, count(*), %1 AS total"
                            " FROM cash_movements WHERE movement_type = 'expense'"
                            " GROUP BY name ORDER BY total DESC, name")
                 .arg(shifts::sql::sum_units("amount"))))
        out.append({r.text(0), static_cast<int>(r.integer(1)), Money::from_units(r.integer(2))});
    return out;
}

TreasurySummary get_treasury_summary() {
    db::Conn c = db::get_connection();
    TreasurySummary out;
    // Every open session's expected cash is added up, with one sum query per session.
    for (const db::Row& r : c.query(QStringLiteral(
             "SELECT uuid, opening_balance FROM cash_sessions WHERE status = 'open'"))) {
        ++out.open_sessions;
        const Money expected =
            _expected_cash(c, r.text(0), rowread::money(r, QStringLiteral("opening_balance")));
        out.total_cash = checked_amounts([&] { return out.total_cash + expected; });
    }
    return out;
}

}  // namespace treasury
