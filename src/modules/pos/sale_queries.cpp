/*
 * Reads stored sales and returns back for display. get_sale loads the head row with the customer
 * and cashier names joined in, then its non-deleted lines and payments, and works out the change.
 * get_sale_by_number turns the number into a uuid and passes it to get_sale. list_sales and
 * list_returns build their SQL piece by piece from the filter, bind every value, and take the
 * branch from the session when none is given.
 */
#include "modules/pos/sale_queries.h"

#include "core/db/db.h"
#include "core/session/session.h"
#include "core/text/fold.h"
#include "modules/inventory/internal.h"

#include <QDate>

#include <algorithm>

namespace pos {

std::optional<Sale> get_sale(const QString& uuid) {
    db::Conn c = db::get_connection();
    // LEFT JOIN keeps the sale when its customer or user row is missing; the joined name is then
    // null.
    const auto row = c.query_one(
        QStringLiteral("SELECT s.*, cu.name AS customer_name, u.full_name AS cashier_name"
                       " FROM sales s"
                       " LEFT JOIN customers cu ON cu.uuid = s.customer_uuid"
                       " LEFT JOIN users u ON u.uuid = s.user_uuid"
                       " WHERE s.uuid = ?"),
        {uuid});
    if (!row) return std::nullopt;
    Sale sale = Sale::from_row(*row);

    // rowid order is the insert order, so the lines come back as they were sold.
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT * FROM sale_items WHERE sale_uuid = ?"
                                " AND coalesce(is_deleted, 0) = 0 ORDER BY rowid"),
                 {uuid}))
        sale.items.append(SaleItem::from_row(r));

    // All of a sale's payments share one timestamp; the row order keeps the
    // order the cashier gave them in.
    Money paid;
    for (const db::Row& r : c.query(QStringLiteral("SELECT method, amount FROM payments"
                                                   " WHERE sale_uuid = ?"
                                                   " AND coalesce(is_deleted, 0) = 0"
                                                   " ORDER BY created_at, rowid"),
                                    {uuid})) {
        // Column 0 is the method.
        const PaymentLine p{r.text(0), rowread::money(r, QStringLiteral("amount"))};
        paid += p.amount;
        sale.payments.append(p);
    }
    // A total of 90 with 100 paid gives change 10; with 80 paid, the negative difference is
    // clamped to 0.
    sale.change_amount = std::max(Money(), paid - sale.total_amount);
    return sale;
}

std::optional<Sale> get_sale_by_number(const QString& sale_number) {
    // The scalar is null when no sale carries the number, and the result is then empty.
    const QVariant uuid = db::get_connection().scalar(
        QStringLiteral("SELECT uuid FROM sales WHERE sale_number = ?"), {sale_number.trimmed()});
    if (uuid.isNull()) return std::nullopt;
    return get_sale(uuid.toString());
}

namespace {

// The branch a list filters on: the given one, else the session's; empty
// means every branch.
QString listed_branch(const std::optional<QString>& given) {
    // A given empty string is returned as is, which leaves the branch unfiltered; only an absent
    // value falls back to the session.
    if (given) return *given;
    return session().branch_uuid.value_or(QString());
}

}  // namespace

QList<SaleListEntry> list_sales(const SaleFilter& f) {
    // The correlated subquery joins the distinct non-deleted payment methods with commas into a
    // single column.
    QString sql = QStringLiteral(
        "SELECT s.*, cu.name AS customer_name, u.full_name AS cashier_name,"
        " (SELECT group_concat(DISTINCT p.method) FROM payments p"
        "  WHERE p.sale_uuid = s.uuid AND p.is_deleted = 0) AS payment_methods"
        " FROM sales s"
        " LEFT JOIN customers cu ON cu.uuid = s.customer_uuid"
        " LEFT JOIN users u ON u.uuid = s.user_uuid"
        " WHERE s.is_deleted = 0");
    db::Named params;
    const QString branch = listed_branch(f.branch_uuid);
    if (!branch.isEmpty()) {
        sql += QStringLiteral(" AND s.branch_uuid = :branch");
        params.insert(QStringLiteral(":branch"), branch);
    }
    if (!f.status.isEmpty()) {
        sql += QStringLiteral(" AND s.status = :status");
        params.insert(QStringLiteral(":status"), f.status);
    }
    if (!f.customer_uuid.isEmpty()) {
        sql += QStringLiteral(" AND s.customer_uuid = :customer");
        params.insert(QStringLiteral(":customer"), f.customer_uuid);
    }
    // An empty result adds no lower bound.
    const QString from = inventory::detail::checked_date(f.date_from);
    if (!from.isEmpty()) {
        sql += QStringLiteral(" AND s.created_at >= :from");
        params.insert(QStringLiteral(":from"), from);
    }
    const QString to = inventory::detail::checked_date(f.date_to);
    if (!to.isEmpty()) {
        // Before the next day: the whole of the last day is in, and the
        // (branch, created_at) index still serves the range.
        sql += QStringLiteral(" AND s.created_at < :to");
        // A to-date of "2025-03-14" binds "2025-03-15", so a sale stamped 2025-03-14T23:59 is
        // still listed.
        params.insert(QStringLiteral(":to"), QDate::fromString(to, QStringLiteral("yyyy-MM-dd"))
                                                 .addDays(1)
                                                 .toString(QStringLiteral("yyyy-MM-dd")));
    }
    // The folded key is searched for as a substring, through instr, inside the folded sale number
    // and the folded customer name.
    const QString key = text::fold(f.search);
    if (!key.isEmpty()) {
        sql += QStringLiteral(
            " AND (instr(fold(s.sale_number), :key) > 0 OR instr(fold(cu.name), :key) > 0)");
        params.insert(QStringLiteral(":key"), key);
    }
    sql += QStringLiteral(" ORDER BY s.created_at DESC, s.rowid DESC LIMIT :limit");
    // In SQLite a negative LIMIT means no limit, so the clamp makes a negative limit return no
    // rows instead.
    params.insert(QStringLiteral(":limit"), std::max(f.limit, 0));

    QList<SaleListEntry> out;
    for (const db::Row& r : db::get_connection().query(sql, params))
        out.append({Sale::from_row(r), r.text(QStringLiteral("user_uuid")),
                    r.text(QStringLiteral("payment_methods"))});
    return out;
}

QList<ReturnRecord> list_returns(const std::optional<QString>& branch_uuid, int limit) {
    // LEFT JOIN keeps returns that have no sale; their original_sale_number is then null and reads
    // as empty.
    QString sql = QStringLiteral(
        "SELECT r.*, s.sale_number AS original_sale_number FROM returns r"
        " LEFT JOIN sales s ON s.uuid = r.sale_uuid WHERE r.is_deleted = 0");
    QVariantList params;
    const QString branch = listed_branch(branch_uuid);
    if (!branch.isEmpty()) {
        sql += QStringLiteral(" AND r.branch_uuid = ?");
        params << branch;
    }
    sql += QStringLiteral(" ORDER BY r.created_at DESC, r.rowid DESC LIMIT ?");
    // Clamped to zero for the same reason as in list_sales.
    params << std::max(limit, 0);
    QList<ReturnRecord> out;
    for (const db::Row& r : db::get_connection().query(sql, params)) {
        ReturnRecord rec;
        rec.uuid = r.text(QStringLiteral("uuid"));
        rec.branch_uuid = r.text(QStringLiteral("branch_uuid"));
        rec.sale_uuid = r.text(QStringLiteral("sale_uuid"));
        rec.user_uuid = r.text(QStringLiteral("user_uuid"));
        rec.refund_amount = rowread::money(r, QStringLiteral("refund_amount"));
        rec.refund_method = r.text(QStringLiteral("refund_method"));
        rec.reason = r.text(QStringLiteral("reason"));
        rec.shift_uuid = r.text(QStringLiteral("shift_uuid"));
        rec.created_at = r.text(QStringLiteral("created_at"));
        rec.original_sale_number = r.text(QStringLiteral("original_sale_number"));
        out.append(rec);
    }
    return out;
}

}  // namespace pos
