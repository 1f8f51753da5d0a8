#pragma once

// Purchase orders: what the shop ordered from a supplier, and taking an order
// into stock once it has arrived.
//
//   const QString po = inventory::create_purchase_order(supplier,
//       {{.product_uuid = p, .quantity = Qty::whole(12), .cost_price = cost}});
//   inventory::receive_purchase_order(po);   // stock in, costs updated, "po.received"

#include "core/money/money.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace inventory {

inline constexpr char PO_PENDING[] = "pending";
inline constexpr char PO_RECEIVED[] = "received";

struct PurchaseItem {
    QString product_uuid;
    Qty quantity;      // above 0
    Money cost_price;  // per unit, not negative
};

// Numbered "PO-<year>-<sequence>" (at least five digits), the sequence being
// the count of every order ever made plus one; returns the new uuid. The
// branch defaults to the session's, else the main branch.
QString create_purchase_order(const QString& supplier_uuid, const QList<PurchaseItem>& items,
                              const QString& branch_uuid = QString(),
                              const QString& notes = QString());

// Orders not deleted (of the given or the session's branch; every branch when
// neither is known), newest first, each with every column and `supplier_name`.
QList<QVariantMap> list_purchase_orders(const QString& branch_uuid = QString());

// Takes every item into stock at the order's branch ("purchase" movements),
// sets each product's cost to the item's cost and marks the order received,
// all in one transaction; then announces "po.received". An order is received
// once: a second attempt, from this till or another, is refused with
// "أمر الشراء تمت معالجته مسبقاً" and changes nothing.
void receive_purchase_order(const QString& order_uuid);

}  // namespace inventory
