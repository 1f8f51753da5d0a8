#pragma once

// Held (parked) carts: the till puts a cart aside and takes it back later,
// possibly on another till of the same branch.
//
// The lines are kept as a JSON array, one object per line in cart order with
// product_uuid, product_name (display name), quantity, unit_price and cost
// (the product's), plus, when the line has them, _variant_uuid,
// _variant_name, _unit_name, _unit_level, _qty_in_base, _selling_price (a
// box's own price), discount and _serial_uuid. Non-ASCII text is written as
// it is.

#include "core/db/db.h"
#include "modules/pos/cart.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace pos {

// Parks the cart for the session's branch and user; returns the held uuid.
// An empty cart, or one with a line that check_line() refuses, is refused.
QString hold_sale(const QList<CartLine>& cart, const QString& note = QString(),
                  const QString& customer_uuid = QString());

// The session branch's held carts not yet taken back, newest first, each
// with all its columns.
QList<QVariantMap> list_held_sales();

struct ResumedCart {
    QList<CartLine> lines;
    QString customer_uuid;  // empty when none was chosen
};

// Takes a held cart back and marks it taken, in one transaction, so two
// tills cannot both take the same cart ("البيعة المعلقة غير موجودة" for the
// second, as for an unknown one). Each line comes back as a line of its
// product at the stored quantity and price, with its variant, unit and
// discount; a line whose product was deleted, or that cannot be sold as it
// stands (check_line(), or a number missing), is dropped; a variant that was
// deleted, or a serial no longer in stock in this branch, is dropped from
// its line, which comes back as a plain line of the product. A stored cart
// that cannot be read, or that has no line left to sell, is refused and left
// in place.
ResumedCart resume_held_sale(const QString& held_uuid);

// Marks a held cart deleted.
void delete_held_sale(const QString& held_uuid);

// The stored form of a cart, and back: nothing when the text is not a JSON
// array; entries that are not objects are skipped.
QByteArray _cart_json(const QList<CartLine>& cart);
std::optional<QList<QVariantMap>> _cart_lines(const QByteArray& json);

}  // namespace pos
