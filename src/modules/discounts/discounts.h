#pragma once

// Quantity discounts: tiers per product that lower a cart line's unit price
// once its quantity reaches them, either by a percentage or to a fixed unit
// price.
//
//   discounts::add_rule(tea, Qty::whole(6), {.percentage = Rate::whole(10)});
//   discounts::add_rule(tea, Qty::whole(12), {.type = discounts::FIXED,
//                                             .fixed_price = Money::parse(u"0.75").value()});
//   const auto d = discounts::apply_discount(price, tea, Qty::whole(12));  // d.price == 0.750
//
// The highest tier the quantity reaches wins. The till asks again every time
// a line's quantity changes (a merged scan included), through the hook that
// install_till_hook() puts in place. Tiers are deleted for real.

#include "core/money/money.h"
#include "modules/pos/till_hooks.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace discounts {

inline const QString PCT = QStringLiteral("pct");      // a percentage off
inline const QString FIXED = QStringLiteral("fixed");  // a fixed unit price

struct DiscountRule {
    QString uuid;
    QString product_uuid;
    Qty min_qty;
    QString discount_type = PCT;
    Rate discount_pct;  // for "pct"
    Money fixed_price;  // for "fixed"
    QString label;
    bool is_active = true;

    bool is_fixed() const { return discount_type == FIXED; }
    // The label, or "شراء <min as a whole number>+", then
    // "  ←  سعر ثابت <price> د.ل" or "  ←  خصم <percentage, 1 decimal>%".
    QString display() const;
};

// Active tiers of the product, lowest minimum first.
QList<DiscountRule> get_rules(const QString& product_uuid);
// The highest tier whose minimum the quantity reaches, or nothing.
std::optional<DiscountRule> get_applicable_discount(const QString& product_uuid, Qty quantity);

struct AppliedDiscount {
    Money price;      // the unit price to charge
    Rate percentage;  // below the undiscounted price, 1 decimal; 0 without a tier
    std::optional<DiscountRule> rule;
};
// The unit price for `quantity`: a percentage tier takes its percentage off
// (3 decimals); a fixed tier sets its price when that is below the unit price
// (a tier never makes buying more dearer: a fixed price at or above the unit
// price, say after the product's price was cut, leaves the price as it is).
AppliedDiscount apply_discount(Money unit_price, const QString& product_uuid, Qty quantity);
// The same against tiers already read (lowest minimum first).
AppliedDiscount apply_discount(Money unit_price, const QList<DiscountRule>& rules, Qty quantity);

struct RuleValues {
    Rate percentage{};
    QString label{};
    QString type = PCT;
    Money fixed_price{};
};
// Refuses, in this order: a minimum of 0 or less
// ("الكمية الأدنى يجب أن تكون أكبر من صفر"), a type other than "pct" and
// "fixed", a percentage outside (0, 100] ("نسبة الخصم يجب أن تكون بين 0 و 100"),
// a fixed price of 0 or less ("السعر الثابت يجب أن يكون أكبر من صفر"), and a
// product that does not exist. Several tiers may share a minimum.
QString add_rule(const QString& product_uuid, Qty min_qty, const RuleValues& values = {});
// Writes the tier's values, checked as add_rule checks them; refuses an
// unknown tier.
void update_rule(const QString& uuid, Qty min_qty, const RuleValues& values);
void delete_rule(const QString& uuid);

// Every active tier's columns plus the product's Arabic name `name_ar`, by
// that name, then the minimum; tiers of deleted products are left out.
QList<QVariantMap> list_all_rules();

// The till's quantity-discount hook answered from the above.
std::shared_ptr<const pos::till::QuantityDiscountHook> till_hook();
std::shared_ptr<const pos::till::QuantityDiscountHook> install_till_hook();

}  // namespace discounts
