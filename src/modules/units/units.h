#pragma once

// Packaging units of one product: a product counted in pieces can also be
// sold or received by the box and the carton. Levels run from 1 (the base
// unit, in which stock is always counted) upward; each higher level holds
// `qty_in_parent` units of the level below. A unit may carry its own barcode
// and its own price; without one its price is the base price × the base units
// it holds.
//
//   const auto units = units::get_units(juice);               // piece, box, carton
//   units::unit_to_base_qty(juice, 3, Qty::whole(2));          // 2 cartons → 48 pieces
//   units::get_unit_price(juice, 2, juice_price);              // the box's price
//   units::save_units(juice, {{.name = u"قطعة"_s, .level = 1},
//                             {.name = u"علبة"_s, .level = 2, .qty_in_parent = Qty::whole(12),
//                              .barcode = u"6281234567890"_s, .price = Money::whole(10)}});
//
// Refusals (AppError): saving or deleting without a manager's rights; an
// unknown product; an empty name; a level outside 1..9 or given twice; a
// quantity in parent not above 0; a negative price; a barcode that a product,
// another unit or a variant already holds, or that two of the units share
// ("الباركود مستخدم بالفعل: …").

#include "core/db/db.h"
#include "core/money/money.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace units {

struct ProductUnit {
    QString uuid;
    QString product_uuid;
    QString name;
    QString name_ar;  // the name when none was given
    int level = 1;
    Qty qty_in_parent = Qty::from_units(Qty::SCALE);  // 1 when absent or 0
    QString barcode;                                  // empty when none
    std::optional<Money> price;                       // absent: computed from the base price
    bool is_base = false;

    static ProductUnit from_row(const db::Row& row);
    // The Arabic name, else the name.
    QString display_name() const;
};

// Units of the product that are not deleted, smallest level first.
QList<ProductUnit> get_units(const QString& product_uuid);
// The same for many products in one pass (900 uuids per query); an empty
// list means every product. Products without units are absent.
QHash<QString, QList<ProductUnit>> get_units_map(const QStringList& product_uuids = {});
// The unit (not deleted, of a product that is not deleted) with that barcode.
std::optional<ProductUnit> get_unit_by_barcode(const QString& barcode);

struct UnitInput {
    QString name;
    QString name_ar{};  // empty: the name
    int level = 1;
    Qty qty_in_parent = Qty::from_units(Qty::SCALE);
    QString barcode{};  // empty: none
    std::optional<Money> price{};
    bool is_base = false;
};

// Replaces the product's units in one transaction: the old ones are marked
// deleted, the given ones written, and the product's has_units set with its
// base_unit = the first base unit's Arabic name (else name), "قطعة" when none
// is flagged base. At least one unit is needed (delete_units removes them all).
void save_units(const QString& product_uuid, const QList<UnitInput>& units);
// Marks every unit of the product deleted; has_units 0, base_unit "قطعة".
void delete_units(const QString& product_uuid);

// The conversions, each from the units as read (or as given, to spare the
// read). A product without units, or a level it does not have, converts
// unchanged.

// `quantity` units of `level` in base units: × qty_in_parent of every level
// from `level` down to 2 (a missing level in between is skipped), rounded to
// four decimals.
Qty unit_to_base_qty(const QList<ProductUnit>& units, int level, Qty quantity);
Qty unit_to_base_qty(const QString& product_uuid, int level, Qty quantity);
// `base` base units in units of `level`, rounded once to four decimals.
Qty base_to_unit_qty(const QList<ProductUnit>& units, int level, Qty base);
Qty base_to_unit_qty(const QString& product_uuid, int level, Qty base);

// One unit of `level`: its own price, else base_price × its base units
// (rounded to four decimals); the base price for a level the product lacks.
Money get_unit_price(const QList<ProductUnit>& units, int level, Money base_price);
Money get_unit_price(const QString& product_uuid, int level, Money base_price);

struct StockLevel {
    QString unit;  // display name
    Qty qty;       // the whole stock in that unit
    int level = 1;
};
// The stock in every level (each level shows the whole stock in its unit:
// 26 pieces with 12 to a box are 26 pieces and 2.1667 boxes). Without units,
// one entry in "قطعة".
QList<StockLevel> stock_breakdown(const QList<ProductUnit>& units, Qty base_stock);
QList<StockLevel> stock_breakdown(const QString& product_uuid, Qty base_stock);

}  // namespace units
