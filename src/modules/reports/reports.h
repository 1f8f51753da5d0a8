#pragma once

// The figures of a date range for the reports screen and the dashboard:
// headline totals, best sellers with their profit, cashiers, payment methods,
// stock value, branches, products that stopped selling, and the sales of each
// day or hour for the charts. Every function only reads, on a connection of
// its own, so a screen may call them from a worker thread.
//
//   const auto s = reports::period_summary(u"2026-06-01"_s, u"2026-06-30"_s);
//   s.net_revenue;  // what the month's sales kept after their refunds
//   for (const auto& p : reports::top_products(from, to, std::nullopt, 20)) ...
//
// What counts, the same way the shift, the sale documents and the journal
// count it:
// - a sale counts while it is "completed" and not deleted; a voided sale is no
//   sale at all, and neither are the returns that were taken against it (the
//   void already undid whatever the returns had left);
// - a return counts on the day it was taken, in the branch that took it; it
//   takes its refund off the revenue and the cost of the goods that came back
//   (the sold line's cost, or the catalogue's for a return without a sale) off
//   the cost of sales, as the journal books it;
// - a day is the shop's local calendar day (the computer's time zone): the
//   range covers the stored UTC times from the start of the first day to the
//   end of the last, so a sale rung up just after local midnight belongs to
//   the new day even when its UTC date is the old one.
//
// The branch: given, it is that branch; an empty text means every branch;
// absent, the session's branch (every branch when the session names none).
//
// Dates are "yyyy-MM-dd"; anything else is refused with AppError ("تاريخ غير
// صالح / Invalid date"). A range whose end is before its start is empty.
// A database failure is thrown as DbError.

#include "core/money/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace reports {

using Branch = std::optional<QString>;

struct PeriodSummary {
    QString date_from;
    QString date_to;
    int total_sales = 0;  // completed sales
    Money revenue;        // their totals
    Money discounts;      // their invoice discounts
    Money taxes;          // the tax they collected
    Money refunds;        // the refunds of the range's returns
    Money net_revenue;    // revenue − refunds
    Money sold_cost;      // cost price × quantity over the sales' lines
    Money returned_cost;  // the cost of the goods the returns took back
    Money cogs;           // sold cost − returned cost
    Money gross_profit;   // net revenue − cogs
    Rate margin_pct;      // gross profit ÷ net revenue × 100, 2 decimals; 0 without net revenue
};
PeriodSummary period_summary(const QString& date_from, const QString& date_to,
                             const Branch& branch_uuid = std::nullopt);

// One product of the range: what its lines sold less what its returns took
// back (a returned quantity is worth the line's own subtotal share, before
// the invoice discount, like the sold lines).
struct ProductFigures {
    QString product_uuid;
    QString product_name;  // as written on its sale lines
    Qty total_qty;
    Money total_revenue;  // line subtotals
    Money total_cost;     // cost price × quantity
    Money gross_profit;   // revenue − cost
};
inline constexpr int TOP_PRODUCTS = 20;
// At most `limit` products, largest quantity first (then revenue, then name).
QList<ProductFigures> top_products(const QString& date_from, const QString& date_to,
                                   const Branch& branch_uuid = std::nullopt,
                                   int limit = TOP_PRODUCTS);

struct CashierFigures {
    QString uuid;
    QString full_name;
    int total_sales = 0;
    Money revenue;
    Money avg_sale;  // revenue ÷ sales, 3 decimals
    Money total_discounts;
};
// Each user who made sales in the range (a user row that is gone is left
// out), largest revenue first.
QList<CashierFigures> sales_by_cashier(const QString& date_from, const QString& date_to,
                                       const Branch& branch_uuid = std::nullopt);

struct PaymentFigures {
    QString method;
    int count = 0;  // payments made by the method
    Money total;
};
// Each method that paid the range's sales, largest total first. Cash is the
// cash kept: the change handed back comes off it, so the methods add up to
// what the sales were paid (as on the Z report).
QList<PaymentFigures> payment_breakdown(const QString& date_from, const QString& date_to,
                                        const Branch& branch_uuid = std::nullopt);

struct InventoryValuation {
    int product_count = 0;    // distinct active products with a base stock row
    Money cost_value;         // quantity × the product's cost
    Money retail_value;       // quantity × the product's price
    int low_stock_count = 0;  // rows at or below their alert level
    Money potential_profit;   // retail − cost
};
// The branch's stock rows without a variant whose product is active and not
// deleted. The branch as above (absent: the session's; empty: every branch).
InventoryValuation inventory_valuation(const Branch& branch_uuid = std::nullopt);

struct BranchFigures {
    QString uuid;
    QString branch_name;  // the Arabic name, else the name
    QString code;
    int total_sales = 0;
    Money revenue;
};
// Every active branch that is not deleted, whether it sold or not, largest
// revenue first (then code).
QList<BranchFigures> sales_by_branch(const QString& date_from, const QString& date_to);

// A product that holds stock and has not sold for a while.
struct SlowMover {
    QString product_uuid;
    QString product_name;       // the Arabic name, else the name
    Qty stock;                  // its base rows over every branch
    QString last_sale_at;       // stored UTC time of its last completed sale; empty: never sold
    int days_without_sale = 0;  // whole days since then; NEVER_SOLD_DAYS when never sold
    Money stock_value;          // stock × cost
};
inline constexpr int NEVER_SOLD_DAYS = 999;
inline constexpr int SLOW_MOVER_DAYS = 30;
inline constexpr int SLOW_MOVER_LIMIT = 500;
// Active products with stock above 0 (over every branch) whose last completed
// sale is dated before the local day `days` days ago, or that never sold;
// largest stock first, at most `limit`.
QList<SlowMover> slow_movers(int days = SLOW_MOVER_DAYS, int limit = SLOW_MOVER_LIMIT);

// The completed sales of one local day or hour, for the charts.
struct SalesBucket {
    QDate day;
    int hour = 0;  // 0-23 for sales_by_hour; 0 for sales_by_day
    int count = 0;
    Money revenue;
};
// Every local day of the range, in order, days without sales included.
QList<SalesBucket> sales_by_day(const QString& date_from, const QString& date_to,
                                const Branch& branch_uuid = std::nullopt);
// The 24 local hours of `day`.
QList<SalesBucket> sales_by_hour(const QString& day, const Branch& branch_uuid = std::nullopt);

// ---- module internals, open to the tests -------------------------------

// The stored (UTC) times the local days cover: [first, end).
std::pair<QString, QString> _range_bounds_utc(const QDate& from, const QDate& to,
                                              const QTimeZone& zone);
// The branch a report reads: empty for every branch.
QString _branch_of(const Branch& branch_uuid);

}  // namespace reports
