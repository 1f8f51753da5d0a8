#pragma once

// Where the stock and receiving services hand over to the optional features:
// recipes, batches (lots with expiry) and serial numbers. Each feature module
// registers its functions here once at start-up; until it has, and whenever
// its capability setting is off, the stock side behaves as if the feature did
// not exist:
//
//   - recipes off (or no recipe for the product): expand() is empty and the
//     product itself is moved;
//   - batches off: no lot is recorded;
//   - serials off: no unit is recorded; find_serial() still answers when the
//     serial module is present, so a number already on record is never taken
//     twice.
//
// The functions take the caller's connection: they run inside the sale,
// return or receiving transaction and must not commit.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace inventory::hooks {

// How deep recipes may nest: a dish made of dishes is walked down to what is
// stocked through at most this many recipe levels (the stock walk refuses
// anything deeper, and a recipe is refused when saved if it would go deeper).
inline constexpr int MAX_RECIPE_DEPTH = 4;

struct Ingredient {
    QString product_uuid;
    Qty quantity;  // already multiplied by the quantity sold
};

struct NewBatch {
    QString product_uuid;
    Qty quantity;
    QString expiry_date;  // "yyyy-MM-dd" or empty
    QString batch_no;
    Money cost;
    QString production_date;  // "yyyy-MM-dd" or empty
    QString branch_uuid;
};

// One (ingredient, quantity) per recipe line of the product, or empty.
using ExpandFn =
    std::function<QList<Ingredient>(db::Conn&, const QString& product_uuid, Qty quantity)>;
// Records a lot without moving stock; returns its uuid.
using AddBatchFn = std::function<QString(db::Conn&, const NewBatch&)>;
// The uuid of the unit recorded under that (cleaned) number, if any.
using FindSerialFn = std::function<std::optional<QString>(db::Conn&, const QString& number)>;
// Records a unit without moving stock; returns its uuid. Refuses an empty or
// duplicate number with its own message.
using AddSerialFn =
    std::function<QString(db::Conn&, const QString& product_uuid, const QString& number, Money cost,
                          const QString& branch_uuid)>;

// Registration; each returns the function it replaces (tests put it back).
ExpandFn set_recipe_expand(ExpandFn fn);
AddBatchFn set_add_batch(AddBatchFn fn);
FindSerialFn set_find_serial(FindSerialFn fn);
AddSerialFn set_add_serial(AddSerialFn fn);

// The capability settings.
bool recipes_enabled();
bool batches_enabled();
bool serials_enabled();

// Empty when recipes are off, no recipe module is registered or the product
// has no recipe.
QList<Ingredient> expand(db::Conn& c, const QString& product_uuid, Qty quantity);

// Throw AppError when the batch / serial module is not registered: a
// capability switched on in a build without its module must fail before any
// stock moves, not drop the lot or the numbers.
void require_batch_module();
void require_serial_module();
// Throw the same when the module is not registered.
QString add_batch(db::Conn& c, const NewBatch& batch);
QString add_serial(db::Conn& c, const QString& product_uuid, const QString& number, Money cost,
                   const QString& branch_uuid);
// nullopt when no serial module is registered.
std::optional<QString> find_serial(db::Conn& c, const QString& number);

// A serial number as it is stored and looked up: every white space and "-"
// removed, upper case.
QString clean_serial(const QString& serial);

}  // namespace inventory::hooks
