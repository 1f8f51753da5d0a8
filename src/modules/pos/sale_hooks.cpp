/*
 * Keeps one replaceable function each for variant stock deduction, batch allocation and serial
 * allocation in a registry built on first use. Each setter installs a function and hands back the
 * one it replaced, so a caller can put it back later. The call wrappers refuse with a bilingual
 * message when nothing is installed. The batch and serial wrappers first return quietly when
 * inventory's switch for that feature is off, and the serial wrapper also does so when no serial
 * is named.
 */
#include "modules/pos/sale_hooks.h"

#include "core/errors.h"
#include "modules/inventory/hooks.h"

#include <utility>

namespace pos::hooks {
namespace {

struct Registry {
    VariantDeductFn variant;
    BatchAllocateFn batch;
    SerialAllocateFn serial;
};

Registry& registry() {
    // A function-local static, built on the first call, so the setters may run before any other
    // static setup has finished.
    static Registry r;
    return r;
}

}  // namespace

VariantDeductFn set_variant_deduct(VariantDeductFn fn) {
    // Passing an empty function removes the current one, after which deduct_variant refuses.
    return std::exchange(registry().variant, std::move(fn));
}
BatchAllocateFn set_batch_allocate(BatchAllocateFn fn) {
    return std::exchange(registry().batch, std::move(fn));
}
SerialAllocateFn set_serial_allocate(SerialAllocateFn fn) {
    return std::exchange(registry().serial, std::move(fn));
}

void deduct_variant(db::Conn& c, const QString& variant_uuid, const QString& product_uuid,
                    Qty quantity, const QString& branch_uuid, const QString& sale_uuid) {
    // Variant lines always need the function; there is no feature switch to skip it.
    if (!registry().variant)
        throw AppError(
            QStringLiteral("المتغيّرات غير متاحة في هذه النسخة / Variants are not"
                           " available in this build"));
    registry().variant(c, variant_uuid, product_uuid, quantity, branch_uuid, sale_uuid);
}

void allocate_batches(db::Conn& c, const QString& sale_item_uuid, const QString& product_uuid,
                      Qty quantity, const QString& branch_uuid) {
    // The switch is checked before the registry, so with batches off a missing function is never
    // an error.
    if (!inventory::hooks::batches_enabled()) return;
    if (!registry().batch)
        throw AppError(
            QStringLiteral("تتبع الدفعات غير متاح في هذه النسخة / Batch tracking is"
                           " not available in this build"));
    registry().batch(c, sale_item_uuid, product_uuid, quantity, branch_uuid);
}

void allocate_serial(db::Conn& c, const QString& sale_item_uuid, const QString& serial_uuid) {
    // An empty serial uuid or serials switched off makes this a no-op, so every cart line may call
    // it.
    if (serial_uuid.isEmpty() || !inventory::hooks::serials_enabled()) return;
    if (!registry().serial)
        throw AppError(
            QStringLiteral("الأرقام التسلسلية غير متاحة في هذه النسخة / Serial"
                           " numbers are not available in this build"));
    registry().serial(c, sale_item_uuid, serial_uuid);
}

}  // namespace pos::hooks
