#pragma once

// The one arithmetic of an invoice's totals, shared by the till's display,
// checkout and the sale itself, so the total a cashier is shown is the total
// that is stored and printed. Every figure is kept at the currency's 3
// decimals, each rounded once (half to even) from its exact value: a line
// subtotal, the discount, the tax and the total. So the printed lines add up to
// the printed subtotal, and subtotal − discount + tax is the total to the coin.
//
//   pos::Totals t = pos::compute_totals(cart, discount, Rate::from_double(s->tax_rate),
//                                       payments);
//   // t.subtotal, t.discount, t.tax, t.total, t.paid, t.change
//
// Refusals (AppError, bilingual): a line that cannot be sold as it stands
// (check_line), a negative invoice discount or tax rate, and amounts too large
// to be held.

#include "core/money/money.h"
#include "core/records.h"
#include "modules/pos/cart.h"

#include <QList>
#include <QString>

namespace pos {

struct Totals {
    Money subtotal;  // sum of the line subtotals
    Money discount;  // the invoice discount applied: never more than the subtotal
    Money tax;       // (subtotal − discount) × tax rate ÷ 100
    Money total;     // subtotal − discount + tax
    Money paid;      // sum of the payment lines as handed over
    Money change;    // max(0, paid − total)
};

// `tax_rate` is a percentage.
Totals compute_totals(Money subtotal, Money discount, Rate tax_rate, Money paid = Money());
Totals compute_totals(const QList<CartLine>& cart, Money discount, Rate tax_rate,
                      const QList<PaymentLine>& payments = {});

// Refuses a line that cannot be sold as it stands: a quantity not above 0 or
// above MAX_LINE_QUANTITY, a negative unit price, a negative line discount or
// one above the line's amount, base units per unit not above 0, a unit level
// outside 1..MAX_UNIT_LEVEL.
void check_line(const CartLine& line);

// Sum of the line subtotals, each line checked first.
Money cart_subtotal(const QList<CartLine>& cart);
Money payments_sum(const QList<PaymentLine>& payments);

QString msg_negative_discount();

}  // namespace pos
