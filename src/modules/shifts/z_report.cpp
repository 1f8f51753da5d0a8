#include "modules/shifts/z_report.h"

#include "modules/shifts/shift_sql.h"
#include "modules/treasury/treasury.h"

#include <cstdio>
#include <exception>

namespace shifts {
namespace {

// A shift still open has nothing frozen on its row yet: show what it has
// come to so far (the same figures closing would freeze) instead of zeros.
void fill_live_figures(Shift& s, const ZTotals& z) {
    s.sale_count = z.sales_count;
    s.total_sales = z.total_amount;
    s.total_cash = z.payment_methods.value(QString::fromLatin1(sql::CASH));
    s.total_card = z.payment_methods.value(QStringLiteral("card"));
    s.total_credit = z.payment_methods.value(QStringLiteral("credit"));
    s.return_count = z.return_count;
    s.total_returns = z.returns_total;
    ShiftTotals t;
    t.total_cash = s.total_cash;
    t.cash_returns = z.cash_returns;
    s.expected_cash = t.expected_cash(s.opening_cash).rounded(AMOUNT_DECIMALS);
}

ZTotals z_totals(db::Conn& c, const QString& shift_uuid) {
    ZTotals z;
    // Completed and voided sales in one pass over the shift's index.
    const auto sales = c.query_one(
        QStringLiteral("SELECT"
                       " coalesce(sum(status = 'completed'), 0),"
                       " coalesce(sum(CASE WHEN status = 'completed' THEN %1 END), 0),"
                       " coalesce(sum(CASE WHEN status = 'completed' THEN %2 END), 0),"
                       " coalesce(sum(CASE WHEN status = 'completed' THEN %3 END), 0),"
                       " coalesce(sum(status = 'voided'), 0),"
                       " coalesce(sum(CASE WHEN status = 'voided' THEN %1 END), 0)"
                       " FROM sales WHERE shift_uuid = ? AND coalesce(is_deleted, 0) = 0")
            .arg(sql::units("total_amount"), sql::units("discount_amount"),
                 sql::units("tax_amount")),
        {shift_uuid});
    z.sales_count = static_cast<int>(sales->integer(0));
    z.total_amount = Money::from_units(sales->integer(1));
    z.total_discount = Money::from_units(sales->integer(2));
    z.tax_total = Money::from_units(sales->integer(3));
    z.voided_count = static_cast<int>(sales->integer(4));
    z.voided_amount = Money::from_units(sales->integer(5));

    for (const db::Row& r : c.query(sql::payments_by_method(), {shift_uuid}))
        z.payment_methods.insert(r.text(0), Money::from_units(r.integer(1)));

    const auto returns = c.query_one(sql::returns_of_shift(), {shift_uuid});
    z.return_count = static_cast<int>(returns->integer(0));
    z.returns_total = Money::from_units(returns->integer(1));
    z.cash_returns = Money::from_units(returns->integer(2));

    // The numbers it used, in the order they were rung up.
    const QString numbers = QStringLiteral(
        "SELECT sale_number FROM sales WHERE shift_uuid = ?"
        " ORDER BY created_at %1, rowid %1 LIMIT 1");
    z.first_sale_number = c.scalar(numbers.arg(QLatin1String("ASC")), {shift_uuid}).toString();
    z.last_sale_number = c.scalar(numbers.arg(QLatin1String("DESC")), {shift_uuid}).toString();
    return z;
}

QList<TopProduct> top_products(db::Conn& c, const QString& shift_uuid) {
    // Shown figures only, never added to anything: the REAL sums read to 4
    // decimals are exact enough and spare a conversion per line.
    QList<TopProduct> out;
    const db::Rows rows =
        c.query(QStringLiteral(
                    "SELECT coalesce(i.product_name, '') AS name, total(i.quantity),"
                    " total(i.subtotal) FROM sales s JOIN sale_items i ON i.sale_uuid = s.uuid") +
                    sql::completed_of_shift("s.") +
                    QStringLiteral(" AND coalesce(i.is_deleted, 0) = 0 GROUP BY name"
                                   " ORDER BY 3 DESC, name LIMIT ?"),
                {shift_uuid, Z_TOP_PRODUCTS});
    for (const db::Row& r : rows)
        out.append({r.text(0), Qty::from_double(r.real(1)), Money::from_double(r.real(2))});
    return out;
}

}  // namespace

QString _session_for_shift(db::Conn& c, const Shift& shift) {
    // The session opened for this shift first, then the newest of the
    // cashier's sessions opened that (UTC) day.
    return c
        .scalar(QStringLiteral("SELECT uuid FROM cash_sessions"
                               " WHERE shift_uuid = ?1"
                               "  OR (cashier_uuid = ?2 AND substr(opened_at, 1, 10) = ?3)"
                               " ORDER BY coalesce(shift_uuid = ?1, 0) DESC, opened_at DESC,"
                               "  rowid DESC LIMIT 1"),
                {shift.uuid, shift.user_uuid, shift.opened_at.left(10)})
        .toString();
}

std::optional<ZReport> get_z_report(const QString& shift_uuid) {
    db::Conn c = db::get_connection();
    // One read transaction: every figure comes from the same moment, even
    // while other tills go on selling.
    c.exec_script(QStringLiteral("BEGIN"));
    ZReport z;
    try {
        const auto shift = c.query_one(
            QStringLiteral("SELECT s.*, u.full_name AS user_name FROM shifts s"
                           " LEFT JOIN users u ON u.uuid = s.user_uuid WHERE s.uuid = ?"),
            {shift_uuid});
        if (!shift) {
            c.rollback();
            return std::nullopt;
        }
        z.shift = Shift::from_row(*shift);
        z.totals = z_totals(c, shift_uuid);
        if (z.shift.is_open()) fill_live_figures(z.shift, z.totals);
        z.top_products = top_products(c, shift_uuid);
        QString session;
        try {
            session = _session_for_shift(c, z.shift);
        } catch (const std::exception& e) {
            std::printf("[shifts] no cash session for the Z report: %s\n", e.what());
        }
        c.rollback();  // read only
        if (!session.isEmpty()) {
            try {
                z.treasury = treasury::get_session_summary(session);
            } catch (const std::exception& e) {
                std::printf("[shifts] the cash session summary failed: %s\n", e.what());
                z.treasury.clear();
            }
        }
    } catch (...) {
        c.rollback();
        throw;
    }
    return z;
}

}  // namespace shifts
