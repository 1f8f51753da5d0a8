/*
 * Voids and edits completed sales, for managers only, and previews an edit's new total without
 * writing anything. Each of void_sale and edit_sale runs its work in one database transaction
 * inside checked_amounts, then writes the audit entry and emits the bus event after that work has
 * returned. A void flips the status under a guarded update, returns to stock whatever was not
 * already returned, restores batches and serials, and gives the customer back credit and points.
 * An edit compares each line's wanted quantity with the sold one, moves stock for the difference,
 * rewrites the lines, and reworks the sale's totals. The discount is kept and the sale's own
 * effective tax rate is reused.
 */
#include "modules/pos/void_edit.h"

#include "core/errors.h"
#include "core/events/events.h"
#include "core/money/checked.h"
#include "core/session/session.h"
#include "modules/audit/audit.h"
#include "modules/crm/loyalty.h"
#include "modules/inventory/internal.h"
#include "modules/pos/cart.h"
#include "modules/pos/return_hooks.h"
#include "modules/pos/sale.h"
#include "modules/pos/stored_sale.h"

#include <QVariantList>

#include <algorithm>

namespace pos {
namespace {

// The role that void_sale and edit_sale require of the session user.
const QString kManager = QStringLiteral("manager");

QString msg_sale_missing() { return QStringLiteral("الفاتورة غير موجودة"); }

// A missing sale and a deleted one get the same refusal.
StoredSale sale_in(db::Conn& c, const QString& sale_uuid) {
    const auto sale = _stored_sale(c, sale_uuid);
    if (!sale || sale->deleted) throw AppError(msg_sale_missing());
    return *sale;
}

// Sets the sale's status from "completed", refusing when another till got
// there first: the check and the change are one statement under the lock.
void leave_completed(db::Conn& c, const QString& sale_uuid, const QString& set,
                     const QVariantList& params, const QString& refusal) {
    // The status test is inside the UPDATE itself, so checking and changing happen in one step.
    // The parameters are the placeholders of `set` in order, followed by the sale uuid.
    const qint64 changed = c.exec(QStringLiteral("UPDATE sales SET %1, sync_status = 'pending'"
                                                 " WHERE uuid = ? AND status = 'completed'")
                                      .arg(set),
                                  params + QVariantList{sale_uuid});
    // Zero rows changed means the sale was no longer completed, for example because another till
    // voided it first.
    if (changed != 1) throw AppError(refusal);
}

// Only live payments, in creation order with rowid breaking ties; amounts become doubles for the
// event map.
QVariantList payments_of(db::Conn& c, const QString& sale_uuid) {
    QVariantList out;
    for (const db::Row& r : c.query(QStringLiteral("SELECT method, amount FROM payments"
                                                   " WHERE sale_uuid = ? AND is_deleted = 0"
                                                   " ORDER BY created_at, rowid"),
                                    {sale_uuid}))
        out.append(QVariantMap{
            {QStringLiteral("method"), r.text(0)},
            {QStringLiteral("amount"), rowread::money(r, QStringLiteral("amount")).to_double()}});
    return out;
}

// ---- void -------------------------------------------------------------------

struct Voided {
    QString number;
    Money total;
    QVariantMap event;
};

// Gives the customer back what the sale took from them: the account charge
// not yet refunded there, the points redeemed; and takes back the points the
// sale earned. Each points change is an "adjust" line; the balance of points
// does not go below 0.
Money give_customer_back(db::Conn& c, const StoredSale& sale, Money refund_due, const QString& ts) {
    // A sale with no customer, or one whose customer row is gone, changes nothing and returns 0.
    // Points are then not reversed either.
    if (sale.customer_uuid.isEmpty()) return Money();
    const auto row =
        c.query_one(QStringLiteral("SELECT balance, loyalty_points FROM customers WHERE uuid = ?"),
                    {sale.customer_uuid});
    if (!row) return Money();
    // refund_due is never negative as void_in passes it, which std::clamp needs. Example: credit
    // paid 50, already refunded to account 20, refund_due 25 gives clamp(30, 0, 25) = 25.
    const Money credit_back =
        std::clamp(sale.paid_by_credit - sale.refunded_to_account, Money(), refund_due);
    Qty points = rowread::qty(*row, QStringLiteral("loyalty_points"));
    const QString why = QStringLiteral("إلغاء فاتورة ") + sale.number;
    if (sale.points_redeemed > Qty()) {
        // Redeemed points come back first. Earned points are then taken away, floored at 0: a
        // balance of 30 with 50 earned ends at 0.
        points = std::max(Qty(), points + sale.points_redeemed);
        crm::_log_points(c, sale.customer_uuid, crm::POINTS_ADJUST, sale.points_redeemed, points,
                         sale.uuid, why + QStringLiteral(": إعادة النقاط المستبدلة"), ts);
    }
    if (sale.points_earned > Qty()) {
        points = std::max(Qty(), points - sale.points_earned);
        crm::_log_points(c, sale.customer_uuid, crm::POINTS_ADJUST, -sale.points_earned, points,
                         sale.uuid, why + QStringLiteral(": سحب النقاط المكتسبة"), ts);
    }
    // The row is written even when no points changed, so the updated time and pending sync are set
    // for every voided sale with a customer.
    c.exec(QStringLiteral("UPDATE customers SET balance = ?, loyalty_points = ?, updated_at = ?,"
                          " sync_status = 'pending' WHERE uuid = ?"),
           {(rowread::money(*row, QStringLiteral("balance")) + credit_back).to_double(),
            points.to_double(), ts, sale.customer_uuid});
    return credit_back;
}

Voided void_in(db::Conn& c, const QString& sale_uuid) {
    // The status is tested here to give the "already voided" message early; leave_completed
    // repeats the test atomically.
    const StoredSale sale = sale_in(c, sale_uuid);
    if (sale.status != QLatin1String(STATUS_COMPLETED))
        throw AppError(QStringLiteral("الفاتورة ملغاة مسبقاً"));
    const QString ts = db::now_iso();
    leave_completed(c, sale.uuid, QStringLiteral("status = 'voided', updated_at = ?"), {ts},
                    QStringLiteral("الفاتورة ملغاة مسبقاً"));

    // Only the quantity not yet returned goes back. Example: sold 5, returned 2 gives 3 back to
    // stock; fully returned lines are skipped.
    const QHash<QString, Qty> returned = _returned_quantities(c, sale.uuid);
    const inventory::MovementRef ref{sale.uuid, QStringLiteral("sale"),
                                     QStringLiteral("إلغاء الفاتورة ") + sale.number};
    QVariantList cart;
    for (const SoldLine& line : _sold_lines(c, sale.uuid, sale.number)) {
        if (line.deleted) continue;
        const Qty out = std::max(Qty(), line.quantity - returned.value(line.uuid));
        if (out.is_zero()) continue;
        // Outstanding goes from `out` down to 0, the same before/after form edit_in uses for a
        // partial reduction.
        _give_back(c, line, out, Qty(), sale.branch_uuid, ref);
        hooks::restore_batches(c, line.uuid, out);
        hooks::restore_serials(c, line.uuid, out);
        // The event's cart lists cost and the quantity actually given back, not the sold quantity.
        cart.append(QVariantMap{{QStringLiteral("cost"), line.cost_price.to_double()},
                                {QStringLiteral("quantity"), out.to_double()}});
    }

    // What the customer paid in money and has not yet been refunded, floored at 0. It also caps
    // the account credit returned.
    const Money refund_due = std::max(Money(), sale.money_received() - sale.refunded);
    const Money credit_back = give_customer_back(c, sale, refund_due, ts);
    const QVariantMap event{
        {QStringLiteral("sale_uuid"), sale.uuid},
        {QStringLiteral("sale_number"), sale.number},
        {QStringLiteral("branch_uuid"), sale.branch_uuid},
        {QStringLiteral("customer_uuid"), sale.customer_uuid},
        {QStringLiteral("subtotal"), sale.subtotal.to_double()},
        {QStringLiteral("discount_amount"), sale.discount.to_double()},
        {QStringLiteral("tax_amount"), sale.tax.to_double()},
        {QStringLiteral("total_amount"), sale.total.to_double()},
        {QStringLiteral("payments"), payments_of(c, sale.uuid)},
        {QStringLiteral("refunded_before"), sale.refunded.to_double()},
        {QStringLiteral("refund_due"), refund_due.to_double()},
        {QStringLiteral("credit_returned"), credit_back.to_double()},
        {QStringLiteral("points_returned"), sale.points_redeemed.to_double()},
        {QStringLiteral("points_taken_back"), sale.points_earned.to_double()},
        {QStringLiteral("cart"), cart},
    };
    return {sale.number, sale.total, event};
}

// ---- edit -------------------------------------------------------------------

// A change of 0.0001 or less is no change.
bool changes(Qty from, Qty to) { return (from - to).abs() > Qty::from_units(1); }

// The line's subtotal at its new quantity. A line sold without a discount of
// its own is priced again; one with a discount keeps it in proportion.
Money new_line_subtotal(const SoldLine& line, Qty quantity) {
    // Repriced at the unit price when the old subtotal equals unit price × quantity, or when the
    // old quantity is not positive. Otherwise the subtotal scales in proportion: sold 4 at 2.500
    // for 9.000, cut to 2, gives 9.000 × 2 ÷ 4 = 4.500.
    const Money plain = line_amount(line.unit_price, quantity, Money(), AMOUNT_DECIMALS);
    if (line.quantity <= Qty() ||
        line_amount(line.unit_price, line.quantity, Money(), AMOUNT_DECIMALS) == line.subtotal)
        return plain;
    return line.subtotal.mul_div(quantity, line.quantity, AMOUNT_DECIMALS);
}

// Units of the line sold by serial number (a line can grow no further than that).
qint64 serial_units(db::Conn& c, const QString& sale_item_uuid) {
    // Zero means the line was not sold by serial, and growth is then not limited here.
    return c
        .scalar(QStringLiteral("SELECT count(*) FROM sale_item_serials WHERE sale_item_uuid = ?"),
                {sale_item_uuid})
        .toLongLong();
}

struct EditTotals {
    Money subtotal;
    Money discount;
    Money tax;
    Money total;
};

// The sale's totals over a new subtotal: the invoice discount stays (never
// above the goods); the tax keeps the sale's own rate, worked from what it was
// charged on; every figure rounded once to the currency's decimals.
EditTotals totals_after(const StoredSale& sale, Money subtotal) {
    // The subtotal is taken as given, already a sum of rounded line subtotals. Example: old
    // subtotal 100, discount 10, tax 4.500; new subtotal 60 gives discount 10, taxable 50, tax 50
    // × 4.5 ÷ 90 = 2.500, total 52.500.
    EditTotals t;
    t.subtotal = subtotal;
    t.discount = std::min(sale.discount, std::max(Money(), subtotal));
    const Money taxable = std::max(Money(), subtotal - t.discount);
    const Money old_taxable = sale.subtotal - sale.discount;
    // With no old taxable amount there is no rate to derive, so the tax becomes 0.
    t.tax = sale.subtotal > Money() && old_taxable > Money()
                ? taxable.mul_div(sale.tax, old_taxable, AMOUNT_DECIMALS)
                : Money();
    t.total = std::max(Money(), subtotal - t.discount + t.tax);
    return t;
}

// Each item's quantity by line; the last item naming a line counts, and a
// quantity below 0 is 0.
QHash<QString, Qty> wanted_of(const QList<EditedItem>& items) {
    QHash<QString, Qty> wanted;
    for (const EditedItem& item : items)
        wanted.insert(item.sale_item_uuid, std::max(Qty(), item.new_quantity));
    return wanted;
}

struct Edited {
    EditResult result;
    QString number;
    QString branch_uuid;
    bool changed = false;
};

Edited edit_in(db::Conn& c, const QString& sale_uuid, const QList<EditedItem>& items,
               const QString& reason) {
    const StoredSale sale = sale_in(c, sale_uuid);
    if (sale.status != QLatin1String(STATUS_COMPLETED))
        throw AppError(QStringLiteral("يمكن تعديل الفواتير المكتملة فقط"));
    // The default result says nothing changed: old and new totals equal, difference 0.
    Edited out{{sale.total, sale.total, Money()}, sale.number, sale.branch_uuid, false};

    const QHash<QString, Qty> wanted = wanted_of(items);
    const QHash<QString, Qty> returned = _returned_quantities(c, sale.uuid);

    Money subtotal;
    for (const SoldLine& line : _sold_lines(c, sale.uuid, sale.number)) {
        if (line.deleted) continue;
        // Lines the caller did not name keep their sold quantity and so count as unchanged.
        const Qty to = wanted.value(line.uuid, line.quantity);
        if (!changes(line.quantity, to)) {
            // An unchanged line keeps its stored subtotal, with no repricing or rounding.
            subtotal += line.subtotal;
            continue;
        }
        out.changed = true;
        if (to > Qty::whole(MAX_LINE_QUANTITY))
            throw AppError(QStringLiteral("الكمية أكبر من %1 / A line cannot hold more than %1")
                               .arg(MAX_LINE_QUANTITY));
        const Qty back = returned.value(line.uuid);
        // A line cannot go below what was already returned from it, since that stock is already
        // back.
        if (to < back)
            throw AppError(QStringLiteral("لا تقل كمية \"%1\" عن المرتجع منها (%2) / \"%1\" cannot"
                                          " go below the %2 already returned")
                               .arg(line.name, inventory::detail::shortest(back)));
        if (to > line.quantity) {
            const qint64 serials = serial_units(c, line.uuid);
            // Example: a line with 3 serials may grow to 3 at most; 4 is refused.
            if (serials > 0 && to > Qty::whole(serials))
                throw AppError(QStringLiteral("\"%1\" بيع بأرقام تسلسلية ولا تزيد كميته / \"%1\" "
                                              "was sold by serial number"
                                              " and cannot grow")
                                   .arg(line.name));
        }
        const QString note = _edit_note(sale.number, line.position);
        // Outstanding quantities leave out returns. Example: sold 5, returned 1, cut to 3 gives 4
        // then 2, so 2 go back to stock. Batches and serials are restored by 5 − 3 = 2.
        const Qty out_before = line.quantity - back;
        const Qty out_after = to - back;
        if (to < line.quantity) {
            _give_back(c, line, out_before, out_after, sale.branch_uuid,
                       {sale.uuid, QStringLiteral("sale"), note});
            hooks::restore_batches(c, line.uuid, line.quantity - to);
            hooks::restore_serials(c, line.uuid, line.quantity - to);
        } else {
            _take_more(c, line, out_before, out_after, sale.branch_uuid, sale.uuid, note);
        }
        // A line cut to 0 is soft-deleted and adds nothing to the subtotal.
        if (to.is_zero()) {
            c.exec(QStringLiteral("UPDATE sale_items SET is_deleted = 1 WHERE uuid = ?"),
                   {line.uuid});
            continue;
        }
        const Money line_subtotal = new_line_subtotal(line, to);
        c.exec(QStringLiteral("UPDATE sale_items SET quantity = ?, subtotal = ? WHERE uuid = ?"),
               {to.to_double(), line_subtotal.to_double(), line.uuid});
        subtotal += line_subtotal;
    }
    // Without any change, the sale row is left untouched, and edit_sale writes no audit entry and
    // emits no event.
    if (!out.changed) return out;

    const EditTotals t = totals_after(sale, subtotal);
    const Money total = t.total;
    // The part paid by points does not count against refunds. Example: total 40, points 10,
    // refunded 35 gives 30, which is below 35, so the edit is refused.
    if (std::max(Money(), total - sale.paid_by_points) < sale.refunded)
        throw AppError(
            QStringLiteral("لا يقل مجموع الفاتورة عما رُدّ من مرتجعاتها (%1) / The sale cannot"
                           " total less than its returns already refunded (%1)")
                .arg(sale.refunded.text(AMOUNT_DECIMALS)));

    const QString ts = db::now_iso();
    // The note keeps the reason, or a default text when it is empty, and the timestamp cut to its
    // first 16 characters. It is appended to any existing notes.
    const QString note = QStringLiteral(" [عُدّلت: ") +
                         (reason.isEmpty() ? QStringLiteral("تعديل يدوي") : reason) +
                         QStringLiteral(" @ ") + ts.left(16) + QLatin1Char(']');
    // If another till changed the status meanwhile, this throws inside the same transaction as the
    // line and stock changes above.
    leave_completed(c, sale.uuid,
                    QStringLiteral("subtotal = ?, discount_amount = ?, tax_amount = ?,"
                                   " total_amount = ?, notes = coalesce(notes, '') || ?,"
                                   " updated_at = ?"),
                    {t.subtotal.to_double(), t.discount.to_double(), t.tax.to_double(),
                     total.to_double(), note, ts},
                    QStringLiteral("يمكن تعديل الفواتير المكتملة فقط"));
    out.result = {sale.total, total, total - sale.total};
    return out;
}

}  // namespace

// The role is checked before anything is read. The audit entry and the event follow only once the
// transaction call has returned.
void void_sale(const QString& sale_uuid) {
    session().require_role(kManager);
    const Voided done = checked_amounts(
        [&] { return db::transaction([&](db::Conn& c) { return void_in(c, sale_uuid); }); });
    audit::log_sale_void(done.number, sale_uuid, done.total);
    bus().emit(QString::fromLatin1(Events::SALE_VOIDED), done.event, session().user_uuid);
}

// This reads on a plain connection, with no role, status or return checks. Quantities are capped
// at MAX_LINE_QUANTITY rather than refused, so the preview can show totals that edit_sale would
// refuse.
EditResult preview_edit(const QString& sale_uuid, const QList<EditedItem>& edited_items) {
    return checked_amounts([&] {
        db::Conn c = db::get_connection();
        const StoredSale sale = sale_in(c, sale_uuid);
        const QHash<QString, Qty> wanted = wanted_of(edited_items);
        Money subtotal;
        for (const SoldLine& line : _sold_lines(c, sale.uuid, sale.number, false)) {
            if (line.deleted) continue;
            const Qty to = wanted.value(line.uuid, line.quantity);
            if (!changes(line.quantity, to))
                subtotal += line.subtotal;
            else if (!to.is_zero())
                subtotal += new_line_subtotal(line, std::min(to, Qty::whole(MAX_LINE_QUANTITY)));
        }
        const Money total = totals_after(sale, subtotal).total;
        return EditResult{sale.total, total, total - sale.total};
    });
}

EditResult edit_sale(const QString& sale_uuid, const QList<EditedItem>& edited_items,
                     const QString& edit_reason) {
    session().require_role(kManager);
    // The reason is trimmed once and that trimmed form is used for the note, the audit text and
    // the audit values.
    const QString reason = edit_reason.trimmed();
    const Edited done = checked_amounts([&] {
        return db::transaction(
            [&](db::Conn& c) { return edit_in(c, sale_uuid, edited_items, reason); });
    });
    if (!done.changed) return done.result;
    const EditResult& r = done.result;
    QString description = QStringLiteral("تعديل فاتورة ") + done.number + QStringLiteral(": ") +
                          r.old_total.text(AMOUNT_DECIMALS) + QStringLiteral(" ← ") +
                          r.new_total.text(AMOUNT_DECIMALS);
    if (!reason.isEmpty()) description += QStringLiteral(" (") + reason + QLatin1Char(')');
    audit::log_action({.action = QStringLiteral("edit_sale"),
                       .table_name = QStringLiteral("sales"),
                       .record_uuid = sale_uuid,
                       .description = description,
                       .old_values = {{QStringLiteral("total"), r.old_total.to_double()}},
                       .new_values = {{QStringLiteral("total"), r.new_total.to_double()},
                                      {QStringLiteral("reason"), reason}},
                       .severity = QString::fromLatin1(audit::SEVERITY_WARNING)});
    // An edit is announced as a completed sale flagged as edited, with its branch.
    bus().emit(QString::fromLatin1(Events::SALE_COMPLETED),
               {{QStringLiteral("sale_uuid"), sale_uuid},
                {QStringLiteral("edited"), true},
                {QStringLiteral("branch_uuid"), done.branch_uuid}});
    return r;
}

}  // namespace pos
