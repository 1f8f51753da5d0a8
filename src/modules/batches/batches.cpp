/*
 * Keeps lot records beside each product's stock row. Lots are added, edited and soft-deleted in
 * transactions behind a manager check, listed first-expiring-first, and summed in fixed point to
 * split a product's stock into batched and loose parts. During a sale, allocate expands a recipe
 * to its stocked leaves, and draw takes each leaf from unexpired lots in that order, writing one
 * sale_item_batches row per lot touched. restore reads those rows newest first and hands
 * quantities back to the same lots. Both run on the caller's connection without a transaction of
 * their own, and install_hooks wires them into the receiving, sale and return hooks.
 */
#include "modules/batches/batches.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/inventory/hooks.h"
#include "modules/inventory/internal.h"
#include "modules/pos/return_hooks.h"
#include "modules/pos/sale_hooks.h"
#include "modules/pos/stored_sale.h"

#include <QDate>
#include <QHash>

#include <algorithm>

namespace batches {
namespace {

using inventory::detail::branch_or_default;
using inventory::detail::branch_or_session;
using inventory::detail::checked_date;
using inventory::detail::row_exists;

// Role name passed to require_role by add_batch, update_batch and delete_batch.
const QString kManager = QStringLiteral("manager");

// First-expiring first: lots without a date last, then by date, then by when
// they came and by uuid, so the order never depends on how SQLite reads.
const QString kFefo =
    QStringLiteral(" ORDER BY (coalesce(expiry_date, '') = ''), expiry_date, received_at, uuid");

// Expiry dates are compared with this as text, which matches date order because both sides are
// zero-padded yyyy-MM-dd.
QString today() { return clock_::today_local().toString(QStringLiteral("yyyy-MM-dd")); }

QString msg_batch_missing() { return QStringLiteral("الدفعة غير موجودة / The lot does not exist"); }

QString msg_negative_cost() {
    return QStringLiteral("التكلفة لا تكون سالبة / A cost cannot be negative");
}

QString msg_expired_only(const QString& name) {
    return QStringLiteral(
               "لا تُباع الدفعات المنتهية الصلاحية: الصالح من \"%1\" لا يكفي / Expired lots are"
               " not sold: not enough of \"%1\" is within its date")
        .arg(name);
}

QString msg_too_deep() {
    return QStringLiteral("وصفة متداخلة بعمق غير مدعوم / Recipes are nested too deeply");
}

// The product's stock row without a variant, i.e. the whole total, batched and loose together; a
// product with no such row counts as Qty(), zero.
Qty base_stock(db::Conn& c, const QString& product_uuid, const QString& branch_uuid) {
    const auto r =
        c.query_one(QStringLiteral("SELECT quantity FROM inventory WHERE product_uuid = ?"
                                   " AND branch_uuid = ? AND variant_uuid IS NULL"),
                    {product_uuid, branch_uuid});
    return r ? rowread::qty(*r, QStringLiteral("quantity")) : Qty();
}

// Prefers the Arabic name when it is not empty, and falls back to the uuid when the product row is
// gone, so the refusal message still names something.
QString product_name(db::Conn& c, const QString& product_uuid) {
    const auto r = c.query_one(QStringLiteral("SELECT name, name_ar FROM products WHERE uuid = ?"),
                               {product_uuid});
    if (!r) return product_uuid;
    return r->text(1).isEmpty() ? r->text(0) : r->text(1);
}

// The lots one product draws on for `quantity`: itself, or the leaves of
// its recipe (a dish of dishes walks down to what is stocked).
void leaves(db::Conn& c, const QString& product_uuid, Qty quantity, int depth,
            QList<inventory::hooks::Ingredient>& out) {
    // Called with depth 0 and one more per nesting level, so a recipe that contains itself stops
    // here with an error instead of recursing without end.
    if (depth > inventory::hooks::MAX_RECIPE_DEPTH) throw AppError(msg_too_deep());
    const auto ingredients = inventory::hooks::expand(c, product_uuid, quantity);
    // A product whose recipe expands to nothing is itself stocked and becomes a leaf with the full
    // quantity; an ingredient reached twice is appended twice and drawn twice.
    if (ingredients.isEmpty()) {
        out.append({product_uuid, quantity});
        return;
    }
    for (const auto& ing : ingredients) leaves(c, ing.product_uuid, ing.quantity, depth + 1, out);
}

// Snapshot of one product_batches row, read before any of this drawing's updates.
struct Lot {
    QString uuid;
    Qty quantity;
    QString expiry_date;
};

// Takes one stocked product's quantity from its lots. Example of the refusal below: expired lots
// hold 4, valid lots leave 2 uncovered, and the stock row now reads 3; since 3 < 4, part of those
// 2 must have been expired goods, so the sale is refused. Had the row read 6, the 2 count as loose
// stock.
QList<Taking> draw(db::Conn& c, const QString& sale_item_uuid, const QString& product_uuid,
                   Qty quantity, const QString& branch_uuid) {
    QList<Lot> lots;
    {
        // Only live lots with something left, in kFefo order, so lots without a date are tried
        // last.
        db::Stmt s = c.prepare(QStringLiteral("SELECT uuid, quantity, expiry_date FROM"
                                              " product_batches WHERE product_uuid = ?"
                                              " AND branch_uuid = ? AND is_deleted = 0"
                                              " AND quantity > 0") +
                               kFefo);
        s.bind_all(QVariantList{product_uuid, branch_uuid});
        while (s.step()) {
            const db::Row r = s.row();
            lots.append({r.text(0), rowread::qty(r, QStringLiteral("quantity")), r.text(2)});
        }
    }
    // With no lots there is nothing to record and no expiry check: the whole quantity is left to
    // the loose stock.
    if (lots.isEmpty()) return {};

    const QString now = db::now_iso();
    const QString day = today();
    QList<Taking> taken;
    Qty remaining = quantity;
    Qty expired_left;
    for (const Lot& lot : lots) {
        // Strict comparison: a lot whose expiry date is today is still sold.
        if (!lot.expiry_date.isEmpty() && lot.expiry_date < day) {
            expired_left += lot.quantity;
            continue;
        }
        // Does not break once covered, so every expired lot later in the order is still added to
        // expired_left for the check below.
        if (remaining <= Qty()) continue;
        // Example: lots holding 3 and 10, quantity 5: take 3 (lot left at 0), then 2 (lot left at
        // 8), remaining 0.
        const Qty take = std::min(lot.quantity, remaining);
        // Computed in fixed point under the sale's write lock: REAL
        // arithmetic in SQL would drift over many small drawings.
        c.exec(QStringLiteral("UPDATE product_batches SET quantity = ?, updated_at = ?"
                              " WHERE uuid = ?"),
               {(lot.quantity - take).to_double(), now, lot.uuid});
        // One record per lot touched; restore and sales_containing read these rows back.
        c.exec(QStringLiteral("INSERT INTO sale_item_batches (uuid, sale_item_uuid, batch_uuid,"
                              " quantity, created_at) VALUES (?, ?, ?, ?, ?)"),
               {db::new_uuid(), sale_item_uuid, lot.uuid, take.to_double(), now});
        taken.append({lot.uuid, take});
        remaining -= take;
    }
    // What no valid lot covered comes from the loose stock. The sale's stock
    // has already left the row, so the row must still hold the expired lots:
    // when it does not, the goods handed over were expired ones.
    if (remaining > Qty() && expired_left > Qty() &&
        base_stock(c, product_uuid, branch_uuid) < expired_left)
        throw AppError(msg_expired_only(product_name(c, product_uuid)));
    // Only what lots supplied is returned; the loose part appears in no Taking.
    return taken;
}

// Expands the product to its stocked leaves, draws each leaf with a positive quantity, and
// concatenates the takings in leaf order.
QList<Taking> allocate(db::Conn& c, const QString& sale_item_uuid, const QString& product_uuid,
                       Qty quantity, const QString& branch_uuid) {
    QList<inventory::hooks::Ingredient> goods;
    leaves(c, product_uuid, quantity, 0, goods);
    QList<Taking> out;
    for (const auto& g : goods)
        if (g.quantity > Qty())
            out += draw(c, sale_item_uuid, g.product_uuid, g.quantity, branch_uuid);
    return out;
}

// One drawing record joined to its lot, carrying the lot's product so restore can tell a dish's
// drawings from a plain line's.
struct Drawing {
    QString uuid;
    QString batch_uuid;
    Qty quantity;
    QString product_uuid;  // the lot's product
};

struct LineFacts {
    QString product_uuid;
    Qty quantity;
    QString sale_uuid;
    QString sale_number;
};

// Inner join: empty when either the line or its sale is gone.
std::optional<LineFacts> line_facts(db::Conn& c, const QString& sale_item_uuid) {
    const auto r = c.query_one(
        QStringLiteral("SELECT si.product_uuid, si.quantity, si.sale_uuid, s.sale_number"
                       " FROM sale_items si JOIN sales s ON s.uuid = si.sale_uuid"
                       " WHERE si.uuid = ?"),
        {sale_item_uuid});
    if (!r) return std::nullopt;
    return LineFacts{r->text(0), rowread::qty(*r, QStringLiteral("quantity")), r->text(2),
                     r->text(3)};
}

// How much of each ingredient `quantity` of the dish took: the line's share
// of what the sale (and its edits) moved, so a recipe changed since the sale
// changes nothing. Today's recipe answers only for a sale whose movements
// cannot be read back line by line.
QHash<QString, Qty> ingredient_amounts(db::Conn& c, const LineFacts& facts,
                                       const QString& sale_item_uuid, Qty quantity) {
    QHash<QString, Qty> out;
    // Example: a line sold 4 dishes whose draws took 2 of an ingredient; returning 1 dish gives
    // back 2 × 1 / 4 = 0.5. Draws on a variant are left out.
    for (const pos::SoldLine& line : pos::_sold_lines(c, facts.sale_uuid, facts.sale_number)) {
        if (line.uuid != sale_item_uuid) continue;
        if (line.by_draws && line.quantity > Qty()) {
            for (const pos::LineDraw& d : line.draws)
                if (d.variant_uuid.isEmpty())
                    out[d.product_uuid] += d.taken.mul_div(quantity, line.quantity);
            return out;
        }
        // The line exists but its movements are not readable line by line, or its quantity is
        // zero: fall through to today's recipe, as for a line that is not found.
        break;
    }
    QList<inventory::hooks::Ingredient> goods;
    leaves(c, facts.product_uuid, quantity, 0, goods);
    for (const auto& g : goods) out[g.product_uuid] += g.quantity;
    return out;
}

// Walks the line's drawings newest first and gives each its share of the wanted amount per product
// until that amount is used up.
void restore(db::Conn& c, const QString& sale_item_uuid, Qty quantity) {
    QList<Drawing> drawings;
    {
        db::Stmt s = c.prepare(QStringLiteral(
            "SELECT d.uuid, d.batch_uuid, d.quantity, b.product_uuid FROM sale_item_batches d"
            " JOIN product_batches b ON b.uuid = d.batch_uuid WHERE d.sale_item_uuid = ?"
            " AND d.quantity > 0 ORDER BY d.created_at DESC, d.uuid DESC"));
        s.bind(1, sale_item_uuid);
        while (s.step()) {
            const db::Row r = s.row();
            drawings.append(
                {r.text(0), r.text(1), rowread::qty(r, QStringLiteral("quantity")), r.text(3)});
        }
    }
    // A line that drew on no lot, or whose drawings are all fully given back, returns nothing to
    // lots.
    if (drawings.isEmpty()) return;
    const auto facts = line_facts(c, sale_item_uuid);
    if (!facts) return;

    // A line drew on its own product's lots, or (a dish) on its ingredients'.
    const bool own = std::all_of(drawings.cbegin(), drawings.cend(), [&](const Drawing& d) {
        return d.product_uuid == facts->product_uuid;
    });
    QHash<QString, Qty> wanted;
    if (own)
        wanted.insert(facts->product_uuid, quantity);
    else
        wanted = ingredient_amounts(c, *facts, sale_item_uuid, quantity);

    const QString now = db::now_iso();
    for (const Drawing& d : drawings) {
        // operator[] inserts zero for a product not wanted, so drawings of such products are
        // skipped.
        Qty& left = wanted[d.product_uuid];
        if (left <= Qty()) continue;
        // Example: returning 5 against drawings (newest first) of 2 and 10: 2 goes back to the
        // first (record left at 0), 3 to the second (record left at 7).
        const Qty back = std::min(d.quantity, left);
        // Reads the lot's present quantity and adds in fixed point. A lot row that no longer
        // exists is skipped; a soft-deleted one is still refilled, as this query does not filter
        // is_deleted.
        const auto lot = c.query_one(
            QStringLiteral("SELECT quantity FROM product_batches WHERE uuid = ?"), {d.batch_uuid});
        if (!lot) continue;
        c.exec(QStringLiteral("UPDATE product_batches SET quantity = ?, updated_at = ?"
                              " WHERE uuid = ?"),
               {(rowread::qty(*lot, QStringLiteral("quantity")) + back).to_double(), now,
                d.batch_uuid});
        // Lowering the record keeps a later return from giving the same units back twice, and
        // drops them from what sales_containing counts as still out.
        c.exec(QStringLiteral("UPDATE sale_item_batches SET quantity = ? WHERE uuid = ?"),
               {(d.quantity - back).to_double(), d.uuid});
        left -= back;
    }
}

// Zero is refused as well as negatives.
void check_quantity(Qty quantity) {
    if (quantity <= Qty()) throw AppError(inventory::detail::msg_quantity_above_zero());
}

// Zero cost is allowed; only a negative one is refused.
void check_cost(Money cost) {
    if (cost < Money()) throw AppError(msg_negative_cost());
}

// The hook the receiving service calls with the lot of a delivery.
QString add_from_receiving(db::Conn& c, const inventory::hooks::NewBatch& b) {
    // Notes are not passed, so a lot recorded on receiving starts with empty notes.
    return _add_batch(c, b.product_uuid, b.quantity,
                      {.expiry_date = b.expiry_date,
                       .batch_no = b.batch_no,
                       .cost = b.cost,
                       .production_date = b.production_date,
                       .branch_uuid = b.branch_uuid});
}

}  // namespace

// Reads columns by name, so it also works on joined rows with extra columns, as in near_expiry.
Batch Batch::from_row(const db::Row& r) {
    Batch b;
    b.uuid = r.text(QStringLiteral("uuid"));
    b.product_uuid = r.text(QStringLiteral("product_uuid"));
    b.branch_uuid = r.text(QStringLiteral("branch_uuid"));
    b.batch_no = r.text(QStringLiteral("batch_no"));
    b.expiry_date = r.text(QStringLiteral("expiry_date"));
    b.production_date = r.text(QStringLiteral("production_date"));
    b.quantity = rowread::qty(r, QStringLiteral("quantity"));
    b.cost = rowread::money(r, QStringLiteral("cost"));
    b.received_at = r.text(QStringLiteral("received_at"));
    b.notes = r.text(QStringLiteral("notes"));
    b.created_at = r.text(QStringLiteral("created_at"));
    b.updated_at = r.text(QStringLiteral("updated_at"));
    return b;
}

// An empty expiry date never expires.
bool Batch::expired_on(const QString& day) const {
    return !expiry_date.isEmpty() && expiry_date < day;
}

bool enabled() { return get_settings()->cap_batches; }

// An empty branch is resolved by branch_or_default before the query.
QList<Batch> list_batches(const QString& product_uuid, const QString& branch_uuid,
                          bool include_empty) {
    QString sql = QStringLiteral(
        "SELECT * FROM product_batches WHERE product_uuid = ? AND branch_uuid = ?"
        " AND is_deleted = 0");
    if (!include_empty) sql += QStringLiteral(" AND quantity > 0");
    db::Conn c = db::get_connection();
    QList<Batch> out;
    for (const db::Row& r : c.query(sql + kFefo, {product_uuid, branch_or_default(branch_uuid)}))
        out.append(Batch::from_row(r));
    return out;
}

// Counts empty lots too, which add nothing to the sum.
Qty batched_quantity(const QString& product_uuid, const QString& branch_uuid) {
    db::Conn c = db::get_connection();
    Qty sum;
    // Summed in fixed point: a REAL sum in SQL drifts.
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT quantity FROM product_batches WHERE product_uuid = ?"
                                " AND branch_uuid = ? AND is_deleted = 0"),
                 {product_uuid, branch_or_default(branch_uuid)}))
        sum += rowread::qty(r, QStringLiteral("quantity"));
    return sum;
}

// The first connection goes out of scope before batched_quantity opens its own. The result is
// clamped: stock 10 with lots holding 12 gives 0, not -2.
Qty unbatched_quantity(const QString& product_uuid, const QString& branch_uuid) {
    const QString branch = branch_or_default(branch_uuid);
    Qty stock;
    {
        db::Conn c = db::get_connection();
        stock = base_stock(c, product_uuid, branch);
    }
    return std::max(Qty(), stock - batched_quantity(product_uuid, branch));
}

// Validates in order (quantity, cost, dates, product, branch) and then inserts. It checks no role
// and opens no transaction, so it joins the caller's. The stock row is not touched.
QString _add_batch(db::Conn& c, const QString& product_uuid, Qty quantity, const BatchFields& f) {
    check_quantity(quantity);
    check_cost(f.cost);
    const QString expiry = checked_date(f.expiry_date);
    const QString production = checked_date(f.production_date);
    const QString branch = branch_or_default(f.branch_uuid);
    // The product must exist and not be soft-deleted.
    if (!c.query_one(QStringLiteral("SELECT 1 FROM products WHERE uuid = ? AND is_deleted = 0"),
                     {product_uuid}))
        throw AppError(inventory::detail::msg_product_missing());
    if (!row_exists(c, "branches", branch)) throw AppError(inventory::detail::msg_branch_missing());
    const QString uuid = db::new_uuid();
    const QString now = db::now_iso();
    c.exec(QStringLiteral("INSERT INTO product_batches (uuid, product_uuid, branch_uuid, batch_no,"
                          " expiry_date, production_date, quantity, cost, received_at, notes,"
                          " is_deleted, created_at, updated_at)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
           {uuid, product_uuid, branch, f.batch_no.trimmed(), db::fk(expiry), db::fk(production),
            quantity.to_double(), f.cost.to_double(), now, f.notes, now, now});
    return uuid;
}

QString add_batch(const QString& product_uuid, Qty quantity, const BatchFields& fields) {
    session().require_role(kManager);
    return db::transaction(
        [&](db::Conn& c) { return _add_batch(c, product_uuid, quantity, fields); });
}

// Builds the SET clause only from the fields given, pushing each parameter in placeholder order;
// updated_at and then the uuid for WHERE go last. A new quantity changes only the lot, never the
// stock row, and 0 is allowed here although add refuses it.
void update_batch(const QString& uuid, const BatchChanges& ch) {
    session().require_role(kManager);
    QStringList sets;
    QVariantList params;
    if (ch.batch_no) {
        sets << QStringLiteral("batch_no = ?");
        params << ch.batch_no->trimmed();
    }
    if (ch.expiry_date) {
        sets << QStringLiteral("expiry_date = ?");
        params << db::fk(checked_date(*ch.expiry_date));
    }
    if (ch.production_date) {
        sets << QStringLiteral("production_date = ?");
        params << db::fk(checked_date(*ch.production_date));
    }
    if (ch.quantity) {
        if (*ch.quantity < Qty())
            throw AppError(QStringLiteral("الكمية لا تكون سالبة / A quantity cannot be negative"));
        sets << QStringLiteral("quantity = ?");
        params << ch.quantity->to_double();
    }
    if (ch.cost) {
        check_cost(*ch.cost);
        sets << QStringLiteral("cost = ?");
        params << ch.cost->to_double();
    }
    if (ch.notes) {
        sets << QStringLiteral("notes = ?");
        params << *ch.notes;
    }
    // With no field given, it returns before touching the database, so even an unknown uuid raises
    // no error.
    if (sets.isEmpty()) return;
    sets << QStringLiteral("updated_at = ?");
    params << db::now_iso() << uuid;
    db::transaction([&](db::Conn& c) {
        // The changed-row count must be exactly 1; an unknown or soft-deleted lot changes none.
        if (c.exec(QStringLiteral("UPDATE product_batches SET ") + sets.join(QStringLiteral(", ")) +
                       QStringLiteral(" WHERE uuid = ? AND is_deleted = 0"),
                   params) != 1)
            throw AppError(msg_batch_missing());
    });
}

// Deleting a lot that is already deleted is refused. Its drawing records keep pointing at it, so
// restore can still refill it.
void delete_batch(const QString& uuid) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        if (c.exec(QStringLiteral("UPDATE product_batches SET is_deleted = 1, updated_at = ?"
                                  " WHERE uuid = ? AND is_deleted = 0"),
                   {db::now_iso(), uuid}) != 1)
            throw AppError(msg_batch_missing());
    });
}

QList<Taking> allocate_for_sale(db::Conn& c, const QString& sale_item_uuid,
                                const QString& product_uuid, Qty quantity,
                                const QString& branch_uuid) {
    // A zero or negative quantity records nothing, even with batches on.
    if (!enabled() || quantity <= Qty()) return {};
    return allocate(c, sale_item_uuid, product_uuid, quantity, branch_uuid);
}

void restore_for_return(db::Conn& c, const QString& sale_item_uuid, Qty quantity) {
    if (!enabled() || quantity <= Qty()) return;
    restore(c, sale_item_uuid, quantity);
}

// Matches lots expiring on or before today plus days. With days = 30, a lot expiring in 30 days is
// listed with days_left 30; one expiring in 31 days is not.
QList<ExpiringLot> near_expiry(int days, const QString& branch_uuid, bool include_expired) {
    const QDate day = clock_::today_local();
    const QString day_text = day.toString(QStringLiteral("yyyy-MM-dd"));
    QString sql = QStringLiteral(
        "SELECT b.*, p.name AS product_name, p.name_ar AS product_name_ar"
        " FROM product_batches b JOIN products p ON p.uuid = b.product_uuid"
        " WHERE b.is_deleted = 0 AND p.is_deleted = 0 AND b.quantity > 0"
        " AND b.expiry_date IS NOT NULL AND b.expiry_date != '' AND b.expiry_date <= :limit");
    db::Named params{
        {QStringLiteral(":limit"), day.addDays(days).toString(QStringLiteral("yyyy-MM-dd"))}};
    // When branch_or_session gives an empty branch, no branch filter is added and every branch is
    // listed.
    const QString branch = branch_or_session(branch_uuid);
    if (!branch.isEmpty()) {
        sql += QStringLiteral(" AND b.branch_uuid = :branch");
        params.insert(QStringLiteral(":branch"), branch);
    }
    // Keeps lots expiring today, which are still sellable, and drops those dated before today.
    if (!include_expired) {
        sql += QStringLiteral(" AND b.expiry_date >= :today");
        params.insert(QStringLiteral(":today"), day_text);
    }
    sql += QStringLiteral(
        " ORDER BY b.expiry_date, coalesce(nullif(p.name_ar, ''), p.name), p.name, b.uuid");
    db::Conn c = db::get_connection();
    QList<ExpiringLot> out;
    for (const db::Row& r : c.query(sql, params)) {
        ExpiringLot e;
        e.batch = Batch::from_row(r);
        e.name = r.text(QStringLiteral("product_name"));
        e.name_ar = r.text(QStringLiteral("product_name_ar"));
        // Parses only the first ten characters; an unreadable date yields days_left 0.
        const QDate expiry = QDate::fromString(e.batch.expiry_date.left(10), Qt::ISODate);
        e.days_left = expiry.isValid() ? static_cast<int>(day.daysTo(expiry)) : 0;
        out.append(e);
    }
    return out;
}

// Merges the drawings of the same sale line into one entry, through by_line mapping the line uuid
// to its index in out. For example, a dish drawing the lot twice shows once with the summed
// quantity. Fully returned drawings (quantity 0) are left out.
QList<LotSale> sales_containing(const QString& batch_uuid) {
    db::Conn c = db::get_connection();
    QList<LotSale> out;
    QHash<QString, int> by_line;
    for (const db::Row& r :
         c.query(QStringLiteral(
                     "SELECT s.uuid, s.sale_number, s.created_at, s.status, s.customer_uuid,"
                     " cu.name AS customer_name, si.product_name, si.uuid AS line_uuid, d.quantity"
                     " FROM sale_item_batches d JOIN sale_items si ON si.uuid = d.sale_item_uuid"
                     " JOIN sales s ON s.uuid = si.sale_uuid"
                     " LEFT JOIN customers cu ON cu.uuid = s.customer_uuid"
                     " WHERE d.batch_uuid = ? AND d.quantity > 0"
                     " ORDER BY s.created_at DESC, s.rowid DESC, si.rowid"),
                 {batch_uuid})) {
        const Qty quantity = rowread::qty(r, QStringLiteral("quantity"));
        const QString line = r.text(QStringLiteral("line_uuid"));
        if (const auto it = by_line.constFind(line); it != by_line.cend()) {
            out[*it].quantity += quantity;
            continue;
        }
        by_line.insert(line, static_cast<int>(out.size()));
        out.append({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4),
                    r.text(QStringLiteral("customer_name")), r.text(QStringLiteral("product_name")),
                    quantity});
    }
    return out;
}

void install_hooks() {
    inventory::hooks::set_add_batch(&add_from_receiving);
    pos::hooks::set_batch_allocate(
        [](db::Conn& c, const QString& item, const QString& product, Qty quantity,
           const QString& branch) { allocate_for_sale(c, item, product, quantity, branch); });
    pos::hooks::set_batch_restore(&restore_for_return);
}

}  // namespace batches
