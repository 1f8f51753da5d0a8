#pragma once

// Where goods coming back from a sale (a return, a void) hand their lines to
// the lot and serial features, the mirror of the sale's own hooks
// (sale_hooks.h): a lot drawn by the line gets its quantity back, a unit sold
// by the line is in stock again. The feature modules register here once at
// start-up.
//
// Both run on the caller's connection inside its transaction and must not
// commit; a failure rolls the whole return or void back. While a capability
// is off its step is not taken. When it is on but no module has registered,
// the return is refused before anything is stored, as the sale would be:
// goods back on the shelf with their lot or serial still marked sold would
// leave the records wrong without a word.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QString>

#include <functional>

namespace pos::hooks {

// Gives `quantity` of the sale line back to the lots it drew on.
using BatchRestoreFn = std::function<void(db::Conn&, const QString& sale_item_uuid, Qty quantity)>;
// Puts back as many of the line's sold units as `quantity` says.
using SerialRestoreFn = std::function<void(db::Conn&, const QString& sale_item_uuid, Qty quantity)>;

// Registration; each returns the function it replaces (tests put it back).
BatchRestoreFn set_batch_restore(BatchRestoreFn fn);
SerialRestoreFn set_serial_restore(SerialRestoreFn fn);

// The steps as returns and voids call them. Nothing while the capability is off.
void restore_batches(db::Conn& c, const QString& sale_item_uuid, Qty quantity);
void restore_serials(db::Conn& c, const QString& sale_item_uuid, Qty quantity);

}  // namespace pos::hooks
