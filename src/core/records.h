#pragma once

// The shared domain records: plain data with a few derived values. from_row()
// is the one way services build them from database rows; it reads absent,
// NULL or empty columns as the field's default. Amounts are Money, quantities
// and points Qty, rates Rate (core/money/money.h).

#include "core/db/db.h"
#include "core/money/money.h"

#include <QList>
#include <QString>

#include <optional>

struct Branch {
    QString uuid;
    QString name;
    QString code;
    QString name_ar;
    QString address;
    QString phone;
    bool is_active = true;

    static Branch from_row(const db::Row& row);
};

struct User {
    QString uuid;
    QString username;
    QString full_name;
    QString role;
    QString branch_uuid;
    QString branch_name;  // from a join, when the query provides it
    bool is_active = true;

    static User from_row(const db::Row& row);
    // The user's level is at least that of `min_role` (unknown roles count 0).
    bool can(const QString& min_role) const;
};

inline constexpr char DEFAULT_CATEGORY_COLOR[] = "#4F7EFF";

struct Category {
    QString uuid;
    QString name;
    QString name_ar;
    QString color = QString::fromLatin1(DEFAULT_CATEGORY_COLOR);

    static Category from_row(const db::Row& row);
};

struct Supplier {
    QString uuid;
    QString name;
    QString phone;
    QString email;
    QString address;
    Money balance;

    static Supplier from_row(const db::Row& row);
};

struct ProductVariant {
    QString uuid;
    QString product_uuid;
    QString name;
    QString name_ar;
    QString barcode;
    Money price_modifier;
    Money cost_modifier;
};

inline constexpr int DEFAULT_LOW_STOCK_ALERT = 5;
// The base unit of a product that names none: "piece".
QString default_base_unit();

struct Product {
    QString uuid;
    QString name;
    Money price;
    Money cost;
    QString name_ar;
    QString barcode;
    QString sku;
    QString category_uuid;
    QString category_name;  // from a join
    QString supplier_uuid;
    QString image_path;
    int low_stock_alert = DEFAULT_LOW_STOCK_ALERT;
    Rate tax_rate;
    bool is_active = true;
    QString production_date;
    QString expiry_date;
    bool track_expiry = false;
    QString base_unit = default_base_unit();
    bool sell_by_weight = false;
    QList<ProductVariant> variants;  // never filled from a row

    static Product from_row(const db::Row& row);
    // The Arabic name when there is one, else the name.
    QString display_name() const;
    bool is_low_stock(Qty current) const;
};

struct CartItem {
    Product product;
    Qty quantity;
    Money unit_price;
    Money discount;
    std::optional<ProductVariant> variant;

    // unit price × quantity − discount, from the exact product, rounded once to
    // the currency's 3 decimals, half to even, so printed lines add up to the
    // printed subtotal.
    Money subtotal() const;
    Money cost() const { return product.cost; }
};

struct PaymentLine {
    QString method;  // a payment method code
    Money amount;
};

struct Customer {
    QString uuid;
    QString name;
    QString phone;
    QString email;
    QString address;
    Money balance;  // negative while the customer owes the shop
    Money credit_limit;
    Qty loyalty_points;
    bool is_active = true;

    static Customer from_row(const db::Row& row);
    bool owes_money() const { return balance < Money(); }
    // What the customer owes: the negative part of the balance, as a positive amount.
    Money debt_amount() const { return owes_money() ? -balance : Money(); }
};

struct SaleItem {
    QString uuid;
    QString sale_uuid;
    QString product_uuid;
    QString product_name;
    Qty quantity;
    Money unit_price;
    Money cost_price;
    Money subtotal;
    Money discount;
    QString variant_uuid;
    QString unit;
    // Base units in one unit of what the line was sold in: 12 for a box of 12
    // (the quantity is still counted in base units), 1 otherwise.
    Qty qty_in_base = Qty::from_units(Qty::SCALE);

    static SaleItem from_row(const db::Row& row);
    // Sold in a packaging unit above the base (a box, a carton).
    bool in_packaging_unit() const { return qty_in_base > Qty::from_units(Qty::SCALE); }
};

struct Sale {
    QString uuid;
    QString sale_number;
    QString branch_uuid;
    Money subtotal;
    Money discount_amount;
    Money tax_amount;
    Money total_amount;
    QString status = QStringLiteral("completed");
    QString customer_uuid;
    QString customer_name;  // from a join
    QString cashier_name;   // from a join
    Qty points_earned;
    Qty points_redeemed;
    Money change_amount;  // filled by the sale service, not read from a row
    QString created_at;
    QString notes;
    QList<SaleItem> items;        // filled by the sale service
    QList<PaymentLine> payments;  // filled by the sale service

    static Sale from_row(const db::Row& row);
};

struct Account {
    QString uuid;
    QString code;
    QString name;
    QString name_ar;
    QString account_type;  // column `type`, or `account_type` when a query names it so
    Money balance;
    bool is_system = false;
    QString parent_uuid;

    static Account from_row(const db::Row& row);
};

struct JournalLine {
    QString uuid;
    QString entry_uuid;
    QString account_uuid;
    QString account_name;
    Money debit;
    Money credit;
    QString notes;
};

// Debits and credits may differ by less than this and still balance.
inline constexpr Money JOURNAL_TOLERANCE = Money::from_units(10);  // 0.001

struct JournalEntry {
    QString uuid;
    QString description;
    QString date;
    QString reference_type;
    QString reference_uuid;
    bool is_posted = true;
    QList<JournalLine> lines;

    bool is_balanced() const;
};

struct Employee {
    QString uuid;
    QString full_name;
    QString branch_uuid;
    QString position;
    QString phone;
    QString hire_date;
    Money salary;
    bool is_active = true;

    static Employee from_row(const db::Row& row);
};

// Column readers shared by the records and by services that read single
// columns the same way: absent, NULL or empty text gives the fallback.
namespace rowread {
QString text(const db::Row& row, const QString& column, const QString& fallback = QString());
bool flag(const db::Row& row, const QString& column, bool fallback);
qint64 whole(const db::Row& row, const QString& column, qint64 fallback);
// A decimal column as ten-thousandths; text is parsed exactly, REAL through
// its shortest decimal text. Unreadable text gives the fallback.
qint64 units(const db::Row& row, const QString& column, qint64 fallback = 0);
inline Money money(const db::Row& row, const QString& column) {
    return Money::from_units(units(row, column));
}
inline Qty qty(const db::Row& row, const QString& column) {
    return Qty::from_units(units(row, column));
}
inline Rate rate(const db::Row& row, const QString& column) {
    return Rate::from_units(units(row, column));
}
}  // namespace rowread
