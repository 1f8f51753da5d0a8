/*
 * Keeps stock as one row per product, variant and branch in the inventory table. Every change goes
 * through _delta, which writes the new balance and appends a stock_movements row holding the
 * change and the balance after it. _delta runs inside the caller's transaction. Sales and returns
 * first walk a line through services and recipe ingredients down to stocked products, then move
 * each one's base row. Public writers open their own transaction and announce only after it
 * commits. Readers use a connection of their own, and a product with no row reads as zero.
 */
#include "modules/inventory/stock.h"

#include "core/errors.h"
#include "core/events/events.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/audit/audit.h"
#include "modules/inventory/hooks.h"
#include "modules/inventory/internal.h"

#include <sqlite3.h>

namespace inventory {
namespace {

using namespace detail;

// An inventory row's uuid together with its quantity, read as a fixed-point Qty.
struct InvRow {
    QString uuid;
    Qty quantity;
};

std::optional<InvRow> find_row(db::Conn& c, const QString& product_uuid,
                               const QString& variant_uuid, const QString& branch_uuid) {
    // `IS` matches two NULLs, so a product has one base row per branch even
    // though the UNIQUE constraint counts NULL variants as distinct.
    const auto r =
        c.query_one(QStringLiteral("SELECT uuid, quantity FROM inventory WHERE product_uuid = ?"
                                   " AND branch_uuid = ? AND variant_uuid IS ?"),
                    {product_uuid, branch_uuid, db::fk(variant_uuid)});
    if (!r) return std::nullopt;
    return InvRow{r->text(0), rowread::qty(*r, QStringLiteral("quantity"))};
}

// Returns the existing row, or inserts one at quantity 0. An empty product or branch is refused
// before any SQL runs.
InvRow ensure_row(db::Conn& c, const QString& product_uuid, const QString& variant_uuid,
                  const QString& branch_uuid) {
    if (product_uuid.isEmpty()) throw AppError(msg_product_missing());
    if (branch_uuid.isEmpty()) throw AppError(msg_branch_missing());
    if (auto row = find_row(c, product_uuid, variant_uuid, branch_uuid)) return *row;
    InvRow row{db::new_uuid(), Qty()};
    try {
        c.exec(QStringLiteral("INSERT INTO inventory (uuid, branch_uuid, product_uuid,"
                              " variant_uuid, quantity, updated_at) VALUES (?, ?, ?, ?, 0, ?)"),
               {row.uuid, branch_uuid, product_uuid, db::fk(variant_uuid), db::now_iso()});
    } catch (const DbError& e) {
        // A foreign-key failure is handed to explain_missing first. If that returns, the database
        // error is rethrown as it was.
        if (is_foreign_key_error(e)) explain_missing(c, e, product_uuid, branch_uuid, variant_uuid);
        throw;
    }
    return row;
}

// Base-row stock through the caller's connection, so earlier lines of the
// same document are counted.
Qty base_stock(db::Conn& c, const QString& product_uuid, const QString& branch_uuid) {
    const auto row = find_row(c, product_uuid, QString(), branch_uuid);
    return row ? row->quantity : Qty();
}

struct LineProduct {
    bool exists = false;
    bool service = false;
};

// A product with no row gives exists = false. Any nonzero is_service marks the product as a
// service.
LineProduct line_product(db::Conn& c, const QString& product_uuid) {
    const auto r = c.query_one(QStringLiteral("SELECT is_service FROM products WHERE uuid = ?"),
                               {product_uuid});
    if (!r) return {};
    return {true, r->integer(0) != 0};
}

// Zero passes here; the two public callers then return before touching anything.
void check_line_quantity(Qty quantity) {
    if (quantity < Qty()) throw AppError(msg_quantity_above_zero());
}

// Walks a sold or returned line down to the goods that are stocked: services
// hold none, a recipe gives its ingredients (to a bounded depth), anything
// else is handed to `move` with its quantity.
template <typename Move>
void for_each_stocked(db::Conn& c, const QString& product_uuid, Qty quantity, int depth,
                      const Move& move) {
    // The top-level call starts at depth 0, so a chain of recipes is refused once it nests deeper
    // than MAX_RECIPE_DEPTH.
    if (depth > hooks::MAX_RECIPE_DEPTH)
        throw AppError(
            QStringLiteral("وصفة متداخلة بعمق غير مدعوم / Recipes are nested too deeply"));
    const LineProduct p = line_product(c, product_uuid);
    if (!p.exists) throw AppError(msg_product_missing());
    if (p.service) return;
    const auto ingredients = hooks::expand(c, product_uuid, quantity);
    // Ingredients with quantities come from hooks::expand. Each one is walked in turn, and the
    // recipe product's own stock is never moved.
    if (!ingredients.isEmpty()) {
        for (const auto& ing : ingredients)
            for_each_stocked(c, ing.product_uuid, ing.quantity, depth + 1, move);
        return;
    }
    move(product_uuid, quantity);
}

void deduct(db::Conn& c, const QString& product_uuid, Qty quantity, const QString& branch_uuid,
            const QString& sale_uuid) {
    for_each_stocked(c, product_uuid, quantity, 0, [&](const QString& product, Qty qty) {
        // Stock is read through c before each move, so an ingredient that appears twice in one
        // line sees the first deduction. For example, with 2 on hand and 3 to take, the sale is
        // refused unless negative stock is allowed, in which case the balance becomes -1.
        const Qty current = base_stock(c, product, branch_uuid);
        if (current < qty && !get_settings()->allow_negative_stock)
            throw AppError(QStringLiteral("المخزون غير كافٍ. المتوفر: ") + plain_decimal(current));
        _delta(c, product, QString(), branch_uuid, -qty, QString::fromLatin1(MOV_SALE),
               {sale_uuid, QStringLiteral("sale"), QString()});
    });
}

void restore(db::Conn& c, const QString& product_uuid, Qty quantity, const QString& branch_uuid,
             const QString& return_uuid) {
    // A return adds stock back with no upper check.
    for_each_stocked(c, product_uuid, quantity, 0, [&](const QString& product, Qty qty) {
        _delta(c, product, QString(), branch_uuid, qty, QString::fromLatin1(MOV_RETURN),
               {return_uuid, QStringLiteral("return"), QString()});
    });
}

}  // namespace

void _ensure_inv(db::Conn& c, const QString& product_uuid, const QString& variant_uuid,
                 const QString& branch_uuid) {
    ensure_row(c, product_uuid, variant_uuid, branch_uuid);
}

Qty _delta(db::Conn& c, const QString& product_uuid, const QString& variant_uuid,
           const QString& branch_uuid, Qty change, const QString& movement_type,
           const MovementRef& ref) {
    // The read-then-write below relies on the caller's write lock.
    if (!c.in_transaction())
        throw DbError(SQLITE_MISUSE,
                      QStringLiteral("a stock change must run inside a transaction"));
    const InvRow row = ensure_row(c, product_uuid, variant_uuid, branch_uuid);
    // Computed in fixed point: REAL arithmetic in SQL would drift over many
    // small changes and the movements would no longer add up to the stock.
    const Qty balance = row.quantity + change;
    const QString now = db::now_iso();
    c.exec(QStringLiteral("UPDATE inventory SET quantity = ?, updated_at = ? WHERE uuid = ?"),
           {balance.to_double(), now, row.uuid});
    c.exec(QStringLiteral("INSERT INTO stock_movements (uuid, branch_uuid, product_uuid,"
                          " variant_uuid, movement_type, quantity, balance_after, reference_uuid,"
                          " reference_type, notes, user_uuid, created_at)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {db::new_uuid(), branch_uuid, product_uuid, db::fk(variant_uuid), movement_type,
            change.to_double(), balance.to_double(), db::fk(ref.reference_uuid),
            db::fk(ref.reference_type), db::fk(ref.notes), current_user(), now});
    return balance;
}

// The map holds base rows (no variant) of a single branch, keyed by product uuid. A product with
// no row in that branch is simply absent from the map.
QHash<QString, Qty> get_stock_map(const QString& branch_uuid) {
    const QString branch = branch_or_default(branch_uuid);
    db::Conn c = db::get_connection();
    // A branch holds most of the table, so one pass over it beats a walk of
    // the (branch, product, variant) index with a row lookup per entry.
    db::Stmt s =
        c.prepare(QStringLiteral("SELECT product_uuid, quantity FROM inventory NOT INDEXED"
                                 " WHERE branch_uuid = ? AND variant_uuid IS NULL"));
    s.bind(1, branch);
    QHash<QString, Qty> out;
    // The row count of the whole table is an upper bound on one branch's rows, so the hash never
    // grows during the loop.
    out.reserve(static_cast<qsizetype>(
        c.scalar(QStringLiteral("SELECT count(*) FROM inventory")).toLongLong()));
    while (s.step()) {
        const db::Row r = s.row();
        out.insert(r.text(0), rowread::qty(r, QStringLiteral("quantity")));
    }
    return out;
}

Qty get_stock(const QString& product_uuid, const QString& branch_uuid,
              const QString& variant_uuid) {
    db::Conn c = db::get_connection();
    // A missing row reads as zero, and an empty branch falls back to the default branch.
    const auto row = find_row(c, product_uuid, variant_uuid, branch_or_default(branch_uuid));
    return row ? row->quantity : Qty();
}

Adjustment _adjust_stock(db::Conn& c, const QString& product_uuid, Qty change,
                         const QString& branch_uuid, const QString& notes) {
    // product stays empty when the product row cannot be read after the change.
    // _announce_adjustment then does nothing.
    Adjustment a{product_uuid, change, Qty(), notes, std::nullopt};
    a.balance = _delta(c, product_uuid, QString(), branch_or_default(branch_uuid), change,
                       QString::fromLatin1(MOV_ADJUSTMENT), {.notes = notes});
    // The product is read after the change and without a deleted filter, so the low-stock test
    // below sees the new balance.
    if (const auto row =
            c.query_one(QStringLiteral("SELECT * FROM products WHERE uuid = ?"), {product_uuid}))
        a.product = Product::from_row(*row);
    return a;
}

void _announce_adjustment(const Adjustment& a) {
    if (!a.product) return;
    if (a.product->is_low_stock(a.balance))
        bus().emit(QString::fromLatin1(Events::STOCK_LOW),
                   {{QStringLiteral("product_uuid"), a.product_uuid},
                    {QStringLiteral("balance"), a.balance.to_double()}},
                   session().user_uuid);
    audit::log_stock_adjustment(a.product->display_name(), a.product_uuid, a.change, a.balance,
                                a.notes);
}

void adjust_stock(const QString& product_uuid, Qty change, const QString& branch_uuid,
                  const QString& notes) {
    // The event and the audit entry follow the commit, so an adjustment that rolled back leaves no
    // trace.
    const Adjustment a = db::transaction(
        [&](db::Conn& c) { return _adjust_stock(c, product_uuid, change, branch_uuid, notes); });
    _announce_adjustment(a);
}

// This reads on its own connection. An unknown product, or any std::exception, gives false.
bool is_service(const QString& product_uuid) {
    try {
        db::Conn c = db::get_connection();
        return line_product(c, product_uuid).service;
    } catch (const std::exception&) {
        return false;
    }
}

void deduct_stock_for_sale(db::Conn& c, const QString& product_uuid, Qty quantity,
                           const QString& branch_uuid, const QString& sale_uuid) {
    check_line_quantity(quantity);
    // A zero quantity writes no movement and skips the recipe walk, including its product check.
    if (quantity.is_zero()) return;
    deduct(c, product_uuid, quantity, branch_uuid, sale_uuid);
}

void restore_stock_for_return(db::Conn& c, const QString& product_uuid, Qty quantity,
                              const QString& branch_uuid, const QString& return_uuid) {
    check_line_quantity(quantity);
    if (quantity.is_zero()) return;
    restore(c, product_uuid, quantity, branch_uuid, return_uuid);
}

void transfer_stock(const QString& product_uuid, const QString& from_branch,
                    const QString& to_branch, Qty quantity) {
    // Everything that can be checked without the database is checked first. Unlike a sale, a
    // transfer ignores the negative-stock setting and refuses whenever the source branch is short.
    if (quantity <= Qty()) throw AppError(msg_quantity_above_zero());
    if (from_branch.isEmpty() || to_branch.isEmpty()) throw AppError(msg_branch_missing());
    if (from_branch == to_branch)
        throw AppError(QStringLiteral(
            "لا يمكن التحويل إلى الفرع نفسه / Stock cannot be transferred to the same branch"));
    db::transaction([&](db::Conn& c) {
        if (!row_exists(c, "products", product_uuid)) throw AppError(msg_product_missing());
        // Tested under the write lock, so two tills cannot both send the same stock.
        const Qty current = base_stock(c, product_uuid, from_branch);
        if (current < quantity)
            throw AppError(QStringLiteral("المخزون غير كافٍ في الفرع المصدر. المتوفر: ") +
                           plain_decimal(current));
        // Both movements commit together or not at all. Each note names the other branch by uuid.
        _delta(c, product_uuid, QString(), from_branch, -quantity,
               QString::fromLatin1(MOV_TRANSFER_OUT),
               {.notes = QStringLiteral("تحويل إلى ") + to_branch});
        _delta(c, product_uuid, QString(), to_branch, quantity,
               QString::fromLatin1(MOV_TRANSFER_IN),
               {.notes = QStringLiteral("تحويل من ") + from_branch});
    });
}

// Only active, non-deleted products that have a base row in the branch are listed. A quantity
// equal to the level counts as low. For example, a product with low_stock_alert 0 is compared
// against DEFAULT_LOW_STOCK_ALERT. Results are sorted lowest quantity first, then by rowid.
QList<Product> get_low_stock_products(const QString& branch_uuid) {
    db::Conn c = db::get_connection();
    // An empty or 0 reorder level counts as the default, as the Product record reads it.
    const db::Rows rows =
        c.query(QStringLiteral("SELECT p.*, c.name_ar AS category_name FROM products p"
                               " JOIN inventory i ON i.product_uuid = p.uuid AND i.branch_uuid = ?"
                               "  AND i.variant_uuid IS NULL"
                               " LEFT JOIN categories c ON c.uuid = p.category_uuid"
                               " WHERE p.is_deleted = 0 AND p.is_active = 1"
                               "  AND i.quantity <= COALESCE(NULLIF(p.low_stock_alert, 0), ?)"
                               " ORDER BY i.quantity, p.rowid"),
                {branch_or_default(branch_uuid), DEFAULT_LOW_STOCK_ALERT});
    QList<Product> out;
    for (const db::Row& r : rows) out.append(Product::from_row(r));
    return out;
}

QList<QVariantMap> get_stock_movements(const MovementFilter& f) {
    QString sql = QStringLiteral(
        "SELECT m.*, p.name_ar AS product_name FROM stock_movements m"
        " LEFT JOIN products p ON p.uuid = m.product_uuid WHERE m.is_deleted = 0");
    QVariantList params;
    // With no branch given and no session branch, movements from every branch are returned.
    const QString branch = branch_or_session(f.branch_uuid);
    if (!branch.isEmpty()) {
        sql += QStringLiteral(" AND m.branch_uuid = ?");
        params << branch;
    }
    if (!f.product_uuid.isEmpty()) {
        sql += QStringLiteral(" AND m.product_uuid = ?");
        params << f.product_uuid;
    }
    sql += QStringLiteral(" ORDER BY m.created_at DESC, m.rowid DESC LIMIT ?");
    // A negative limit is clamped to 0, which returns no rows.
    params << qMax(f.limit, 0);
    db::Conn c = db::get_connection();
    QList<QVariantMap> out;
    for (const db::Row& r : c.query(sql, params)) out.append(r.to_map());
    return out;
}

}  // namespace inventory
