/*
 * Inserts rows for the dashboard tests straight into the products, inventory, sales and sale_items
 * tables through db::get_connection. This skips the modules' own writers, so a test can set exact
 * costs, stock levels, statuses, deletion flags and UTC timestamps. product gives each product a
 * price of 1 and a name built from its uuid. stock adds one inventory row in the kMain branch.
 * sale writes a sale header and then one sale_items row for each Line, each row carrying the
 * sale's uuid and the same created_at.
 */
#pragma once

// Rows for the home screen's figures, written directly: products with their
// cost and alert, their own stock, and sales rung up at a given UTC time with
// their lines.

#include "core/db/db.h"
#include "core/money/money.h"

#include <initializer_list>

namespace dashtest {

// The branch uuid given to every inventory row and every sale written here.
inline const QString kMain = QStringLiteral("00000000-0000-0000-0000-000000000001");

// Dereferences the parse result without checking it, so only text that parses may be passed, such
// as m("150.5").
inline Money m(const char* text) { return *Money::parse(QString::fromLatin1(text)); }
inline Qty q(const char* text) { return *Qty::parse(QString::fromLatin1(text)); }

// One line of a sale. product is the product's uuid, and qty and subtotal are stored as given.
// unit_price is always written as 0.
struct Line {
    const char* product;
    double qty;
    double subtotal;
};

inline void product(const char* uuid, const QString& name_ar, double cost, int alert = 5,
                    bool active = true, bool deleted = false) {
    db::get_connection().exec(
        QStringLiteral("INSERT INTO products (uuid, name, name_ar, price, cost, low_stock_alert,"
                       " is_active, is_deleted) VALUES (?, ?, ?, 1, ?, ?, ?, ?)"),
        {QString::fromLatin1(uuid), QStringLiteral("p-") + QString::fromLatin1(uuid), name_ar, cost,
         alert, active ? 1 : 0, deleted ? 1 : 0});
}

inline void stock(const char* product_uuid, double qty) {
    db::get_connection().exec(
        QStringLiteral("INSERT INTO inventory (uuid, branch_uuid, product_uuid, quantity)"
                       " VALUES (?, ?, ?, ?)"),
        {db::new_uuid(), kMain, QString::fromLatin1(product_uuid), qty});
}

// created_utc is stored as it is, as created_at on the sale and on each of its lines. sale_number
// is MAIN- plus the new uuid, so it differs on every call.
inline void sale(const char* created_utc, double total, std::initializer_list<Line> lines = {},
                 const char* status = "completed", bool deleted = false) {
    db::Conn c = db::get_connection();
    const QString uuid = db::new_uuid();
    c.exec(QStringLiteral("INSERT INTO sales (uuid, branch_uuid, sale_number, total_amount,"
                          " status, is_deleted, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {uuid, kMain, QStringLiteral("MAIN-") + uuid, total, QString::fromLatin1(status),
            deleted ? 1 : 0, QString::fromLatin1(created_utc)});
    for (const Line& l : lines)
        c.exec(QStringLiteral("INSERT INTO sale_items (uuid, sale_uuid, product_uuid,"
                              " product_name, quantity, unit_price, subtotal, created_at)"
                              " VALUES (?, ?, ?, 'line', ?, 0, ?, ?)"),
               {db::new_uuid(), uuid, QString::fromLatin1(l.product), l.qty, l.subtotal,
                QString::fromLatin1(created_utc)});
}

}  // namespace dashtest
