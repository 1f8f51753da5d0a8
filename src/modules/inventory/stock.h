#pragma once

// Stock per product, branch (and variant) and the journal of every change.
//
// Every change of a stock row goes through _delta(), which writes, on the
// caller's connection and inside its transaction, the new quantity and one
// stock_movements row carrying the balance after it. So the movements of a
// (product, branch, variant) always add up to its stock.
//
//   inventory::adjust_stock(p, Qty::whole(-2), branch, u"breakage"_s);
//   db::transaction([&](db::Conn& c) {        // inside a sale
//       inventory::deduct_stock_for_sale(c, p, Qty::whole(1), branch, sale_uuid);
//   });
//
// A branch that is not given is the session's, else the main branch; the two
// listings (movements, purchase orders) instead list every branch when the
// session has none.

#include "core/db/db.h"
#include "core/money/money.h"
#include "core/records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace inventory {

// Movement types (the label table of the formatting functions names them).
inline constexpr char MOV_SALE[] = "sale";
inline constexpr char MOV_RETURN[] = "return";
inline constexpr char MOV_PURCHASE[] = "purchase";
inline constexpr char MOV_ADJUSTMENT[] = "adjustment";
inline constexpr char MOV_TRANSFER_IN[] = "transfer_in";
inline constexpr char MOV_TRANSFER_OUT[] = "transfer_out";

struct MovementRef {
    QString reference_uuid{};
    QString reference_type{};
    QString notes{};
};

// Creates the (product, branch, variant) row with quantity 0 when missing.
// An empty variant is the product's own (base) row.
void _ensure_inv(db::Conn& c, const QString& product_uuid, const QString& variant_uuid,
                 const QString& branch_uuid);

// The one stock-change step: adds `change` to the row and writes the movement.
// Must run inside a transaction on `c` (it does not commit). Returns the
// balance after the change. An unknown product, branch or variant is refused
// with a message naming it.
Qty _delta(db::Conn& c, const QString& product_uuid, const QString& variant_uuid,
           const QString& branch_uuid, Qty change, const QString& movement_type,
           const MovementRef& ref = {});

// Product uuid → quantity of every base row of the branch.
QHash<QString, Qty> get_stock_map(const QString& branch_uuid = QString());

// The quantity of one row, 0 when it has none.
Qty get_stock(const QString& product_uuid, const QString& branch_uuid = QString(),
              const QString& variant_uuid = QString());

// A manual change of the base row ("adjustment"). After the commit: "stock.low"
// when the balance is at or below the product's reorder level, and the audit
// entry.
void adjust_stock(const QString& product_uuid, Qty change, const QString& branch_uuid = QString(),
                  const QString& notes = QString());

// The same step for an operation that composes it into its own transaction:
// _adjust_stock() inside, _announce_adjustment() after the commit.
struct Adjustment {
    QString product_uuid;
    Qty change;
    Qty balance;
    QString notes;
    std::optional<Product> product;  // as read after the change
};
Adjustment _adjust_stock(db::Conn& c, const QString& product_uuid, Qty change,
                         const QString& branch_uuid, const QString& notes);
void _announce_adjustment(const Adjustment& adjustment);

// True when the product is a service (nothing on a shelf); false when it is
// missing or cannot be read.
bool is_service(const QString& product_uuid);

// One sale line, on the sale's connection, without committing. A service moves
// nothing; a product with a recipe deducts its ingredients instead. Without
// allow_negative_stock, a line above the stock on hand (earlier lines of the
// same sale counted) is refused: "المخزون غير كافٍ. المتوفر: 2.0".
void deduct_stock_for_sale(db::Conn& c, const QString& product_uuid, Qty quantity,
                           const QString& branch_uuid, const QString& sale_uuid);

// One returned line, on the return's connection; no stock test.
void restore_stock_for_return(db::Conn& c, const QString& product_uuid, Qty quantity,
                              const QString& branch_uuid, const QString& return_uuid);

// Moves base stock between two branches in one transaction; the sending
// branch must hold the quantity whatever allow_negative_stock says.
void transfer_stock(const QString& product_uuid, const QString& from_branch,
                    const QString& to_branch, Qty quantity);

// Active products whose base row at the branch is at or below their reorder
// level, lowest first (a product with no row there is not listed).
QList<Product> get_low_stock_products(const QString& branch_uuid = QString());

struct MovementFilter {
    QString product_uuid{};
    QString branch_uuid{};  // empty: the session's branch, else every branch
    int limit = 300;
};
// Every movement column plus `product_name` (the Arabic name), newest first.
QList<QVariantMap> get_stock_movements(const MovementFilter& filter = {});

}  // namespace inventory
