/*
 * Adapts the shop's unit catalogue to the till's UnitHook interface. ShopUnits passes each till
 * question (barcode lookup, the unit list, base quantity, level price, stock breakdown) to the
 * units:: function of the same name. It then reshapes ProductUnit and StockLevel results into the
 * till's SellingUnit and StockInUnit. till_hook hands out one shared instance, and
 * install_till_hook gives it to pos::till::set_unit_hook.
 */
#include "modules/units/till_units.h"

#include "modules/units/units.h"

namespace units {
namespace {

// Carries only the uuid, product uuid, level and display name over; the till sees nothing else of
// a ProductUnit.
pos::till::SellingUnit selling(const ProductUnit& u) {
    return {u.uuid, u.product_uuid, u.level, u.display_name()};
}

class ShopUnits : public pos::till::UnitHook {
public:
    std::optional<pos::till::SellingUnit> get_unit_by_barcode(const QString& code) const override {
        const auto unit = units::get_unit_by_barcode(code);
        if (!unit) return std::nullopt;
        return selling(*unit);
    }
    QList<pos::till::SellingUnit> get_units(const Product& product) const override {
        QList<pos::till::SellingUnit> out;
        for (const ProductUnit& u : units::get_units(product.uuid)) out.append(selling(u));
        return out;
    }
    Qty unit_to_base_qty(const Product& product, int level, Qty quantity) const override {
        return units::unit_to_base_qty(product.uuid, level, quantity);
    }
    Money get_unit_price(const Product& product, int level, Money base_price) const override {
        return units::get_unit_price(product.uuid, level, base_price);
    }
    QList<pos::till::StockInUnit> stock_breakdown(const Product& product,
                                                  Qty stock) const override {
        const QList<ProductUnit> list = units::get_units(product.uuid);
        // Without units the product counts in its own base unit's name.
        if (list.isEmpty()) return UnitHook::stock_breakdown(product, stock);
        QList<pos::till::StockInUnit> out;
        // Each StockLevel keeps its unit name, quantity and level, in the order
        // units::stock_breakdown returns them.
        for (const StockLevel& s : units::stock_breakdown(list, stock))
            out.append({s.unit, s.qty, s.level});
        return out;
    }
};

}  // namespace

std::shared_ptr<const pos::till::UnitHook> till_hook() {
    // A function-local static, so every call returns the same hook object, built on the first
    // call.
    static const auto hook = std::make_shared<const ShopUnits>();
    return hook;
}

std::shared_ptr<const pos::till::UnitHook> install_till_hook() {
    return pos::till::set_unit_hook(till_hook());
}

}  // namespace units
