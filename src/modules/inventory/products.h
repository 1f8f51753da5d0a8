#pragma once

// The product catalogue: listing, lookups by barcode and SKU, adding,
// changing and soft-deleting products, and the products near expiry.
//
//   auto p = inventory::get_product_by_barcode(scanned);          // the till
//   auto hits = inventory::list_products({.query = u"شاي"_s});
//   inventory::update_product(uuid, {.price = Money::parse(u"2.5")});
//
// Stock is not kept on the product (see stock.h). No operation here announces
// an event; changes and deletions write their audit entries after the commit.

#include "core/db/db.h"
#include "core/records.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace inventory {

struct ProductFilter {
    // Matched as a substring of the name, the Arabic name (both folded, so
    // "احمد" finds "أحمد" and "TEA" finds "tea"), the barcode or the SKU.
    // % and _ are plain characters.
    QString query{};
    QString category_uuid{};
    bool include_inactive = false;
    // Read every product instead of the search index: the search the index
    // replaces, kept as the reference it is checked and timed against.
    bool full_scan = false;
};

// Products not deleted (and active unless asked), by Arabic name, then name,
// each with its category's Arabic name.
QList<Product> list_products(const ProductFilter& filter = {});

// Not deleted; inactive products are returned.
std::optional<Product> get_product(const QString& uuid);
// Exact match on the product's own barcode, not deleted, inactive included.
std::optional<Product> get_product_by_barcode(const QString& barcode);
// Exact match on the SKU, not deleted; category_name is left empty.
std::optional<Product> get_product_by_sku(const QString& sku);

struct NewProduct {
    QString name;  // an empty name takes the Arabic name
    Money price;
    Money cost{};
    QString name_ar{};  // an empty Arabic name takes the name
    QString barcode{};
    QString sku{};
    QString category_uuid{};
    QString supplier_uuid{};
    Qty opening_stock{};  // above 0: one "adjustment" movement at the user's branch
    int low_stock_alert = DEFAULT_LOW_STOCK_ALERT;
    Rate tax_rate{};
    bool print_to_kitchen = false;
    QString production_date{};  // "yyyy-MM-dd" or empty
    QString expiry_date{};      // "yyyy-MM-dd" or empty
    bool track_expiry = false;
    QString base_unit{};  // empty: the default unit
    bool is_service = false;
    // With an empty barcode, give the product a new in-store EAN-13 code.
    bool generate_barcode = false;
};

// Returns the new uuid. A barcode or SKU that an existing product holds is
// refused ("الباركود مستخدم بالفعل: …" / "الـ SKU مستخدم بالفعل: …"); the row
// and its opening stock are written in one transaction.
QString add_product(const NewProduct& product);
// The same inside the caller's transaction (a bulk import writes many rows
// per commit); it writes nothing outside `c`.
QString _add_product(db::Conn& c, const NewProduct& product);

// Fields to change; an absent field keeps its stored value.
struct ProductChanges {
    std::optional<QString> name{};
    std::optional<Money> price{};
    std::optional<Money> cost{};
    std::optional<QString> name_ar{};
    std::optional<QString> barcode{};        // "" clears it
    std::optional<QString> sku{};            // "" clears it
    std::optional<QString> category_uuid{};  // "" detaches
    std::optional<bool> is_active{};
    std::optional<int> low_stock_alert{};
    std::optional<bool> print_to_kitchen{};
    std::optional<QString> production_date{};
    std::optional<QString> expiry_date{};
    std::optional<bool> track_expiry{};
    std::optional<QString> base_unit{};
};

// Supplier, tax rate, picture, service and weighing flags are never touched.
// After the commit: a price-change audit entry when the price moved, an update
// entry when the display name or the cost moved.
void update_product(const QString& uuid, const ProductChanges& changes);
// The same in two steps for a caller that composes it into its own
// transaction: _update_product() inside, _announce_product_update() (the
// audit entries) after the commit.
struct ProductUpdate {
    QString uuid;
    Product before;
    QString name;
    QString name_ar;
    Money price;
    Money cost;
};
ProductUpdate _update_product(db::Conn& c, const QString& uuid, const ProductChanges& changes);
void _announce_product_update(const ProductUpdate& update);

// Soft delete; stock rows, units, variants and the barcode stay on the row.
void delete_product(const QString& uuid);

// Products not deleted whose expiry date is on or before today + `days_ahead`
// (local dates), soonest first, expired ones included. Each map holds the
// product's columns, `category_name`, `days_left` (whole days from now to the
// expiry date's midnight, rounded down; absent for an unreadable date) and
// `is_expired` (expiry date on or before today).
QList<QVariantMap> get_expiring_products(int days_ahead = 90);
int count_expiring_products(int days_ahead = 90);

// Who holds a code the till reads: a product (not deleted), or a packaging
// unit or a variant that is not deleted and whose product is not. The till
// takes the first that matches, so one code may belong to one of them only;
// every write of a barcode checks it here inside its own transaction.
struct BarcodeHolder {
    enum Kind { Product, Unit, Variant };
    Kind kind = Product;
    QString uuid;          // the product, unit or variant
    QString product_uuid;  // the product it belongs to
};
std::optional<BarcodeHolder> barcode_holder(db::Conn& c, const QString& code);

// An in-store EAN-13 code ("200", 9 random digits, check digit) that no
// product, packaging unit or variant holds, deleted ones included. Run it inside the
// transaction that writes the code, so another till cannot take it meanwhile.
QString generate_store_barcode(db::Conn& c);
// The same on a connection of its own, for a form to show before saving; the
// save checks it again under the write lock.
QString suggest_store_barcode();
// The EAN-13 check digit of 12 digits.
int ean13_check_digit(const QString& first12);

}  // namespace inventory
