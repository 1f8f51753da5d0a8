/*
 * Keeps one process-wide registry holding the lot and the serial restore function, which the
 * feature modules set and returns and voids call through restore_batches and restore_serials. Each
 * step does nothing for a zero or negative quantity or while its capability is off. When the
 * capability is on but no function is registered, it throws an AppError.
 */
#include "modules/pos/return_hooks.h"

#include "core/errors.h"
#include "modules/inventory/hooks.h"

#include <utility>

namespace pos::hooks {
namespace {

struct Registry {
    BatchRestoreFn batch;
    SerialRestoreFn serial;
};

// Built on first use, so registration at start-up and later calls share this one instance.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

BatchRestoreFn set_batch_restore(BatchRestoreFn fn) {
    return std::exchange(registry().batch, std::move(fn));
}
SerialRestoreFn set_serial_restore(SerialRestoreFn fn) {
    return std::exchange(registry().serial, std::move(fn));
}

void restore_batches(db::Conn& c, const QString& sale_item_uuid, Qty quantity) {
    if (quantity <= Qty() || !inventory::hooks::batches_enabled()) return;
    if (!registry().batch)
        throw AppError(
            QStringLiteral("تتبع الدفعات غير متاح في هذه النسخة / Batch tracking is"
                           " not available in this build"));
    registry().batch(c, sale_item_uuid, quantity);
}

void restore_serials(db::Conn& c, const QString& sale_item_uuid, Qty quantity) {
    if (quantity <= Qty() || !inventory::hooks::serials_enabled()) return;
    if (!registry().serial)
        throw AppError(
            QStringLiteral("الأرقام التسلسلية غير متاحة في هذه النسخة / Serial"
                           " numbers are not available in this build"));
    registry().serial(c, sale_item_uuid, quantity);
}

}  // namespace pos::hooks
