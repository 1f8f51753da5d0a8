/*
 * Reads, checks and writes per-product quantity-discount tiers in the quantity_discounts table,
 * and prices a cart line from them. get_rules returns a product's active tiers sorted by min_qty.
 * get_applicable_discount and apply_discount both walk that sorted list, keeping the last tier
 * reached and stopping at the first one above the quantity, so they depend on that order. add_rule
 * and update_rule run check_values before any write. ShopDiscounts answers the till's
 * quantity-discount hook with apply_discount, and install_till_hook registers a new instance.
 */
#include "modules/discounts/discounts.h"

#include "core/db/db.h"
#include "core/errors.h"

namespace discounts {
namespace {

// An empty discount_type is read as a percentage tier, and is_active is read through flag with
// true as its fallback.
DiscountRule rule_from(const db::Row& r) {
    DiscountRule d;
    d.uuid = r.text(QStringLiteral("uuid"));
    d.product_uuid = r.text(QStringLiteral("product_uuid"));
    d.min_qty = Qty::from_double(r.value(QStringLiteral("min_qty")).toDouble());
    d.discount_type = r.text(QStringLiteral("discount_type"));
    if (d.discount_type.isEmpty()) d.discount_type = PCT;
    d.discount_pct = Rate::from_double(r.value(QStringLiteral("discount_pct")).toDouble());
    d.fixed_price = Money::from_double(r.value(QStringLiteral("fixed_price")).toDouble());
    d.label = r.text(QStringLiteral("label"));
    d.is_active = r.flag(QStringLiteral("is_active"), true);
    return d;
}

// Only the value matching the type is checked: a fixed tier with a zero percentage, or a
// percentage tier with no fixed price, passes.
void check_values(Qty min_qty, const RuleValues& v) {
    if (min_qty <= Qty()) throw AppError(QStringLiteral("الكمية الأدنى يجب أن تكون أكبر من صفر"));
    if (v.type != PCT && v.type != FIXED)
        throw AppError(QStringLiteral("نوع الخصم غير معروف / Unknown discount type"));
    if (v.type == PCT && (v.percentage <= Rate() || v.percentage > Rate::whole(100)))
        throw AppError(QStringLiteral("نسبة الخصم يجب أن تكون بين 0 و 100"));
    if (v.type == FIXED && v.fixed_price <= Money())
        throw AppError(QStringLiteral("السعر الثابت يجب أن يكون أكبر من صفر"));
}

}  // namespace

QString DiscountRule::display() const {
    QString text = label;
    // min_qty.text(0) shows the minimum with no decimals, so a minimum of 6 reads "شراء 6+".
    if (text.isEmpty()) text = QStringLiteral("شراء ") + min_qty.text(0) + u'+';
    if (is_fixed())
        return text + QStringLiteral("  ←  سعر ثابت ") + fixed_price.text(3) +
               QStringLiteral(" د.ل");
    return text + QStringLiteral("  ←  خصم ") + discount_pct.text(1) + u'%';
}

QList<DiscountRule> get_rules(const QString& product_uuid) {
    db::Conn c = db::get_connection();
    QList<DiscountRule> out;
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT * FROM quantity_discounts WHERE product_uuid = ?"
                                " AND is_active = 1 ORDER BY min_qty, created_at, rowid"),
                 {product_uuid}))
        out.append(rule_from(r));
    return out;
}

std::optional<DiscountRule> get_applicable_discount(const QString& product_uuid, Qty quantity) {
    std::optional<DiscountRule> found;
    for (const DiscountRule& r : get_rules(product_uuid)) {
        // The break depends on the ascending order from get_rules. With tiers at 6 and 12 and a
        // quantity of 8, tier 6 is kept and tier 12 ends the walk. Among tiers with equal
        // minimums, the last one read overwrites the rest.
        if (r.min_qty <= quantity)
            found = r;
        else
            break;
    }
    return found;
}

AppliedDiscount apply_discount(Money unit_price, const QList<DiscountRule>& rules, Qty quantity) {
    std::optional<DiscountRule> tier;
    for (const DiscountRule& r : rules) {
        if (r.min_qty <= quantity)
            tier = r;
        else
            break;
    }
    if (!tier) return {unit_price, Rate(), std::nullopt};
    if (tier->is_fixed() && tier->fixed_price > Money()) {
        const Money price = tier->fixed_price.rounded(3);
        // A fixed price at or above the current unit price returns the undiscounted price with no
        // rule, so the till shows no tier label.
        if (price >= unit_price) return {unit_price, Rate(), std::nullopt};
        // The shown percentage is 100 × (unit − fixed) / unit at 1 decimal. For example, 1.000
        // fixed to 0.750 gives 25.0.
        const Rate pct = Rate::whole(100).mul_div(unit_price - price, unit_price, 1);
        return {price, pct, tier};
    }
    // The price is unit × (100 − pct) / 100 at 3 decimals. For example, 2.500 with 10 off gives
    // 2.250.
    const Money price =
        unit_price.mul_div(Rate::whole(100) - tier->discount_pct, Rate::whole(100), 3);
    return {price, tier->discount_pct, tier};
}

AppliedDiscount apply_discount(Money unit_price, const QString& product_uuid, Qty quantity) {
    return apply_discount(unit_price, get_rules(product_uuid), quantity);
}

QString add_rule(const QString& product_uuid, Qty min_qty, const RuleValues& v) {
    check_values(min_qty, v);
    const QString uuid = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        // The product check runs in the same transaction as the insert, so a missing or deleted
        // product throws before anything is written.
        if (!c.query_one(QStringLiteral("SELECT 1 FROM products WHERE uuid = ? AND is_deleted = 0"),
                         {product_uuid}))
            throw AppError(QStringLiteral("الصنف غير موجود / The product does not exist"));
        c.exec(
            QStringLiteral("INSERT INTO quantity_discounts (uuid, product_uuid, min_qty,"
                           " discount_type, discount_pct, fixed_price, label, is_active,"
                           " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)"),
            {uuid, product_uuid, min_qty.to_double(), v.type,
             v.type == PCT ? v.percentage.to_double() : 0.0,
             v.type == FIXED ? v.fixed_price.to_double() : 0.0, v.label.trimmed(), db::now_iso()});
    });
    return uuid;
}

void update_rule(const QString& uuid, Qty min_qty, const RuleValues& v) {
    check_values(min_qty, v);
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE quantity_discounts SET min_qty = ?, discount_type = ?,"
                              " discount_pct = ?, fixed_price = ?, label = ? WHERE uuid = ?"),
               {min_qty.to_double(), v.type, v.type == PCT ? v.percentage.to_double() : 0.0,
                v.type == FIXED ? v.fixed_price.to_double() : 0.0, v.label.trimmed(), uuid});
        // A count other than one means no row had that uuid. Throwing inside the transaction
        // leaves the table unchanged.
        if (c.changes() != 1)
            throw AppError(QStringLiteral("الخصم غير موجود / The discount tier does not exist"));
    });
}

void delete_rule(const QString& uuid) {
    db::Conn c = db::get_connection();
    // There is no existence check, so an unknown uuid deletes nothing and raises nothing.
    c.exec(QStringLiteral("DELETE FROM quantity_discounts WHERE uuid = ?"), {uuid});
}

QList<QVariantMap> list_all_rules() {
    db::Conn c = db::get_connection();
    QList<QVariantMap> out;
    // The inner join drops tiers whose product is deleted. Ties on name and minimum fall back to
    // rowid.
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT q.*, p.name_ar AS name_ar FROM quantity_discounts q"
                                " JOIN products p ON p.uuid = q.product_uuid AND p.is_deleted = 0"
                                " WHERE q.is_active = 1 ORDER BY p.name_ar, q.min_qty, q.rowid")))
        out.append(r.to_map());
    return out;
}

namespace {

class ShopDiscounts : public pos::till::QuantityDiscountHook {
public:
    pos::till::QuantityDiscount apply_discount(Money base_unit_price, const Product& product,
                                               Qty quantity) const override {
        const AppliedDiscount d =
            discounts::apply_discount(base_unit_price, product.uuid, quantity);
        // The till gets the tier's display text as its label, or an empty string when no tier
        // applied.
        return {d.price, d.percentage, d.rule ? d.rule->display() : QString()};
    }
};

}  // namespace

std::shared_ptr<const pos::till::QuantityDiscountHook> till_hook() {
    // Each call builds a fresh instance. It holds no state and reads the tiers again on every
    // call.
    return std::make_shared<ShopDiscounts>();
}

std::shared_ptr<const pos::till::QuantityDiscountHook> install_till_hook() {
    // Returns whatever set_quantity_discount_hook returns for the new hook.
    return pos::till::set_quantity_discount_hook(till_hook());
}

}  // namespace discounts
