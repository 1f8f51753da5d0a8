/*
 * Keeps recipe lines, each a product made with a quantity of an ingredient, in recipe_items and
 * derives costs and stock expansions from them. Edits need the manager role and run in a
 * transaction; add_ingredient walks the lines down from the ingredient and up from the dish to
 * refuse cycles and nesting deeper than MAX_RECIPE_DEPTH. unit_cost recurses through sub-recipes,
 * summing exact products in 128 bits. install_hooks hands expand to inventory, which then turns
 * one product's quantity into its direct ingredients' quantities.
 */
#include "modules/recipes/recipes.h"

#include "core/errors.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/inventory/internal.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace recipes {
namespace {

using inventory::hooks::MAX_RECIPE_DEPTH;

const QString kManager = QStringLiteral("manager");

QString msg_self() {
    return QStringLiteral(
        "الصنف لا يمكن أن يكون مكوّناً لنفسه / A product cannot be an ingredient of itself");
}

QString msg_cycle() {
    return QStringLiteral(
        "هذا المكوّن مصنوع من الطبق نفسه / That ingredient is itself made with this dish");
}

QString msg_too_deep() {
    return QStringLiteral(
               "لا تتداخل الوصفات بأكثر من %1 مستويات / Recipes cannot be nested more than %1"
               " levels deep")
        .arg(MAX_RECIPE_DEPTH);
}

// Runs a one-column query with a single parameter and returns that column as text, in query order.
QStringList column(db::Conn& c, const QString& sql, const QString& key) {
    QStringList out;
    for (const db::Row& r : c.query(sql, {key})) out << r.text(0);
    return out;
}

// Walks the recipe lines in one direction from `start`, at most `limit`
// levels, and answers how many levels the walk went (0: none) and whether it
// met `target` on the way. Stored data from before these checks may hold a
// cycle; the level limit ends the walk on it all the same.
struct Walk {
    int levels = 0;
    bool met = false;
};

// Breadth-first by level; QSet merges products reached twice on one level. Running to limit + 1
// lets a chain deeper than the limit report more levels than the limit: with limit 3, A→B→C→D→E
// from A reaches {B},{C},{D},{E} and reports 4.
Walk walk(db::Conn& c, const QString& sql, const QString& start, const QString& target, int limit) {
    Walk w;
    QStringList level{start};
    for (int depth = 1; depth <= limit + 1 && !level.isEmpty(); ++depth) {
        QSet<QString> next;
        for (const QString& p : std::as_const(level))
            for (const QString& q : column(c, sql, p)) {
                // Meeting the target does not stop the walk, so levels is still counted in full.
                if (q == target) w.met = true;
                next.insert(q);
            }
        // Stops at the first empty level; levels keeps the last depth that reached anything.
        if (next.isEmpty()) break;
        w.levels = depth;
        // Set order is unspecified, which is harmless since only the count and met are used.
        level = QStringList(next.cbegin(), next.cend());
    }
    return w;
}

// Neither query filters deleted products, so the walks also pass through deleted dishes and
// ingredients.
const QString kDown =
    QStringLiteral("SELECT ingredient_uuid FROM recipe_items WHERE product_uuid = ?");
const QString kUp =
    QStringLiteral("SELECT product_uuid FROM recipe_items WHERE ingredient_uuid = ?");

// The cost of one unit of the product: its recipe's when it has one, else its
// own cost; exact ten-thousandths × ten-thousandths summed before rounding.
Money unit_cost(db::Conn& c, const QString& product_uuid, int depth) {
    const auto own =
        c.query_one(QStringLiteral("SELECT cost FROM products WHERE uuid = ?"), {product_uuid});
    const Money own_cost = own ? rowread::money(*own, QStringLiteral("cost")) : Money();
    // Past the depth limit the product counts at its own cost, which also ends the recursion on a
    // stored cycle.
    if (depth > MAX_RECIPE_DEPTH) return own_cost;
    // Deleted ingredients are skipped; a recipe made only of deleted ingredients falls back to the
    // product's own cost.
    const db::Rows lines =
        c.query(QStringLiteral("SELECT r.ingredient_uuid, r.quantity FROM recipe_items r"
                               " JOIN products p ON p.uuid = r.ingredient_uuid"
                               " WHERE r.product_uuid = ? AND p.is_deleted = 0 ORDER BY r.rowid"),
                {product_uuid});
    if (lines.empty()) return own_cost;
    // Cost units times quantity units are summed exactly and rounded once at the end, so per-line
    // rounding does not add up.
    money_detail::i128 exact = 0;
    for (const db::Row& r : lines)
        exact += money_detail::i128(unit_cost(c, r.text(0), depth + 1).units()) *
                 rowread::qty(r, QStringLiteral("quantity")).units();
    return Money::from_units(money_detail::round_quotient(exact, 0, Qty::SCALE, 4));
}

// The name fields come from whichever product the query joined: the ingredient in ingredients, the
// dish in used_in.
RecipeLine line_of(const db::Row& r) {
    RecipeLine l;
    l.uuid = r.text(QStringLiteral("uuid"));
    l.product_uuid = r.text(QStringLiteral("product_uuid"));
    l.ingredient_uuid = r.text(QStringLiteral("ingredient_uuid"));
    l.quantity = rowread::qty(r, QStringLiteral("quantity"));
    l.notes = r.text(QStringLiteral("notes"));
    l.name = r.text(QStringLiteral("name"));
    l.name_ar = r.text(QStringLiteral("name_ar"));
    l.base_unit = r.text(QStringLiteral("base_unit"));
    return l;
}

// A deleted product counts as missing.
bool product_exists(db::Conn& c, const QString& uuid) {
    return c
        .query_one(QStringLiteral("SELECT 1 FROM products WHERE uuid = ? AND is_deleted = 0"),
                   {uuid})
        .has_value();
}

}  // namespace

bool enabled() { return get_settings()->cap_recipes; }

QList<RecipeLine> ingredients(const QString& product_uuid) {
    db::Conn c = db::get_connection();
    QList<RecipeLine> out;
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT r.*, p.name, p.name_ar, p.base_unit FROM recipe_items r"
                                " JOIN products p ON p.uuid = r.ingredient_uuid"
                                " WHERE r.product_uuid = ? AND p.is_deleted = 0"
                                " ORDER BY p.name_ar, p.name, r.rowid"),
                 {product_uuid})) {
        RecipeLine l = line_of(r);
        // Depth 1, since the dish itself is level 0 of the walk.
        l.cost = unit_cost(c, l.ingredient_uuid, 1);
        out.append(l);
    }
    return out;
}

bool has_recipe(const QString& product_uuid, db::Conn* c) {
    const QString sql = QStringLiteral("SELECT 1 FROM recipe_items WHERE product_uuid = ? LIMIT 1");
    // Reuses the caller's connection, so the check can run inside its transaction; otherwise it
    // opens its own.
    if (c) return c->query_one(sql, {product_uuid}).has_value();
    db::Conn own = db::get_connection();
    return own.query_one(sql, {product_uuid}).has_value();
}

QList<RecipeLine> used_in(const QString& ingredient_uuid) {
    db::Conn c = db::get_connection();
    QList<RecipeLine> out;
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT r.*, p.name, p.name_ar, p.base_unit FROM recipe_items r"
                                " JOIN products p ON p.uuid = r.product_uuid"
                                " WHERE r.ingredient_uuid = ? AND p.is_deleted = 0"
                                " ORDER BY p.name_ar, p.name, r.rowid"),
                 {ingredient_uuid}))
        out.append(line_of(r));
    return out;
}

Money recipe_cost(const QString& product_uuid) {
    db::Conn c = db::get_connection();
    // Without recipe lines this returns zero, not the product's own cost as unit_cost would.
    if (!has_recipe(product_uuid, &c)) return Money();
    return unit_cost(c, product_uuid, 0);
}

QString add_ingredient(const QString& product_uuid, const QString& ingredient_uuid, Qty quantity,
                       const QString& notes) {
    // The checks that need no database run before the role check and the transaction.
    if (product_uuid == ingredient_uuid) throw AppError(msg_self());
    if (quantity <= Qty()) throw AppError(inventory::detail::msg_quantity_above_zero());
    session().require_role(kManager);
    return db::transaction([&](db::Conn& c) {
        if (!product_exists(c, product_uuid) || !product_exists(c, ingredient_uuid))
            throw AppError(inventory::detail::msg_product_missing());
        // Under the write lock, so two people editing recipes at once cannot
        // close a cycle between them.
        const Walk below = walk(c, kDown, ingredient_uuid, product_uuid, MAX_RECIPE_DEPTH);
        if (below.met) throw AppError(msg_cycle());
        // An empty target only counts the levels above the dish.
        const Walk above = walk(c, kUp, product_uuid, QString(), MAX_RECIPE_DEPTH);
        // The deepest stocked good under the topmost dish: the levels above
        // this dish, this recipe's own level, and the levels under the ingredient.
        if (above.levels + 1 + below.levels > MAX_RECIPE_DEPTH) throw AppError(msg_too_deep());
        const QString now = db::now_iso();
        // Adding the same pair again updates its quantity and notes but keeps the first uuid,
        // which is why the uuid is read back afterwards.
        c.exec(QStringLiteral("INSERT INTO recipe_items (uuid, product_uuid, ingredient_uuid,"
                              " quantity, notes, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?)"
                              " ON CONFLICT (product_uuid, ingredient_uuid) DO UPDATE SET"
                              " quantity = excluded.quantity, notes = excluded.notes,"
                              " updated_at = excluded.updated_at"),
               {db::new_uuid(), product_uuid, ingredient_uuid, quantity.to_double(),
                notes.trimmed(), now, now});
        return c
            .scalar(QStringLiteral("SELECT uuid FROM recipe_items WHERE product_uuid = ?"
                                   " AND ingredient_uuid = ?"),
                    {product_uuid, ingredient_uuid})
            .toString();
    });
}

void remove_ingredient(const QString& item_uuid) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        // exec gives the rows removed; an unknown uuid removes 0 and is refused.
        if (c.exec(QStringLiteral("DELETE FROM recipe_items WHERE uuid = ?"), {item_uuid}) != 1)
            throw AppError(QStringLiteral("سطر الوصفة غير موجود / The recipe line does not exist"));
    });
}

void clear_recipe(const QString& product_uuid) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        // Clearing a product with no recipe removes nothing and raises nothing.
        c.exec(QStringLiteral("DELETE FROM recipe_items WHERE product_uuid = ?"), {product_uuid});
    });
}

QList<inventory::hooks::Ingredient> expand(const QString& product_uuid, Qty quantity, db::Conn* c) {
    // With recipes switched off, every product expands to no ingredients.
    if (!enabled()) return {};
    const auto read = [&](db::Conn& conn) {
        QList<inventory::hooks::Ingredient> out;
        for (const db::Row& r : conn.query(QStringLiteral("SELECT ingredient_uuid, quantity FROM"
                                                          " recipe_items WHERE product_uuid = ?"
                                                          " ORDER BY rowid"),
                                           {product_uuid}))
            out.append({r.text(0), rowread::qty(r, QStringLiteral("quantity")) * quantity});
        return out;
    };
    if (c) return read(*c);
    db::Conn own = db::get_connection();
    return read(own);
}

void install_hooks() {
    // Passes inventory's own connection, so the expansion reads inside the caller's transaction.
    inventory::hooks::set_recipe_expand([](db::Conn& c, const QString& product, Qty quantity) {
        return expand(product, quantity, &c);
    });
}

}  // namespace recipes
