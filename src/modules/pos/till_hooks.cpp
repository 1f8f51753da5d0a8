/*
 * Holds the default answers for the scale and unit hooks, shared quantity text formatting, and one
 * registry slot for each hook type. A slot keeps an optionally installed shared instance; the
 * accessors return it or a per-type static default whose virtual methods answer "off" or
 * "nothing". Each setter swaps in the new instance and returns the one it replaced, so a null
 * argument restores the default and a test can put the previous hook back.
 */
#include "modules/pos/till_hooks.h"

namespace pos::till {

// The default takes the label's weight alone, rounded to 3 decimals; the unit price is not
// consulted and nothing is thrown, whatever the label's mode.
Qty ScaleHook::quantity_for(const ScaleLabel& label, Money) const {
    return label.weight.rounded(3);
}

QString ScaleHook::format_quantity(Qty quantity, bool weighed) const {
    return format_quantity_text(quantity, weighed);
}

// Examples: weighed 1.5 gives "1.500"; unweighed 2 gives "2"; 1.5 gives "1.5000", trimmed to
// "1.5"; 0.25 gives "0.25".
QString format_quantity_text(Qty quantity, bool weighed) {
    if (weighed) return quantity.text(3);
    if (quantity.is_whole()) return quantity.text(0);
    QString s = quantity.text(4);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    // Reached when the 4-decimal text rounds to a whole number while the quantity is not whole,
    // e.g. 1.00004 gives "1.0000", then "1.", then "1".
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

QList<StockInUnit> UnitHook::stock_breakdown(const Product& product, Qty stock) const {
    // With no units, the whole stock is one entry at level 1, named after the product's base unit
    // or, when that is empty, the default base unit.
    return {{product.base_unit.isEmpty() ? default_base_unit() : product.base_unit, stock, 1}};
}

namespace {

// One slot per hook: the installed one, or a default that answers "off".
template <class Hook>
struct Slot {
    std::shared_ptr<const Hook> installed;
    const Hook& get() const {
        // Built once per hook type on first use and never replaced; being function-local, its
        // initialisation is safe even on a first call from two threads.
        static const Hook fallback;
        return installed ? *installed : fallback;
    }
    std::shared_ptr<const Hook> swap(std::shared_ptr<const Hook> hook) {
        // Moving out first leaves the slot empty, so the previous hook is handed back whole and
        // the slot ends up holding exactly the new one.
        std::shared_ptr<const Hook> previous = std::move(installed);
        installed = std::move(hook);
        return previous;
    }
};

Slot<SerialHook> g_serials;
Slot<ScaleHook> g_scale;
Slot<VariantHook> g_variants;
Slot<UnitHook> g_units;
Slot<QuantityDiscountHook> g_discounts;
Slot<ShortcutHook> g_shortcuts;

}  // namespace

std::shared_ptr<const SerialHook> set_serial_hook(std::shared_ptr<const SerialHook> hook) {
    return g_serials.swap(std::move(hook));
}
std::shared_ptr<const ScaleHook> set_scale_hook(std::shared_ptr<const ScaleHook> hook) {
    return g_scale.swap(std::move(hook));
}
std::shared_ptr<const VariantHook> set_variant_hook(std::shared_ptr<const VariantHook> hook) {
    return g_variants.swap(std::move(hook));
}
std::shared_ptr<const UnitHook> set_unit_hook(std::shared_ptr<const UnitHook> hook) {
    return g_units.swap(std::move(hook));
}
std::shared_ptr<const QuantityDiscountHook> set_quantity_discount_hook(
    std::shared_ptr<const QuantityDiscountHook> hook) {
    return g_discounts.swap(std::move(hook));
}
std::shared_ptr<const ShortcutHook> set_shortcut_hook(std::shared_ptr<const ShortcutHook> hook) {
    return g_shortcuts.swap(std::move(hook));
}

const SerialHook& serials() { return g_serials.get(); }
const ScaleHook& scale() { return g_scale.get(); }
const VariantHook& variants() { return g_variants.get(); }
const UnitHook& units() { return g_units.get(); }
const QuantityDiscountHook& quantity_discounts() { return g_discounts.get(); }
const ShortcutHook& shortcuts() { return g_shortcuts.get(); }

}  // namespace pos::till
