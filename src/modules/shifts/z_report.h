#pragma once

// The end-of-shift report (the Z report): the shift with its cash count, what
// its sales and returns came to, how they were paid, the best sellers, the
// range of invoice numbers, the tax collected, the voided invoices, and the
// summary of the cashier's cash session that goes with the shift.
//
//   if (const auto z = shifts::get_z_report(uuid)) {
//       z->totals.payment_methods.value("cash");   // cash kept
//       z->treasury.value("expected");             // empty map without a session
//   }
//
// The figures of a closed shift are those frozen at closing (or by the last
// correction); a shift still open shows its live figures, never zeros.

#include "core/money/money.h"
#include "modules/shifts/shifts.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace shifts {

struct ZTotals {
    int sales_count = 0;   // completed sales
    Money total_amount;    // their totals
    Money total_discount;  // their invoice discounts
    Money tax_total;       // the tax they collected
    int return_count = 0;  // the shift's returns
    Money returns_total;   // every refund of them
    Money cash_returns;    // the refunds paid out of the drawer
    // Every method that paid the completed sales and its amount; cash is the
    // cash kept, so the methods add up to what the sales were paid.
    QMap<QString, Money> payment_methods;
    // The first and last invoice numbers the shift used (voided ones too), in
    // the order they were rung up; empty without sales.
    QString first_sale_number;
    QString last_sale_number;
    int voided_count = 0;  // voided sales of the shift
    Money voided_amount;   // their totals
};

struct TopProduct {
    QString product_name;
    Qty qty;
    Money total;
};

struct ZReport {
    Shift shift;
    ZTotals totals;
    QList<TopProduct> top_products;  // at most 10, largest total first
    // The cash session's summary (treasury::get_session_summary: opening,
    // sales, returns, collected, deposits, expenses, withdrawals, expected;
    // actual and difference once closed), or empty when the cashier had no
    // session that day or it cannot be read.
    QVariantMap treasury;
};

inline constexpr int Z_TOP_PRODUCTS = 10;

// The report, or nothing for an unknown shift.
std::optional<ZReport> get_z_report(const QString& shift_uuid);

// The cash session that goes with a shift: the one opened for it, else the
// newest the cashier opened on the shift's (UTC) opening date; empty when
// none.
QString _session_for_shift(db::Conn& c, const Shift& shift);

}  // namespace shifts
