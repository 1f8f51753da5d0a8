#include "modules/dashboard/dashboard.h"

#include "core/clock.h"
#include "core/db/db.h"
#include "core/errors.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <exception>

namespace dashboard {
namespace {

const QString kStamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// A REAL amount as whole ten-thousandths, so sums over many rows stay exact.
QString units(const char* expr) {
    return QStringLiteral("CAST(round(coalesce(%1, 0) * 10000) AS INTEGER)")
        .arg(QLatin1String(expr));
}

// The sales that count, for the alias `s`, between two bound UTC instants.
// The range on created_at is what idx_sales_created answers. Where the lines
// are joined, "CROSS JOIN" keeps the sales as the outer loop: left to itself
// SQLite walks every line of the year in product order to save a sort for
// GROUP BY or DISTINCT, a thousand times slower on a year of sales.
const QString kCountedSales = QStringLiteral(
    " s.created_at >= ? AND s.created_at < ? AND s.status = 'completed'"
    " AND coalesce(s.is_deleted, 0) = 0");

QString utc_text(const QDateTime& t) { return t.toUTC().toString(kStamp); }

struct Total {
    int count = 0;
    Money sum;
};

Total sales_between(db::Conn& c, const std::pair<QString, QString>& range) {
    const auto r =
        c.query_one(QStringLiteral("SELECT count(*), coalesce(sum(%1), 0) FROM sales s WHERE")
                            .arg(units("s.total_amount")) +
                        kCountedSales,
                    {range.first, range.second});
    return {static_cast<int>(r->integer(0)), Money::from_units(r->integer(1))};
}

// The product's own stock over all branches: the rows without a variant.
const QString kOwnStock = QStringLiteral(
    "SELECT product_uuid, total(quantity) AS qty FROM inventory"
    " WHERE variant_uuid IS NULL AND coalesce(is_deleted, 0) = 0 GROUP BY product_uuid");

const QString kShownName = QStringLiteral("coalesce(nullif(p.name_ar, ''), p.name, '')");

void read_today_lines(db::Conn& c, const std::pair<QString, QString>& today, Figures& f) {
    const auto sums = c.query_one(
        QStringLiteral("SELECT coalesce(sum(%1), 0),"
                       " coalesce(sum(CAST(round(i.quantity * coalesce(p.cost, 0) * 10000)"
                       " AS INTEGER)), 0)"
                       " FROM sales s CROSS JOIN sale_items i ON i.sale_uuid = s.uuid"
                       " LEFT JOIN products p ON p.uuid = i.product_uuid WHERE")
                .arg(units("i.subtotal")) +
            kCountedSales + QStringLiteral(" AND coalesce(i.is_deleted, 0) = 0"),
        {today.first, today.second});
    f.rev = Money::from_units(sums->integer(0));
    f.cost = Money::from_units(sums->integer(1));

    const db::Rows top =
        c.query(QStringLiteral("SELECT coalesce(nullif(p.name_ar, ''), nullif(p.name, ''),"
                               " i.product_name, '') AS shown, total(i.quantity) AS qty,"
                               " coalesce(sum(%1), 0)"
                               " FROM sales s CROSS JOIN sale_items i ON i.sale_uuid = s.uuid"
                               " LEFT JOIN products p ON p.uuid = i.product_uuid WHERE")
                        .arg(units("i.subtotal")) +
                    kCountedSales +
                    QStringLiteral(" AND coalesce(i.is_deleted, 0) = 0 GROUP BY i.product_uuid"
                                   " ORDER BY qty DESC, shown LIMIT ?"),
                {today.first, today.second, TOP_SELLERS});
    for (const db::Row& r : top)
        f.top.append({r.text(0), Qty::from_double(r.real(1)), Money::from_units(r.integer(2))});
}

void read_low_stock(db::Conn& c, Figures& f) {
    const db::Rows rows =
        c.query(QStringLiteral("SELECT ") + kShownName +
                    QStringLiteral(", coalesce(st.qty, 0) AS stock FROM products p LEFT JOIN (") +
                    kOwnStock +
                    QStringLiteral(") st ON st.product_uuid = p.uuid"
                                   " WHERE p.is_active = 1 AND coalesce(p.is_deleted, 0) = 0"
                                   " AND coalesce(st.qty, 0) <= p.low_stock_alert"
                                   " ORDER BY stock, 1 LIMIT ?"),
                {LOW_STOCK_ROWS});
    for (const db::Row& r : rows) f.low.append({r.text(0), Qty::from_double(r.real(1)), {}});
}

void read_slow_movers(db::Conn& c, const QString& since, Figures& f) {
    // The products sold since the cut-off, read once from the recent sales
    // (found by date), so the walk below never looks a candidate's lines up.
    QSet<QString> recent;
    db::Stmt sold = c.prepare(QStringLiteral(
        "SELECT DISTINCT i.product_uuid FROM sales s CROSS JOIN sale_items i ON i.sale_uuid = "
        "s.uuid"
        " WHERE s.created_at >= ? AND s.status = 'completed' AND coalesce(s.is_deleted, 0) = 0"
        " AND coalesce(i.is_deleted, 0) = 0"));
    sold.bind(1, since);
    while (sold.step()) recent.insert(sold.row().text(0));

    db::Stmt last = c.prepare(QStringLiteral(
        "SELECT max(s.created_at) FROM sale_items i CROSS JOIN sales s ON s.uuid = i.sale_uuid"
        " WHERE i.product_uuid = ? AND s.status = 'completed' AND coalesce(s.is_deleted, 0) = 0"
        " AND coalesce(i.is_deleted, 0) = 0"));
    // Largest stock first, stopping at the fifth product not sold lately.
    db::Stmt walk = c.prepare(QStringLiteral("SELECT p.uuid, ") + kShownName +
                              QStringLiteral(", st.qty FROM (") + kOwnStock +
                              QStringLiteral(") st JOIN products p ON p.uuid = st.product_uuid"
                                             " WHERE st.qty > 0 AND p.is_active = 1"
                                             " AND coalesce(p.is_deleted, 0) = 0"
                                             " ORDER BY st.qty DESC, 2"));
    while (f.slow.size() < SLOW_MOVER_ROWS && walk.step()) {
        const db::Row r = walk.row();
        if (recent.contains(r.text(0))) continue;
        last.reset();
        last.bind(1, r.text(0));
        QString when;
        if (last.step()) when = last.row().text(0);
        f.slow.append({r.text(1), Qty::from_double(r.real(2)), when});
    }
}

// Sales by local hour of today and by local day of the window, from sums per
// UTC hour (per UTC minute where the zone is not a whole number of hours
// away from UTC), each moved to the local time it began at.
void read_history(db::Conn& c, const QDate& today, Figures& f) {
    const QDate first = today.addDays(1 - HISTORY_DAYS);
    const auto range = _utc_range(first, today.addDays(1));
    const bool whole_hours = first.startOfDay().offsetFromUtc() % 3600 == 0 &&
                             today.startOfDay().offsetFromUtc() % 3600 == 0;
    const int key_length = whole_hours ? 13 : 16;

    f.by_hour = QList<Money>(24, Money());
    f.by_day.clear();
    for (int i = 0; i < HISTORY_DAYS; ++i) f.by_day.append({first.addDays(i), Money()});

    db::Stmt st = c.prepare(QStringLiteral("SELECT substr(s.created_at, 1, %1) AS slot,"
                                           " coalesce(sum(%2), 0) FROM sales s WHERE")
                                .arg(key_length)
                                .arg(units("s.total_amount")) +
                            kCountedSales + QStringLiteral(" GROUP BY slot"));
    st.bind(1, range.first);
    st.bind(2, range.second);
    while (st.step()) {
        const db::Row r = st.row();
        const QString slot = r.text(0);
        const QDate day = QDate::fromString(slot.left(10), QStringLiteral("yyyy-MM-dd"));
        const int hour = slot.mid(11, 2).toInt();
        const int minute = key_length == 16 ? slot.mid(14, 2).toInt() : 0;
        if (!day.isValid()) continue;
        const QDateTime local = QDateTime(day, QTime(hour, minute), QTimeZone::utc()).toLocalTime();
        const Money amount = Money::from_units(r.integer(1));
        const qint64 index = first.daysTo(local.date());
        if (index >= 0 && index < HISTORY_DAYS) f.by_day[index].total += amount;
        if (local.date() == today) f.by_hour[local.time().hour()] += amount;
    }
}

}  // namespace

std::pair<QString, QString> _utc_range(const QDate& from, const QDate& to) {
    return {utc_text(from.startOfDay()), utc_text(to.startOfDay())};
}

Figures get_figures() {
    Figures f;
    const QDate today = clock_::now_utc().toLocalTime().date();
    try {
        db::Conn c = db::get_connection();
        // One consistent view of the file for every figure of the refresh.
        c.exec_script(QStringLiteral("BEGIN"));
        const Total t = sales_between(c, _utc_range(today, today.addDays(1)));
        f.count = t.count;
        f.today = t.sum;
        f.yest = sales_between(c, _utc_range(today.addDays(-1), today)).sum;
        const QDate month_start(today.year(), today.month(), 1);
        f.month = sales_between(c, _utc_range(month_start, today.addDays(1))).sum;
        read_today_lines(c, _utc_range(today, today.addDays(1)), f);
        read_low_stock(c, f);
        read_slow_movers(c, _utc_range(today.addDays(-SLOW_AFTER_DAYS), today).first, f);
        read_history(c, today, f);
        c.exec_script(QStringLiteral("COMMIT"));
        f.ok = true;
    } catch (const AppError& e) {
        f = Figures();
        f.error = e.message();
    } catch (const std::exception& e) {
        f = Figures();
        f.error = QString::fromUtf8(e.what());
    }
    // The debts and the points are their own services' figures: either may
    // fail alone without taking the sales figures with it.
    try {
        f.debts = debts::get_summary();
    } catch (const std::exception&) {
    }
    try {
        f.points = crm::get_points_stats();
    } catch (const std::exception&) {
    }
    return f;
}

}  // namespace dashboard
