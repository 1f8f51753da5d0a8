/*
 * Answers the till screen's own reads: category counts for the product picker, one page of
 * products at a time, whether a sold product comes out of its own stock row, and the stored
 * splitter sizes. Each function opens its own connection. Counts come from one grouped query over
 * active products, joined in memory to the category list. Pages fetch one row beyond the limit to
 * learn whether another follows. The splitter sizes are kept as a single "a,b" text setting that
 * is written and read back here.
 */
#include "modules/pos/till_queries.h"

#include "core/db/db.h"
#include "core/settings/settings.h"
#include "core/text/fold.h"
#include "modules/inventory/categories.h"
#include "modules/inventory/hooks.h"
#include "modules/inventory/product_search.h"
#include "modules/inventory/stock.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace pos::till {
namespace {

const QString kSplitterKey = QStringLiteral("pos_splitter_v");

}  // namespace

CatalogueCounts category_counts() {
    CatalogueCounts out;
    // Categories with no active products read 0 from this hash. Products whose category is absent
    // from the listed categories add only to all_products.
    QHash<QString, qint64> per_category;
    {
        // The inner scope releases this statement and connection before the category list is read.
        db::Conn c = db::get_connection();
        db::Stmt s = c.prepare(
            QStringLiteral("SELECT category_uuid, count(*) FROM products"
                           " WHERE is_deleted = 0 AND is_active = 1 GROUP BY category_uuid"));
        while (s.step()) {
            const db::Row r = s.row();
            per_category.insert(r.text(0), r.integer(1));
            out.all_products += r.integer(1);
        }
    }
    for (const Category& category : inventory::list_categories())
        out.categories.append({category, per_category.value(category.uuid)});
    return out;
}

ProductPage product_page(const ProductPageQuery& q) {
    // The page is cut out of the products table first and only then joined to
    // the category names, so a large catalogue costs one ordered pass.
    QString inner = QStringLiteral("SELECT * FROM products WHERE is_deleted = 0 AND is_active = 1");
    db::Named params;
    if (!q.category_uuid.isEmpty()) {
        inner += QStringLiteral(" AND category_uuid = :cat");
        params.insert(QStringLiteral(":cat"), q.category_uuid);
    }
    db::Conn c = db::get_connection();
    // The text filter comes from the catalogue's shared product search; an empty result means no
    // text filter is added.
    const QString match = inventory::product_match_sql(c, q.query, QString(), params);
    if (!match.isEmpty()) inner += QStringLiteral(" AND ") + match;
    inner += QStringLiteral(" ORDER BY name_ar, name, uuid LIMIT :limit OFFSET :offset");
    // The limit is clamped to at least 1 and the offset to at least 0. With limit 48, 49 rows are
    // asked for; the 49th only sets more and is not returned.
    const int limit = std::max(1, q.limit);
    params.insert(QStringLiteral(":limit"), limit + 1);  // one more tells whether a page follows
    params.insert(QStringLiteral(":offset"), std::max(0, q.offset));

    // The outer ORDER BY repeats the inner one because the join does not keep the subquery's row
    // order.
    db::Stmt s = c.prepare(QStringLiteral("SELECT p.*, c.name_ar AS category_name FROM (") + inner +
                           QStringLiteral(") p LEFT JOIN categories c ON c.uuid = p.category_uuid"
                                          " ORDER BY p.name_ar, p.name, p.uuid"));
    s.bind_all(params);
    ProductPage page;
    while (s.step()) {
        if (page.products.size() == limit) {
            page.more = true;
            break;
        }
        page.products.append(Product::from_row(s.row()));
    }
    return page;
}

bool sells_from_own_stock(const QString& product_uuid) {
    // Services are decided before recipes are looked at, so they are false even when recipes are
    // off.
    if (inventory::is_service(product_uuid)) return false;
    if (!inventory::hooks::recipes_enabled()) return true;
    try {
        db::Conn c = db::get_connection();
        // Expanding one unit lists what a sale would deduct in its place; an empty list means the
        // product has no recipe and is taken from its own stock.
        return inventory::hooks::expand(c, product_uuid, Qty::whole(1)).isEmpty();
    } catch (const std::exception&) {
        return true;
    }
}

std::optional<std::pair<int, int>> stored_splitter_sizes() {
    db::Conn c = db::get_connection();
    // A missing setting reads as an empty string, which splits into one part and so returns
    // nullopt. Example: "140,480" gives (140, 480); " 140 , 480 " is trimmed and accepted; "140,0"
    // or "140" gives nullopt.
    const QStringList parts =
        c.scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {kSplitterKey})
            .toString()
            .split(QLatin1Char(','));
    if (parts.size() != 2) return std::nullopt;
    bool ok_a = false;
    bool ok_b = false;
    const int a = parts[0].trimmed().toInt(&ok_a);
    const int b = parts[1].trimmed().toInt(&ok_b);
    if (!ok_a || !ok_b || a <= 0 || b <= 0) return std::nullopt;
    return std::pair{a, b};
}

void save_splitter_sizes(int strip, int cart) {
    // Values are not checked here; a non-positive size is stored as given and is read back as
    // nullopt.
    save_setting(kSplitterKey, QString::number(strip) + QLatin1Char(',') + QString::number(cart));
}

}  // namespace pos::till
