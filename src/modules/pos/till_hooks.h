#pragma once

// What the till asks the optional catalogue features while it builds a cart:
// serial numbers, scale labels, variants, packaging units, quantity discounts
// and pinned shortcuts. Each feature installs its answers here once at
// start-up (src/app/wiring.cpp); until it has, every question is answered
// "off" or "nothing", and the till sells plain products by their own barcode
// and price. The screen never changes when a feature arrives.
//
//   class ShopUnits : public pos::till::UnitHook {
//       std::optional<pos::till::SellingUnit> get_unit_by_barcode(const QString& code)
//           const override { ... }
//       ...
//   };
//   pos::till::set_unit_hook(std::make_shared<ShopUnits>());
//
// Every hook runs on the GUI thread and reads on its own short connection. A
// hook reports a failure the user must read as AppError with its message;
// anything else it throws is treated by the till as "nothing".

#include "core/money/money.h"
#include "core/records.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace pos::till {

// ---- serial numbers --------------------------------------------------------

struct SerialUnit {
    QString uuid;
    QString product_uuid;
    QString serial;  // the number as stored
    QString status;  // "in_stock", "sold", "faulty", ...
    QString branch_uuid;
};

class SerialHook {
public:
    virtual ~SerialHook() = default;
    virtual bool enabled() const { return false; }
    // The unit with that number that is in stock in the session's branch.
    virtual std::optional<SerialUnit> find_for_sale(const QString&) const { return std::nullopt; }
    // The unit with that number in any state and branch; deleted units are
    // not found.
    virtual std::optional<SerialUnit> find(const QString&) const { return std::nullopt; }
};

// ---- scale labels ----------------------------------------------------------

struct ScaleLabel {
    QString item_code;
    bool price_mode = false;  // the value is an amount of money, not a weight
    Qty weight;               // weight mode: kilograms
    Money amount;             // price mode: the amount printed on the label
};

class ScaleHook {
public:
    virtual ~ScaleHook() = default;
    virtual bool enabled() const { return false; }
    virtual std::optional<ScaleLabel> parse_scale_barcode(const QString&) const {
        return std::nullopt;
    }
    virtual std::optional<Product> find_product(const QString&) const { return std::nullopt; }
    // Kilograms to 3 decimals. Throws AppError when the label cannot become a
    // weight (a price label for a product priced 0).
    virtual Qty quantity_for(const ScaleLabel& label, Money unit_price) const;
    virtual bool is_weighed(const Product&) const { return false; }
    // The quantity as the cart shows it.
    virtual QString format_quantity(Qty quantity, bool weighed) const;
};

// Weighed: 3 decimals; a whole quantity without decimals; otherwise the
// shortest form (1.5, 0.25).
QString format_quantity_text(Qty quantity, bool weighed);

// ---- variants --------------------------------------------------------------

struct TillVariant {
    QString uuid;
    QString product_uuid;
    QString name;  // display name
    Money price;
};

class VariantHook {
public:
    virtual ~VariantHook() = default;
    // Active variants only.
    virtual std::optional<TillVariant> get_variant_by_barcode(const QString&) const {
        return std::nullopt;
    }
    virtual bool product_has_variants(const Product&) const { return false; }
    // Active variants in their order.
    virtual QList<TillVariant> list_variants(const Product&) const { return {}; }
    // The variant's stock in the session's branch.
    virtual Qty get_variant_stock(const TillVariant&) const { return Qty(); }
};

// ---- packaging units -------------------------------------------------------

struct SellingUnit {
    QString uuid;
    QString product_uuid;
    int level = 1;  // 1 = the base unit
    QString name;   // display name
};

struct StockInUnit {
    QString unit;
    Qty quantity;
    int level = 1;
};

class UnitHook {
public:
    virtual ~UnitHook() = default;
    virtual std::optional<SellingUnit> get_unit_by_barcode(const QString&) const {
        return std::nullopt;
    }
    // By level, the base unit first; empty for a product without units.
    virtual QList<SellingUnit> get_units(const Product&) const { return {}; }
    virtual Qty unit_to_base_qty(const Product&, int, Qty quantity) const { return quantity; }
    // The price of one unit of that level: its own price, else the base
    // price × its base units.
    virtual Money get_unit_price(const Product&, int, Money base_price) const { return base_price; }
    // The stock in every level; without units one entry in pieces.
    virtual QList<StockInUnit> stock_breakdown(const Product& product, Qty stock) const;
};

// ---- quantity discounts ----------------------------------------------------

struct QuantityDiscount {
    Money unit_price;
    Rate percentage;  // 0 when no tier applies
    QString rule;     // the tier's label, empty when none
};

class QuantityDiscountHook {
public:
    virtual ~QuantityDiscountHook() = default;
    virtual QuantityDiscount apply_discount(Money base_unit_price, const Product&, Qty) const {
        return {base_unit_price, Rate(), QString()};
    }
};

// ---- shortcuts -------------------------------------------------------------

struct Shortcut {
    QString shortcut_uuid;
    QString product_uuid;
    QString name;
    QString name_ar;
    Money price;
    QString category_color;  // empty: none
};

class ShortcutHook {
public:
    virtual ~ShortcutHook() = default;
    // False while no shortcut feature is installed: the till then offers no
    // pinning at all.
    virtual bool available() const { return false; }
    // The session branch's shortcuts in their order.
    virtual QList<Shortcut> list_shortcuts() const { return {}; }
    virtual void remove_shortcut(const QString&) const {}
    virtual bool is_shortcut(const QString&) const { return false; }
    virtual void add_shortcut(const QString&) const {}
    virtual void remove_shortcut_by_product(const QString&) const {}
};

// ---- registration ----------------------------------------------------------
// Each setter returns the hook it replaces (tests put it back); a null hook
// puts the default back.

std::shared_ptr<const SerialHook> set_serial_hook(std::shared_ptr<const SerialHook> hook);
std::shared_ptr<const ScaleHook> set_scale_hook(std::shared_ptr<const ScaleHook> hook);
std::shared_ptr<const VariantHook> set_variant_hook(std::shared_ptr<const VariantHook> hook);
std::shared_ptr<const UnitHook> set_unit_hook(std::shared_ptr<const UnitHook> hook);
std::shared_ptr<const QuantityDiscountHook> set_quantity_discount_hook(
    std::shared_ptr<const QuantityDiscountHook> hook);
std::shared_ptr<const ShortcutHook> set_shortcut_hook(std::shared_ptr<const ShortcutHook> hook);

const SerialHook& serials();
const ScaleHook& scale();
const VariantHook& variants();
const UnitHook& units();
const QuantityDiscountHook& quantity_discounts();
const ShortcutHook& shortcuts();

}  // namespace pos::till
