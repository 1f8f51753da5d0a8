/*
 * Implements the column readers and the from_row builders of the shared domain records. The
 * rowread functions turn a db::Row column into text, a flag, a whole number or fixed-point units.
 * They give the caller's fallback for an invalid value and for blank or unreadable text, and
 * money, qty and rate wrap units. Each from_row fills one record field by field through these
 * readers, so a query may leave columns out and the defaults stay in place. The derived values
 * (can, is_low_stock, subtotal, is_balanced) are computed only from fields already loaded.
 */
#include "core/records.h"

#include "core/session/roles.h"

#include <QMetaType>

#include <cmath>

namespace rowread {

// Any empty result from row.text gives the fallback, so stored empty text cannot override a
// non-empty default.
QString text(const db::Row& row, const QString& column, const QString& fallback) {
    const QString v = row.text(column);
    return v.isEmpty() ? fallback : v;
}

// Text is trimmed and parsed as an integer: "1" or " 2 " gives true, "0" gives false, and "yes" or
// blank gives the fallback. Any other valid value is true when its integer conversion is non-zero.
bool flag(const db::Row& row, const QString& column, bool fallback) {
    const QVariant v = row.value(column);
    if (!v.isValid()) return fallback;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return fallback;
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        return ok ? n != 0 : fallback;
    }
    return v.toLongLong() != 0;
}

// Only blank text is caught here; every other value goes to row.integer with the same fallback.
qint64 whole(const db::Row& row, const QString& column, qint64 fallback) {
    const QVariant v = row.value(column);
    if (!v.isValid()) return fallback;
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return fallback;
    return row.integer(column, fallback);
}

// Integers are whole amounts scaled by Money::whole, so 7 becomes 70000 ten-thousandths. Doubles
// go through units_from_double. Any other type, text included, is parsed, and the fallback is
// returned when parse_units yields nothing.
qint64 units(const db::Row& row, const QString& column, qint64 fallback) {
    const QVariant v = row.value(column);
    if (!v.isValid()) return fallback;
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            return Money::whole(v.toLongLong()).units();
        case QMetaType::Double: {
            const double d = v.toDouble();
            // SQLite stores no NaN; an infinity is a damaged row, read as the fallback.
            return std::isfinite(d) ? money_detail::units_from_double(d) : fallback;
        }
        default: {
            const auto parsed = money_detail::parse_units(v.toString());
            return parsed ? *parsed : fallback;
        }
    }
}

}  // namespace rowread

using namespace rowread;

namespace {
// Column names shared by several from_row builders.
const QString k_uuid = QStringLiteral("uuid");
const QString k_name = QStringLiteral("name");
const QString k_name_ar = QStringLiteral("name_ar");
const QString k_phone = QStringLiteral("phone");
const QString k_email = QStringLiteral("email");
const QString k_address = QStringLiteral("address");
const QString k_balance = QStringLiteral("balance");
const QString k_is_active = QStringLiteral("is_active");
const QString k_branch_uuid = QStringLiteral("branch_uuid");
}  // namespace

// is_active falls back to true, so a query without that column yields an active branch.
Branch Branch::from_row(const db::Row& row) {
    Branch b;
    b.uuid = text(row, k_uuid);
    b.name = text(row, k_name);
    b.code = text(row, QStringLiteral("code"));
    b.name_ar = text(row, k_name_ar);
    b.address = text(row, k_address);
    b.phone = text(row, k_phone);
    b.is_active = flag(row, k_is_active, true);
    return b;
}

User User::from_row(const db::Row& row) {
    User u;
    u.uuid = text(row, k_uuid);
    u.username = text(row, QStringLiteral("username"));
    u.full_name = text(row, QStringLiteral("full_name"));
    u.role = text(row, QStringLiteral("role"));
    u.branch_uuid = text(row, k_branch_uuid);
    u.branch_name = text(row, QStringLiteral("branch_name"));
    u.is_active = flag(row, k_is_active, true);
    return u;
}

// Compares numeric levels, so a role equal to min_role passes.
bool User::can(const QString& min_role) const { return role_level(role) >= role_level(min_role); }

Category Category::from_row(const db::Row& row) {
    Category c;
    c.uuid = text(row, k_uuid);
    c.name = text(row, k_name);
    c.name_ar = text(row, k_name_ar);
    // A blank colour column falls back to DEFAULT_CATEGORY_COLOR, the same value as the field's
    // initialiser.
    c.color = text(row, QStringLiteral("color"), QString::fromLatin1(DEFAULT_CATEGORY_COLOR));
    return c;
}

Supplier Supplier::from_row(const db::Row& row) {
    Supplier s;
    s.uuid = text(row, k_uuid);
    s.name = text(row, k_name);
    s.phone = text(row, k_phone);
    s.email = text(row, k_email);
    s.address = text(row, k_address);
    s.balance = money(row, k_balance);
    return s;
}

// Used as the base_unit fallback and the field default when a product names no unit.
QString default_base_unit() { return QStringLiteral("قطعة"); }

Product Product::from_row(const db::Row& row) {
    Product p;
    p.uuid = text(row, k_uuid);
    p.name = text(row, k_name);
    p.price = money(row, QStringLiteral("price"));
    p.cost = money(row, QStringLiteral("cost"));
    p.name_ar = text(row, k_name_ar);
    p.barcode = text(row, QStringLiteral("barcode"));
    p.sku = text(row, QStringLiteral("sku"));
    p.category_uuid = text(row, QStringLiteral("category_uuid"));
    p.category_name = text(row, QStringLiteral("category_name"));
    p.supplier_uuid = text(row, QStringLiteral("supplier_uuid"));
    p.image_path = text(row, QStringLiteral("image_path"));
    // Zero is treated like a missing value: a stored alert of 0 becomes DEFAULT_LOW_STOCK_ALERT
    // (5), while a negative value is kept and narrowed to int.
    const qint64 alert = whole(row, QStringLiteral("low_stock_alert"), DEFAULT_LOW_STOCK_ALERT);
    p.low_stock_alert = alert == 0 ? DEFAULT_LOW_STOCK_ALERT : static_cast<int>(alert);
    p.tax_rate = rate(row, QStringLiteral("tax_rate"));
    p.is_active = flag(row, k_is_active, true);
    p.production_date = text(row, QStringLiteral("production_date"));
    p.expiry_date = text(row, QStringLiteral("expiry_date"));
    p.track_expiry = flag(row, QStringLiteral("track_expiry"), false);
    p.base_unit = text(row, QStringLiteral("base_unit"), default_base_unit());
    p.sell_by_weight = flag(row, QStringLiteral("sell_by_weight"), false);
    return p;
}

QString Product::display_name() const { return name_ar.isEmpty() ? name : name_ar; }

// Inclusive: with the default alert of 5, a stock of exactly 5 counts as low.
bool Product::is_low_stock(Qty current) const { return current <= Qty::whole(low_stock_alert); }

// Rounding is done by line_amount, to AMOUNT_DECIMALS places.
Money CartItem::subtotal() const {
    return line_amount(unit_price, quantity, discount, AMOUNT_DECIMALS);
}

Customer Customer::from_row(const db::Row& row) {
    Customer c;
    c.uuid = text(row, k_uuid);
    c.name = text(row, k_name);
    c.phone = text(row, k_phone);
    c.email = text(row, k_email);
    c.address = text(row, k_address);
    c.balance = money(row, k_balance);
    c.credit_limit = money(row, QStringLiteral("credit_limit"));
    c.loyalty_points = qty(row, QStringLiteral("loyalty_points"));
    c.is_active = flag(row, k_is_active, true);
    return c;
}

SaleItem SaleItem::from_row(const db::Row& row) {
    SaleItem i;
    i.uuid = text(row, k_uuid);
    i.sale_uuid = text(row, QStringLiteral("sale_uuid"));
    i.product_uuid = text(row, QStringLiteral("product_uuid"));
    i.product_name = text(row, QStringLiteral("product_name"));
    i.quantity = qty(row, QStringLiteral("quantity"));
    i.unit_price = money(row, QStringLiteral("unit_price"));
    i.cost_price = money(row, QStringLiteral("cost_price"));
    i.subtotal = money(row, QStringLiteral("subtotal"));
    i.discount = money(row, QStringLiteral("discount"));
    i.variant_uuid = text(row, QStringLiteral("variant_uuid"));
    i.unit = text(row, QStringLiteral("unit"));
    // Only a positive qty_in_base replaces the default of one base unit; a missing, zero or
    // negative column keeps it.
    const Qty in_base = qty(row, QStringLiteral("qty_in_base"));
    if (in_base > Qty()) i.qty_in_base = in_base;
    return i;
}

Sale Sale::from_row(const db::Row& row) {
    Sale s;
    s.uuid = text(row, k_uuid);
    s.sale_number = text(row, QStringLiteral("sale_number"));
    s.branch_uuid = text(row, k_branch_uuid);
    s.subtotal = money(row, QStringLiteral("subtotal"));
    s.discount_amount = money(row, QStringLiteral("discount_amount"));
    s.tax_amount = money(row, QStringLiteral("tax_amount"));
    s.total_amount = money(row, QStringLiteral("total_amount"));
    // Passing the field's own default as the fallback keeps "completed" when the status column is
    // empty.
    s.status = text(row, QStringLiteral("status"), s.status);
    s.customer_uuid = text(row, QStringLiteral("customer_uuid"));
    s.customer_name = text(row, QStringLiteral("customer_name"));
    s.cashier_name = text(row, QStringLiteral("cashier_name"));
    s.points_earned = qty(row, QStringLiteral("points_earned"));
    s.points_redeemed = qty(row, QStringLiteral("points_redeemed"));
    s.created_at = text(row, QStringLiteral("created_at"));
    s.notes = text(row, QStringLiteral("notes"));
    return s;
}

Account Account::from_row(const db::Row& row) {
    Account a;
    a.uuid = text(row, k_uuid);
    a.code = text(row, QStringLiteral("code"));
    a.name = text(row, k_name);
    a.name_ar = text(row, k_name_ar);
    const QString named = QStringLiteral("account_type");
    // row.has chooses by presence, so a query that names account_type uses it even when it is
    // empty; otherwise the type column is read.
    a.account_type = row.has(named) ? text(row, named) : text(row, QStringLiteral("type"));
    a.balance = money(row, k_balance);
    a.is_system = flag(row, QStringLiteral("is_system"), false);
    a.parent_uuid = text(row, QStringLiteral("parent_uuid"));
    return a;
}

// Sums every debit and credit and compares the absolute difference with JOURNAL_TOLERANCE: a
// difference of 9 units balances, 10 does not. An entry with no lines counts as balanced.
bool JournalEntry::is_balanced() const {
    Money debits;
    Money credits;
    for (const JournalLine& line : lines) {
        debits += line.debit;
        credits += line.credit;
    }
    return (debits - credits).abs() < JOURNAL_TOLERANCE;
}

// As with the other records, is_active falls back to true and salary to zero units when absent or
// blank.
Employee Employee::from_row(const db::Row& row) {
    Employee e;
    e.uuid = text(row, k_uuid);
    e.full_name = text(row, QStringLiteral("full_name"));
    e.branch_uuid = text(row, k_branch_uuid);
    e.position = text(row, QStringLiteral("position"));
    e.phone = text(row, k_phone);
    e.hire_date = text(row, QStringLiteral("hire_date"));
    e.salary = money(row, QStringLiteral("salary"));
    e.is_active = flag(row, k_is_active, true);
    return e;
}
