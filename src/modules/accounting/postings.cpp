/*
 * Turns each source document (a sale, return, void, received purchase order, debt, debt payment or
 * debt cancellation) into one journal entry, and posts customers' payments on account. Each
 * builder reads its document on the caller's connection and assembles lines through add. post_once
 * runs a builder and _post_entry in one transaction, unless an entry for that document and kind
 * already exists, and in both cases removes the document's journal_pending row. Returns and voids
 * reverse a sale's revenue, discount and tax in proportion to the money refunded, through share
 * and reverse_sale_side.
 */
#include "modules/accounting/postings.h"

#include "core/money/checked.h"
#include "core/records.h"
#include "modules/accounting/chart.h"
#include "modules/accounting/journal.h"
#include "modules/pos/sale.h"
#include "modules/pos/stored_sale.h"

#include <algorithm>
#include <functional>

namespace accounting {
namespace {

const QString kCash = QString::fromLatin1(pos::PAY_CASH);
const QString kCard = QString::fromLatin1(pos::PAY_CARD);
const QString kCredit = QString::fromLatin1(pos::PAY_CREDIT);
const QString kPoints = QString::fromLatin1(pos::PAY_POINTS);

QString code(const char* c) { return QString::fromLatin1(c); }

Money money_of(const db::Row& r, const char* column) {
    return rowread::money(r, QString::fromLatin1(column));
}

// Appends a line when it carries an amount (or when `always`).
void add(QList<EntryLine>& lines, const char* account, Money debit, Money credit,
         const QString& notes = QString(), bool always = false) {
    // With `always` a zero line is still written, which several builders use for revenue, purchase
    // and debt lines so the entry names those accounts even at zero.
    if (!always && debit.is_zero() && credit.is_zero()) return;
    lines.append({code(account), debit, credit, notes});
}

// The account a refund or a payment of `method` moves.
const char* money_account(const QString& method) {
    // An empty method counts as cash and credit goes to the receivable; every other method, points
    // and shop-defined ones included, lands on the card account.
    if (method.isEmpty() || method == kCash) return ACC_CASH;
    if (method == kCredit) return ACC_RECEIVABLE;
    return ACC_CARD;
}

// The share of `figure` that `upto` of `whole` stands for, at the currency's
// decimals; 0 when nothing was paid.
Money share(Money figure, Money upto, Money whole) {
    // upto is capped at whole, so a share never exceeds figure: tax 15 on 115 received, with upto
    // 46, gives 15 × 46 / 115 = 6.
    if (whole <= Money() || upto <= Money()) return Money();
    return figure.mul_div(std::min(upto, whole), whole, AMOUNT_DECIMALS);
}

// The sale's side of a return or a void: the goods (4000), the discount and
// points (4100) and the tax (2100) standing for the money from `before` up to
// `after` of what the customer paid in money, `amount` = after − before. The
// shares of successive returns telescope, so together they add up to the
// sale's own figures; `to_the_end` takes whatever is left of them.
void reverse_sale_side(QList<EntryLine>& lines, const pos::StoredSale& s, Money before,
                       Money amount, bool to_the_end) {
    const Money received = s.money_received();
    const Money kept_off = s.discount + s.paid_by_points;  // booked to 4100 by the sale
    // The share at the new total minus the share at the old one lets rounding cancel across
    // returns. With tax 15 on 115 received, a first return of 46 carries 6 − 0 = 6 and a later one
    // of 69 carries 15 − 6 = 9, which makes 15 in all.
    const Money tax =
        to_the_end ? s.tax - share(s.tax, before, received)
                   : share(s.tax, before + amount, received) - share(s.tax, before, received);
    const Money off =
        to_the_end ? kept_off - share(kept_off, before, received)
                   : share(kept_off, before + amount, received) - share(kept_off, before, received);
    // Revenue is debited with the refund less its tax plus the reversed discount, because the sale
    // credited revenue with the subtotal and debited discount and points to 4100. Debits of amount
    // − tax + off + tax then match credits of off plus the amount the caller credits.
    add(lines, ACC_SALES_REVENUE, amount - tax + off, Money(), QString(), true);
    add(lines, ACC_TAX_PAYABLE, tax, Money());
    add(lines, ACC_DISCOUNT, Money(), off);
}

void add_cost(QList<EntryLine>& lines, Money cost, bool back_into_stock) {
    // A sale moves cost from inventory into cost of goods sold, and a return or void moves it
    // back; a zero or negative cost adds no lines.
    if (cost <= Money()) return;
    if (back_into_stock) {
        add(lines, ACC_INVENTORY, cost, Money());
        add(lines, ACC_COGS, Money(), cost);
    } else {
        add(lines, ACC_COGS, cost, Money());
        add(lines, ACC_INVENTORY, Money(), cost);
    }
}

QString payment_method_name(db::Conn& c, const QString& method) {
    const auto r = c.query_one(
        QStringLiteral("SELECT name_ar, name FROM payment_methods WHERE code = ?"), {method});
    if (!r) return method;
    // The display name falls back from the Arabic name to the name and then to the method code
    // itself, which is also used when no such method exists.
    return !r->text(0).isEmpty() ? r->text(0) : (!r->text(1).isEmpty() ? r->text(1) : method);
}

db::Row source_row(db::Conn& c, const QString& sql, const QString& uuid) {
    const auto r = c.query_one(sql, {uuid});
    // An unknown uuid throws SourceMissing out of the builder and out of post_once, before the
    // pending row's DELETE is reached.
    if (!r) throw SourceMissing(QStringLiteral("المستند غير موجود / No such document: ") + uuid);
    return *r;
}

// ---- the documents ------------------------------------------------------------

NewEntry sale_entry(db::Conn& c, const QString& sale_uuid) {
    const db::Row s =
        source_row(c, QStringLiteral("SELECT * FROM sales WHERE uuid = ?"), sale_uuid);
    const Money total = money_of(s, "total_amount");
    Money paid;
    Money cash;
    Money card;
    Money credit;
    Money points;
    QList<std::pair<QString, Money>> others;  // shop-defined methods, in order
    for (const db::Row& p :
         c.query(QStringLiteral("SELECT method, amount FROM payments"
                                " WHERE sale_uuid = ? AND coalesce(is_deleted, 0)"
                                " = 0 ORDER BY rowid"),
                 {sale_uuid})) {
        const QString method = p.text(0);
        const Money amount = money_of(p, "amount");
        paid += amount;
        if (method == kCash || method.isEmpty())
            cash += amount;
        else if (method == kCard)
            card += amount;
        else if (method == kCredit)
            credit += amount;
        else if (method == kPoints)
            points += amount;
        else {
            // Repeated payments in one shop-defined method are added into one line, in the order
            // the method first appears.
            auto it = std::find_if(others.begin(), others.end(),
                                   [&](const auto& o) { return o.first == method; });
            if (it == others.end())
                others.append({method, amount});
            else
                it->second += amount;
        }
    }
    // The change is handed back out of the cash.
    const Money change = std::max(Money(), paid - total);
    // A total of 90 paid with 100 in cash leaves change of 10 and books 90 to cash; change is
    // never taken from more cash than was paid.
    const Money cash_kept = cash - std::min(cash, change);

    Money cost;
    // Cost is each live item's stored cost price times its quantity.
    for (const db::Row& i : c.query(QStringLiteral("SELECT quantity, cost_price FROM sale_items"
                                                   " WHERE sale_uuid = ?"
                                                   " AND coalesce(is_deleted, 0) = 0"),
                                    {sale_uuid}))
        cost += money_of(i, "cost_price") * rowread::qty(i, QStringLiteral("quantity"));

    NewEntry e;
    e.branch_uuid = s.text(QStringLiteral("branch_uuid"));
    e.reference_type = QString::fromLatin1(REF_SALE);
    e.reference_uuid = sale_uuid;
    e.description = QStringLiteral("مبيعات - فاتورة ") + s.text(QStringLiteral("sale_number"));
    // The entry is dated by the day the sale was created, not the day it is posted.
    e.date = s.text(QStringLiteral("created_at")).left(10);
    e.user_uuid = s.text(QStringLiteral("user_uuid"));
    add(e.lines, ACC_CASH, cash_kept, Money(), QStringLiteral("نقداً"));
    add(e.lines, ACC_CARD, card, Money(), QStringLiteral("بطاقة"));
    for (const auto& [method, amount] : others)
        add(e.lines, ACC_CARD, amount, Money(), payment_method_name(c, method));
    add(e.lines, ACC_RECEIVABLE, credit, Money(), QStringLiteral("آجل"));
    // Revenue is credited with the subtotal and always written; discount and points are debited to
    // 4100 as separate lines, and tax is credited to 2100.
    add(e.lines, ACC_SALES_REVENUE, Money(), money_of(s, "subtotal"), QString(), true);
    add(e.lines, ACC_DISCOUNT, money_of(s, "discount_amount"), Money());
    add(e.lines, ACC_DISCOUNT, points, Money(), QStringLiteral("نقاط"));
    add(e.lines, ACC_TAX_PAYABLE, Money(), money_of(s, "tax_amount"));
    add_cost(e.lines, cost, false);
    return e;
}

NewEntry return_entry(db::Conn& c, const QString& return_uuid) {
    // rowid is read as seq so that earlier returns of the same sale can be found by insertion
    // order.
    const db::Row r = source_row(
        c, QStringLiteral("SELECT rowid AS seq, * FROM returns WHERE uuid = ?"), return_uuid);
    const Money refund = money_of(r, "refund_amount");
    const QString method = r.text(QStringLiteral("refund_method"));
    const QString sale_uuid = r.text(QStringLiteral("sale_uuid"));

    NewEntry e;
    e.branch_uuid = r.text(QStringLiteral("branch_uuid"));
    e.reference_type = QString::fromLatin1(REF_RETURN);
    e.reference_uuid = return_uuid;
    e.description = QStringLiteral("مرتجع مبيعات");
    e.date = r.text(QStringLiteral("created_at")).left(10);
    e.user_uuid = r.text(QStringLiteral("user_uuid"));

    Money cost;
    // Without a sale uuid the stored sale is not looked up, and the return is booked on its own.
    const auto sale = sale_uuid.isEmpty() ? std::nullopt : pos::_stored_sale(c, sale_uuid);
    if (sale) {
        e.description += QStringLiteral(" - فاتورة ") + sale->number;
        // What the sale's earlier returns refunded, in the order they were taken.
        Money before;
        // before adds up what earlier returns of this sale refunded, so this return's shares of
        // tax and discount start where the previous ones stopped.
        for (const db::Row& prior :
             c.query(QStringLiteral("SELECT refund_amount FROM returns WHERE sale_uuid = ?"
                                    " AND rowid < ?"),
                     {sale_uuid, r.value(QStringLiteral("seq"))}))
            before += money_of(prior, "refund_amount");
        reverse_sale_side(e.lines, *sale, before, refund, false);
        // Cost comes from the sale item's cost price at the time of the sale, through the returned
        // item's link to it.
        for (const db::Row& i :
             c.query(QStringLiteral("SELECT ri.quantity, si.cost_price FROM return_items ri"
                                    " JOIN sale_items si ON si.uuid = ri.sale_item_uuid"
                                    " WHERE ri.return_uuid = ?"),
                     {return_uuid}))
            cost += money_of(i, "cost_price") * rowread::qty(i, QStringLiteral("quantity"));
    } else {
        // The whole refund goes against revenue with no split for tax or discount, because there
        // is no sale to take them from.
        add(e.lines, ACC_SALES_REVENUE, refund, Money(), QString(), true);
        // Goods taken back without a sale come back at the catalogue's cost.
        for (const db::Row& i :
             c.query(QStringLiteral("SELECT ri.quantity, p.cost FROM return_items ri"
                                    " JOIN products p ON p.uuid = ri.product_uuid"
                                    " WHERE ri.return_uuid = ?"),
                     {return_uuid}))
            cost += money_of(i, "cost") * rowread::qty(i, QStringLiteral("quantity"));
    }
    // The refund leaves through the account of its method; a refund on credit lowers the
    // receivable instead of cash.
    add(e.lines, money_account(method), Money(), refund);
    add_cost(e.lines, cost, true);
    return e;
}

NewEntry void_entry(db::Conn& c, const QString& sale_uuid) {
    const auto stored = pos::_stored_sale(c, sale_uuid);
    if (!stored)
        throw SourceMissing(QStringLiteral("المستند غير موجود / No such document: ") + sale_uuid);
    const pos::StoredSale& s = *stored;
    // Only a sale already marked voided can be posted as a void.
    if (s.status != QLatin1String(pos::STATUS_VOIDED))
        throw AppError(QStringLiteral("الفاتورة غير ملغاة / The sale is not voided: ") + s.number);

    // What the void gave back, worked out as the void itself works it out.
    const Money due = std::max(Money(), s.money_received() - s.refunded);
    // Credit is given back only on a sale with a customer. It is at most the credit not yet
    // refunded to the account, and at most due.
    const Money credit_back =
        s.customer_uuid.isEmpty()
            ? Money()
            : std::clamp(s.paid_by_credit - s.refunded_to_account, Money(), due);
    Money paid;
    Money cash;
    for (const db::Row& p :
         c.query(QStringLiteral("SELECT method, amount FROM payments"
                                " WHERE sale_uuid = ? AND coalesce(is_deleted, 0)"
                                " = 0"),
                 {sale_uuid})) {
        const Money amount = money_of(p, "amount");
        paid += amount;
        if (p.text(0) == kCash || p.text(0).isEmpty()) cash += amount;
    }
    // cash_kept is the cash the sale left in the till after change.
    const Money cash_kept = std::max(Money(), cash - std::max(Money(), paid - s.total));
    Money refunded_in_cash;
    for (const db::Row& ret :
         c.query(QStringLiteral("SELECT refund_amount, refund_method FROM returns"
                                " WHERE sale_uuid = ? AND coalesce(is_deleted, 0) = 0"),
                 {sale_uuid}))
        if (ret.text(1).isEmpty() || ret.text(1) == kCash)
            refunded_in_cash += money_of(ret, "refund_amount");
    // Take 60 cash and 40 card paid on a total of 100, with 100 received, 30 refunded earlier in
    // cash and no credit. Then due is 70, cash_kept is 60, cash back is min(30, 70) = 30, and card
    // is 40.
    const Money cash_back =
        std::max(Money(), std::min(cash_kept - refunded_in_cash, due - credit_back));
    const Money by_card = due - credit_back - cash_back;

    // Only units not already returned go back into stock, because each return's own entry moved
    // the cost of its units.
    const QHash<QString, Qty> returned = pos::_returned_quantities(c, sale_uuid);
    Money cost;
    for (const pos::SoldLine& line : pos::_sold_lines(c, sale_uuid, s.number, false)) {
        if (line.deleted) continue;
        const Qty out = std::max(Qty(), line.quantity - returned.value(line.uuid));
        cost += line.cost_price * out;
    }

    const db::Row row =
        source_row(c, QStringLiteral("SELECT updated_at FROM sales WHERE uuid = ?"), sale_uuid);
    NewEntry e;
    e.branch_uuid = s.branch_uuid;
    e.reference_type = QString::fromLatin1(REF_VOID);
    e.reference_uuid = sale_uuid;
    e.description = QStringLiteral("إلغاء فاتورة ") + s.number;
    // The void is dated by the sale's last update.
    e.date = row.text(0).left(10);
    // Starting at what returns refunded and running to the end makes the void take whatever tax
    // and discount the returns left, so the sale's figures are reversed in full.
    reverse_sale_side(e.lines, s, s.refunded, due, true);
    add(e.lines, ACC_CASH, Money(), cash_back, QStringLiteral("نقداً"));
    add(e.lines, ACC_RECEIVABLE, Money(), credit_back, QStringLiteral("آجل"));
    add(e.lines, ACC_CARD, Money(), by_card);
    add_cost(e.lines, cost, true);
    return e;
}

NewEntry purchase_entry(db::Conn& c, const QString& order_uuid) {
    const db::Row o =
        source_row(c, QStringLiteral("SELECT * FROM purchase_orders WHERE uuid = ?"), order_uuid);
    const Money total = money_of(o, "total_cost");
    NewEntry e;
    e.branch_uuid = o.text(QStringLiteral("branch_uuid"));
    e.reference_type = QString::fromLatin1(REF_PURCHASE);
    e.reference_uuid = order_uuid;
    e.description =
        QStringLiteral("استلام بضاعة - أمر شراء ") + o.text(QStringLiteral("order_number"));
    // The receipt date is used when it is set; otherwise the order's last update is used.
    QString when = o.text(QStringLiteral("received_at"));
    if (when.isEmpty()) when = o.text(QStringLiteral("updated_at"));
    e.date = when.left(10);
    // The order's total cost goes into inventory and into the payable, and both lines are kept
    // even at zero.
    add(e.lines, ACC_INVENTORY, total, Money(), QString(), true);
    add(e.lines, ACC_PAYABLE, Money(), total, QString(), true);
    return e;
}

NewEntry debt_payment_entry(db::Conn& c, const QString& payment_uuid) {
    const db::Row p = source_row(
        c,
        QStringLiteral("SELECT p.amount, p.method, p.created_at, p.created_by, d.debt_type,"
                       " d.party_name, d.branch_uuid FROM debt_payments p"
                       " JOIN debts d ON d.uuid = p.debt_uuid WHERE p.uuid = ?"),
        payment_uuid);
    const Money amount = money_of(p, "amount");
    const QString method = p.text(1);
    const bool payable = p.text(4) == QLatin1String("payable");
    // Cash or no method goes to cash, bank and cheque go to the bank account, and anything else
    // goes to the card account.
    const char* money = method.isEmpty() || method == kCash ? ACC_CASH
                        : method == QLatin1String("bank") || method == QLatin1String("cheque")
                            ? ACC_BANK
                            : ACC_CARD;
    const char* ledger = payable ? ACC_DEBTS_PAYABLE : ACC_DEBTS_RECEIVABLE;
    // The ledger account is ensured before _post_entry looks it up by code, which would otherwise
    // refuse a ledger the chart does not yet hold.
    _ensure_system_account(c, code(ledger));

    NewEntry e;
    e.branch_uuid = p.text(6);
    e.reference_type = QString::fromLatin1(REF_DEBT_PAYMENT);
    e.reference_uuid = payment_uuid;
    e.description =
        (payable ? QStringLiteral("سداد دين إلى: ") : QStringLiteral("تحصيل دين من: ")) + p.text(5);
    e.date = p.text(2).left(10);
    e.user_uuid = p.text(3);
    // Paying a debt the shop owes lowers both the payable ledger and the money account; collecting
    // one raises the money account and lowers the receivable ledger.
    if (payable) {
        add(e.lines, ledger, amount, Money(), QString(), true);
        add(e.lines, money, Money(), amount, method, true);
    } else {
        add(e.lines, money, amount, Money(), method, true);
        add(e.lines, ledger, Money(), amount, QString(), true);
    }
    return e;
}

// A debt brought into the books, or what was left of it taken off again.
NewEntry debt_entry(db::Conn& c, const QString& debt_uuid, bool cancelled) {
    const db::Row d =
        source_row(c, QStringLiteral("SELECT * FROM debts WHERE uuid = ?"), debt_uuid);
    const bool payable = d.text(QStringLiteral("debt_type")) == QLatin1String("payable");
    // A cancellation takes off only what remains of the debt, not the original amount.
    const Money amount = money_of(d, cancelled ? "remaining_amount" : "original_amount");
    const char* ledger = payable ? ACC_DEBTS_PAYABLE : ACC_DEBTS_RECEIVABLE;
    _ensure_system_account(c, code(ledger));
    const QString party = d.text(QStringLiteral("party_name"));

    NewEntry e;
    e.branch_uuid = d.text(QStringLiteral("branch_uuid"));
    e.reference_type = QString::fromLatin1(cancelled ? REF_DEBT_CANCEL : REF_DEBT);
    e.reference_uuid = debt_uuid;
    e.description = (cancelled ? QStringLiteral("إلغاء دين: ")
                     : payable ? QStringLiteral("دين على المحل لـ: ")
                               : QStringLiteral("دين للمحل على: ")) +
                    party;
    e.date = d.text(QString::fromLatin1(cancelled ? "updated_at" : "created_at")).left(10);
    // A cancellation keeps no user, so _post_entry takes the session's.
    if (!cancelled) e.user_uuid = d.text(QStringLiteral("created_by"));
    // Into the books: the ledger's account grows; cancelled: it shrinks back.
    const bool ledger_debit = payable == cancelled;
    if (ledger_debit) {
        add(e.lines, ledger, amount, Money(), QString(), true);
        add(e.lines, ACC_OWNER_EQUITY, Money(), amount, QString(), true);
    } else {
        add(e.lines, ACC_OWNER_EQUITY, amount, Money(), QString(), true);
        add(e.lines, ledger, Money(), amount, QString(), true);
    }
    return e;
}

NewEntry debt_created_entry(db::Conn& c, const QString& debt_uuid) {
    return debt_entry(c, debt_uuid, false);
}

NewEntry debt_cancelled_entry(db::Conn& c, const QString& debt_uuid) {
    // The entry is built before the status is checked, so an unknown debt fails with SourceMissing
    // and a debt that is not cancelled fails with this AppError, before anything is posted.
    const NewEntry e = debt_entry(c, debt_uuid, true);
    const QString status =
        c.scalar(QStringLiteral("SELECT status FROM debts WHERE uuid = ?"), {debt_uuid}).toString();
    if (status != QLatin1String("cancelled"))
        throw AppError(QStringLiteral("الدين غير ملغى / The debt is not cancelled"));
    return e;
}

// ---- once per document -----------------------------------------------------

using Builder = std::function<NewEntry(db::Conn&, const QString&)>;

QString post_once(const char* kind, const QString& uuid, const Builder& build) {
    return checked_amounts([&] {
        return db::transaction([&](db::Conn& c) {
            // The document's entry, if this or another till posted it already.
            const QVariant existing = c.scalar(
                QStringLiteral("SELECT uuid FROM journal_entries WHERE reference_uuid = ?"
                               " AND reference_type = ? AND coalesce(is_deleted, 0) = 0 LIMIT 1"),
                {uuid, QString::fromLatin1(kind)});
            // An entry already in the journal for this document and kind is returned as it stands
            // and the builder is not run, so posting one document twice yields one entry.
            const QString entry =
                existing.isValid() ? existing.toString() : _post_entry(c, build(c, uuid));
            // The pending row is removed whether the entry was just written or was already there.
            c.exec(QStringLiteral("DELETE FROM journal_pending WHERE kind = ? AND source_uuid = ?"),
                   {QString::fromLatin1(kind), uuid});
            return entry;
        });
    });
}

}  // namespace

// Each post_* function pairs a reference kind with its builder; that kind is both the entry's
// reference type and the journal_pending kind it clears.
QString post_sale_entry(const QString& sale_uuid) {
    return post_once(REF_SALE, sale_uuid, sale_entry);
}

QString post_return_entry(const QString& return_uuid) {
    return post_once(REF_RETURN, return_uuid, return_entry);
}

QString post_void_entry(const QString& sale_uuid) {
    return post_once(REF_VOID, sale_uuid, void_entry);
}

QString post_purchase_entry(const QString& order_uuid) {
    return post_once(REF_PURCHASE, order_uuid, purchase_entry);
}

QString post_debt_entry(const QString& debt_uuid) {
    return post_once(REF_DEBT, debt_uuid, debt_created_entry);
}

QString post_debt_payment(const QString& debt_payment_uuid) {
    return post_once(REF_DEBT_PAYMENT, debt_payment_uuid, debt_payment_entry);
}

QString post_debt_cancellation(const QString& debt_uuid) {
    return post_once(REF_DEBT_CANCEL, debt_uuid, debt_cancelled_entry);
}

// kind must be one of the seven reference kinds handled below; any other string, manual and
// account payment included, throws.
QString post_document(const QString& kind, const QString& source_uuid) {
    if (kind == QLatin1String(REF_SALE)) return post_sale_entry(source_uuid);
    if (kind == QLatin1String(REF_RETURN)) return post_return_entry(source_uuid);
    if (kind == QLatin1String(REF_VOID)) return post_void_entry(source_uuid);
    if (kind == QLatin1String(REF_PURCHASE)) return post_purchase_entry(source_uuid);
    if (kind == QLatin1String(REF_DEBT)) return post_debt_entry(source_uuid);
    if (kind == QLatin1String(REF_DEBT_PAYMENT)) return post_debt_payment(source_uuid);
    if (kind == QLatin1String(REF_DEBT_CANCEL)) return post_debt_cancellation(source_uuid);
    throw AppError(QStringLiteral("نوع مستند غير معروف / Unknown kind of document: ") + kind);
}

// Runs on the caller's connection with no check for an earlier entry, so each call posts a new
// one. No branch or user is set, so the session's apply, and the amount moves from the receivable
// into cash.
QString _post_account_payment(db::Conn& c, const QString& customer_uuid,
                              const QString& customer_name, Money amount, const QString& ts) {
    NewEntry e;
    e.reference_type = QString::fromLatin1(REF_ACCOUNT_PAYMENT);
    e.reference_uuid = customer_uuid;
    e.description = QStringLiteral("دفعة على الحساب من: ") + customer_name;
    e.date = ts.left(10);
    add(e.lines, ACC_CASH, amount, Money(), QStringLiteral("نقداً"), true);
    add(e.lines, ACC_RECEIVABLE, Money(), amount, QString(), true);
    return _post_entry(c, e);
}

}  // namespace accounting
