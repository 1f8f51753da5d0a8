#include "modules/pos/sale_queries.h"

#include "core/db/db.h"

#include <algorithm>

namespace pos {

std::optional<Sale> get_sale(const QString& uuid) {
    db::Conn c = db::get_connection();
    const auto row = c.query_one(
        QStringLiteral("SELECT s.*, cu.name AS customer_name, u.full_name AS cashier_name"
                       " FROM sales s"
                       " LEFT JOIN customers cu ON cu.uuid = s.customer_uuid"
                       " LEFT JOIN users u ON u.uuid = s.user_uuid"
                       " WHERE s.uuid = ?"),
        {uuid});
    if (!row) return std::nullopt;
    Sale sale = Sale::from_row(*row);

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
        const PaymentLine p{r.text(0), rowread::money(r, QStringLiteral("amount"))};
        paid += p.amount;
        sale.payments.append(p);
    }
    sale.change_amount = std::max(Money(), paid - sale.total_amount);
    return sale;
}

}  // namespace pos
