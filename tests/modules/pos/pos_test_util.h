/*
 * Helpers shared by the sale tests, built on the inventory test helpers. Products and customers
 * are made through their own services: stock is given as opening stock, and a customer's points
 * and balance are written directly into the customers row. Cart and payment lines are built from
 * decimal literals. The read-back helpers throw when a query returns no row and turn a single
 * value into Money or Qty. SaleTest clears the recorded SALE_COMPLETED events before each test, so
 * the events a test sees are its own.
 */
#pragma once

// Shared pieces of the sale tests: products and customers made through their
// services, cart lines, the rows a test reads back and the sale event heard.

#include "core/errors.h"
#include "core/events/events.h"
#include "modules/crm/crm.h"
#include "modules/inventory/inventory_test_util.h"
#include "modules/pos/pos.h"

#include <QString>

#include <functional>
#include <ostream>

// Amounts, quantities and rates in failure messages as their decimal text.
template <class Tag>
void PrintTo(const Fixed<Tag>& value, std::ostream* os) {
    *os << value.text(4).toStdString();
}

namespace postest {

using namespace invtest;
using testsupport::PinnedClock;

// Price and cost default to 10 and 4.
inline QString stocked(const QString& name, const char* stock, const char* price = "10",
                       const char* cost = "4") {
    inventory::NewProduct p;
    p.name = name;
    p.price = m(price);
    p.cost = m(cost);
    p.opening_stock = q(stock);
    return inventory::add_product(p);
}

// Throws std::runtime_error for an unknown product, so a bad uuid stops the test before any sale.
inline pos::CartLine line(const QString& product_uuid, const char* quantity, const char* price,
                          const char* discount = "0") {
    const auto p = inventory::get_product(product_uuid);
    if (!p) throw std::runtime_error("no such product");
    return pos::CartLine::of(*p, q(quantity), m(price), m(discount));
}

inline PaymentLine pay(const char* method, const char* amount) {
    return {QString::fromLatin1(method), m(amount)};
}

// Points and balance are written straight into the customers row after the customer is added, in
// their own transaction.
inline QString customer(const QString& name, const char* points = "0", const char* balance = "0") {
    const QString uuid = crm::add_customer({.name = name});
    db::transaction([&](db::Conn& c) {
        c.exec(
            QStringLiteral("UPDATE customers SET loyalty_points = ?, balance = ? WHERE uuid = ?"),
            {q(points).to_double(), m(balance).to_double(), uuid});
    });
    return uuid;
}

inline QString message_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

inline db::Row one(const QString& sql, const QVariantList& params = {}) {
    const auto r = db::get_connection().query_one(sql, params);
    if (!r) throw std::runtime_error("no row");
    return *r;
}

// Reads one value as a double and converts it to Money; qty_at does the same for Qty.
inline Money money_at(const QString& sql, const QVariantList& params = {}) {
    return Money::from_double(db::get_connection().scalar(sql, params).toDouble());
}

// What the sale wrote, in rows.
inline qint64 sale_rows() {
    // Rows summed over four tables, so one number shows whether a sale left anything behind.
    return count(
        QStringLiteral("SELECT (SELECT count(*) FROM sales) +"
                       " (SELECT count(*) FROM sale_items) +"
                       " (SELECT count(*) FROM payments) +"
                       " (SELECT count(*) FROM points_log)"));
}

inline Qty qty_at(const QString& sql, const QVariantList& params = {}) {
    return Qty::from_double(db::get_connection().scalar(sql, params).toDouble());
}

inline Heard& sales_heard() { return Heard::of(Events::SALE_COMPLETED); }

class SaleTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        sales_heard().clear();
    }
};

}  // namespace postest
