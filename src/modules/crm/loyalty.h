#pragma once

// Loyalty points: the customer's balance of points and the log of every
// change to it.
//
// One value of a point is used everywhere: a point is worth 1 ÷ points_rate
// in money (a stored rate of 0 counts as 1), so with the default rate of 1 a
// point pays one unit of money. A sale earns round(total × rate, 2) points.
// Each figure is rounded once from its exact value: points to 2 decimals when
// earned, their worth to the currency's 3.
//
//   crm::add_loyalty_points(customer, Qty::whole(5), u"هدية"_s);
//   Money worth = crm::points_to_value(customer_points);
//
// Each change is written with its log line in one transaction, reading and
// updating the balance under the write lock, so two tills never lose a change.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace crm {

// The log's kinds of change.
inline constexpr char POINTS_EARN[] = "earn";
inline constexpr char POINTS_REDEEM[] = "redeem";
inline constexpr char POINTS_ADJUST[] = "adjust";
inline constexpr char POINTS_EXPIRE[] = "expire";

// The rates a shop may set: a point is worth at most 10 000 in money and
// no less than a millionth.
inline constexpr double MIN_POINTS_RATE = 0.0001;
inline constexpr double MAX_POINTS_RATE = 1'000'000;

// The `points_rate` setting, a rate of 0 (or below) counting as 1. A rate
// outside MIN_POINTS_RATE..MAX_POINTS_RATE is refused with a message naming
// the setting, as is every figure below while it is set so.
double points_rate();

// Money worth of `points`: points ÷ rate, to 3 decimals, half to even.
Money points_to_value(Qty points);
// Points that pay `amount`: amount × rate (4 decimals).
Qty points_for_value(Money amount);
// What a sale of `total` earns: round(total × rate, 2); 0 for a total of 0 or less.
Qty points_for_sale(Money total);

// Adds `points` (above 0; otherwise nothing happens and 0 is returned) with an
// "earn" line, then announces "points.earned". Returns the new balance. An
// unknown customer is refused.
Qty add_loyalty_points(const QString& customer_uuid, Qty points, const QString& reason,
                       const QString& sale_uuid = QString());

// Takes min(points, balance) with a "redeem" line ("استرداد نقاط") and
// announces "points.redeemed"; returns the points taken (0 when nothing could
// be taken). An unknown customer is refused with "العميل غير موجود".
Qty redeem_loyalty_points(const QString& customer_uuid, Qty points,
                          const QString& sale_uuid = QString());

// The balance becomes max(0, balance + delta); the "adjust" line records the
// delta asked for (reason "تعديل يدوي" when empty). Returns the new balance.
Qty adjust_points(const QString& customer_uuid, Qty delta, const QString& reason = QString());

// The customer's log lines, newest first (every column).
QList<QVariantMap> get_points_log(const QString& customer_uuid, int limit = 50);

struct PointsHolder {
    QString name;
    Qty loyalty_points;
};
struct PointsStats {
    Qty total_points;                   // over customers not deleted
    QList<PointsHolder> top_customers;  // up to 5 with points above 0, highest first
};
PointsStats get_points_stats();

// One log line, inside the caller's transaction (the sale books its own).
void _log_points(db::Conn& c, const QString& customer_uuid, const char* txn_type, Qty points,
                 Qty balance_after, const QString& sale_uuid, const QString& reason,
                 const QString& created_at);

}  // namespace crm
