#pragma once

// A line of the till's cart: the shared CartItem (product, quantity, unit
// price, line discount) with what the till knows about how it was picked.
//
//   pos::CartLine line = pos::CartLine::of(product, Qty::whole(2), product.price);
//   line.variant_uuid = v.uuid;            // a variant takes its own stock
//
// The quantity is always in the product's base unit (a box of 12 is 12) or
// in kilograms for a weighed product; the unit price is per base unit.
//
// A box's own price rarely divides by its base units (12 to a box at 10.000
// is 0.83333… a piece), and a price per piece kept to four decimals would
// charge 3 boxes 29.999. So a line put on the cart in a unit above the base
// also keeps that unit's price, and its amount is worked from it:
//
//   pos::CartLine box = pos::CartLine::in_unit(juice, Qty::whole(3), Qty::whole(12),
//                                              Money::whole(10));
//   box.quantity;    // 36 (pieces)
//   box.subtotal();  // 30.000 exactly

#include "core/money/money.h"
#include "core/records.h"

#include <QString>

namespace pos {

// The most base units one line may hold: beyond it a quantity is a slip of
// the keyboard (or a damaged held cart), not a sale.
inline constexpr qint64 MAX_LINE_QUANTITY = 1'000'000;
// Packaging levels run from 1 (the base unit) upward; no product has more.
inline constexpr int MAX_UNIT_LEVEL = 9;

struct CartLine : CartItem {
    // Read by the sale: a variant line takes the variant's stock and its name
    // is sold as "<product> • <variant>"; the unit name is stored on the line;
    // a serial line marks that unit sold.
    QString variant_uuid{};
    QString variant_name{};
    QString unit_name{};
    QString serial_uuid{};

    // Kept by the till (and, except the key, by a held cart).
    int unit_level = 1;               // 1 = the base unit
    Qty qty_in_base = Qty::whole(1);  // base units in one selling unit
    QString serial{};                 // the scanned serial's number
    Money base_unit_price{};          // before any quantity discount
    bool weighed = false;
    Rate discount_pct{};      // quantity discount applied, in percent
    QString discount_rule{};  // that discount's label
    QString cart_key{};       // merges repeated additions; empty: never merged
    // The price of one selling unit (a box) as shown when the line was put on
    // the cart in a unit above the base; zero for a line in base units.
    Money selling_unit_price{};

    static CartLine of(const Product& product, Qty quantity, Money unit_price,
                       Money discount = Money()) {
        CartLine line;
        line.product = product;
        line.quantity = quantity;
        line.unit_price = unit_price;
        line.discount = discount;
        line.base_unit_price = unit_price;
        return line;
    }

    // `units` selling units of `qty_in_base` base units each at `unit_price`
    // apiece: the quantity in base units, the unit price per base unit, and
    // the selling unit's own price kept for the amount.
    static CartLine in_unit(const Product& product, Qty units, Qty qty_in_base, Money unit_price) {
        CartLine line = of(product, units * qty_in_base, per_base(unit_price, qty_in_base));
        line.qty_in_base = qty_in_base;
        line.selling_unit_price = unit_price;
        return line;
    }

    // One selling unit's price shared out over its base units, to the four
    // decimals a price is kept at (the till's price per base unit).
    static Money per_base(Money unit_price, Qty qty_in_base) {
        return unit_price.mul_div(Qty::whole(1), qty_in_base);
    }

    // True while the amount is worked from the selling unit's price: the line
    // was put on the cart in such a unit and its price per base unit is still
    // that unit's (a quantity discount or a price typed by the cashier
    // replaces it, and the line is then priced per base unit).
    bool priced_by_unit() const {
        return selling_unit_price > Money() && qty_in_base > Qty() && !weighed &&
               unit_price == per_base(selling_unit_price, qty_in_base);
    }

    // The line's amount less `less`, rounded once to `decimals` from the exact
    // value: selling units × the unit's price for a line priced by its unit
    // (n boxes cost exactly n × the box price), else unit price × quantity.
    Money amount(Money less, int decimals) const {
        if (!priced_by_unit()) return line_amount(unit_price, quantity, less, decimals);
        using money_detail::i128;
        const i128 exact = i128(selling_unit_price.units()) * quantity.units() -
                           i128(less.units()) * qty_in_base.units();
        return Money::from_units(
            money_detail::round_quotient(exact, 0, qty_in_base.units(), decimals));
    }

    // The line subtotal at the currency's decimals, less the line discount.
    // Hides CartItem::subtotal(): every cart total goes through here.
    Money subtotal() const { return amount(discount, AMOUNT_DECIMALS); }
};

}  // namespace pos
