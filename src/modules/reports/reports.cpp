/*
 * Reads the sales, returns, payments and inventory tables into the figures the reports show, and
 * stores nothing. Each dated report first builds a Scope, which parses the local days, turns them
 * into a half-open UTC span and settles the branch. Scope then supplies the matching SQL
 * conditions and bound parameters to every query. Money and quantities are summed in the database
 * as integer units and read back with Money::from_units and Qty::from_units, so no floating sum
 * reaches the results. The day and hour breakdowns share one query grouped per stored UTC hour,
 * which is then moved onto local days.
 */
#include "modules/reports/reports.h"

#include "core/clock.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "modules/shifts/shift_sql.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace reports {

using shifts::sql::sum_units;
using shifts::sql::units;

namespace {

// Leading and trailing spaces are ignored. Any other text that is not a real yyyy-MM-dd day throws
// AppError before any query runs.
QDate parse_day(const QString& text) {
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw AppError(QStringLiteral("تاريخ غير صالح: %1 / Invalid date: %1").arg(text));
    return d;
}

// Stored timestamps are UTC text in this same form without a zone suffix, so the span bounds
// compare against created_at as plain strings.
QString iso(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The rows of one report: the stored UTC span of the local days and the
// branch (empty: every branch), with the SQL conditions that pick them.
struct Scope {
    // first is inclusive and end exclusive. When they are equal, every condition below matches no
    // row.
    QString first;
    QString end;
    // sales_by_branch builds its Scope with an empty string rather than no branch, so _branch_of
    // returns it trimmed instead of falling back to the session's branch, and its sums cover every
    // branch.
    QString branch;

    Scope(const QString& date_from, const QString& date_to, const Branch& branch_uuid)
        : branch(_branch_of(branch_uuid)) {
        // parse_day throws for an unreadable day, so a Scope never exists with a half-built span.
        std::tie(first, end) = _range_bounds_utc(parse_day(date_from), parse_day(date_to),
                                                 QTimeZone::systemTimeZone());
    }

    // Completed, not deleted sales of the span (alias with its dot).
    QString sales(const char* alias = "s.") const {
        // A NULL is_deleted counts as not deleted, here and in every condition below.
        const QString a = QLatin1String(alias);
        QString w = QStringLiteral(
                        "%1created_at >= :first AND %1created_at < :end"
                        " AND %1status = 'completed' AND coalesce(%1is_deleted, 0) = 0")
                        .arg(a);
        // params() adds :branch under the same test, so the placeholder and its binding appear
        // together or not at all.
        if (!branch.isEmpty()) w += QStringLiteral(" AND %1branch_uuid = :branch").arg(a);
        return w;
    }

    // The span's returns that count: not deleted, and not taken against a
    // sale that was voided or deleted since (alias r).
    QString returns() const {
        // A return made without a sale always counts. A return against a sale drops out once that
        // sale is no longer completed or is deleted, so its refund is not taken off a sale the
        // report no longer counts.
        QString w = QStringLiteral(
            "r.created_at >= :first AND r.created_at < :end AND coalesce(r.is_deleted, 0) = 0"
            " AND (r.sale_uuid IS NULL OR EXISTS (SELECT 1 FROM sales v WHERE v.uuid = r.sale_uuid"
            " AND v.status = 'completed' AND coalesce(v.is_deleted, 0) = 0))");
        if (!branch.isEmpty()) w += QStringLiteral(" AND r.branch_uuid = :branch");
        return w;
    }

    db::Named params() const {
        db::Named p{{QStringLiteral(":first"), first}, {QStringLiteral(":end"), end}};
        if (!branch.isEmpty()) p.insert(QStringLiteral(":branch"), branch);
        return p;
    }
};

Money money_units(const db::Row& r, int i) { return Money::from_units(r.integer(i)); }
Qty qty_units(const db::Row& r, int i) { return Qty::from_units(r.integer(i)); }

// cost × quantity of one line in ten-thousandths, rounded once.
QString cost_units(const char* cost, const char* qty) {
    return QStringLiteral("CAST(round(coalesce(%1, 0) * coalesce(%2, 0) * 10000) AS INTEGER)")
        .arg(QLatin1String(cost), QLatin1String(qty));
}

}  // namespace

QString _branch_of(const Branch& branch_uuid) {
    // A branch that is given is used trimmed, even when it is empty, which means every branch.
    // With none given, the session's branch is used, and if the session has none, every branch.
    if (branch_uuid) return branch_uuid->trimmed();
    return session().branch_uuid.value_or(QString());
}

std::pair<QString, QString> _range_bounds_utc(const QDate& from, const QDate& to,
                                              const QTimeZone& zone) {
    // startOfDay copes with a day that does not begin at 00:00 (a clock change).
    const QString first = iso(from.startOfDay(zone));
    // A reversed range collapses to an empty span rather than throwing.
    if (to < from) return {first, first};
    // The end is the start of the day after to, so to is fully included. For example, in a zone
    // three hours ahead of UTC, a single local day D runs from D−1 21:00:00 to D 21:00:00 UTC.
    return {first, iso(to.addDays(1).startOfDay(zone))};
}

PeriodSummary period_summary(const QString& date_from, const QString& date_to,
                             const Branch& branch_uuid) {
    const Scope scope(date_from, date_to, branch_uuid);
    db::Conn c = db::get_connection();

    PeriodSummary s;
    s.date_from = date_from;
    s.date_to = date_to;
    // Sales and their lines' cost in one pass: the cost of each sale's lines
    // is read through the lines' index while the sale is at hand.
    const auto sales = c.query_one(
        QStringLiteral("SELECT count(*), %1, %2, %3,"
                       " coalesce(sum((SELECT %4 FROM sale_items i WHERE i.sale_uuid = s.uuid"
                       " AND coalesce(i.is_deleted, 0) = 0)), 0)"
                       " FROM sales s WHERE ")
                .arg(sum_units("s.total_amount"), sum_units("s.discount_amount"),
                     sum_units("s.tax_amount"),
                     QStringLiteral("coalesce(sum(%1), 0)")
                         .arg(cost_units("i.cost_price", "i.quantity"))) +
            scope.sales(),
        scope.params());
    // Aggregates without GROUP BY always return one row, so query_one yields a row even when the
    // span is empty.
    s.total_sales = static_cast<int>(sales->integer(0));
    s.revenue = money_units(*sales, 1);
    s.discounts = money_units(*sales, 2);
    s.taxes = money_units(*sales, 3);
    s.sold_cost = money_units(*sales, 4);

    // A return's cost is the returned line's recorded cost_price when it was taken against a sale,
    // and the product's current cost otherwise. The LEFT JOINs keep lines whose sale line or
    // product is missing, and those add 0.
    const auto returns = c.query_one(
        QStringLiteral("SELECT %1, coalesce(sum((SELECT coalesce(sum(%2), 0) FROM return_items ri"
                       " LEFT JOIN sale_items si ON si.uuid = ri.sale_item_uuid"
                       " LEFT JOIN products p ON p.uuid = ri.product_uuid"
                       " WHERE ri.return_uuid = r.uuid AND coalesce(ri.is_deleted, 0) = 0)), 0)"
                       " FROM returns r WHERE ")
                .arg(sum_units("r.refund_amount"),
                     cost_units("CASE WHEN r.sale_uuid IS NULL THEN p.cost ELSE si.cost_price END",
                                "ri.quantity")) +
            scope.returns(),
        scope.params());
    s.refunds = money_units(*returns, 0);
    s.returned_cost = money_units(*returns, 1);

    // Refunds come off revenue and returned cost comes off sold cost, so a return reverses both
    // sides of the profit.
    s.net_revenue = s.revenue - s.refunds;
    s.cogs = s.sold_cost - s.returned_cost;
    s.gross_profit = s.net_revenue - s.cogs;
    // With no net revenue the margin keeps its default value instead of dividing by zero.
    // Otherwise it is gross profit × 100 / net revenue at two decimals, so 50 of profit on 200
    // gives 25.00.
    if (!s.net_revenue.is_zero())
        s.margin_pct =
            Rate::from_units(s.gross_profit.units()).mul_div(Rate::whole(100), s.net_revenue, 2);
    return s;
}

QList<ProductFigures> top_products(const QString& date_from, const QString& date_to,
                                   const Branch& branch_uuid, int limit) {
    const Scope scope(date_from, date_to, branch_uuid);
    db::Conn c = db::get_connection();
    // Sold lines and returned quantities side by side, then one row per
    // product. A returned quantity carries its line's subtotal and cost share.
    const QString sold =
        QStringLiteral(
            "SELECT i.product_uuid AS product, i.product_name AS name, %1 AS qty, %2 AS revenue,"
            " %3 AS cost FROM sales s JOIN sale_items i ON i.sale_uuid = s.uuid WHERE ") +
        scope.sales() + QStringLiteral(" AND coalesce(i.is_deleted, 0) = 0");
    // The inner JOIN on sale_items leaves out returns made without a sale line. A product returned
    // in the span but not sold in it still appears, with negative figures.
    const QString returned =
        QStringLiteral(
            "SELECT si.product_uuid, NULL, -%1,"
            " -CAST(round(CASE WHEN si.quantity > 0 THEN si.subtotal * ri.quantity / si.quantity"
            " ELSE 0 END * 10000) AS INTEGER), -%2"
            " FROM returns r JOIN return_items ri ON ri.return_uuid = r.uuid"
            " JOIN sale_items si ON si.uuid = ri.sale_item_uuid WHERE ") +
        scope.returns() + QStringLiteral(" AND coalesce(ri.is_deleted, 0) = 0");
    // LIMIT runs inside the grouped subquery, so only the kept products are joined to products.
    // The outer ORDER BY repeats the ranking because the join does not keep the order. max(x.name)
    // ignores the NULL names of returned rows, and a product with only returns takes the product's
    // name.
    QString sql =
        QStringLiteral(
            "SELECT g.product, coalesce(g.name, p.name_ar, p.name, ''), g.qty,"
            " g.revenue, g.cost FROM (SELECT x.product AS product, max(x.name) AS name,"
            " sum(x.qty) AS qty, sum(x.revenue) AS revenue, sum(x.cost) AS cost FROM (") +
        sold.arg(units("i.quantity"), units("i.subtotal"),
                 cost_units("i.cost_price", "i.quantity")) +
        QStringLiteral(" UNION ALL ") +
        returned.arg(units("ri.quantity"), cost_units("si.cost_price", "ri.quantity")) +
        QStringLiteral(
            ") x GROUP BY x.product ORDER BY qty DESC, revenue DESC, product LIMIT :limit) g"
            " LEFT JOIN products p ON p.uuid = g.product ORDER BY 3 DESC, 4 DESC, 2");
    db::Named params = scope.params();
    // A negative limit becomes 0 and the report is empty.
    params.insert(QStringLiteral(":limit"), std::max(0, limit));

    QList<ProductFigures> out;
    for (const db::Row& r : c.query(sql, params)) {
        ProductFigures f;
        f.product_uuid = r.text(0);
        f.product_name = r.text(1);
        f.total_qty = qty_units(r, 2);
        f.total_revenue = money_units(r, 3);
        f.total_cost = money_units(r, 4);
        f.gross_profit = f.total_revenue - f.total_cost;
        out.append(f);
    }
    return out;
}

QList<CashierFigures> sales_by_cashier(const QString& date_from, const QString& date_to,
                                       const Branch& branch_uuid) {
    const Scope scope(date_from, date_to, branch_uuid);
    db::Conn c = db::get_connection();
    // The inner JOIN on users drops the sales of a user whose row no longer exists.
    const QString sql = QStringLiteral(
                            "SELECT u.uuid, u.full_name, x.n, x.revenue, x.discounts FROM"
                            " (SELECT s.user_uuid AS user, count(*) AS n, %1 AS revenue,"
                            " %2 AS discounts FROM sales s WHERE ")
                            .arg(sum_units("s.total_amount"), sum_units("s.discount_amount")) +
                        scope.sales() +
                        QStringLiteral(
                            " GROUP BY s.user_uuid) x JOIN users u ON u.uuid = x.user"
                            " ORDER BY x.revenue DESC, u.full_name");
    QList<CashierFigures> out;
    for (const db::Row& r : c.query(sql, scope.params())) {
        CashierFigures f;
        f.uuid = r.text(0);
        f.full_name = r.text(1);
        f.total_sales = static_cast<int>(r.integer(2));
        f.revenue = money_units(r, 3);
        f.total_discounts = money_units(r, 4);
        // Each grouped row holds at least one sale. For example, revenue 100 over 3 sales gives
        // 33.33 at two amount decimals.
        if (f.total_sales > 0)
            f.avg_sale = f.revenue.divided(f.total_sales).rounded(AMOUNT_DECIMALS);
        out.append(f);
    }
    return out;
}

QList<PaymentFigures> payment_breakdown(const QString& date_from, const QString& date_to,
                                        const Branch& branch_uuid) {
    const Scope scope(date_from, date_to, branch_uuid);
    db::Conn c = db::get_connection();
    // What each method took, then the change handed back out of the cash:
    // per sale, all it was paid above its total, at most its cash. Two plain
    // passes through the sales' and payments' indexes; no sorting by sale.
    const QString paid = QStringLiteral(
                             "SELECT p.method, count(*), %1 FROM sales s JOIN payments p"
                             " ON p.sale_uuid = s.uuid WHERE ")
                             .arg(sum_units("p.amount")) +
                         scope.sales() +
                         QStringLiteral(" AND coalesce(p.is_deleted, 0) = 0 GROUP BY p.method");
    // Per sale, the change is the smaller of its cash and its overpayment. A total of 80 paid with
    // 50 by card and 50 in cash gives 20. A total of 80 paid with 100 by card gives 0, since no
    // cash was taken.
    const QString change =
        QStringLiteral(
            "SELECT coalesce(sum((SELECT min(coalesce(sum(CASE WHEN p.method = 'cash' THEN %1"
            " END), 0), max(0, sum(%1) - %2)) FROM payments p WHERE p.sale_uuid = s.uuid"
            " AND coalesce(p.is_deleted, 0) = 0)), 0) FROM sales s WHERE ")
            .arg(units("p.amount"), units("s.total_amount")) +
        scope.sales();
    QList<PaymentFigures> out;
    // The count is of payment rows, so a sale split across two methods counts once under each.
    for (const db::Row& r : c.query(paid, scope.params()))
        out.append({r.text(0), static_cast<int>(r.integer(1)), money_units(r, 2)});
    const Money handed_back = Money::from_units(c.query_one(change, scope.params())->integer(0));
    for (PaymentFigures& f : out)
        if (f.method == QLatin1String(shifts::sql::CASH)) f.total -= handed_back;
    std::sort(out.begin(), out.end(), [](const PaymentFigures& a, const PaymentFigures& b) {
        return a.total != b.total ? a.total > b.total : a.method < b.method;
    });
    return out;
}

// The valuation is of stock as it stands, with no date span. Only base products are counted (no
// variant), and only those that are active and not deleted. Cost and retail values use the
// product's current cost and price.
InventoryValuation inventory_valuation(const Branch& branch_uuid) {
    const QString branch = _branch_of(branch_uuid);
    db::Conn c = db::get_connection();
    // The low-stock count treats a missing alert level as 0, so stock at or below zero also
    // counts. The distinct count counts each product once, even when it is stocked in several
    // branches.
    QString sql = QStringLiteral(
                      "SELECT count(DISTINCT i.product_uuid), coalesce(sum(%1), 0),"
                      " coalesce(sum(%2), 0),"
                      " coalesce(sum(coalesce(i.quantity, 0) <= coalesce(i.low_stock_alert, 0)), 0)"
                      " FROM inventory i JOIN products p ON p.uuid = i.product_uuid"
                      " WHERE coalesce(i.variant_uuid, '') = '' AND coalesce(p.is_deleted, 0) = 0"
                      " AND coalesce(p.is_active, 1) = 1")
                      .arg(cost_units("i.quantity", "p.cost"), cost_units("i.quantity", "p.price"));
    QVariantList params;
    if (!branch.isEmpty()) {
        sql += QStringLiteral(" AND i.branch_uuid = ?");
        params << branch;
    }
    const auto r = c.query_one(sql, params);
    InventoryValuation v;
    v.product_count = static_cast<int>(r->integer(0));
    v.cost_value = money_units(*r, 1);
    v.retail_value = money_units(*r, 2);
    v.low_stock_count = static_cast<int>(r->integer(3));
    v.potential_profit = v.retail_value - v.cost_value;
    return v;
}

QList<BranchFigures> sales_by_branch(const QString& date_from, const QString& date_to) {
    const Scope scope(date_from, date_to, QString());
    db::Conn c = db::get_connection();
    // The LEFT JOIN lists every active, non-deleted branch, with 0 sales when it has none. Sales
    // of an inactive or deleted branch are left out. Rows are ordered by revenue, then branch
    // code.
    const QString sql =
        QStringLiteral(
            "SELECT b.uuid, coalesce(nullif(b.name_ar, ''), b.name), b.code,"
            " coalesce(x.n, 0), coalesce(x.revenue, 0) FROM branches b LEFT JOIN"
            " (SELECT s.branch_uuid AS branch, count(*) AS n, %1 AS revenue FROM sales s WHERE ")
            .arg(sum_units("s.total_amount")) +
        scope.sales() +
        QStringLiteral(
            " GROUP BY s.branch_uuid) x ON x.branch = b.uuid"
            " WHERE coalesce(b.is_active, 1) = 1 AND coalesce(b.is_deleted, 0) = 0"
            " ORDER BY 5 DESC, b.code");
    QList<BranchFigures> out;
    for (const db::Row& r : c.query(sql, scope.params()))
        out.append(
            {r.text(0), r.text(1), r.text(2), static_cast<int>(r.integer(3)), money_units(r, 4)});
    return out;
}

QList<SlowMover> slow_movers(int days, int limit) {
    // A negative days value counts as 0, so the cutoff is the start of today. The cutoff is the
    // start of that local day, stored as UTC.
    const QDate cutoff_day = clock_::today_local().addDays(-std::max(0, days));
    const QString cutoff = iso(cutoff_day.startOfDay(QTimeZone::systemTimeZone()));
    db::Conn c = db::get_connection();
    // Candidates first (stock above 0, no completed sale since the cutoff,
    // found through the sales' date index), largest stock first and cut to
    // the limit; only those few then look up their last sale.
    const QString sql =
        QStringLiteral(
            "WITH recent AS (SELECT DISTINCT i.product_uuid AS product FROM sales s"
            " JOIN sale_items i ON i.sale_uuid = s.uuid"
            " WHERE s.created_at >= :cutoff AND s.status = 'completed'"
            " AND coalesce(s.is_deleted, 0) = 0 AND coalesce(i.is_deleted, 0) = 0),"
            " stocked AS (SELECT p.uuid AS product, coalesce(nullif(p.name_ar, ''), p.name) AS "
            "name,"
            " p.cost AS cost, sum(i.quantity) AS qty FROM products p"
            " JOIN inventory i ON i.product_uuid = p.uuid AND coalesce(i.variant_uuid, '') = ''"
            " WHERE coalesce(p.is_deleted, 0) = 0 AND coalesce(p.is_active, 1) = 1"
            " GROUP BY p.uuid HAVING sum(i.quantity) > 0),"
            " slow AS (SELECT * FROM stocked WHERE product NOT IN (SELECT product FROM recent)"
            " ORDER BY qty DESC, name LIMIT :limit)"
            " SELECT product, name, %1, cost,"
            " (SELECT max(s.created_at) FROM sale_items i JOIN sales s ON s.uuid = i.sale_uuid"
            " WHERE i.product_uuid = slow.product AND coalesce(i.is_deleted, 0) = 0"
            " AND s.status = 'completed' AND coalesce(s.is_deleted, 0) = 0)"
            " FROM slow ORDER BY qty DESC, name")
            .arg(units("qty"));
    const QDateTime now = clock_::now_utc();
    QList<SlowMover> out;
    for (const db::Row& r :
         c.query(sql, db::Named{{QStringLiteral(":cutoff"), cutoff},
                                {QStringLiteral(":limit"), std::max(0, limit)}})) {
        SlowMover m;
        m.product_uuid = r.text(0);
        m.product_name = r.text(1);
        m.stock = qty_units(r, 2);
        // Stock value is the product's current cost times the summed stock.
        m.stock_value = Money::from_double(r.real(3)) * m.stock;
        m.days_without_sale = NEVER_SOLD_DAYS;
        // The stored text carries no zone and parses as local time. setTimeZone then relabels the
        // same clock reading as UTC, which is what was stored.
        const QDateTime last =
            QDateTime::fromString(r.text(4), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (last.isValid()) {
            QDateTime utc = last;
            utc.setTimeZone(QTimeZone::utc());
            m.last_sale_at = r.text(4);
            // Only whole days are counted: 47 hours without a sale gives 1. A product never sold
            // keeps NEVER_SOLD_DAYS.
            m.days_without_sale = static_cast<int>(utc.secsTo(now) / 86400);
        }
        out.append(m);
    }
    return out;
}

namespace {

// The completed sales of the span per stored UTC hour, each hour put on the
// local day and hour it began in. Hours are the finest step the sums keep:
// in a zone whose offset is not whole hours a sale may land one local hour
// early.
QList<SalesBucket> hourly(const Scope& scope) {
    db::Conn c = db::get_connection();
    const QString sql =
        QStringLiteral("SELECT substr(s.created_at, 1, 13) AS h, count(*), %1 FROM sales s WHERE ")
            .arg(sum_units("s.total_amount")) +
        scope.sales() + QStringLiteral(" GROUP BY h ORDER BY h");
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<SalesBucket> out;
    for (const db::Row& r : c.query(sql, scope.params())) {
        QDateTime t = QDateTime::fromString(r.text(0), QStringLiteral("yyyy-MM-ddTHH"));
        // Hour keys that do not parse are skipped rather than thrown.
        if (!t.isValid()) continue;
        t.setTimeZone(QTimeZone::utc());
        const QDateTime local = t.toTimeZone(zone);
        out.append(
            {local.date(), local.time().hour(), static_cast<int>(r.integer(1)), money_units(r, 2)});
    }
    return out;
}

}  // namespace

QList<SalesBucket> sales_by_day(const QString& date_from, const QString& date_to,
                                const Branch& branch_uuid) {
    const Scope scope(date_from, date_to, branch_uuid);
    const QDate from = parse_day(date_from), to = parse_day(date_to);
    QList<SalesBucket> out;
    if (to < from) return out;
    // Every day of the range gets a bucket, zero-filled. Hour stays 0 because a day bucket has no
    // hour.
    for (QDate d = from; d <= to; d = d.addDays(1)) out.append({d, 0, 0, Money()});
    for (const SalesBucket& h : hourly(scope)) {
        const qint64 i = from.daysTo(h.day);
        // Index i is the bucket of the local day the hour began in. An hour from outside the range
        // is dropped.
        if (i < 0 || i >= out.size()) continue;
        out[i].count += h.count;
        out[i].revenue += h.revenue;
    }
    return out;
}

QList<SalesBucket> sales_by_hour(const QString& day, const Branch& branch_uuid) {
    const Scope scope(day, day, branch_uuid);
    const QDate d = parse_day(day);
    QList<SalesBucket> out;
    // There are always 24 buckets. On a day the clock falls back, two UTC hours land in the same
    // local hour and are summed; on a day it springs forward, the skipped local hour stays at
    // zero.
    for (int h = 0; h < 24; ++h) out.append({d, h, 0, Money()});
    for (const SalesBucket& b : hourly(scope)) {
        // Hours that fall on a neighbouring local day are skipped. This keeps out[b.hour] within
        // this day's buckets.
        if (b.day != d) continue;
        out[b.hour].count += b.count;
        out[b.hour].revenue += b.revenue;
    }
    return out;
}

}  // namespace reports
