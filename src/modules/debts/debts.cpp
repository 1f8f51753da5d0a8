/*
 * Records, pays, cancels and reads debts owed by customers (receivable) and to suppliers
 * (payable), together with their payments. Each write checks the session's role, then rounds and
 * validates its input. It then does all its database reads and writes inside one db::transaction
 * call. Logging, bus events and cash booking come only after that call returns. A debt row keeps
 * its original, paid and remaining amounts, plus a status that status_for() derives from them;
 * payments are separate rows in debt_payments that point at the debt by uuid. The reads open their
 * own connection, and the sums are made in Money rather than in SQL.
 */
#include "modules/debts/debts.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/events/events.h"
#include "core/money/checked.h"
#include "core/records.h"
#include "core/session/session.h"
#include "core/text/fold.h"
#include "core/text/names.h"
#include "modules/audit/audit.h"
#include "modules/treasury/subscribers.h"

namespace debts {
namespace {

// The one role that create_debt, pay_debt and cancel_debt each require through
// session().require_role.
const QString kManager = QStringLiteral("manager");

// The texts thrown as AppError; most give the Arabic first and the English after a slash.
QString msg_not_found() { return QStringLiteral("الدين غير موجود"); }
QString msg_name_required() {
    return QStringLiteral("اسم صاحب الدين مطلوب / The debt needs a name");
}
QString msg_amount_not_positive() { return QStringLiteral("المبلغ يجب أن يكون أكبر من صفر"); }
QString msg_paid_negative() {
    return QStringLiteral(
        "المبلغ المدفوع لا يمكن أن يكون سالباً / The amount paid cannot be negative");
}
QString msg_paid_above_total() {
    return QStringLiteral(
        "المبلغ المدفوع أكبر من مبلغ الدين / The amount paid is more than the debt");
}
QString msg_bad_type() { return QStringLiteral("نوع الدين غير معروف / Unknown kind of debt"); }
QString msg_bad_method() {
    return QStringLiteral("طريقة الدفع غير معروفة / Unknown payment method");
}
QString msg_bad_due_date() {
    return QStringLiteral(
        "تاريخ الاستحقاق غير صالح (yyyy-MM-dd) / The due date is not a date (yyyy-MM-dd)");
}
QString msg_party_missing() {
    return QStringLiteral("صاحب الدين غير موجود / No such customer or supplier");
}
QString msg_not_outstanding() {
    return QStringLiteral("هذا الدين مسدد أو ملغى / This debt is already settled or cancelled");
}
QString msg_above_remaining(Money remaining) {
    // The remaining amount is shown with AMOUNT_DECIMALS decimals; the repeated %1 puts it into
    // both language halves.
    const QString r = remaining.text(AMOUNT_DECIMALS);
    return QStringLiteral(
               "المبلغ أكبر من المتبقي على الدين (%1) / The amount is more than what is"
               " still owed (%1)")
        .arg(r);
}

// Amounts are rounded to AMOUNT_DECIMALS before they are checked and stored, so the comparisons
// with zero and with the total see exactly the value that is written.
Money kept(Money amount) { return amount.rounded(AMOUNT_DECIMALS); }

// Empty when the session has no user; it is passed through db::fk for created_by.
QString session_user() { return session().user_uuid.value_or(QString()); }

bool is_type(const QString& t) {
    return t == QLatin1String(RECEIVABLE) || t == QLatin1String(PAYABLE);
}

// These four are the only methods pay_debt accepts; the first payment made in create_debt is
// always cash.
bool is_method(const QString& m) {
    for (const char* known : {METHOD_CASH, METHOD_BANK, METHOD_CHEQUE, METHOD_CARD})
        if (m == QLatin1String(known)) return true;
    return false;
}

// Settled comes first: a remaining amount at or below zero means paid, whatever was paid.
// Otherwise any payment means partial, and none means open. For example, paid 40 with 60 remaining
// gives partial; paid 0 with 100 remaining gives open; paid 100 with 0 remaining gives paid.
QString status_for(Money paid, Money remaining) {
    if (remaining <= Money()) return QString::fromLatin1(STATUS_PAID);
    if (paid > Money()) return QString::fromLatin1(STATUS_PARTIAL);
    return QString::fromLatin1(STATUS_OPEN);
}

// The local date as yyyy-MM-dd. Stored due dates are compared with it as text, and in this form
// text order matches date order.
QString today_text() { return clock_::today_local().toString(Qt::ISODate); }

// Runs on the caller's connection, so inside pay_debt and cancel_debt it reads within their
// transaction. It returns paid and cancelled debts too, and nullopt only when no row has the uuid.
std::optional<Debt> debt_in(db::Conn& c, const QString& uuid) {
    const auto row = c.query_one(QStringLiteral("SELECT * FROM debts WHERE uuid = ?"), {uuid});
    if (!row) return std::nullopt;
    return Debt::from_row(*row);
}

// Writes one payment row with a fresh uuid, the amount as a double and created_by taken from the
// session. It returns the new uuid so the caller can announce the payment; callers run it inside
// the same transaction that updates the debt.
QString insert_payment(db::Conn& c, const QString& debt_uuid, Money amount, const QString& method,
                       const QString& notes, const QString& at) {
    const QString uuid = db::new_uuid();
    c.exec(QStringLiteral("INSERT INTO debt_payments (uuid, debt_uuid, amount, method, notes,"
                          " created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {uuid, debt_uuid, amount.to_double(), method, notes, db::fk(session_user()), at});
    return uuid;
}

// What announce_payment needs about a payment written in a transaction; in create_debt, an empty
// payment_uuid means no first payment was made.
struct Paid {
    QString payment_uuid;
    Money amount;
    QString method;
    QString at;
};

// After the commit: the cash into the drawer, then the books hear of it.
void announce_payment(const Debt& d, const Paid& p) {
    // Only cash collected on a receivable goes to the treasury. A supplier payment, or a
    // collection by bank, cheque or card, is announced on the bus but not booked.
    if (d.is_receivable() && p.method == QLatin1String(METHOD_CASH))
        treasury::book_debt_collection(d.uuid, p.amount, d.party_name);
    bus().emit(QString::fromLatin1(EVENT_PAYMENT),
               {{QStringLiteral("payment_uuid"), p.payment_uuid},
                {QStringLiteral("debt_uuid"), d.uuid},
                {QStringLiteral("debt_type"), d.debt_type},
                {QStringLiteral("party_uuid"), d.party_uuid},
                {QStringLiteral("party_name"), d.party_name},
                {QStringLiteral("amount"), p.amount.to_double()},
                {QStringLiteral("method"), p.method},
                {QStringLiteral("created_at"), p.at}},
               session().user_uuid);
}

// An empty party uuid skips the check, so a debt can name its party by text alone. Otherwise the
// party must exist undeleted in customers for a receivable, or in suppliers for any other type.
// The check throws inside the transaction, so the insert never runs.
void check_party(db::Conn& c, const QString& party_uuid, const QString& type) {
    if (party_uuid.isEmpty()) return;
    const QString sql =
        type == QLatin1String(RECEIVABLE)
            ? QStringLiteral("SELECT 1 FROM customers WHERE uuid = ? AND is_deleted = 0")
            : QStringLiteral("SELECT 1 FROM suppliers WHERE uuid = ? AND is_deleted = 0");
    if (!c.query_one(sql, {party_uuid})) throw AppError(msg_party_missing());
}

}  // namespace

// The second argument of r.text is the fallback, so a row without a type reads as receivable and
// one without a status reads as open. Amounts are read through rowread::money.
Debt Debt::from_row(const db::Row& r) {
    Debt d;
    d.uuid = r.text(QStringLiteral("uuid"));
    d.debt_type = r.text(QStringLiteral("debt_type"), QString::fromLatin1(RECEIVABLE));
    d.party_uuid = r.text(QStringLiteral("party_uuid"));
    d.party_name = r.text(QStringLiteral("party_name"));
    d.party_phone = r.text(QStringLiteral("party_phone"));
    d.sale_uuid = r.text(QStringLiteral("sale_uuid"));
    d.original_amount = rowread::money(r, QStringLiteral("original_amount"));
    d.paid_amount = rowread::money(r, QStringLiteral("paid_amount"));
    d.remaining_amount = rowread::money(r, QStringLiteral("remaining_amount"));
    d.due_date = r.text(QStringLiteral("due_date"));
    d.status = r.text(QStringLiteral("status"), QString::fromLatin1(STATUS_OPEN));
    d.notes = r.text(QStringLiteral("notes"));
    d.branch_uuid = r.text(QStringLiteral("branch_uuid"));
    d.created_by = r.text(QStringLiteral("created_by"));
    d.created_at = r.text(QStringLiteral("created_at"));
    d.updated_at = r.text(QStringLiteral("updated_at"));
    return d;
}

bool Debt::is_outstanding() const {
    return status == QLatin1String(STATUS_OPEN) || status == QLatin1String(STATUS_PARTIAL);
}

// Compares the ISO due-date text with today's date, so a debt due today is not yet overdue, a debt
// with no due date never is, and paid or cancelled debts never are.
bool Debt::is_overdue(const QDate& today) const {
    return is_outstanding() && !due_date.isEmpty() && due_date < today.toString(Qt::ISODate);
}

// Leaves out the branch, created_by and updated_at; the amounts go out as doubles.
QVariantMap Debt::to_map() const {
    return {{QStringLiteral("uuid"), uuid},
            {QStringLiteral("debt_type"), debt_type},
            {QStringLiteral("party_uuid"), party_uuid},
            {QStringLiteral("party_name"), party_name},
            {QStringLiteral("party_phone"), party_phone},
            {QStringLiteral("sale_uuid"), sale_uuid},
            {QStringLiteral("original_amount"), original_amount.to_double()},
            {QStringLiteral("paid_amount"), paid_amount.to_double()},
            {QStringLiteral("remaining_amount"), remaining_amount.to_double()},
            {QStringLiteral("due_date"), due_date},
            {QStringLiteral("status"), status},
            {QStringLiteral("notes"), notes},
            {QStringLiteral("created_at"), created_at}};
}

DebtPayment DebtPayment::from_row(const db::Row& r) {
    DebtPayment p;
    p.uuid = r.text(QStringLiteral("uuid"));
    p.debt_uuid = r.text(QStringLiteral("debt_uuid"));
    p.amount = rowread::money(r, QStringLiteral("amount"));
    // A payment row without a method reads as cash.
    p.method = r.text(QStringLiteral("method"), QString::fromLatin1(METHOD_CASH));
    p.notes = r.text(QStringLiteral("notes"));
    p.created_by = r.text(QStringLiteral("created_by"));
    p.created_at = r.text(QStringLiteral("created_at"));
    return p;
}

QVariantMap DebtPayment::to_map() const {
    return {{QStringLiteral("created_at"), created_at},
            {QStringLiteral("method"), method},
            {QStringLiteral("amount"), amount.to_double()},
            {QStringLiteral("notes"), notes}};
}

// The order is: role, cleaned name, type, rounded amounts and due date are checked first;
// remaining and status are computed before the transaction; the debt row and any first payment are
// inserted inside it; then the created event fires, followed by the payment announcement. It
// returns the new debt's uuid.
QString create_debt(const NewDebt& in) {
    session().require_role(kManager);
    // Direction controls in a name would reorder what is printed beside it.
    const QString name = text::clean_name(in.party_name);
    if (name.isEmpty()) throw AppError(msg_name_required());
    if (!is_type(in.debt_type)) throw AppError(msg_bad_type());
    // Rounded before the checks, so an amount that rounds to zero is rejected as not positive.
    const Money amount = kept(in.amount);
    const Money paid_now = kept(in.paid_now);
    if (amount <= Money()) throw AppError(msg_amount_not_positive());
    if (paid_now < Money()) throw AppError(msg_paid_negative());
    // A paid_now equal to the amount is allowed and creates the debt already paid: an amount of
    // 100 with 100 paid gives remaining 0, status paid and a cash payment row of 100.
    if (paid_now > amount) throw AppError(msg_paid_above_total());
    const QString due = in.due_date.trimmed();
    // Must be exactly 10 characters and a valid ISO date, so a form without leading zeros, or a
    // day past the end of its month, is rejected; an empty due date means none.
    if (!due.isEmpty() && (due.size() != 10 || !QDate::fromString(due, Qt::ISODate).isValid()))
        throw AppError(msg_bad_due_date());

    const Money remaining = checked_amounts([&] { return amount - paid_now; });
    Debt d;
    d.uuid = db::new_uuid();
    d.debt_type = in.debt_type;
    d.party_uuid = in.party_uuid.trimmed();
    d.party_name = name;
    d.status = status_for(paid_now, remaining);
    // One timestamp serves as created_at, updated_at and the first payment's time, so all three
    // match exactly.
    const QString now = db::now_iso();
    Paid first;
    // The party check, the debt insert and the first payment commit together or not at all.
    db::transaction([&](db::Conn& c) {
        check_party(c, d.party_uuid, d.debt_type);
        c.exec(
            QStringLiteral(
                "INSERT INTO debts (uuid, debt_type, party_uuid, party_name, party_phone,"
                " sale_uuid, original_amount, paid_amount, remaining_amount, due_date, status,"
                " notes, branch_uuid, created_by, created_at, updated_at)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {d.uuid, d.debt_type, db::fk(d.party_uuid), name, db::fk(in.party_phone.trimmed()),
             db::fk(in.sale_uuid.trimmed()), amount.to_double(), paid_now.to_double(),
             remaining.to_double(), db::fk(due), d.status, db::fk(in.notes.trimmed()),
             db::fk(session().branch_uuid.value_or(QString())), db::fk(session_user()), now, now});
        // `first` is filled only here. If no cash was paid it stays default, its payment_uuid
        // stays empty, and nothing is announced after the commit.
        if (paid_now > Money())
            first = {insert_payment(c, d.uuid, paid_now, QString::fromLatin1(METHOD_CASH),
                                    QString::fromUtf16(FIRST_PAYMENT_NOTE), now),
                     paid_now, QString::fromLatin1(METHOD_CASH), now};
    });
    // The created event carries the full original amount; any first payment is announced
    // separately after it.
    bus().emit(QString::fromLatin1(EVENT_CREATED),
               {{QStringLiteral("debt_uuid"), d.uuid},
                {QStringLiteral("debt_type"), d.debt_type},
                {QStringLiteral("party_uuid"), d.party_uuid},
                {QStringLiteral("party_name"), name},
                {QStringLiteral("amount"), amount.to_double()}},
               session().user_uuid);
    if (!first.payment_uuid.isEmpty()) announce_payment(d, first);
    return d.uuid;
}

// Rounds and checks the amount and method first. Inside the transaction it reads the debt, decides
// how much settles it, updates the debt under a status guard and inserts the payment. After the
// commit it announces the payment. It returns the new paid and remaining amounts, the status and
// the payment's uuid.
PayResult pay_debt(const QString& debt_uuid, Money amount, const QString& method,
                   const QString& notes) {
    session().require_role(kManager);
    const Money paying = kept(amount);
    if (paying <= Money()) throw AppError(msg_amount_not_positive());
    if (!is_method(method)) throw AppError(msg_bad_method());

    PayResult out;
    Debt debt;
    const QString now = db::now_iso();
    db::transaction([&](db::Conn& c) {
        // Read, checked and written under the write lock: what another till
        // paid a moment ago is already in the remaining amount read here.
        const auto d = debt_in(c, debt_uuid);
        if (!d) throw AppError(msg_not_found());
        if (!d->is_outstanding()) throw AppError(msg_not_outstanding());
        const Money owed = d->remaining_amount;
        // Amounts are whole coins; a remaining amount stored with a fourth
        // decimal is settled by a payment within half a coin of it.
        const Money left = owed - paying;
        // With AMOUNT_DECIMALS of 2: owed 10.004 and paying 10.00 leaves 0.004, which rounds to
        // zero, so the debt is settled with remaining 0. Owed 50 and paying 60 leaves -10, which
        // is not settled, so the payment is refused.
        const bool settled = kept(left).is_zero();
        if (left < Money() && !settled) throw AppError(msg_above_remaining(owed));
        const Money settles = settled ? owed : paying;
        debt = *d;
        out.paid = checked_amounts([&] { return d->paid_amount + settles; });
        out.remaining = owed - settles;
        out.status = status_for(out.paid, out.remaining);
        // The status guard in the WHERE means no row changes if the debt stopped being open or
        // partial after it was read; changed != 1 then throws, which ends the transaction with no
        // payment written.
        const qint64 changed = c.exec(
            QStringLiteral("UPDATE debts SET paid_amount = ?, remaining_amount = ?, status = ?,"
                           " updated_at = ? WHERE uuid = ? AND status IN ('open', 'partial')"),
            {out.paid.to_double(), out.remaining.to_double(), out.status, now, debt_uuid});
        if (changed != 1) throw AppError(msg_not_outstanding());
        out.payment_uuid = insert_payment(c, debt_uuid, paying, method, notes.trimmed(), now);
    });
    // Announces with the debt as it was read before the update, which supplies its type, party and
    // name; the amount is the one handed over now.
    announce_payment(debt, {out.payment_uuid, paying, method, now});
    return out;
}

// Only an open or partial debt can be cancelled. Its amounts stay as they are, the reason is added
// to its notes, and the audit entry and event follow the commit.
void cancel_debt(const QString& debt_uuid, const QString& reason) {
    session().require_role(kManager);
    const QString why = reason.trimmed();
    Debt debt;
    db::transaction([&](db::Conn& c) {
        const auto d = debt_in(c, debt_uuid);
        if (!d) throw AppError(msg_not_found());
        if (!d->is_outstanding()) throw AppError(msg_not_outstanding());
        debt = *d;
        // The shop's own notes stay; the reason is added under them.
        QString notes = d->notes;
        // For example, notes of "call first" and a reason of "duplicate" become "call
        // first\nduplicate"; an empty reason leaves the notes unchanged.
        if (!why.isEmpty()) notes = notes.isEmpty() ? why : notes + u'\n' + why;
        const qint64 changed =
            c.exec(QStringLiteral("UPDATE debts SET status = 'cancelled', notes = ?, updated_at = ?"
                                  " WHERE uuid = ? AND status IN ('open', 'partial')"),
                   {db::fk(notes), db::now_iso(), debt_uuid});
        if (changed != 1) throw AppError(msg_not_outstanding());
    });
    // The audit keeps the status and remaining amount from before the cancel, next to the new
    // status and reason, at warning severity.
    audit::log_action(
        {.action = QStringLiteral("cancel_debt"),
         .table_name = QStringLiteral("debts"),
         .record_uuid = debt_uuid,
         .description = QStringLiteral("إلغاء دين: ") + debt.party_name,
         .old_values = {{QStringLiteral("status"), debt.status},
                        {QStringLiteral("remaining_amount"), debt.remaining_amount.to_double()}},
         .new_values = {{QStringLiteral("status"), QString::fromLatin1(STATUS_CANCELLED)},
                        {QStringLiteral("reason"), why}},
         .severity = QString::fromLatin1(audit::SEVERITY_WARNING)});
    bus().emit(QString::fromLatin1(EVENT_CANCELLED),
               {{QStringLiteral("debt_uuid"), debt_uuid},
                {QStringLiteral("debt_type"), debt.debt_type},
                {QStringLiteral("remaining"), debt.remaining_amount.to_double()}},
               session().user_uuid);
}

// Builds the query by appending clauses, each bound by a named parameter, so no filter text is
// pasted into the SQL itself.
QList<Debt> list_debts(const DebtFilter& f) {
    QString sql = QStringLiteral("SELECT * FROM debts WHERE 1 = 1");
    db::Named params;
    if (!f.debt_type.isEmpty()) {
        sql += QStringLiteral(" AND debt_type = :type");
        params.insert(QStringLiteral(":type"), f.debt_type);
    }
    if (!f.status.isEmpty()) {
        sql += QStringLiteral(" AND status = :status");
        params.insert(QStringLiteral(":status"), f.status);
    } else if (!f.overdue_only) {
        sql += QStringLiteral(" AND status <> 'cancelled'");
    }
    if (!f.party_uuid.isEmpty()) {
        sql += QStringLiteral(" AND party_uuid = :party");
        params.insert(QStringLiteral(":party"), f.party_uuid);
    }
    // Overdue means a non-empty due date before today's local date. Combined with an explicit
    // status filter, both clauses must hold.
    if (f.overdue_only) {
        sql += QStringLiteral(
            " AND due_date IS NOT NULL AND due_date <> '' AND due_date < :today"
            " AND status NOT IN ('paid', 'cancelled')");
        params.insert(QStringLiteral(":today"), today_text());
    }
    // The search text is folded here, and the stored name through the SQL fold(), so both are
    // compared in the same folded form.
    const QString key = text::fold(f.search);
    // instr() is a plain substring test: no character of the search is a wildcard.
    if (!key.isEmpty()) {
        sql += QStringLiteral(" AND instr(fold(party_name), :key) > 0");
        params.insert(QStringLiteral(":key"), key);
    }
    // Newest first, with rowid ordering debts that share a created_at. limit and offset come from
    // the filter for paging.
    sql += QStringLiteral(" ORDER BY created_at DESC, rowid DESC LIMIT :limit OFFSET :offset");
    params.insert(QStringLiteral(":limit"), f.limit);
    params.insert(QStringLiteral(":offset"), f.offset);
    QList<Debt> out;
    for (const db::Row& r : db::get_connection().query(sql, params)) out.append(Debt::from_row(r));
    return out;
}

std::optional<Debt> get_debt(const QString& debt_uuid) {
    // Opens its own connection, so the read runs outside any transaction.
    db::Conn c = db::get_connection();
    return debt_in(c, debt_uuid);
}

QList<DebtPayment> get_debt_payments(const QString& debt_uuid) {
    QList<DebtPayment> out;
    // Oldest payment first, with rowid ordering payments that share a created_at.
    for (const db::Row& r :
         db::get_connection().query(QStringLiteral("SELECT * FROM debt_payments WHERE debt_uuid = ?"
                                                   " ORDER BY created_at, rowid"),
                                    {debt_uuid}))
        out.append(DebtPayment::from_row(r));
    return out;
}

DebtSummary get_summary() {
    const QString today = today_text();
    // Every day of this month counts, whatever its length: "yyyy-MM-31" as text.
    const QString month_end = today.left(8) + QStringLiteral("31");
    DebtSummary s;
    db::Conn c = db::get_connection();
    db::Stmt st = c.prepare(
        QStringLiteral("SELECT debt_type, remaining_amount, coalesce(due_date, '') FROM debts"
                       " WHERE status IN ('open', 'partial')"));
    // Summed in fixed point: a REAL sum in SQL drifts over many debts.
    while (st.step()) {
        const db::Row r = st.row();
        const Money remaining = rowread::money(r, QStringLiteral("remaining_amount"));
        // A type that is neither payable nor receivable is left out of both totals but still
        // counted by due date below.
        if (r.text(0) == QLatin1String(PAYABLE))
            s.total_payable += remaining;
        else if (r.text(0) == QLatin1String(RECEIVABLE))
            s.total_receivable += remaining;
        const QString due = r.text(2);
        if (due.isEmpty()) continue;
        // A debt due today is not overdue but counts as due this month. Each debt falls into at
        // most one of the two counts, and one with no due date falls into neither.
        if (due < today)
            ++s.overdue_count;
        else if (due <= month_end)
            ++s.month_due;
    }
    return s;
}

// Sums the remaining amounts of the party's open and partial debts of both types together; a party
// with none gives zero.
Money get_party_balance(const QString& party_uuid) {
    Money total;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT remaining_amount FROM debts WHERE party_uuid = ?"
                            " AND status IN ('open', 'partial')"),
             {party_uuid}))
        total += rowread::money(r, QStringLiteral("remaining_amount"));
    return total;
}

}  // namespace debts
