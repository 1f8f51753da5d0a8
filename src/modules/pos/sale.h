#pragma once

// The sale: a cart becomes a numbered, completed sale in one transaction that
// takes the goods out of stock, records the lines and the payments, uses the
// coupon and moves the customer's points and account balance, all or nothing;
// "sale.completed" is announced after the commit.
//
//   Sale s = pos::create_sale(cart, {{u"cash"_s, Money::whole(20)}},
//                             {.customer_uuid = customer, .tax_rate = Rate::whole(10)});
//
// An operation that must write a sale together with rows of its own (a table
// order settled, a repair handed back) runs create_sale_tx() inside its own
// transaction and announces the sale once everything has committed:
//
//   auto done = db::transaction([&](db::Conn& c) {
//       auto sale = pos::create_sale_tx(c, cart, payments, options);
//       c.exec("UPDATE open_order_items SET sale_uuid = ? ...", {sale.sale.uuid});
//       return sale;
//   });
//   pos::announce_sale(done);
//
// Payment methods: "cash" may be tendered above the total (the change comes
// out of it); "credit" charges the customer's account and needs a customer;
// "points" pays with the customer's points at their one value (loyalty.h) and
// needs a customer holding enough of them; "card" and the shop's own methods
// only name how the money came. The lines other than cash may not add up to
// more than the total.

#include "core/db/db.h"
#include "core/money/money.h"
#include "core/records.h"
#include "modules/pos/cart.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace pos {

inline constexpr char PAY_CASH[] = "cash";
inline constexpr char PAY_CARD[] = "card";
inline constexpr char PAY_CREDIT[] = "credit";
inline constexpr char PAY_POINTS[] = "points";

struct CouponDiscount {
    QString coupon_uuid;
    Money discount;
};

// The coupon with that code (compared in upper case) if it may be used today
// on `subtotal`, and the discount it gives: a percentage of the subtotal, or
// its amount but never more than the subtotal. Refused with
// "الكوبون غير صالح أو منتهي الصلاحية: <code>" or "الحد الأدنى للشراء: …".
CouponDiscount validate_coupon(const QString& code, Money subtotal);
// The same check on the caller's connection (inside a sale).
CouponDiscount _validate_coupon(db::Conn& c, const QString& code, Money subtotal);

struct SaleOptions {
    QString customer_uuid{};  // empty: a walk-in sale
    Money discount_amount{};  // the invoice discount
    Rate tax_rate{};          // a percentage
    QString coupon_code{};    // a coupon that does not apply is left out silently
    QString notes{};
};

// A committed (or about to be committed) sale and what is to be announced.
struct CompletedSale {
    Sale sale;
    QVariantMap event;  // the "sale.completed" data
};

// Writes the whole sale on `c`, which must be inside a write transaction; it
// does not commit. Any failure leaves the caller's transaction to roll back.
CompletedSale create_sale_tx(db::Conn& c, const QList<CartLine>& cart,
                             const QList<PaymentLine>& payments, const SaleOptions& options = {});

// Announces "sale.completed" for the session's user. Call after the commit.
void announce_sale(const CompletedSale& sale);

// create_sale_tx in a transaction of its own, then the announcement.
// Refused with a message, nothing written: an empty cart, a line that
// check_line() refuses (totals.h), a negative discount, tax rate or payment,
// credit or points without a customer, payments other than cash above the
// total, points worth less than their payment, a stock shortage, and amounts
// too large to be held.
Sale create_sale(const QList<CartLine>& cart, const QList<PaymentLine>& payments,
                 const SaleOptions& options = {});

}  // namespace pos
