/*
 * Computes an invoice's subtotal, discount, tax, total and change, and validates each cart line
 * before it is summed. Both compute_totals overloads end in the Money version; the cart overload
 * first checks and sums the lines through cart_subtotal and sums the payments. Every calculation
 * runs inside checked_amounts. Negative discounts and tax rates, and invalid lines, are refused
 * with bilingual AppError messages before any total is produced.
 */
#include "modules/pos/totals.h"

#include "core/errors.h"
#include "core/money/checked.h"

#include <algorithm>

namespace pos {

QString msg_negative_discount() {
    return QStringLiteral("الخصم لا يكون سالباً / A discount cannot be negative");
}

Totals compute_totals(Money subtotal, Money discount, Rate tax_rate, Money paid) {
    if (discount < Money()) throw AppError(msg_negative_discount());
    // A negative rate would be a hidden discount on top of the one shown.
    if (tax_rate < Rate())
        throw AppError(
            QStringLiteral("نسبة الضريبة لا تكون سالبة / A tax rate cannot be negative"));
    return checked_amounts([&] {
        Totals t;
        t.subtotal = subtotal.rounded(AMOUNT_DECIMALS);
        // What is applied, stored and booked: a discount beyond the goods is
        // no discount the journal could balance.
        t.discount = std::min(discount.rounded(AMOUNT_DECIMALS), std::max(Money(), t.subtotal));
        const Money taxable = std::max(Money(), t.subtotal - t.discount);
        t.tax = taxable.mul_div(tax_rate, Rate::whole(100), AMOUNT_DECIMALS);
        t.total = std::max(Money(), t.subtotal - t.discount + t.tax);
        // Paid is stored as handed over, without rounding; only the change derived from it is
        // rounded.
        t.paid = paid;
        t.change = std::max(Money(), paid - t.total).rounded(AMOUNT_DECIMALS);
        return t;
    });
}

Totals compute_totals(const QList<CartLine>& cart, Money discount, Rate tax_rate,
                      const QList<PaymentLine>& payments) {
    return compute_totals(cart_subtotal(cart), discount, tax_rate, payments_sum(payments));
}

void check_line(const CartLine& line) {
    if (line.quantity <= Qty())
        throw AppError(QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero"));
    if (line.quantity > Qty::whole(MAX_LINE_QUANTITY))
        throw AppError(QStringLiteral("الكمية أكبر من %1 / A line cannot hold more than %1")
                           .arg(MAX_LINE_QUANTITY));
    if (line.unit_price < Money())
        throw AppError(
            QStringLiteral("سعر الوحدة لا يكون سالباً / A unit price cannot be negative"));
    if (line.discount < Money())
        throw AppError(
            QStringLiteral("خصم السطر لا يكون سالباً / A line discount cannot be negative"));
    // The line's amount worked with a zero discount at 4 decimals is the ceiling for its own
    // discount. It is computed only after the quantity and price checks have passed.
    const Money before_discount = checked_amounts([&] { return line.amount(Money(), 4); });
    if (line.discount > before_discount)
        throw AppError(QStringLiteral(
            "خصم السطر أكبر من قيمته / A line discount cannot exceed the line amount"));
    // The base units per unit share the line quantity's range, above 0 and at most
    // MAX_LINE_QUANTITY.
    if (line.qty_in_base <= Qty() || line.qty_in_base > Qty::whole(MAX_LINE_QUANTITY))
        throw AppError(
            QStringLiteral("عدد الوحدات الأساسية في الوحدة غير صالح / The base units per unit are"
                           " not valid"));
    if (line.unit_level < 1 || line.unit_level > MAX_UNIT_LEVEL)
        throw AppError(QStringLiteral("مستوى الوحدة غير صالح / The unit level is not valid"));
}

Money cart_subtotal(const QList<CartLine>& cart) {
    // Every line is checked before any sum is taken, so one bad line refuses the whole cart.
    for (const CartLine& line : cart) check_line(line);
    return checked_amounts([&] {
        Money sum;
        for (const CartLine& line : cart) sum += line.subtotal();
        return sum;
    });
}

// Payment amounts are summed as they are, without any sign check.
Money payments_sum(const QList<PaymentLine>& payments) {
    return checked_amounts([&] {
        Money sum;
        for (const PaymentLine& p : payments) sum += p.amount;
        return sum;
    });
}

}  // namespace pos
