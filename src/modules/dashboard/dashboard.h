#pragma once

// The figures of the home screen: today's, yesterday's and the month's sales,
// today's profit and best sellers, products to restock, products that stopped
// selling, the debts and loyalty points, and the sales by hour of today and
// by day of the last 30 days for the two small charts.
//
//   const dashboard::Figures f = dashboard::get_figures();   // any thread
//   if (f.ok) show(f.today, f.count, ...);
//
// Every figure covers all branches. Days are the computer's local days: a
// sale belongs to the local day (and hour) in which it was rung up, whatever
// UTC day its stored timestamp falls on. A sale counts when it is completed
// and not deleted. The reads open a connection of their own, so the screen
// runs them on a worker thread and never waits for them.

#include "core/money/money.h"
#include "modules/crm/loyalty.h"
#include "modules/debts/debts.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace dashboard {

inline constexpr int TOP_SELLERS = 5;
inline constexpr int LOW_STOCK_ROWS = 6;
inline constexpr int SLOW_MOVER_ROWS = 5;
// A product with stock and no completed sale for this many days is slow.
inline constexpr int SLOW_AFTER_DAYS = 30;
inline constexpr int HISTORY_DAYS = 30;

struct TopSeller {
    QString name;  // the product's Arabic name (its name, or the line's, without one)
    Qty qty;
    Money revenue;
};

struct StockRow {
    QString name;
    Qty stock;             // the product's own stock (not its variants') over all branches
    QString last_sold_at;  // slow movers: stored UTC time of the last sale; empty: never
};

struct DayTotal {
    QDate day;
    Money total;
};

struct Figures {
    bool ok = false;  // false when the sales part could not be read: nothing below it is
    QString error;    // why not

    int count = 0;  // today's sales
    Money today;
    Money yest;
    Money month;  // this calendar month, today included
    Money cost;   // today's lines: quantity × the product's current cost
    Money rev;    // today's lines: their subtotals
    QList<TopSeller> top;
    QList<StockRow> low;     // at or below the product's alert, lowest first
    QList<StockRow> slow;    // largest stock first
    QList<Money> by_hour;    // today, 24 local hours
    QList<DayTotal> by_day;  // the last HISTORY_DAYS local days, oldest first, today last

    std::optional<debts::DebtSummary> debts;  // absent when it could not be read
    std::optional<crm::PointsStats> points;

    Money profit() const { return rev - cost; }
};

// The figures as of the program's clock, in the computer's time zone.
// Never throws.
Figures get_figures();

// ---- module internals, open to the tests -----------------------------------

// The UTC instants ("yyyy-MM-ddTHH:mm:ss") where local day `from` begins and
// local day `to` (exclusive) begins.
std::pair<QString, QString> _utc_range(const QDate& from, const QDate& to);

}  // namespace dashboard
