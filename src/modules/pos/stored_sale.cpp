/*
 * Reads a stored sale back inside the caller's transaction and moves stock for the documents that
 * follow it. _stored_sale gathers the head and sums its payments and returns. _sold_lines loads
 * the lines and, when draws are asked for, uses Cutter to cut the sale's own stock movements into
 * one run per line; it then adds the edit movements found through the line's note, giving each
 * line its LineDraw list. _give_back and _take_more move stock per draw in proportion to the
 * quantities, or hand the line to the stock service when the cut failed.
 */
#include "modules/pos/stored_sale.h"

#include "core/errors.h"
#include "core/settings/settings.h"
#include "modules/inventory/hooks.h"
#include "modules/inventory/internal.h"
#include "modules/pos/sale.h"
#include "modules/pos/sale_hooks.h"

#include <algorithm>

namespace pos {
namespace {

// One stock_movements row; row_key names the stock row by product and variant, without the branch.
struct Movement {
    QString product_uuid;
    QString variant_uuid;
    QString branch_uuid;
    Qty quantity;  // signed: out of stock is negative

    QString row_key() const { return product_uuid + QLatin1Char('|') + variant_uuid; }
};

// Cuts the sale's own movements into one run per line (see the header). The
// search backtracks, but a sale has few lines and each choice is checked
// against the next movement, so it ends at once on every real sale; the step
// budget only stops it on nonsense.
class Cutter {
public:
    // Holds references to the three lists, so they must outlive the Cutter; runs_ gets one entry
    // per line.
    Cutter(const QList<SoldLine>& lines, const QList<Movement>& moves, const QList<int>& hints)
        : lines_(lines), moves_(moves), hints_(hints), runs_(lines.size()) {}

    // Succeeds only when every line has a run and together the runs use up every movement, in
    // order.
    bool cut() { return from(0, 0); }
    // [first, first + count) of the moves, per line.
    const QList<std::pair<int, int>>& runs() const { return runs_; }

private:
    // The mark for a line that took its own row. An ingredient shape is made of row keys that each
    // contain '|', so it can never equal "=".
    static QString direct() { return QStringLiteral("="); }

    QString line_key(const SoldLine& l) const {
        return l.product_uuid + QLatin1Char('|') + l.variant_uuid;
    }

    bool direct_at(const SoldLine& l, int k) const {
        return k < moves_.size() && moves_[k].product_uuid == l.product_uuid &&
               moves_[k].variant_uuid == l.variant_uuid;
    }

    // The run [k, k + n) as the text that every line of the same product must
    // repeat; empty when the run may not belong to the line (it names the
    // line's own product: a dish never takes itself).
    std::optional<QString> run_shape(const SoldLine& l, int k, int n) const {
        QStringList keys;
        // A dish with flour and sugar movements gives the shape "flour|;sugar|"; a zero-length run
        // gives "".
        for (int j = k; j < k + n; ++j) {
            if (moves_[j].product_uuid == l.product_uuid) return std::nullopt;
            keys << moves_[j].row_key();
        }
        return keys.join(QLatin1Char(';'));
    }

    bool take(int i, int k, int n, const QString& shape) {
        const QString key = line_key(lines_[i]);
        // Only the first line of a product records the shape. The shape is removed again on
        // backtracking, so a later try can record a different one.
        const bool fresh = !shapes_.contains(key);
        if (fresh) shapes_.insert(key, shape);
        runs_[i] = {k, n};
        if (from(i + 1, k + n)) return true;
        if (fresh) shapes_.remove(key);
        return false;
    }

    bool from(int i, int k) {
        // The budget is shared by the whole search; once it is spent every branch fails, cut()
        // returns false, and the lines fall back to the catalogue walk.
        if (--budget_ < 0) return false;
        if (i == lines_.size()) return k == moves_.size();
        const SoldLine& l = lines_[i];
        const int left = static_cast<int>(moves_.size()) - k;
        if (const auto known = shapes_.constFind(line_key(l)); known != shapes_.cend()) {
            // Another line of the same product already chose: this one took the same.
            if (*known == direct()) return direct_at(l, k) && take(i, k, 1, direct());
            // The run length is the number of ';' plus one: "a|;b|" means 2 movements, and the
            // empty shape means 0.
            const int n = known->isEmpty() ? 0 : static_cast<int>(known->count(u';')) + 1;
            if (n > left) return false;
            const auto shape = run_shape(l, k, n);
            return shape && *shape == *known && take(i, k, n, *shape);
        }
        // A line whose own product and variant head the next movement is tried first as a single
        // direct movement.
        if (direct_at(l, k) && take(i, k, 1, direct())) return true;
        // A variant is taken from its own row by one movement, or not at all.
        if (!l.variant_uuid.isEmpty()) return take(i, k, 0, QString());
        // A dish's run ends before the next movement of the dish itself.
        int longest = 0;
        while (longest < left && moves_[k + longest].product_uuid != l.product_uuid) ++longest;
        // Today's recipe is only a first guess at the run's length.
        QList<int> sizes;
        // The recipe's current size is tried first when it fits; then every other length from 0 up
        // to longest.
        if (hints_[i] > 0 && hints_[i] <= longest) sizes << hints_[i];
        for (int n = 0; n <= longest; ++n)
            if (n != hints_[i]) sizes << n;
        for (const int n : sizes)
            if (take(i, k, n, *run_shape(l, k, n))) return true;
        return false;
    }

    const QList<SoldLine>& lines_;
    const QList<Movement>& moves_;
    const QList<int>& hints_;
    QList<std::pair<int, int>> runs_;
    QHash<QString, QString> shapes_;
    int budget_ = 20000;
};

// Adds `m` (out of stock is negative) to the draw of its row.
void add_to_draws(QList<LineDraw>& draws, const Movement& m) {
    // Movements of the same product, variant and branch merge into one draw. The sign is flipped:
    // a sale movement of -3 gives taken 3, and a later +1 edit brings it down to 2.
    for (LineDraw& d : draws) {
        if (d.product_uuid == m.product_uuid && d.variant_uuid == m.variant_uuid &&
            d.branch_uuid == m.branch_uuid) {
            d.taken -= m.quantity;
            return;
        }
    }
    draws.append({m.product_uuid, m.variant_uuid, m.branch_uuid, -m.quantity});
}

// What the line holds out of `draw` for `units` of its units.
Qty share(const LineDraw& draw, const SoldLine& line, Qty units) {
    // A zero or negative line quantity holds nothing, which also keeps mul_div from dividing by
    // zero.
    if (line.quantity <= Qty()) return Qty();
    // Taken scaled to the units: with 6 flour drawn for 3 units, 1 unit holds 2.
    return draw.taken.mul_div(units, line.quantity);
}

Qty row_stock(db::Conn& c, const QString& product, const QString& variant, const QString& branch) {
    const auto r =
        c.query_one(QStringLiteral("SELECT quantity FROM inventory WHERE product_uuid = ?"
                                   " AND branch_uuid = ? AND variant_uuid IS ?"),
                    {product, branch, db::fk(variant)});
    // A missing row counts as zero stock.
    return r ? rowread::qty(*r, QStringLiteral("quantity")) : Qty();
}

void check_line_change(Qty from, Qty to) {
    if (from < Qty() || to < Qty()) throw AppError(inventory::detail::msg_quantity_above_zero());
}

}  // namespace

// A total of 100 with 30 paid in points gives 70; points above the total give 0.
Money StoredSale::money_received() const { return std::max(Money(), total - paid_by_points); }

std::optional<StoredSale> _stored_sale(db::Conn& c, const QString& sale_uuid) {
    const auto r = c.query_one(QStringLiteral("SELECT * FROM sales WHERE uuid = ?"), {sale_uuid});
    if (!r) return std::nullopt;
    StoredSale s;
    s.uuid = sale_uuid;
    s.number = r->text(QStringLiteral("sale_number"));
    s.branch_uuid = r->text(QStringLiteral("branch_uuid"));
    s.customer_uuid = r->text(QStringLiteral("customer_uuid"));
    // A null status reads as completed.
    s.status = r->text(QStringLiteral("status"), QString::fromLatin1(STATUS_COMPLETED));
    s.deleted = r->integer(QStringLiteral("is_deleted")) != 0;
    s.subtotal = rowread::money(*r, QStringLiteral("subtotal"));
    s.discount = rowread::money(*r, QStringLiteral("discount_amount"));
    s.tax = rowread::money(*r, QStringLiteral("tax_amount"));
    s.total = rowread::money(*r, QStringLiteral("total_amount"));
    s.points_earned = rowread::qty(*r, QStringLiteral("points_earned"));
    s.points_redeemed = rowread::qty(*r, QStringLiteral("points_redeemed"));
    // Summed in fixed point row by row: REAL sums in SQL drift.
    for (const db::Row& p : c.query(QStringLiteral("SELECT method, amount FROM payments"
                                                   " WHERE sale_uuid = ? AND is_deleted = 0"),
                                    {sale_uuid})) {
        const Money amount = rowread::money(p, QStringLiteral("amount"));
        // Column 0 is the method; payments by any other method add to neither sum.
        if (p.text(0) == QLatin1String(PAY_POINTS)) s.paid_by_points += amount;
        if (p.text(0) == QLatin1String(PAY_CREDIT)) s.paid_by_credit += amount;
    }
    for (const db::Row& ret : c.query(QStringLiteral("SELECT refund_amount, refund_method"
                                                     " FROM returns WHERE sale_uuid = ?"),
                                      {sale_uuid})) {
        const Money amount = rowread::money(ret, QStringLiteral("refund_amount"));
        // Every return row adds to refunded; those refunded to credit also add to
        // refunded_to_account.
        s.refunded += amount;
        if (ret.text(1) == QLatin1String(PAY_CREDIT)) s.refunded_to_account += amount;
    }
    return s;
}

QString _edit_note(const QString& sale_number, int position) {
    // The sale number and the line's 1-based position are placed in fixed Arabic text; _sold_lines
    // matches movement notes against exactly this string.
    return QStringLiteral("تعديل الفاتورة %1 — السطر %2").arg(sale_number).arg(position);
}

QList<SoldLine> _sold_lines(db::Conn& c, const QString& sale_uuid, const QString& sale_number,
                            bool with_draws) {
    QList<SoldLine> lines;
    int position = 0;
    // Deleted lines are read too, so the position counter matches the line's place in the original
    // sale.
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT * FROM sale_items WHERE sale_uuid = ? ORDER BY rowid"),
                 {sale_uuid})) {
        SoldLine l;
        l.uuid = r.text(QStringLiteral("uuid"));
        l.position = ++position;
        l.product_uuid = r.text(QStringLiteral("product_uuid"));
        l.variant_uuid = r.text(QStringLiteral("variant_uuid"));
        l.name = r.text(QStringLiteral("product_name"));
        l.quantity = rowread::qty(r, QStringLiteral("quantity"));
        l.unit_price = rowread::money(r, QStringLiteral("unit_price"));
        l.cost_price = rowread::money(r, QStringLiteral("cost_price"));
        l.subtotal = rowread::money(r, QStringLiteral("subtotal"));
        l.deleted = r.integer(QStringLiteral("is_deleted")) != 0;
        lines.append(l);
    }
    // Without lines, or when draws are not wanted, the movement query and the cut are skipped.
    if (lines.isEmpty() || !with_draws) return lines;

    QList<Movement> own;
    QHash<QString, QList<Movement>> edits;  // by note
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT product_uuid, variant_uuid, branch_uuid, quantity,"
                                " movement_type, reference_type, notes FROM stock_movements"
                                " WHERE reference_uuid = ? AND is_deleted = 0 ORDER BY rowid"),
                 {sale_uuid})) {
        const Movement m{r.text(0), r.text(1), r.text(2),
                         rowread::qty(r, QStringLiteral("quantity"))};
        const QString notes = r.text(6);
        // Movements without a note count as the sale's own only when they are sale movements
        // referencing a sale; those with a note are grouped by the exact note text.
        if (notes.isEmpty()) {
            if (r.text(4) == QLatin1String(inventory::MOV_SALE) &&
                r.text(5) == QLatin1String("sale"))
                own.append(m);
        } else {
            edits[notes].append(m);
        }
    }

    QList<int> hints;
    // A plain line's hint is the number of ingredients today's recipe expands to; a variant line's
    // hint is 1.
    for (const SoldLine& l : lines)
        hints << (l.variant_uuid.isEmpty()
                      ? static_cast<int>(
                            inventory::hooks::expand(c, l.product_uuid, l.quantity).size())
                      : 1);
    Cutter cutter(lines, own, hints);
    const bool cut = cutter.cut();
    for (int i = 0; i < lines.size(); ++i) {
        SoldLine& l = lines[i];
        // When the cut fails, every line moves by the catalogue walk and keeps an empty draws
        // list.
        if (!cut) {
            l.by_draws = false;
            continue;
        }
        const auto [first, n] = cutter.runs()[i];
        for (int j = first; j < first + n; ++j) add_to_draws(l.draws, own[j]);
        // Only edit movements whose note names this sale number and this line's position are added
        // to its draws.
        for (const Movement& m : edits.value(_edit_note(sale_number, l.position)))
            add_to_draws(l.draws, m);
    }
    return lines;
}

QHash<QString, Qty> _returned_quantities(db::Conn& c, const QString& sale_uuid) {
    QHash<QString, Qty> out;
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT sale_item_uuid, quantity FROM return_items"
                                " WHERE sale_item_uuid IN (SELECT uuid FROM"
                                "  sale_items WHERE sale_uuid = ?)"),
                 {sale_uuid}))
        out[r.text(0)] += rowread::qty(r, QStringLiteral("quantity"));
    return out;
}

void _give_back(db::Conn& c, const SoldLine& line, Qty from, Qty to, const QString& branch_uuid,
                const inventory::MovementRef& ref) {
    check_line_change(from, to);
    // Nothing is given back when to is not below from.
    if (from <= to) return;
    // Without draws: a variant goes back to its own row; anything else goes through the stock
    // service's return walk.
    if (!line.by_draws) {
        const Qty back = from - to;
        if (!line.variant_uuid.isEmpty())
            inventory::_delta(c, line.product_uuid, line.variant_uuid, branch_uuid, back,
                              QString::fromLatin1(inventory::MOV_RETURN), ref);
        else
            inventory::restore_stock_for_return(c, line.product_uuid, back, branch_uuid,
                                                ref.reference_uuid);
        return;
    }
    for (const LineDraw& d : line.draws) {
        // A line of 3 units that drew 6, going from 3 to 1, gives back share(3) - share(1) = 6 - 2
        // = 4.
        const Qty back = share(d, line, from) - share(d, line, to);
        if (back.is_zero()) continue;
        inventory::_delta(c, d.product_uuid, d.variant_uuid, d.branch_uuid, back,
                          QString::fromLatin1(inventory::MOV_RETURN), ref);
    }
}

void _take_more(db::Conn& c, const SoldLine& line, Qty from, Qty to, const QString& branch_uuid,
                const QString& sale_uuid, const QString& note) {
    check_line_change(from, to);
    // Nothing is taken when to is not above from.
    if (to <= from) return;
    if (!line.by_draws) {
        const Qty more = to - from;
        if (!line.variant_uuid.isEmpty())
            hooks::deduct_variant(c, line.variant_uuid, line.product_uuid, more, branch_uuid,
                                  sale_uuid);
        else
            inventory::deduct_stock_for_sale(c, line.product_uuid, more, branch_uuid, sale_uuid);
        // Lots are drawn as the sale draws them: per ingredient of a dish.
        if (inventory::hooks::batches_enabled()) {
            auto pairs = inventory::hooks::expand(c, line.product_uuid, more);
            // A product without a recipe expands to nothing, so its lots are drawn on the product
            // itself.
            if (pairs.isEmpty()) pairs.append({line.product_uuid, more});
            for (const auto& pair : pairs)
                hooks::allocate_batches(c, line.uuid, pair.product_uuid, pair.quantity,
                                        branch_uuid);
        }
        return;
    }
    // The setting is read once for all the draws of this call.
    const bool negative_ok = get_settings()->allow_negative_stock;
    for (const LineDraw& d : line.draws) {
        const Qty more = share(d, line, to) - share(d, line, from);
        // Rows that gain nothing at the new quantity are skipped.
        if (more <= Qty()) continue;
        const Qty current = row_stock(c, d.product_uuid, d.variant_uuid, d.branch_uuid);
        // The shortage is checked before the row is changed, so a refusal leaves that row as it
        // was.
        if (current < more && !negative_ok)
            throw AppError((d.variant_uuid.isEmpty()
                                ? QStringLiteral("المخزون غير كافٍ. المتوفر: ")
                                : QStringLiteral("المخزون غير كافٍ لهذا المتغيّر. المتوفر: ")) +
                           inventory::detail::plain_decimal(current));
        // The movement carries the caller's note; when that note is the line's _edit_note, a later
        // _sold_lines adds the movement to this line's draws.
        inventory::_delta(c, d.product_uuid, d.variant_uuid, d.branch_uuid, -more,
                          QString::fromLatin1(inventory::MOV_SALE),
                          {sale_uuid, QStringLiteral("sale"), note});
        // Lots are drawn per stock row drawn; allocate_batches does nothing while batches are off.
        hooks::allocate_batches(c, line.uuid, d.product_uuid, more, d.branch_uuid);
    }
}

}  // namespace pos
