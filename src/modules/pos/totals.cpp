#include "modules/pos/totals.h"

#include <algorithm>

namespace pos {

Totals compute_totals(Money subtotal, Money discount, Rate tax_rate, Money paid) {
    Totals t;
    t.subtotal = subtotal;
    t.discount = discount;
    const Money taxable = std::max(Money(), subtotal - discount);
    t.tax = taxable.mul_div(tax_rate, Rate::whole(100));
    t.total = std::max(Money(), subtotal - discount + t.tax);
    t.paid = paid;
    t.change = std::max(Money(), paid - t.total);
    return t;
}

Totals compute_totals(const QList<CartLine>& cart, Money discount, Rate tax_rate,
                      const QList<PaymentLine>& payments) {
    return compute_totals(cart_subtotal(cart), discount, tax_rate, payments_sum(payments));
}

Money cart_subtotal(const QList<CartLine>& cart) {
    Money sum;
    for (const CartLine& line : cart) sum += line.subtotal();
    return sum;
}

Money payments_sum(const QList<PaymentLine>& payments) {
    Money sum;
    for (const PaymentLine& p : payments) sum += p.amount;
    return sum;
}

}  // namespace pos
