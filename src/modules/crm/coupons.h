#pragma once

// Discount coupons. Codes are kept in upper case; a sale looks a coupon up by
// its code and counts each use (the sale service decides whether it applies).
//
//   crm::add_coupon({.code = u"summer10"_s, .discount_type = u"percent"_s,
//                    .discount_value = Money::whole(10)});        // stored as SUMMER10

#include "core/db/db.h"
#include "core/money/money.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace crm {

inline constexpr char COUPON_PERCENT[] = "percent";

struct Coupon {
    QString uuid;
    QString code;
    QString discount_type;  // "percent", anything else is a fixed amount
    Money discount_value;   // percent (0-100) or money, both read to 4 decimals
    Money min_purchase;
    std::optional<qint64> max_uses;  // none: unlimited
    qint64 used_count = 0;
    QString valid_from;  // "yyyy-MM-dd" or empty
    QString valid_to;
    bool is_active = true;

    static Coupon from_row(const db::Row& row);
    bool is_percent() const { return discount_type == QLatin1String(COUPON_PERCENT); }
};

// Coupon rows not deleted, newest first; unless `include_expired`, only
// active ones whose valid_to is empty or not before today (UTC).
QList<QVariantMap> list_coupons(bool include_expired = false);

struct NewCoupon {
    QString code;
    QString discount_type;
    Money discount_value{};
    Money min_purchase{};
    std::optional<qint64> max_uses{};
    QString valid_from{};  // "yyyy-MM-dd" or empty
    QString valid_to{};
};

// Returns the new uuid. The code is trimmed and upper-cased; an empty code, a
// code in use, a negative value, a percentage above 100, a negative minimum or
// use count, or a date that is not "yyyy-MM-dd" is refused with a message.
QString add_coupon(const NewCoupon& coupon);

void deactivate_coupon(const QString& uuid);

// The coupon with that code (compared in upper case) that a sale may use
// today ("yyyy-MM-dd"): active, not deleted, inside its dates, uses left.
// Runs on the caller's connection, so inside a sale the answer holds until
// its commit.
std::optional<Coupon> _usable_coupon(db::Conn& c, const QString& code, const QString& today);

// Counts one use, only while uses are left; false when none was.
bool _use_coupon(db::Conn& c, const QString& uuid, const QString& now);

}  // namespace crm
