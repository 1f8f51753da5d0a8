/*
 * Runs the paged customer queries behind list_customers and get_debtors: each builds its SQL,
 * binds the paging values and turns the rows into Customer records through customers_of. A rowid
 * tie-break keeps one fixed order, so growing offsets neither repeat nor skip rows while the table
 * is unchanged. SQLite reads a limit of -1 as no limit.
 */
#include "modules/crm/customer_pages.h"

#include "core/db/db.h"
#include "core/text/fold.h"

namespace crm {
namespace {

QList<Customer> customers_of(db::Stmt& s) {
    QList<Customer> out;
    while (s.step()) out.append(Customer::from_row(s.row()));
    return out;
}

}  // namespace

QList<Customer> list_customers_page(const QString& query, int limit, int offset,
                                    bool include_inactive) {
    QString sql = QStringLiteral("SELECT * FROM customers WHERE is_deleted = 0");
    if (!include_inactive) sql += QStringLiteral(" AND is_active = 1");
    const QString key = text::fold(query);
    // instr() is a plain substring test: no character of the query is a wildcard.
    if (!key.isEmpty())
        sql += QStringLiteral(
            " AND (instr(fold(name), :key) > 0 OR instr(fold(phone), :key) > 0"
            " OR instr(fold(email), :key) > 0)");
    sql += QStringLiteral(" ORDER BY name, rowid LIMIT :limit OFFSET :offset");
    db::Conn c = db::get_connection();
    db::Stmt s = c.prepare(sql);
    if (!key.isEmpty()) s.bind(QStringLiteral(":key"), key);
    s.bind(QStringLiteral(":limit"), limit);
    s.bind(QStringLiteral(":offset"), offset);
    return customers_of(s);
}

QList<Customer> get_debtors_page(int limit, int offset, Money min_debt) {
    db::Conn c = db::get_connection();
    db::Stmt s =
        c.prepare(QStringLiteral("SELECT * FROM customers WHERE is_deleted = 0 AND balance < ?"
                                 " ORDER BY balance, rowid LIMIT ? OFFSET ?"));
    // Debt is a negative balance, so the threshold is negated: a min_debt of 0.01 selects balances
    // below -0.01, and ascending balance puts the largest debt first.
    s.bind_all(QVariantList{(-min_debt).to_double(), limit, offset});
    return customers_of(s);
}

}  // namespace crm
