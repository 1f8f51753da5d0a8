/*
 * Turns a cart and its payment lines into one completed sale, written on a connection that is
 * already inside a write transaction. write_sale first checks the cart, the discount and the
 * payments, then settles the coupon, the totals and the customer's points under the lock. It then
 * takes the goods out of stock, inserts the numbered sale row, the item rows with their lots and
 * serials, and the payment rows, marks the coupon used and updates the customer. Last it builds
 * the event map. create_sale_tx adds the amount-size guard, and create_sale wraps that in its own
 * transaction and announces only after it returns.
 */
#include "modules/pos/sale.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/events/events.h"
#include "core/money/checked.h"
#include "core/session/session.h"
#include "modules/crm/coupons.h"
#include "modules/crm/customers.h"
#include "modules/crm/loyalty.h"
#include "modules/inventory/hooks.h"
#include "modules/inventory/stock.h"
#include "modules/pos/sale_hooks.h"
#include "modules/pos/sale_number.h"
#include "modules/pos/totals.h"

#include <QVariantList>

#include <sqlite3.h>

#include <algorithm>

namespace pos {
namespace {

const QString kCash = QString::fromLatin1(PAY_CASH);
const QString kCredit = QString::fromLatin1(PAY_CREDIT);
const QString kPoints = QString::fromLatin1(PAY_POINTS);

// A number in its shortest form: "30", "2.5".
QString shortest(qint64 units) {
    // Trailing zeros go first, then a bare point, so "30.0000" becomes "30." and then "30", and
    // "2.5000" becomes "2.5".
    QString t = Money::from_units(units).text(4);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}

QString msg_points_short(Qty needed, Qty held) {
    // Both counts are in points, printed without trailing zeros, and the Arabic and English texts
    // share the same two arguments.
    return QStringLiteral(
               "نقاط العميل لا تكفي: المطلوب %1 نقطة والمتوفر %2 / The customer's points"
               " do not cover this payment: %1 needed, %2 held")
        .arg(shortest(needed.units()), shortest(held.units()));
}

QVariant session_user() {
    // With nobody logged in the sale's user_uuid is bound as a null QVariant rather than an empty
    // string.
    return session().user_uuid ? QVariant(*session().user_uuid) : QVariant();
}

QString sale_branch() {
    // An unset or empty session branch falls back to config::MAIN_BRANCH_UUID, so a sale always
    // has a branch.
    const QString b = session().branch_uuid.value_or(QString());
    return b.isEmpty() ? QString::fromLatin1(config::MAIN_BRANCH_UUID) : b;
}

// What the payment lines say, checked before anything is written.
struct PaymentSums {
    Money credit;
    Money points;
    Money non_cash;
};

// Each non-cash line counts in non_cash, and credit and points lines also count in their own sum;
// cash counts in none. A zero credit or points line passes without a customer, because only sums
// above 0 are refused.
PaymentSums check_payments(const QList<PaymentLine>& payments, const QString& customer_uuid) {
    PaymentSums s;
    for (const PaymentLine& p : payments) {
        if (p.amount < Money())
            throw AppError(QStringLiteral("مبلغ سالب / A payment cannot be negative"));
        if (p.method == kCredit) s.credit += p.amount;
        if (p.method == kPoints) s.points += p.amount;
        if (p.method != kCash) s.non_cash += p.amount;
    }
    if (s.credit > Money() && customer_uuid.isEmpty())
        throw AppError(
            QStringLiteral("البيع بالآجل يحتاج عميلاً — اختر العميل أولاً / A credit"
                           " sale needs a customer — choose one first"));
    if (s.points > Money() && customer_uuid.isEmpty())
        throw AppError(
            QStringLiteral("الدفع بالنقاط يحتاج عميلاً — اختر العميل أولاً / Paying by"
                           " points needs a customer — choose one first"));
    return s;
}

// The cashier's open shift in the branch, or empty. A failure to read it
// only leaves the sale untagged.
QString open_shift(db::Conn& c, const QString& branch) {
    // Without a logged-in user there is no cashier to match, so no query is run; rowid breaks ties
    // between shifts opened at the same instant.
    if (!session().user_uuid) return {};
    try {
        return c
            .scalar(QStringLiteral("SELECT uuid FROM shifts WHERE branch_uuid = ? AND user_uuid = ?"
                                   " AND status = 'open' ORDER BY opened_at DESC, rowid DESC"
                                   " LIMIT 1"),
                    {branch, *session().user_uuid})
            .toString();
    } catch (const DbError&) {
        return {};
    }
}

bool is_number_conflict(const DbError& e) {
    // Only a UNIQUE violation whose message names sale_number counts as a numbering clash; any
    // other constraint failure is rethrown by the caller unchanged.
    return e.extended_code() == SQLITE_CONSTRAINT_UNIQUE &&
           e.message().contains(QLatin1String("sale_number"));
}

// The name a line is sold under and the cost it is booked at: the current
// catalogue's, a variant's own cost when it has one.
struct LineFacts {
    QString name;
    Money cost;
};

// The two prepared statements are reused for every line, so each is reset before binding and again
// after reading. An unknown product, or a variant that does not belong to the line's product (the
// query also filters on product_uuid), throws, and the whole sale rolls back.
LineFacts line_facts(db::Stmt& product_q, db::Stmt& variant_q, const CartLine& line) {
    product_q.reset();
    product_q.bind(1, line.product.uuid);
    if (!product_q.step())
        throw AppError(QStringLiteral("الصنف غير موجود / The product does not exist"));
    const db::Row p = product_q.row();
    const QString name_ar = p.text(1);
    LineFacts f{name_ar.isEmpty() ? p.text(0) : name_ar, rowread::money(p, QStringLiteral("cost"))};
    product_q.reset();
    if (line.variant_uuid.isEmpty()) return f;
    variant_q.reset();
    variant_q.bind_all(QVariantList{line.variant_uuid, line.product.uuid});
    if (!variant_q.step())
        throw AppError(QStringLiteral("النوع غير موجود / The variant does not exist"));
    const db::Row v = variant_q.row();
    const Money variant_cost = rowread::money(v, QStringLiteral("cost"));
    // A variant cost of 0 keeps the product's cost: product 4 and variant 0 give 4, while product
    // 4 and variant 6 give 6.
    if (variant_cost > Money()) f.cost = variant_cost;
    QString variant_name = line.variant_name;
    // The variant name the cart carries wins; otherwise name_ar, and when that is empty the plain
    // name.
    if (variant_name.isEmpty()) variant_name = v.text(1).isEmpty() ? v.text(0) : v.text(1);
    f.name += QStringLiteral(" • ") + variant_name;
    variant_q.reset();
    return f;
}

}  // namespace

CouponDiscount _validate_coupon(db::Conn& c, const QString& code, Money subtotal) {
    // Only the first 10 characters of the timestamp, its date, are used to judge whether the
    // coupon is valid today.
    const auto coupon = crm::_usable_coupon(c, code, db::now_iso().left(10));
    if (!coupon) throw AppError(QStringLiteral("الكوبون غير صالح أو منتهي الصلاحية: ") + code);
    // A subtotal equal to the minimum is accepted; only one below it is refused.
    if (subtotal < coupon->min_purchase)
        throw AppError(QStringLiteral("الحد الأدنى للشراء: ") + coupon->min_purchase.text(3) +
                       QStringLiteral(" د.ل"));
    // A percent coupon reuses its stored value's units as a Rate: subtotal 50 at 10 gives 50 × 10
    // ÷ 100 = 5. A fixed coupon of 60 on a subtotal of 50 gives 50, so a coupon never takes more
    // than the subtotal.
    const Money discount = checked_amounts([&] {
        return coupon->is_percent()
                   ? subtotal.mul_div(Rate::from_units(coupon->discount_value.units()),
                                      Rate::whole(100), AMOUNT_DECIMALS)
                   : std::min(coupon->discount_value, subtotal).rounded(AMOUNT_DECIMALS);
    });
    return {coupon->uuid, discount};
}

CouponDiscount validate_coupon(const QString& code, Money subtotal) {
    // Reads on a connection of its own, outside any sale's lock, so the answer can differ from
    // what write_sale finds later.
    db::Conn c = db::get_connection();
    return _validate_coupon(c, code, subtotal);
}

namespace {

// create_sale_tx without its guard on the size of amounts.
CompletedSale write_sale(db::Conn& c, const QList<CartLine>& cart,
                         const QList<PaymentLine>& payments, const SaleOptions& o) {
    // The cheap checks that need no database come first, so bad input is refused even when the
    // connection has no transaction.
    if (cart.isEmpty()) throw AppError(QStringLiteral("السلة فارغة"));
    const Money subtotal = cart_subtotal(cart);  // checks every line
    if (o.discount_amount < Money()) throw AppError(msg_negative_discount());
    const PaymentSums sums = check_payments(payments, o.customer_uuid);
    // SQLITE_MISUSE marks a caller's mistake; without a transaction the stock, sale and customer
    // writes could not be undone together.
    if (!c.in_transaction())
        throw DbError(SQLITE_MISUSE, QStringLiteral("a sale must be written inside a transaction"));

    const QString branch = sale_branch();
    Money discount = o.discount_amount;
    QString coupon_uuid;
    // The trimmed code is used only to test for emptiness; the code as typed is what gets
    // validated and shown in messages.
    if (!o.coupon_code.trimmed().isEmpty()) {
        // Checked under the sale's write lock, so a coupon's last use cannot
        // go to two tills at once. One that does not apply is left out.
        try {
            const CouponDiscount cd = _validate_coupon(c, o.coupon_code, subtotal);
            // The larger of the two discounts wins, never their sum: a manual discount of 3 and a
            // coupon worth 5 give 5.
            discount = std::max(discount, cd.discount);
            coupon_uuid = cd.coupon_uuid;
        } catch (const AppError&) {
        }
    }
    // All payment lines, cash included, go into the total paid, from which compute_totals derives
    // the change.
    const Totals t = compute_totals(subtotal, discount, o.tax_rate, payments_sum(payments));
    // Change is given only out of cash: a card or a credit line above what is
    // owed would book money that never came.
    if (sums.non_cash > t.total)
        throw AppError(
            QStringLiteral("المبالغ غير النقدية أكبر من المستحق / Payments other than"
                           " cash cannot exceed the amount due"));

    // The customer and their points are read under the write lock, so what
    // is checked here is what the update below changes.
    std::optional<Customer> customer;
    if (!o.customer_uuid.isEmpty()) {
        // A customer named but not found refuses the sale instead of turning it into a walk-in.
        customer = crm::_customer_in(c, o.customer_uuid);
        if (!customer) throw AppError(crm::msg_customer_missing());
    }
    // A points payment is checked against the worth the customer is shown
    // (points_to_value), so paying exactly that worth is always accepted even
    // when its points, rounded back, come to a hair above what is held.
    Qty redeem;
    if (customer && sums.points > Money()) {
        const Qty needed = crm::points_for_value(sums.points);
        if (sums.points > crm::points_to_value(customer->loyalty_points))
            throw AppError(msg_points_short(needed, customer->loyalty_points));
        // The capped value keeps the balance from going below zero when the needed points round
        // above what is held.
        redeem = std::min(needed, customer->loyalty_points);
    }
    // Points are earned on the final total, and only by a named customer.
    const Qty award = customer ? crm::points_for_sale(t.total) : Qty();

    const QString ts = db::now_iso();
    const QString sale_uuid = db::new_uuid();

    // Stock is deducted before the sale row exists, tagged with the uuid made above; a shortage
    // throws here and nothing of the sale survives the rollback.
    for (const CartLine& line : cart) {
        if (!line.variant_uuid.isEmpty())
            hooks::deduct_variant(c, line.variant_uuid, line.product.uuid, line.quantity, branch,
                                  sale_uuid);
        else
            inventory::deduct_stock_for_sale(c, line.product.uuid, line.quantity, branch,
                                             sale_uuid);
    }

    // An empty shift is passed through db::fk when the row is inserted.
    const QString shift = open_shift(c, branch);
    // Kept as a lambda so the retry below inserts exactly the same row with only the number
    // changed.
    const auto insert_sale = [&](const QString& number) {
        c.exec(
            QStringLiteral("INSERT INTO sales (uuid, branch_uuid, user_uuid, customer_uuid,"
                           " sale_number, subtotal, discount_amount, tax_amount, total_amount,"
                           " status, coupon_uuid, points_earned, points_redeemed, notes,"
                           " shift_uuid, created_at, updated_at)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'completed', ?, ?, ?, ?, ?, ?, ?)"),
            {sale_uuid, branch, session_user(), db::fk(o.customer_uuid), number,
             t.subtotal.to_double(), t.discount.to_double(), t.tax.to_double(), t.total.to_double(),
             db::fk(coupon_uuid), award.to_double(), redeem.to_double(), o.notes, db::fk(shift), ts,
             ts});
    };
    QString number = _next_sale_number(c, branch, ts);
    try {
        insert_sale(number);
    } catch (const DbError& e) {
        if (!is_number_conflict(e)) throw;
        // Numbers are worked out under the write lock; a conflict means rows
        // that do not follow the branch's numbering, so count them instead.
        number = _next_sale_number(c, branch, ts, true);
        try {
            insert_sale(number);
        } catch (const DbError& again) {
            if (!is_number_conflict(again)) throw;
            // A second clash on the recounted number ends the sale with a message naming that
            // number.
            throw AppError(QStringLiteral("تعذّر ترقيم البيع: الرقم %1 مستخدم / The sale could not"
                                          " be numbered: %1 is already in use")
                               .arg(number));
        }
    }

    // The returned sale is filled from the computed totals and the inputs, not read back from the
    // rows.
    Sale sale;
    sale.uuid = sale_uuid;
    sale.sale_number = number;
    sale.branch_uuid = branch;
    sale.subtotal = t.subtotal;
    sale.discount_amount = t.discount;
    sale.tax_amount = t.tax;
    sale.total_amount = t.total;
    sale.customer_uuid = o.customer_uuid;
    sale.points_earned = award;
    sale.points_redeemed = redeem;
    sale.change_amount = t.change;
    sale.created_at = ts;
    sale.notes = o.notes;
    sale.payments = payments;

    db::Stmt product_q =
        c.prepare(QStringLiteral("SELECT name, name_ar, cost FROM products WHERE uuid = ?"));
    db::Stmt variant_q = c.prepare(QStringLiteral(
        "SELECT name, name_ar, cost FROM product_variants WHERE uuid = ? AND product_uuid = ?"));
    db::Stmt item_ins = c.prepare(QStringLiteral(
        "INSERT INTO sale_items (uuid, sale_uuid, product_uuid, variant_uuid, product_name,"
        " quantity, unit_price, cost_price, subtotal, unit, qty_in_base, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Read once for the whole loop rather than once per line.
    const bool batches = inventory::hooks::batches_enabled();
    QVariantList event_cart;
    for (const CartLine& line : cart) {
        const LineFacts f = line_facts(product_q, variant_q, line);
        SaleItem item;
        item.uuid = db::new_uuid();
        item.sale_uuid = sale_uuid;
        item.product_uuid = line.product.uuid;
        item.product_name = f.name;
        item.quantity = line.quantity;
        item.unit_price = line.unit_price;
        item.cost_price = f.cost;
        item.subtotal = line.subtotal();
        item.variant_uuid = line.variant_uuid;
        item.unit = line.unit_name;
        item.qty_in_base = line.qty_in_base;
        item_ins.reset();
        item_ins.bind_all(QVariantList{
            item.uuid, sale_uuid, item.product_uuid, db::fk(item.variant_uuid), item.product_name,
            item.quantity.to_double(), item.unit_price.to_double(), item.cost_price.to_double(),
            item.subtotal.to_double(), item.unit, item.qty_in_base.to_double(), ts});
        // One item row is inserted per cart line, so each line's lots and serial can be tied to
        // its own item uuid.
        item_ins.step();
        item_ins.reset();
        if (batches) {
            // A product made from a recipe draws its ingredients from their lots.
            auto pairs = inventory::hooks::expand(c, line.product.uuid, line.quantity);
            // An empty expansion means the product is not made from a recipe, so its own lots are
            // drawn.
            if (pairs.isEmpty()) pairs.append({line.product.uuid, line.quantity});
            for (const auto& pair : pairs)
                hooks::allocate_batches(c, item.uuid, pair.product_uuid, pair.quantity, branch);
        }
        // Called for every line; the hook returns early when the line names no serial.
        hooks::allocate_serial(c, item.uuid, line.serial_uuid);
        sale.items.append(item);
        // Carries the same cost as the item row, one entry per line in cart order.
        event_cart.append(QVariantMap{{QStringLiteral("cost"), f.cost.to_double()},
                                      {QStringLiteral("quantity"), line.quantity.to_double()}});
    }

    db::Stmt pay_ins = c.prepare(
        QStringLiteral("INSERT INTO payments (uuid, sale_uuid, method, amount, created_at)"
                       " VALUES (?, ?, ?, ?, ?)"));
    QVariantList event_payments;
    for (const PaymentLine& p : payments) {
        pay_ins.reset();
        pay_ins.bind_all(
            QVariantList{db::new_uuid(), sale_uuid, p.method, p.amount.to_double(), ts});
        pay_ins.step();
        pay_ins.reset();
        event_payments.append(QVariantMap{{QStringLiteral("method"), p.method},
                                          {QStringLiteral("amount"), p.amount.to_double()}});
    }

    // The coupon was checked earlier in this transaction, but if marking it used fails now the
    // whole sale is refused and rolled back.
    if (!coupon_uuid.isEmpty() && !crm::_use_coupon(c, coupon_uuid, ts))
        throw AppError(QStringLiteral("الكوبون غير صالح أو منتهي الصلاحية: ") + o.coupon_code);

    if (customer) {
        // Held 100, redeem 20 and award 5 log the redemption at 80 and store 85. The balance drops
        // by the credit charged, so a balance of 0 with 30 on credit becomes −30.
        const Qty after_redeem = customer->loyalty_points - redeem;
        const Qty points_after = after_redeem + award;
        c.exec(QStringLiteral("UPDATE customers SET loyalty_points = ?, balance = ?,"
                              " updated_at = ?, sync_status = 'pending' WHERE uuid = ?"),
               {points_after.to_double(), (customer->balance - sums.credit).to_double(), ts,
                customer->uuid});
        if (redeem > Qty())
            crm::_log_points(c, customer->uuid, crm::POINTS_REDEEM, -redeem, after_redeem,
                             sale_uuid, QStringLiteral("استرداد نقاط"), ts);
        if (award > Qty())
            crm::_log_points(c, customer->uuid, crm::POINTS_EARN, award, points_after, sale_uuid,
                             QStringLiteral("مشتريات ") + t.total.text(3) + QStringLiteral(" د.ل"),
                             ts);
    }

    // Amounts go out as doubles, and the customer uuid is an empty string for a walk-in sale.
    const QVariantMap event{
        {QStringLiteral("sale_uuid"), sale_uuid},
        {QStringLiteral("sale_number"), number},
        {QStringLiteral("branch_uuid"), branch},
        {QStringLiteral("total_amount"), t.total.to_double()},
        {QStringLiteral("subtotal"), t.subtotal.to_double()},
        {QStringLiteral("tax_amount"), t.tax.to_double()},
        {QStringLiteral("discount_amount"), t.discount.to_double()},
        {QStringLiteral("change_amount"), t.change.to_double()},
        {QStringLiteral("customer_uuid"), o.customer_uuid},
        {QStringLiteral("points_earned"), award.to_double()},
        {QStringLiteral("points_redeemed"), redeem.to_double()},
        {QStringLiteral("payments"), event_payments},
        {QStringLiteral("cart"), event_cart},
    };
    return {sale, event};
}

}  // namespace

// Any failure, wrapped or not, propagates out with nothing committed, so the caller's transaction
// decides what happens to its rows.
CompletedSale create_sale_tx(db::Conn& c, const QList<CartLine>& cart,
                             const QList<PaymentLine>& payments, const SaleOptions& o) {
    // An amount too large to hold ends the sale with a message, never with
    // an English overflow from deep in the arithmetic.
    return checked_amounts([&] { return write_sale(c, cart, payments, o); });
}

void announce_sale(const CompletedSale& sale) {
    // The session's user goes with the event as an optional, so it may be empty.
    bus().emit(QString::fromLatin1(Events::SALE_COMPLETED), sale.event, session().user_uuid);
}

Sale create_sale(const QList<CartLine>& cart, const QList<PaymentLine>& payments,
                 const SaleOptions& options) {
    const CompletedSale done =
        db::transaction([&](db::Conn& c) { return create_sale_tx(c, cart, payments, options); });
    // Called only after db::transaction has returned, so a sale that threw or did not commit is
    // never announced.
    announce_sale(done);
    return done.sale;
}

}  // namespace pos
