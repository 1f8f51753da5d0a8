/*
 * Records returns of sold goods, either against a completed sale or, with a manager's permission,
 * without one, each in one transaction. For a sale, returnable_sale loads it. Then plan checks
 * each item against what is left of its line after earlier returns and shares out the money
 * received as refunds. Finally return_against_sale writes the return header, gives the stock back,
 * runs the lot and serial hooks, stores the items, sets the refund total and, for an account
 * refund, raises the customer's balance. The event goes out only after the transaction returns.
 * preview_refund runs the same plan and writes nothing.
 */
#include "modules/pos/returns.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/events/events.h"
#include "core/money/checked.h"
#include "core/session/session.h"
#include "modules/audit/audit.h"
#include "modules/inventory/internal.h"
#include "modules/inventory/stock.h"
#include "modules/pos/cart.h"
#include "modules/pos/return_hooks.h"
#include "modules/pos/sale.h"
#include "modules/pos/stored_sale.h"
#include "modules/shifts/shifts.h"

#include <QVariantList>

#include <algorithm>

namespace pos {
namespace {

using inventory::detail::shortest;

QString msg_no_items() { return QStringLiteral("لا توجد أصناف للإرجاع"); }

QString msg_too_many(Qty asked, const SoldLine& line, Qty returnable, Qty returned) {
    return QStringLiteral("لا يمكن إرجاع ") + shortest(asked) + QStringLiteral(" من \"") +
           line.name + QStringLiteral("\" — المتبقي القابل للإرجاع هو ") + shortest(returnable) +
           QStringLiteral(" فقط (تم إرجاع ") + shortest(returned) + QStringLiteral(" من أصل ") +
           shortest(line.quantity) + QStringLiteral(" سابقاً)");
}

QString msg_line_removed(const SoldLine& line) {
    return QStringLiteral(
               "لا يمكن إرجاع \"%1\": حُذف من الفاتورة بتعديلها / \"%1\" was removed"
               " from the sale by an edit")
        .arg(line.name);
}

QString session_user() { return session().user_uuid.value_or(QString()); }

// The refund method as stored; points are refused (they come back as points,
// by a void) and an account refund needs someone whose account it is.
QString checked_method(const QString& given, bool has_customer) {
    QString method = given.trimmed();
    // An empty or blank method is taken as cash.
    if (method.isEmpty()) method = QString::fromLatin1(PAY_CASH);
    if (method == QLatin1String(PAY_POINTS))
        throw AppError(QStringLiteral("لا يُردّ المبلغ بالنقاط / A refund cannot be paid in points"));
    if (method == QLatin1String(PAY_CREDIT) && !has_customer)
        throw AppError(
            QStringLiteral("الرد إلى حساب العميل يحتاج فاتورة باسم عميل / A refund to the"
                           " customer's account needs a sale made to a customer"));
    return method;
}

// One returned line before its refund is known.
struct Taken {
    // Points into the list of sold lines that plan was given, so it is valid only while that list
    // lives.
    const SoldLine* line = nullptr;
    Qty quantity;
    Qty left;  // what was left of the line before this item
    // Starts as line_refund's share and may be moved by settle.
    Money refund;
};

// The line's exact share of the money received for `quantity` of it, rounded
// once: subtotal × quantity ÷ line quantity × received ÷ sale subtotal.
Money line_refund(const SoldLine& line, Qty quantity, const StoredSale& sale) {
    // A sale or line with no positive subtotal, or a line with no positive quantity, refunds
    // nothing; this also keeps the divisor above zero.
    if (sale.subtotal <= Money() || line.quantity <= Qty() || line.subtotal <= Money())
        return Money();
    using money_detail::i128;
    // Worked in 128 bits since three scaled values multiplied could pass 64 bits. E.g. a line of 3
    // for 30.000 in a sale of 60.000 that received 54.000: returning 1 gives 30 × 1 × 54 ÷ (3 ×
    // 60) = 9.000.
    const i128 num = i128(line.subtotal.units()) * quantity.units() * sale.money_received().units();
    const i128 den = i128(line.quantity.units()) * sale.subtotal.units();
    return Money::from_units(money_detail::round_quotient(num, 0, den, AMOUNT_DECIMALS));
}

// Moves the refunds so they add up to `target` (≥ 0): the difference goes on
// the last lines, none below 0.
void settle(QList<Taken>& taken, Money target) {
    Money diff = target;
    for (const Taken& t : taken) diff -= t.refund;
    // Walks from the last line back. A positive difference goes whole onto the last line. A
    // negative one is taken from each line in turn, never below zero. E.g. refunds 3.334 and 3.333
    // against a target of 6.666 leave the last at 3.332.
    for (auto it = taken.rbegin(); it != taken.rend() && !diff.is_zero(); ++it) {
        if (diff > Money()) {
            it->refund += diff;
            diff = Money();
        } else {
            const Money less = std::min(it->refund, -diff);
            it->refund -= less;
            diff += less;
        }
    }
}

QString insert_return(db::Conn& c, const QString& branch, const QVariant& sale_uuid,
                      const QString& method, const QString& reason, const QString& shift,
                      const QString& ts) {
    const QString uuid = db::new_uuid();
    // refund_amount starts at 0 and is set once every item's refund is known.
    c.exec(QStringLiteral("INSERT INTO returns (uuid, branch_uuid, sale_uuid, user_uuid,"
                          " refund_amount, refund_method, reason, created_at, shift_uuid)"
                          " VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?)"),
           {uuid, db::fk(branch), sale_uuid, db::fk(session_user()), method, reason, ts,
            db::fk(shift)});
    return uuid;
}

// The stored subtotal is the money refunded for the line: the settled share for a sale's line, or
// price × quantity for a line without a sale.
void insert_item(db::Conn& c, const QString& return_uuid, const QString& sale_item_uuid,
                 const QString& product_uuid, Qty quantity, Money unit_price, Money subtotal,
                 const QString& ts) {
    c.exec(QStringLiteral("INSERT INTO return_items (uuid, return_uuid, sale_item_uuid,"
                          " product_uuid, quantity, unit_price, subtotal, created_at)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
           {db::new_uuid(), return_uuid, db::fk(sale_item_uuid), product_uuid, quantity.to_double(),
            unit_price.to_double(), subtotal.to_double(), ts});
}

struct Done {
    QVariantMap event;
    Money refund;
    QString reason;
};

void announce(const Done& d) {
    // Called after the transaction has returned, so a return rolled back by an exception is never
    // announced.
    bus().emit(QString::fromLatin1(Events::RETURN_COMPLETED), d.event, session().user_uuid);
}

QVariantMap event_of(const QString& return_uuid, const QString& sale_uuid, const QString& branch,
                     Money refund, const QString& method, bool manual, const QString& customer,
                     const QString& shift, const QVariantList& cart) {
    return {{QStringLiteral("return_uuid"), return_uuid},
            {QStringLiteral("sale_uuid"), sale_uuid},
            {QStringLiteral("branch_uuid"), branch},
            {QStringLiteral("refund_amount"), refund.to_double()},
            {QStringLiteral("refund_method"), method},
            {QStringLiteral("is_manual"), manual},
            {QStringLiteral("customer_uuid"), customer},
            {QStringLiteral("shift_uuid"), shift},
            {QStringLiteral("cart"), cart}};
}

// Each returned line's cost and quantity, as the event's cart carries them.
QVariantMap cost_line(Money cost, Qty quantity) {
    return {{QStringLiteral("cost"), cost.to_double()},
            {QStringLiteral("quantity"), quantity.to_double()}};
}

// A completed sale as a return reads it, under the caller's lock.
StoredSale returnable_sale(db::Conn& c, const QString& sale_uuid) {
    const auto sale = _stored_sale(c, sale_uuid);
    // Any status other than completed is refused, as are a missing or deleted sale.
    if (!sale || sale->deleted) throw AppError(QStringLiteral("الفاتورة الأصلية غير موجودة"));
    if (sale->status != QLatin1String(STATUS_COMPLETED))
        throw AppError(
            QStringLiteral("لا يُرجع شيء من فاتورة ملغاة / Nothing can be returned"
                           " from a voided sale"));
    return *sale;
}

// Checks the items against what is left of each line and works out their
// refunds; `returned` is brought up to date. Writes nothing.
QList<Taken> plan(const StoredSale& sale, const QList<SoldLine>& lines,
                  QHash<QString, Qty>& returned, const QList<ReturnLine>& items) {
    QList<Taken> taken;
    for (const ReturnLine& item : items) {
        const auto line = std::find_if(lines.cbegin(), lines.cend(), [&](const SoldLine& l) {
            return l.uuid == item.sale_item_uuid;
        });
        // Items naming no line of this sale, or with no positive quantity, are skipped rather than
        // refused; when none is left, the whole return is refused below.
        if (line == lines.cend() || item.quantity <= Qty()) continue;
        if (line->deleted) throw AppError(msg_line_removed(*line));
        const Qty before = returned.value(line->uuid);
        // Clamped at zero so an over-returned line reads as nothing left. E.g. 5 sold with 2
        // returned leave 3: asking for 4 is refused, and asking for 3 brings returned to 5.
        const Qty left = std::max(Qty(), line->quantity - before);
        if (item.quantity > left) throw AppError(msg_too_many(item.quantity, *line, left, before));
        // Updated before the next item, so two items naming the same line cannot together pass
        // what is left.
        returned[line->uuid] = before + item.quantity;
        taken.append({&*line, item.quantity, left, line_refund(*line, item.quantity, sale)});
    }
    if (taken.isEmpty()) throw AppError(msg_no_items());

    // Never more than what is left of the money received; all of it when the
    // last of the goods come back, so the refunds end exactly at what was paid.
    const Money left_to_refund = std::max(Money(), sale.money_received() - sale.refunded);
    // Deleted lines count as back, since nothing of them can be returned.
    const bool everything_back = std::all_of(lines.cbegin(), lines.cend(), [&](const SoldLine& l) {
        return l.deleted || returned.value(l.uuid) >= l.quantity;
    });
    Money sum;
    for (const Taken& t : taken) sum += t.refund;
    // E.g. three lines of 10.000 in a sale that received 10.000 share 3.333 each. Returning two
    // refunds 6.666. When the last comes back with 6.666 already refunded, the target is 3.334,
    // and settle adds the missing 0.001.
    settle(taken, everything_back ? left_to_refund : std::min(sum, left_to_refund));
    return taken;
}

Done return_against_sale(db::Conn& c, const QString& sale_uuid, const QList<ReturnLine>& items,
                         const ReturnOptions& o) {
    const StoredSale sale = returnable_sale(c, sale_uuid);
    const QString method = checked_method(o.refund_method, !sale.customer_uuid.isEmpty());
    const QList<SoldLine> lines = _sold_lines(c, sale.uuid, sale.number);
    // Summed here, under the write lock: a return another till has just
    // committed is counted, one it is still writing waits for us.
    QHash<QString, Qty> returned = _returned_quantities(c, sale.uuid);
    // Planned before anything is inserted, so a refused item leaves no return row behind.
    const QList<Taken> taken = plan(sale, lines, returned, items);

    const QString ts = db::now_iso();
    const QString shift = shifts::_open_shift_uuid(c, sale.branch_uuid, session_user());
    const QString return_uuid =
        insert_return(c, sale.branch_uuid, sale.uuid, method, o.reason.trimmed(), shift, ts);
    Money refund;
    QVariantList cart;
    for (const Taken& t : taken) {
        // Stock comes back with the line's remaining quantity before and after this item, and with
        // the return as its reference.
        _give_back(c, *t.line, t.left, t.left - t.quantity, sale.branch_uuid,
                   {return_uuid, QStringLiteral("return"), QString()});
        // Both hooks run on this connection, so a failure in either rolls back the whole return.
        hooks::restore_batches(c, t.line->uuid, t.quantity);
        hooks::restore_serials(c, t.line->uuid, t.quantity);
        insert_item(c, return_uuid, t.line->uuid, t.line->product_uuid, t.quantity,
                    t.line->unit_price, t.refund, ts);
        refund += t.refund;
        cart.append(cost_line(t.line->cost_price, t.quantity));
    }
    // The total is written last, as the sum of the settled refunds.
    c.exec(QStringLiteral("UPDATE returns SET refund_amount = ? WHERE uuid = ?"),
           {refund.to_double(), return_uuid});
    // Only an account refund touches the customer. The refund is added to the balance read inside
    // this transaction, and a customer that is gone by now rolls everything back.
    if (method == QLatin1String(PAY_CREDIT)) {
        const auto row = c.query_one(QStringLiteral("SELECT balance FROM customers WHERE uuid = ?"),
                                     {sale.customer_uuid});
        if (!row) throw AppError(QStringLiteral("العميل غير موجود"));
        c.exec(QStringLiteral("UPDATE customers SET balance = ?, updated_at = ?,"
                              " sync_status = 'pending' WHERE uuid = ?"),
               {(rowread::money(*row, QStringLiteral("balance")) + refund).to_double(), ts,
                sale.customer_uuid});
    }
    return {event_of(return_uuid, sale.uuid, sale.branch_uuid, refund, method, false,
                     sale.customer_uuid, shift, cart),
            refund, o.reason.trimmed()};
}

Done return_without_sale(db::Conn& c, const QList<ManualReturnLine>& items,
                         const ReturnOptions& o) {
    const QString method = checked_method(o.refund_method, false);
    QString branch = session().branch_uuid.value_or(QString());
    // Without a session branch, the main branch takes the return.
    if (branch.isEmpty()) branch = QString::fromLatin1(config::MAIN_BRANCH_UUID);
    const QString ts = db::now_iso();
    const QString shift = shifts::_open_shift_uuid(c, branch, session_user());
    // The stored reason carries a fixed prefix marking a return without a sale; the audit entry
    // and the result keep the reason without it.
    const QString reason = QStringLiteral("[بدون فاتورة] ") + o.reason.trimmed();
    // No sale is linked, so sale_uuid is stored as a null QVariant.
    const QString return_uuid = insert_return(c, branch, QVariant(), method, reason, shift, ts);

    db::Stmt cost_q = c.prepare(QStringLiteral("SELECT cost FROM products WHERE uuid = ?"));
    Money refund;
    QVariantList cart;
    // Items are checked inside the transaction, so one bad item after good ones rolls back all
    // that was already written.
    for (const ManualReturnLine& item : items) {
        if (item.quantity <= Qty()) throw AppError(inventory::detail::msg_quantity_above_zero());
        if (item.quantity > Qty::whole(MAX_LINE_QUANTITY))
            throw AppError(QStringLiteral("الكمية أكبر من %1 / A line cannot hold more than %1")
                               .arg(MAX_LINE_QUANTITY));
        if (item.unit_price < Money())
            throw AppError(
                QStringLiteral("سعر الوحدة لا يكون سالباً / A unit price cannot be negative"));
        cost_q.reset();
        cost_q.bind(1, item.product_uuid);
        if (!cost_q.step()) throw AppError(inventory::detail::msg_product_missing());
        // The product's current cost, read when the return is made, goes into the event's cart.
        const Money cost = rowread::money(cost_q.row(), QStringLiteral("cost"));
        cost_q.reset();
        // The refund is price × quantity at the currency's decimals with no discount; e.g. 3 at
        // 2.500 refunds 7.500.
        const Money total = line_amount(item.unit_price, item.quantity, Money(), AMOUNT_DECIMALS);
        insert_item(c, return_uuid, QString(), item.product_uuid, item.quantity, item.unit_price,
                    total, ts);
        // Stock is put back directly; no lot or serial hook runs for a line without a sale.
        inventory::restore_stock_for_return(c, item.product_uuid, item.quantity, branch,
                                            return_uuid);
        refund += total;
        cart.append(cost_line(cost, item.quantity));
    }
    c.exec(QStringLiteral("UPDATE returns SET refund_amount = ? WHERE uuid = ?"),
           {refund.to_double(), return_uuid});
    return {event_of(return_uuid, QString(), branch, refund, method, true, QString(), shift, cart),
            refund, o.reason.trimmed()};
}

}  // namespace

QString create_return(const QString& sale_uuid, const QList<ReturnLine>& items,
                      const ReturnOptions& options) {
    // An empty list is refused before the role check and before any transaction starts.
    if (items.isEmpty()) throw AppError(msg_no_items());
    session().require_role(QStringLiteral("cashier"));
    const Done done = checked_amounts([&] {
        return db::transaction(
            [&](db::Conn& c) { return return_against_sale(c, sale_uuid, items, options); });
    });
    announce(done);
    return done.event.value(QStringLiteral("return_uuid")).toString();
}

QString create_return(const QList<ManualReturnLine>& items, const ReturnOptions& options) {
    if (items.isEmpty()) throw AppError(msg_no_items());
    // Needs manager permission, checked with can(); without it the return fails with a
    // PermissionError.
    if (!session().can(QStringLiteral("manager")))
        throw PermissionError(
            QStringLiteral("المرتجع بدون فاتورة يتطلب صلاحية المدير — اطلب من المدير تأكيد هذه"
                           " العملية"));
    const Done done = checked_amounts([&] {
        return db::transaction([&](db::Conn& c) { return return_without_sale(c, items, options); });
    });
    const QString uuid = done.event.value(QStringLiteral("return_uuid")).toString();
    // The audit entry is written after the commit, with the refund and the reason, or a fixed text
    // when none was given.
    audit::log_action(
        {.action = QStringLiteral("manual_return"),
         .table_name = QStringLiteral("returns"),
         .record_uuid = uuid,
         .description = QStringLiteral("مرتجع بدون فاتورة بمبلغ ") +
                        done.refund.text(AMOUNT_DECIMALS) + QStringLiteral(" د.ل — ") +
                        (done.reason.isEmpty() ? QStringLiteral("بدون سبب مذكور") : done.reason),
         .severity = QString::fromLatin1(audit::SEVERITY_WARNING)});
    announce(done);
    return uuid;
}

Money preview_refund(const QString& sale_uuid, const QList<ReturnLine>& items) {
    return checked_amounts([&] {
        // Runs outside any transaction and writes nothing. The same plan rules apply, so an item
        // above what is left is refused here too.
        db::Conn c = db::get_connection();
        const StoredSale sale = returnable_sale(c, sale_uuid);
        const QList<SoldLine> lines = _sold_lines(c, sale.uuid, sale.number, false);
        QHash<QString, Qty> returned = _returned_quantities(c, sale.uuid);
        Money refund;
        for (const Taken& t : plan(sale, lines, returned, items)) refund += t.refund;
        return refund;
    });
}

Qty get_returnable_quantity(const QString& sale_item_uuid) {
    db::Conn c = db::get_connection();
    const auto r = c.query_one(
        QStringLiteral("SELECT i.quantity, i.is_deleted, s.status, s.is_deleted AS sale_deleted"
                       " FROM sale_items i JOIN sales s ON s.uuid = i.sale_uuid WHERE i.uuid = ?"),
        {sale_item_uuid});
    // A missing line, a deleted line or sale, or a sale not completed has nothing returnable; a
    // status with no value falls back to completed.
    if (!r || r->integer(QStringLiteral("is_deleted")) != 0 ||
        r->integer(QStringLiteral("sale_deleted")) != 0 ||
        r->text(QStringLiteral("status"), QString::fromLatin1(STATUS_COMPLETED)) !=
            QLatin1String(STATUS_COMPLETED))
        return Qty();
    Qty left = rowread::qty(*r, QStringLiteral("quantity"));
    // Every earlier return of the line is subtracted, and the result is clamped at zero. E.g. 5
    // sold with returns of 2 and 1 leave 2.
    for (const db::Row& ret :
         c.query(QStringLiteral("SELECT quantity FROM return_items WHERE sale_item_uuid = ?"),
                 {sale_item_uuid}))
        left -= rowread::qty(ret, QStringLiteral("quantity"));
    return std::max(Qty(), left);
}

}  // namespace pos
