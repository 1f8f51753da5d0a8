#pragma once

// The SQL the shift figures and the Z report share, so the close, the live
// totals and the report can never count a sale differently.
//
// Amounts are summed as whole ten-thousandths (each stored REAL read as its
// nearest 4-decimal value) so a shift of thousands of sales adds up exactly,
// as Money would, without reading every row into C++.

#include <QString>

namespace shifts::sql {

inline constexpr char CASH[] = "cash";

// A REAL amount column as whole ten-thousandths.
inline QString units(const char* column) {
    return QStringLiteral("CAST(round(coalesce(%1, 0) * 10000) AS INTEGER)")
        .arg(QLatin1String(column));
}
inline QString sum_units(const char* column) {
    return QStringLiteral("coalesce(sum(%1), 0)").arg(units(column));
}

// The shift's sales that count: completed and not deleted (bind the shift).
// Written so idx_sales_shift finds them.
inline QString completed_of_shift(const char* alias = "") {
    const QString a = QLatin1String(alias);
    return QStringLiteral(
               " WHERE %1shift_uuid = ? AND %1status = 'completed'"
               " AND coalesce(%1is_deleted, 0) = 0")
        .arg(a);
}

// Each method that paid the shift's completed sales and its sum in
// ten-thousandths. Cash is the cash KEPT: a sale's change (all it was paid
// above its total, handed back only out of cash) comes off its cash.
// Bind the shift.
inline QString payments_by_method() {
    const QString per_method =
        QStringLiteral(
            "SELECT p.sale_uuid AS sale, p.method AS method, %1 AS total,"
            " sum(%2) AS paid_by_method FROM sales s JOIN payments p"
            " ON p.sale_uuid = s.uuid")
            .arg(units("s.total_amount"), units("p.amount")) +
        completed_of_shift("s.") +
        QStringLiteral(" AND coalesce(p.is_deleted, 0) = 0 GROUP BY p.sale_uuid, p.method");
    return QStringLiteral("WITH per_method AS (") + per_method +
           QStringLiteral(
               "), per_sale AS (SELECT method, total, paid_by_method,"
               " sum(paid_by_method) OVER (PARTITION BY sale) AS paid FROM per_method)"
               " SELECT method, sum(CASE WHEN method = 'cash'"
               " THEN paid_by_method - min(paid_by_method, max(0, paid - total))"
               " ELSE paid_by_method END)"
               " FROM per_sale GROUP BY method ORDER BY method");
}

// Count, all refunds and the refunds paid in cash (a refund that names no
// method was paid in cash) of the shift's returns. Bind the shift.
//
// A return against a sale that was voided afterwards is left out: the void
// handed back only what the returns had not, and a voided sale's cash counts
// in no shift, so subtracting the refund as well would make the drawers look
// short by it.
inline QString returns_of_shift() {
    return QStringLiteral(
               "SELECT count(*), %1,"
               " coalesce(sum(CASE WHEN coalesce(nullif(r.refund_method, ''), 'cash')"
               " = 'cash' THEN %2 ELSE 0 END), 0)"
               " FROM returns r WHERE r.shift_uuid = ? AND coalesce(r.is_deleted, 0) = 0"
               " AND NOT EXISTS (SELECT 1 FROM sales v WHERE v.uuid = r.sale_uuid"
               " AND v.status = 'voided')")
        .arg(sum_units("r.refund_amount"), units("r.refund_amount"));
}

}  // namespace shifts::sql
