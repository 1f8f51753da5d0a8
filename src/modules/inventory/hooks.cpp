/*
 * Holds one registered function per optional feature in a single process-wide registry that the
 * feature modules fill through the set_ calls. The wrappers either forward to that function with
 * the caller's connection or answer as if the feature were absent. Of the capability settings,
 * only recipes_enabled is consulted here.
 */
#include "modules/inventory/hooks.h"

#include "core/errors.h"
#include "core/settings/settings.h"

#include <utility>

namespace inventory::hooks {
namespace {

struct Registry {
    ExpandFn expand;
    AddBatchFn add_batch;
    FindSerialFn find_serial;
    AddSerialFn add_serial;
};

Registry& registry() {
    static Registry r;
    return r;
}

QString msg_feature_missing(const char* ar, const char* en) {
    return QString::fromUtf8(ar) + QStringLiteral(" / ") + QString::fromUtf8(en);
}

}  // namespace

// std::exchange hands back the previous function, which is empty on first registration.
ExpandFn set_recipe_expand(ExpandFn fn) { return std::exchange(registry().expand, std::move(fn)); }
AddBatchFn set_add_batch(AddBatchFn fn) {
    return std::exchange(registry().add_batch, std::move(fn));
}
FindSerialFn set_find_serial(FindSerialFn fn) {
    return std::exchange(registry().find_serial, std::move(fn));
}
AddSerialFn set_add_serial(AddSerialFn fn) {
    return std::exchange(registry().add_serial, std::move(fn));
}

bool recipes_enabled() { return get_settings()->cap_recipes; }
bool batches_enabled() { return get_settings()->cap_batches; }
bool serials_enabled() { return get_settings()->cap_serials; }

QList<Ingredient> expand(db::Conn& c, const QString& product_uuid, Qty quantity) {
    // Registration is checked first, so with no recipe module the settings are not read.
    if (!registry().expand || !recipes_enabled()) return {};
    return registry().expand(c, product_uuid, quantity);
}

void require_batch_module() {
    if (!registry().add_batch)
        throw AppError(msg_feature_missing("تتبع الدفعات غير متاح في هذه النسخة",
                                           "Batch tracking is not available in this build"));
}

void require_serial_module() {
    if (!registry().add_serial)
        throw AppError(msg_feature_missing("الأرقام التسلسلية غير متاحة في هذه النسخة",
                                           "Serial numbers are not available in this build"));
}

// Checks only registration, not batches_enabled.
QString add_batch(db::Conn& c, const NewBatch& batch) {
    require_batch_module();
    return registry().add_batch(c, batch);
}

QString add_serial(db::Conn& c, const QString& product_uuid, const QString& number, Money cost,
                   const QString& branch_uuid) {
    require_serial_module();
    return registry().add_serial(c, product_uuid, number, cost, branch_uuid);
}

std::optional<QString> find_serial(db::Conn& c, const QString& number) {
    // Unlike add_serial, a missing module is no error, and serials_enabled is not consulted.
    if (!registry().find_serial) return std::nullopt;
    return registry().find_serial(c, number);
}

QString clean_serial(const QString& serial) {
    QString out;
    out.reserve(serial.size());
    // " ab-12 3" becomes "AB123".
    for (const QChar ch : serial)
        if (!ch.isSpace() && ch != QLatin1Char('-')) out += ch;
    return out.toUpper();
}

}  // namespace inventory::hooks
