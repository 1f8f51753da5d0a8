#pragma once

// Where a sale hands its lines to the optional stock features: a variant's
// own stock, lots (batches with expiry) and serial numbers. The feature
// modules register their functions here once at start-up. Recipes come
// through the stock side's expand() (modules/inventory/hooks.h).
//
// All of them run on the sale's connection inside its transaction and must
// not commit; a failure rolls the whole sale back.
//
// While a capability is off its step is not taken at all. When it is on (or,
// for variants, a line names one) but no module has registered, the sale is
// refused before anything is stored: selling a lot or a serial without
// recording it would leave the records wrong without a word.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QString>

#include <functional>

namespace pos::hooks {

// Takes `quantity` from the variant's own stock row in the branch; refuses
// ("المخزون غير كافٍ لهذا المتغيّر. المتوفر: …") when short and negative stock
// is not allowed.
using VariantDeductFn =
    std::function<void(db::Conn&, const QString& variant_uuid, const QString& product_uuid,
                       Qty quantity, const QString& branch_uuid, const QString& sale_uuid)>;
// Draws `quantity` of the product from its lots for the sale line (called once
// per ingredient for a product with a recipe).
using BatchAllocateFn =
    std::function<void(db::Conn&, const QString& sale_item_uuid, const QString& product_uuid,
                       Qty quantity, const QString& branch_uuid)>;
// Marks the scanned unit sold by the sale line.
using SerialAllocateFn =
    std::function<void(db::Conn&, const QString& sale_item_uuid, const QString& serial_uuid)>;

// Registration; each returns the function it replaces (tests put it back).
VariantDeductFn set_variant_deduct(VariantDeductFn fn);
BatchAllocateFn set_batch_allocate(BatchAllocateFn fn);
SerialAllocateFn set_serial_allocate(SerialAllocateFn fn);

// The steps as the sale calls them.
void deduct_variant(db::Conn& c, const QString& variant_uuid, const QString& product_uuid,
                    Qty quantity, const QString& branch_uuid, const QString& sale_uuid);
// Nothing while batches are off.
void allocate_batches(db::Conn& c, const QString& sale_item_uuid, const QString& product_uuid,
                      Qty quantity, const QString& branch_uuid);
// Nothing without a serial or while serials are off.
void allocate_serial(db::Conn& c, const QString& sale_item_uuid, const QString& serial_uuid);

}  // namespace pos::hooks
