/*
 * Answers the till's variant questions by forwarding each VariantHook call to the variants module
 * and turning each Variant into a TillVariant. install_hooks registers one shared instance with
 * the till and registers deduct_stock_for_sale as the sale's step for variant lines.
 */
#include "modules/variants/till_variants.h"

#include "modules/pos/sale_hooks.h"
#include "modules/variants/variants.h"

namespace variants {
namespace {

// Only uuid, product uuid, display name and price reach the till.
pos::till::TillVariant till_variant(const Variant& v) {
    return {v.uuid, v.product_uuid, v.display_name(), v.price};
}

class ShopVariants : public pos::till::VariantHook {
public:
    std::optional<pos::till::TillVariant> get_variant_by_barcode(
        const QString& code) const override {
        const auto v = variants::get_variant_by_barcode(code);
        if (!v) return std::nullopt;
        return till_variant(*v);
    }
    // The underlying query ignores is_active, so a product whose variants are all inactive still
    // answers true.
    bool product_has_variants(const Product& product) const override {
        return variants::product_has_variants(product.uuid);
    }
    QList<pos::till::TillVariant> list_variants(const Product& product) const override {
        QList<pos::till::TillVariant> out;
        for (const Variant& v : variants::list_variants(product.uuid)) out.append(till_variant(v));
        return out;
    }
    Qty get_variant_stock(const pos::till::TillVariant& variant) const override {
        return variants::get_variant_stock(variant.uuid);
    }
};

}  // namespace

// Function-local static: it is built once on first call, and every call shares the same instance.
std::shared_ptr<const pos::till::VariantHook> till_hook() {
    static const auto hook = std::make_shared<const ShopVariants>();
    return hook;
}

void install_hooks() {
    pos::till::set_variant_hook(till_hook());
    pos::hooks::set_variant_deduct(&variants::deduct_stock_for_sale);
}

}  // namespace variants
