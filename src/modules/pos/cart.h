#pragma once

// A line of the till's cart: the shared CartItem (product, quantity, unit
// price, line discount) with what the till knows about how it was picked.
//
//   pos::CartLine line = pos::CartLine::of(product, Qty::whole(2), product.price);
//   line.variant_uuid = v.uuid;            // a variant takes its own stock
//
// The quantity is always in the product's base unit (a box of 12 is 12) or
// in kilograms for a weighed product; the unit price is per base unit.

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
};

}  // namespace pos
