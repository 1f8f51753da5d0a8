#include "modules/inventory/product_search.h"

#include "core/db/search_index.h"
#include "core/text/fold.h"
#include "modules/inventory/internal.h"

#include <algorithm>

namespace inventory {
namespace {

QString column(const QString& alias, const char* name) {
    return alias.isEmpty() ? QString::fromLatin1(name)
                           : alias + QLatin1Char('.') + QLatin1String(name);
}

// The list's own conditions (everything but the page position), for a
// products table named p.
QString list_conditions(db::Conn& c, const ProductListQuery& q, db::Named& params) {
    QString where = QStringLiteral("p.is_deleted = 0 AND p.is_active = 1");
    if (!q.category_uuid.isEmpty()) {
        where += QStringLiteral(" AND p.category_uuid = :cat");
        params.insert(QStringLiteral(":cat"), q.category_uuid);
    }
    const QString match = product_match_sql(c, q.query, QStringLiteral("p"), params);
    if (!match.isEmpty()) where += QStringLiteral(" AND ") + match;
    return where;
}

// The stock row every list reads: the product's own (base) row at the branch.
const QString kStockJoin = QStringLiteral(
    " LEFT JOIN inventory i ON i.product_uuid = p.uuid AND i.branch_uuid = :branch"
    " AND i.variant_uuid IS NULL");

}  // namespace

QString product_match_sql(db::Conn& c, const QString& query, const QString& alias,
                          db::Named& params, bool full_scan) {
    const QString key = text::fold(query);
    if (key.isEmpty()) return {};
    if (!full_scan && db::index_serves(key) && db::has_search_index(c)) {
        params.insert(QStringLiteral(":search_phrase"), db::search_phrase(key));
        return QStringLiteral("%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH :search_phrase)")
            .arg(column(alias, "rowid"), QLatin1String(db::PRODUCT_SEARCH_TABLE));
    }
    // The folded names are searched with instr(): a plain substring test, so
    // no character of the query acts as a wildcard, and it costs a fraction of
    // a LIKE on every row. Codes keep an escaped LIKE.
    params.insert(QStringLiteral(":search_key"), key);
    params.insert(QStringLiteral(":search_pattern"),
                  QLatin1Char('%') + db::like_escape(key) + QLatin1Char('%'));
    return QStringLiteral(
               "(instr(fold(%1), :search_key) > 0 OR instr(fold(%2), :search_key) > 0"
               " OR %3 LIKE :search_pattern ESCAPE '\\' OR %4 LIKE :search_pattern ESCAPE '\\')")
        .arg(column(alias, "name"), column(alias, "name_ar"), column(alias, "barcode"),
             column(alias, "sku"));
}

ProductListPage list_products_page(const ProductListQuery& q) {
    db::Conn c = db::get_connection();
    db::Named params;
    QString where = list_conditions(c, q, params);
    if (q.after) {
        // Rows after the last one shown, in (name_ar, name, uuid) order. A
        // NULL Arabic name sorts first and compares as nothing, so the rows
        // after it are those with the same NULL and a later (name, uuid), and
        // every row with an Arabic name.
        params.insert(QStringLiteral(":after_name"), q.after->name);
        params.insert(QStringLiteral(":after_uuid"), q.after->uuid);
        if (q.after->name_ar_null) {
            where += QStringLiteral(
                " AND (p.name_ar IS NOT NULL OR (p.name, p.uuid) > (:after_name, :after_uuid))");
        } else {
            where += QStringLiteral(
                " AND (p.name_ar, p.name, p.uuid) >"
                " (:after_name_ar, :after_name, :after_uuid)");
            params.insert(QStringLiteral(":after_name_ar"), q.after->name_ar);
        }
    }
    const int limit = std::max(1, q.limit);
    params.insert(QStringLiteral(":limit"), limit + 1);  // one more tells whether a page follows
    params.insert(QStringLiteral(":branch"), detail::branch_or_default(q.branch_uuid));

    db::Stmt s = c.prepare(
        QStringLiteral("SELECT p.*, c.name_ar AS category_name, i.quantity AS stock_quantity"
                       " FROM products p LEFT JOIN categories c ON c.uuid = p.category_uuid") +
        kStockJoin + QStringLiteral(" WHERE ") + where +
        QStringLiteral(" ORDER BY p.name_ar, p.name, p.uuid LIMIT :limit"));
    s.bind_all(params);
    ProductListPage page;
    while (s.step()) {
        if (page.rows.size() == limit) {
            page.more = true;
            break;
        }
        const db::Row r = s.row();
        page.rows.append(
            {Product::from_row(r), Qty::from_double(r.real(QStringLiteral("stock_quantity")))});
        // The stored names, not the record's: a NULL Arabic name reads as ""
        // there, and the two sort apart.
        page.last = {r.text(QStringLiteral("name_ar")), r.is_null(QStringLiteral("name_ar")),
                     r.text(QStringLiteral("name")), r.text(QStringLiteral("uuid"))};
    }
    return page;
}

qint64 add_product_figures(ProductFigures& figures, const ProductListQuery& q, qint64 from_rowid,
                           int slice) {
    db::Conn c = db::get_connection();
    db::Named params;
    const QString where = list_conditions(c, q, params);
    params.insert(QStringLiteral(":branch"), detail::branch_or_default(q.branch_uuid));
    params.insert(QStringLiteral(":from"), from_rowid);
    params.insert(QStringLiteral(":slice"), std::max(1, slice));
    // One slice of rowids of the products table, whatever the conditions
    // keep of it, so each turn costs about the same. Stock × cost is rounded
    // per product to ten-thousandths and summed as whole numbers. Low: at or
    // below the reorder level, or at 0 or less whatever the level says.
    db::Stmt s = c.prepare(
        QStringLiteral("WITH slice AS (SELECT rowid AS rid FROM products WHERE rowid >= :from"
                       " ORDER BY rowid LIMIT :slice)"
                       " SELECT (SELECT max(rid) FROM slice), count(p.rowid),"
                       " coalesce(sum(CAST(round(coalesce(i.quantity, 0) * p.cost * 10000)"
                       " AS INTEGER)), 0),"
                       " coalesce(sum(coalesce(i.quantity, 0) <= max(p.low_stock_alert, 0)), 0)"
                       " FROM products p") +
        kStockJoin + QStringLiteral(" WHERE p.rowid IN (SELECT rid FROM slice) AND ") + where);
    s.bind_all(params);
    if (!s.step()) return -1;
    const db::Row r = s.row();
    if (r.value(0).isNull()) return -1;  // no rowid left
    figures.count += r.integer(1);
    figures.stock_value += Money::from_units(r.integer(2));
    figures.low += r.integer(3);
    return r.integer(0) + 1;
}

}  // namespace inventory
