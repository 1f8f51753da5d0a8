/*
 * Takes a delivery into stock: the quantity, serials and dates are checked before any transaction,
 * then one transaction re-checks the serials under the write lock, adjusts stock, updates the
 * product cost and records the lot and serial numbers through the inventory hooks. The adjustment
 * is announced only after the transaction returns.
 */
#include "modules/receiving/receiving.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "modules/inventory/hooks.h"
#include "modules/inventory/internal.h"
#include "modules/inventory/stock.h"

#include <QRegularExpression>
#include <QSet>

namespace receiving {
namespace {

namespace hooks = inventory::hooks;
using inventory::detail::checked_date;
using inventory::detail::shortest;

// Serials that clean to empty are dropped; order and duplicates are kept so receive can detect
// repeats.
QStringList cleaned(const QStringList& serials) {
    QStringList out;
    for (const QString& s : serials) {
        const QString n = hooks::clean_serial(s);
        if (!n.isEmpty()) out << n;
    }
    return out;
}

}  // namespace

Received receive(const QString& product_uuid, Qty quantity, const ReceiveOptions& o) {
    if (quantity <= Qty()) throw AppError(inventory::detail::msg_quantity_above_zero());
    const QStringList numbers = cleaned(o.serials);
    if (!numbers.isEmpty()) {
        // Compared after cleaning, so two inputs that clean to the same value clash:
        // ["A1","A1","B2"] makes a set of 2 against 3 entries.
        if (QSet<QString>(numbers.begin(), numbers.end()).size() != numbers.size())
            throw AppError(
                QStringLiteral("رقم تسلسلي مكرر في هذه الدفعة / The same serial appears"
                               " twice in this delivery"));
        // Fewer serials than units is allowed; three serials for a quantity of 2.5 are refused.
        if (Qty::whole(numbers.size()) > quantity)
            throw AppError(QStringLiteral("عدد الأرقام (%1) أكبر من الكمية (%2) / %1 serials for %2"
                                          " received")
                               .arg(numbers.size())
                               .arg(shortest(quantity)));
    }
    const QString expiry = checked_date(o.expiry_date);
    const QString production = checked_date(o.production_date);
    // A lot needs a batch number or an expiry date; a production date alone records none.
    const bool record_batch =
        hooks::batches_enabled() && (!o.batch_number.trimmed().isEmpty() || !expiry.isEmpty());
    const bool record_serials = hooks::serials_enabled() && !numbers.isEmpty();
    // A feature that is on but not available must fail before the stock moves.
    if (record_batch) hooks::require_batch_module();
    if (record_serials) hooks::require_serial_module();
    const QString branch = inventory::detail::branch_or_default(o.branch_uuid);
    // An absent or non-positive cost becomes zero, which leaves the product's cost untouched and
    // gives the lot and serials a zero cost.
    const Money cost = o.unit_cost && *o.unit_cost > Money() ? *o.unit_cost : Money();
    const QString notes =
        o.notes.isEmpty() ? QStringLiteral("استلام بضاعة / goods received") : o.notes;

    Received result{quantity, QString(), QStringList()};
    const inventory::Adjustment adjusted = db::transaction([&](db::Conn& c) {
        // Under the write lock: a number recorded by another till a moment ago counts.
        for (const QString& n : numbers)
            if (hooks::find_serial(c, n))
                throw AppError(QStringLiteral("الرقم مسجّل مسبقاً / already recorded: ") + n);
        // Adjusting inside the same transaction means a failing lot or serial write undoes the
        // stock change too.
        const inventory::Adjustment a =
            inventory::_adjust_stock(c, product_uuid, quantity, branch, notes);
        if (cost > Money())
            c.exec(QStringLiteral("UPDATE products SET cost = ?, updated_at = ? WHERE uuid = ?"),
                   {cost.to_double(), db::now_iso(), product_uuid});
        if (record_batch)
            result.batch_uuid =
                hooks::add_batch(c, {product_uuid, quantity, expiry, o.batch_number.trimmed(), cost,
                                     production, branch});
        if (record_serials)
            for (const QString& n : numbers)
                result.serials << hooks::add_serial(c, product_uuid, n, cost, branch);
        return a;
    });
    // Announced outside the transaction, so a refused delivery announces nothing.
    inventory::_announce_adjustment(adjusted);
    return result;
}

bool wants_batch() { return hooks::batches_enabled(); }
bool wants_serials() { return hooks::serials_enabled(); }

QStringList parse_serials(const QString& text) {
    // Compiled once; "A1, A2\nA3" gives ["A1","A2","A3"].
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char(' '));
    return t.split(space, Qt::SkipEmptyParts);
}

}  // namespace receiving
