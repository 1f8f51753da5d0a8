/*
 * Keeps customer point balances and their log. Each change reads the balance with points_in,
 * writes it with set_points and adds one _log_points line inside a single db::transaction, then
 * announces its event only after the commit. Conversions between points and money go through
 * points_rate, which reads the setting on each call and throws for an out-of-range value. The
 * conversion arithmetic runs inside checked_amounts.
 */
#include "modules/crm/loyalty.h"

#include "core/errors.h"
#include "core/events/events.h"
#include "core/money/checked.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/crm/customers.h"

#include <QLocale>

#include <algorithm>

namespace crm {
namespace {

// A null QVariant stands for created_by when no user is signed in.
QVariant session_user() {
    return session().user_uuid ? QVariant(*session().user_uuid) : QVariant();
}

// The customer's points inside the caller's transaction; refused when the
// customer does not exist.
Qty points_in(db::Conn& c, const QString& customer_uuid) {
    const auto customer = _customer_in(c, customer_uuid);
    if (!customer) throw AppError(msg_customer_missing());
    return customer->loyalty_points;
}

// Stored as REAL through to_double and marked for sync like the other customer updates.
void set_points(db::Conn& c, const QString& customer_uuid, Qty balance, const QString& now) {
    c.exec(QStringLiteral("UPDATE customers SET loyalty_points = ?, updated_at = ?,"
                          " sync_status = 'pending' WHERE uuid = ?"),
           {balance.to_double(), now, customer_uuid});
}

// "0.00004", "2000000": a rate as it would be typed.
QString shortest(double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); }

}  // namespace

double points_rate() {
    const double rate = get_settings()->points_rate;
    // Written as !(rate > 0) so a NaN setting falls back to 1 along with 0 and negatives.
    if (!(rate > 0)) return 1.0;
    // Below the smallest step points are counted in, a points payment would
    // round to no points at all; far above, the figures stop fitting.
    if (rate < MIN_POINTS_RATE || rate > MAX_POINTS_RATE)
        throw AppError(
            QStringLiteral("معدل النقاط في الإعدادات (%1) خارج الحدود من %2 إلى %3 /"
                           " The points rate setting (%1) is outside %2 to %3")
                .arg(shortest(rate), shortest(MIN_POINTS_RATE), shortest(MAX_POINTS_RATE)));
    return rate;
}

// Reuses the raw units of the points as Money units before dividing; e.g. 250 points at rate 100
// are worth 2.5.
Money points_to_value(Qty points) {
    const double rate = points_rate();
    return checked_amounts(
        [&] { return Money::from_units(points.units()).divided_by(rate, AMOUNT_DECIMALS); });
}

// The inverse of points_to_value: 2.5 at rate 100 gives 250 points.
Qty points_for_value(Money amount) {
    const double rate = points_rate();
    return checked_amounts([&] { return Qty::from_units(amount.times(rate).units()); });
}

// Rounded to 2 decimals before conversion: a total of 12.3456 at rate 1 earns 12.35 points.
Qty points_for_sale(Money total) {
    if (total <= Money()) return Qty();
    const double rate = points_rate();
    return checked_amounts([&] { return Qty::from_units(total.times(rate, 2).units()); });
}

// Writes on the caller's connection with no transaction of its own; points is signed,
// balance_after is what the change left.
void _log_points(db::Conn& c, const QString& customer_uuid, const char* txn_type, Qty points,
                 Qty balance_after, const QString& sale_uuid, const QString& reason,
                 const QString& created_at) {
    c.exec(QStringLiteral("INSERT INTO points_log (uuid, customer_uuid, txn_type, points,"
                          " balance_after, sale_uuid, reason, created_by, created_at)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {db::new_uuid(), customer_uuid, QString::fromLatin1(txn_type), points.to_double(),
            balance_after.to_double(), db::fk(sale_uuid), reason, session_user(), created_at});
}

Qty add_loyalty_points(const QString& customer_uuid, Qty points, const QString& reason,
                       const QString& sale_uuid) {
    // Zero or negative points return 0 before any transaction, so no log line or event is
    // produced.
    if (points <= Qty()) return Qty();
    const Qty balance = db::transaction([&](db::Conn& c) {
        const QString now = db::now_iso();
        const Qty after = points_in(c, customer_uuid) + points;
        set_points(c, customer_uuid, after, now);
        _log_points(c, customer_uuid, POINTS_EARN, points, after, sale_uuid, reason, now);
        return after;
    });
    // Emitted after the commit; an unknown customer throws inside the transaction and skips it.
    bus().emit(QString::fromLatin1(Events::POINTS_EARNED),
               {{QStringLiteral("customer_uuid"), customer_uuid},
                {QStringLiteral("points"), points.to_double()},
                {QStringLiteral("reason"), reason}},
               session().user_uuid);
    return balance;
}

Qty redeem_loyalty_points(const QString& customer_uuid, Qty points, const QString& sale_uuid) {
    const Qty taken = db::transaction([&](db::Conn& c) {
        const Qty current = points_in(c, customer_uuid);
        // Capped at the balance: asking for 80 with 50 held takes 50 and leaves 0; with 0 held
        // nothing is written.
        const Qty take = std::min(points, current);
        if (take <= Qty()) return Qty();
        const QString now = db::now_iso();
        set_points(c, customer_uuid, current - take, now);
        // The log stores -take, so redemptions read as negative changes.
        _log_points(c, customer_uuid, POINTS_REDEEM, -take, current - take, sale_uuid,
                    QStringLiteral("استرداد نقاط"), now);
        return take;
    });
    // No event when nothing was taken.
    if (taken > Qty())
        bus().emit(QString::fromLatin1(Events::POINTS_REDEEMED),
                   {{QStringLiteral("customer_uuid"), customer_uuid},
                    {QStringLiteral("points"), taken.to_double()}},
                   session().user_uuid);
    return taken;
}

Qty adjust_points(const QString& customer_uuid, Qty delta, const QString& reason) {
    return db::transaction([&](db::Conn& c) {
        const QString now = db::now_iso();
        // Clamped at zero while the log keeps the requested delta: a balance of 30 with a delta of
        // -50 stores 0 and logs -50.
        const Qty after = std::max(Qty(), points_in(c, customer_uuid) + delta);
        set_points(c, customer_uuid, after, now);
        // A blank or whitespace-only reason gets the default; any other reason is stored
        // untrimmed.
        const QString why = reason.trimmed().isEmpty() ? QStringLiteral("تعديل يدوي") : reason;
        _log_points(c, customer_uuid, POINTS_ADJUST, delta, after, QString(), why, now);
        return after;
    });
}

// rowid orders lines that share a created_at.
QList<QVariantMap> get_points_log(const QString& customer_uuid, int limit) {
    db::Conn c = db::get_connection();
    db::Stmt s =
        c.prepare(QStringLiteral("SELECT * FROM points_log WHERE customer_uuid = ?"
                                 " ORDER BY created_at DESC, rowid DESC LIMIT ?"));
    s.bind_all(QVariantList{customer_uuid, limit});
    QList<QVariantMap> out;
    while (s.step()) out.append(s.row().to_map());
    return out;
}

PointsStats get_points_stats() {
    db::Conn c = db::get_connection();
    PointsStats st;
    // Summed row by row in Qty rather than by SQL sum, so the total stays in fixed point.
    db::Stmt all =
        c.prepare(QStringLiteral("SELECT loyalty_points FROM customers WHERE is_deleted = 0"));
    while (all.step()) st.total_points += rowread::qty(all.row(), QStringLiteral("loyalty_points"));
    // rowid gives ties at the same balance a fixed order.
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT name, loyalty_points FROM customers WHERE is_deleted = 0"
                                " AND loyalty_points > 0 ORDER BY loyalty_points DESC, rowid"
                                " LIMIT 5")))
        st.top_customers.append({r.text(0), rowread::qty(r, QStringLiteral("loyalty_points"))});
    return st;
}

}  // namespace crm
