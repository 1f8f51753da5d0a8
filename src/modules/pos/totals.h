#pragma once

// The one arithmetic of an invoice's totals, shared by the till's display,
// checkout and the sale itself, so the total a cashier is shown is the total
// that is stored. Every step rounds to 4 decimals, half to even.
//
//   pos::Totals t = pos::compute_totals(cart, discount, Rate::from_double(s->tax_rate),
//                                       payments);
//   // t.subtotal, t.discount, t.tax, t.total, t.paid, t.change

#include "core/money/money.h"
#include "core/records.h"
#include "modules/pos/cart.h"

#include <QList>

namespace pos {

struct Totals {
    Money subtotal;  // sum of the line subtotals
    Money discount;  // the invoice discount as given (it may exceed the subtotal)
    Money tax;       // max(subtotal − discount, 0) × tax rate ÷ 100
    Money total;     // max(subtotal − discount + tax, 0)
    Money paid;      // sum of the payment lines as handed over
    Money change;    // max(0, paid − total)
};

// `tax_rate` is a percentage.
Totals compute_totals(Money subtotal, Money discount, Rate tax_rate, Money paid = Money());
Totals compute_totals(const QList<CartLine>& cart, Money discount, Rate tax_rate,
                      const QList<PaymentLine>& payments = {});

// Sum of the line subtotals (each unit price × quantity − discount, rounded).
Money cart_subtotal(const QList<CartLine>& cart);
Money payments_sum(const QList<PaymentLine>& payments);

}  // namespace pos
