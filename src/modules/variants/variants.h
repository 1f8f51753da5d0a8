#pragma once

// Variants: sub-types of a product (a shirt by size and colour, a cheese by
// origin), each with its own name, price, cost, barcode, low-stock alert and
// its own stock per branch, kept in `inventory` as a row carrying the
// variant's uuid beside the product's base row. A variant sale takes only
// from the variant's row; returns, voids and edits put it back there.
//
//   const QString red_m = variants::add_variant(shirt, {.name_ar = u"M / أحمر"_s,
//                                                       .price = Money::whole(35),
//                                                       .initial_stock = Qty::whole(4)});
//   variants::get_variant_stock(red_m);                      // 4, in the session's branch
//   variants::get_variant_by_barcode(scanned);               // the till: active ones only
//
// Every change of a variant's stock goes through the one stock-change step
// (inventory::_delta), so its movements add up to its stock: "adjustment"
// for opening stock, corrections and the grid, "sale" inside a sale (linked
// to the sale, so a return or a void finds what the line took).
//
// Refusals (AppError): changes without a manager's rights (the sale hook
// needs none); an unknown product or variant ("المتغيّر غير موجود"); an empty
// name; a negative price or cost; a barcode another variant, a packaging unit
// ("الباركود مستخدم بالفعل: …") or a product ("الباركود مستخدم بمنتج آخر: …")
// holds; a sale above the variant's stock while negative stock is not
// allowed ("المخزون غير كافٍ لهذا المتغيّر. المتوفر: 1.0").

#include "core/db/db.h"
#include "core/money/money.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace variants {

inline constexpr int DEFAULT_LOW_STOCK_ALERT = 5;

struct Variant {
    QString uuid;
    QString product_uuid;
    QString name;
    QString name_ar;
    QString barcode;  // empty when none
    Money price;
    Money cost;
    QString sku;
    int low_stock_alert = DEFAULT_LOW_STOCK_ALERT;  // 5 when empty or 0
    int sort_order = 0;
    bool is_active = true;

    static Variant from_row(const db::Row& row);
    // The Arabic name, else the name.
    QString display_name() const;
};

// Not deleted (and active unless asked), by sort order then creation.
QList<Variant> list_variants(const QString& product_uuid, bool include_inactive = false);
// Not deleted, active or not.
std::optional<Variant> get_variant(const QString& uuid);
// The active variant, not deleted, of a product that is not deleted, with
// exactly that barcode.
std::optional<Variant> get_variant_by_barcode(const QString& barcode);
// Whether the product has any variant that is not deleted, active or not.
bool product_has_variants(const QString& product_uuid);

struct NewVariant {
    QString name_ar;
    Money price;
    Money cost{};
    QString barcode{};
    QString sku{};
    int low_stock_alert = DEFAULT_LOW_STOCK_ALERT;
    Qty initial_stock{};  // above 0: an "adjustment" with the note "مخزون ابتدائي"
    QString name{};       // the Latin name; empty: the Arabic name
};
// In one transaction: the variant (active, last in its product's order), the
// product's has_variants flag and the opening stock in the session's branch.
QString add_variant(const QString& product_uuid, const NewVariant& variant);

// Fields to change; an absent field keeps its stored value. Any edit clears
// the sku.
struct VariantChanges {
    std::optional<QString> name_ar{};
    std::optional<Money> price{};
    std::optional<Money> cost{};
    std::optional<QString> barcode{};  // "" clears it
    std::optional<int> low_stock_alert{};
    std::optional<bool> is_active{};
    std::optional<QString> name{};  // "" takes the Arabic name
};
void update_variant(const QString& uuid, const VariantChanges& changes);
// Soft delete; the product keeps its has_variants flag and sold lines keep
// pointing at the variant.
void delete_variant(const QString& uuid);

// The variant's stock in the branch (the session's when none is given), 0
// without a row.
Qty get_variant_stock(const QString& variant_uuid, const QString& branch_uuid = QString());
// Variant uuid → stock in the branch, for every variant of the product that
// has a row there.
QHash<QString, Qty> variant_stock_map(const QString& product_uuid,
                                      const QString& branch_uuid = QString());
// A correction in the session's branch, in its own transaction.
void adjust_variant_stock(const QString& variant_uuid, Qty delta, const QString& notes);
// Brings the stock in the session's branch to `exact` (nothing when it is
// within 0.0001 already).
void set_variant_stock(const QString& variant_uuid, Qty exact,
                       const QString& notes = QStringLiteral("تصحيح"));

// The sale's and the return's steps, on the caller's connection inside its
// transaction; they do not commit. `reference_uuid` is the sale (or, for a
// return, the return) the movement belongs to.
void deduct_stock_for_sale(db::Conn& c, const QString& variant_uuid, const QString& product_uuid,
                           Qty quantity, const QString& branch_uuid, const QString& sale_uuid);
void restore_stock_for_return(db::Conn& c, const QString& variant_uuid, const QString& product_uuid,
                              Qty quantity, const QString& branch_uuid,
                              const QString& reference_uuid);

// A new in-store EAN-13 code that no product, packaging unit or variant
// holds (for the editor's "generate" button; the save checks it again).
QString new_barcode();

// Internal: a stock change of the variant as part of the caller's
// transaction (the grid's top-ups).
void _adjust_variant_stock(db::Conn& c, const Variant& variant, Qty delta, const QString& notes,
                           const QString& branch_uuid = QString());
// Internal: adds a variant inside the caller's transaction (no role check).
QString _add_variant(db::Conn& c, const QString& product_uuid, const NewVariant& variant);

}  // namespace variants
