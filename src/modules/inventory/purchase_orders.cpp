/*
 * Creates purchase orders with their items, lists them, and receives them into stock. Creating
 * validates every item and sums the total before it opens a transaction, then numbers the order
 * under the write lock, with a fallback when the number is already taken. Receiving claims a
 * pending order, posts a "purchase" movement through _delta for each item, and overwrites each
 * product's cost, all in one transaction. The received event is sent only after that transaction
 * returns. Listing reads on a connection of its own.
 */
#include "modules/inventory/purchase_orders.h"

#include "core/errors.h"
#include "core/events/events.h"
#include "core/session/session.h"
#include "modules/inventory/internal.h"
#include "modules/inventory/stock.h"

namespace inventory {
namespace {

using namespace detail;

// The sequence is padded with zeros to five digits and grows beyond that when needed: 7 gives
// "PO-<year>-00007", and 123456 gives "PO-<year>-123456".
QString order_number(const QString& year, qint64 sequence) {
    return QStringLiteral("PO-%1-%2").arg(year).arg(sequence, 5, 10, QLatin1Char('0'));
}

// After a clash on the number (rows brought in from elsewhere): one past the
// highest sequence of the year, and never below the count.
qint64 next_free_sequence(db::Conn& c, const QString& year, qint64 counted) {
    // The prefix is escaped for LIKE, so only numbers of this year match. The digits after the
    // prefix are read as the sequence, and a row whose tail is not a number is skipped.
    const QString prefix = QStringLiteral("PO-%1-").arg(year);
    qint64 highest = 0;
    for (const db::Row& r : c.query(QStringLiteral("SELECT order_number FROM purchase_orders"
                                                   " WHERE order_number LIKE ? ESCAPE '\\'"),
                                    {db::like_escape(prefix) + QLatin1Char('%')})) {
        bool ok = false;
        const qint64 n = r.text(0).mid(prefix.size()).toLongLong(&ok);
        if (ok) highest = qMax(highest, n);
    }
    // For example, if counted is 12 and the highest number taken is 40, the result is 41. If
    // counted is 50 and the highest is 40, the result is 50.
    return qMax(counted, highest + 1);
}

}  // namespace

QString create_purchase_order(const QString& supplier_uuid, const QList<PurchaseItem>& items,
                              const QString& branch_uuid, const QString& notes) {
    // All checks run before the transaction opens, so a bad item writes nothing. An empty item
    // list passes, giving an order with a total of 0 and no items.
    Money total;
    for (const PurchaseItem& it : items) {
        if (it.product_uuid.isEmpty()) throw AppError(msg_product_missing());
        if (it.quantity <= Qty()) throw AppError(msg_quantity_above_zero());
        if (it.cost_price < Money())
            throw AppError(
                QStringLiteral("سعر التكلفة لا يكون سالباً / The cost cannot be negative"));
        // The total is the sum of cost times quantity over every item, and it is stored on the
        // order as it stands at creation.
        total += it.cost_price * it.quantity;
    }
    const QString branch = branch_or_default(branch_uuid);
    const QString uuid = db::new_uuid();
    const QString now = db::now_iso();
    // The year is the first four characters of the ISO timestamp, so the number carries the year
    // in which the order was created.
    const QString year = now.left(4);

    db::transaction([&](db::Conn& c) {
        // Counted under the write lock, so two tills never draw the same number.
        const qint64 counted =
            c.scalar(QStringLiteral("SELECT count(*) FROM purchase_orders")).toLongLong() + 1;
        const auto insert = [&](qint64 sequence) {
            c.exec(QStringLiteral("INSERT INTO purchase_orders (uuid, branch_uuid, supplier_uuid,"
                                  " order_number, status, total_cost, notes, user_uuid,"
                                  " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {uuid, branch, db::fk(supplier_uuid), order_number(year, sequence),
                    QString::fromLatin1(PO_PENDING), total.to_double(), db::fk(notes),
                    current_user(), now, now});
        };
        // The inner handler retries once, and only on a unique-constraint clash, using the next
        // free sequence. The outer handler catches a foreign-key failure from either insert.
        try {
            try {
                insert(counted);
            } catch (const DbError& e) {
                if (!is_unique_error(e)) throw;
                insert(next_free_sequence(c, year, counted));
            }
        } catch (const DbError& e) {
            if (!is_foreign_key_error(e)) throw;
            // A missing branch or supplier becomes a readable error. If both rows exist, the
            // original database error is rethrown unchanged.
            if (!row_exists(c, "branches", branch)) throw AppError(msg_branch_missing());
            if (!supplier_uuid.isEmpty() && !row_exists(c, "suppliers", supplier_uuid))
                throw AppError(msg_supplier_missing());
            throw;
        }
        db::Stmt ins = c.prepare(
            QStringLiteral("INSERT INTO purchase_order_items (uuid, order_uuid, product_uuid,"
                           " quantity, cost_price, subtotal, created_at)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // One prepared statement serves every item. It is reset before each bind, and each
        // subtotal is computed from the same cost times quantity as the total.
        for (const PurchaseItem& it : items) {
            ins.reset();
            ins.bind_all(QVariantList{db::new_uuid(), uuid, it.product_uuid,
                                      it.quantity.to_double(), it.cost_price.to_double(),
                                      (it.cost_price * it.quantity).to_double(), now});
            try {
                ins.step();
            } catch (const DbError& e) {
                // A foreign-key failure is reported as a missing product only when the product row
                // really is absent.
                if (is_foreign_key_error(e) && !row_exists(c, "products", it.product_uuid))
                    throw AppError(msg_product_missing());
                throw;
            }
        }
    });
    return uuid;
}

QList<QVariantMap> list_purchase_orders(const QString& branch_uuid) {
    QString sql = QStringLiteral(
        "SELECT po.*, s.name AS supplier_name FROM purchase_orders po"
        " LEFT JOIN suppliers s ON s.uuid = po.supplier_uuid WHERE po.is_deleted = 0");
    QVariantList params;
    // When neither a branch nor a session branch is known, no branch filter is added, so every
    // branch is listed.
    const QString branch = branch_or_session(branch_uuid);
    if (!branch.isEmpty()) {
        sql += QStringLiteral(" AND po.branch_uuid = ?");
        params << branch;
    }
    // The rowid breaks ties between orders that share the same created_at, so the newest insert
    // comes first.
    sql += QStringLiteral(" ORDER BY po.created_at DESC, po.rowid DESC");
    db::Conn c = db::get_connection();
    QList<QVariantMap> out;
    for (const db::Row& r : c.query(sql, params)) out.append(r.to_map());
    return out;
}

void receive_purchase_order(const QString& order_uuid) {
    double total_cost = 0.0;
    db::transaction([&](db::Conn& c) {
        const auto order = c.query_one(
            QStringLiteral("SELECT * FROM purchase_orders WHERE uuid = ? AND is_deleted = 0"),
            {order_uuid});
        // A deleted order counts as absent here, as it does in the claim below.
        if (!order) throw AppError(QStringLiteral("أمر الشراء غير موجود"));
        const QString now = db::now_iso();
        // The order is claimed first and only while still pending: a second
        // till that waited for the lock finds it received and changes nothing.
        if (c.exec(QStringLiteral("UPDATE purchase_orders SET status = ?, received_at = ?,"
                                  " updated_at = ? WHERE uuid = ? AND status = ?"
                                  " AND is_deleted = 0"),
                   {QString::fromLatin1(PO_RECEIVED), now, now, order_uuid,
                    QString::fromLatin1(PO_PENDING)}) != 1)
            throw AppError(QStringLiteral("أمر الشراء تمت معالجته مسبقاً"));
        // The announced total is the one stored at creation; it is not recomputed from the items.
        total_cost = order->real(QStringLiteral("total_cost"));
        const QString branch = branch_or_default(order->text(QStringLiteral("branch_uuid")));
        const QString note =
            QStringLiteral("استلام أمر شراء ") + order->text(QStringLiteral("order_number"));
        for (const db::Row& item :
             c.query(QStringLiteral("SELECT * FROM purchase_order_items WHERE order_uuid = ?"
                                    " AND is_deleted = 0 ORDER BY rowid"),
                     {order_uuid})) {
            const QString product = item.text(QStringLiteral("product_uuid"));
            // Each item is taken in rowid order into the base row (no variant) at the order's
            // branch. Its reference fields point back to this order.
            _delta(c, product, QString(), branch, rowread::qty(item, QStringLiteral("quantity")),
                   QString::fromLatin1(MOV_PURCHASE),
                   {order_uuid, QStringLiteral("purchase_order"), note});
            // The cost is overwritten with the item's cost, so when two items share a product, the
            // later one by rowid sets the final cost.
            c.exec(QStringLiteral("UPDATE products SET cost = ?, updated_at = ? WHERE uuid = ?"),
                   {rowread::money(item, QStringLiteral("cost_price")).to_double(), now, product});
        }
    });
    // This is reached only if the transaction returned without throwing, so a refused or failed
    // receipt announces nothing.
    bus().emit(
        QString::fromLatin1(Events::PO_RECEIVED),
        {{QStringLiteral("order_uuid"), order_uuid}, {QStringLiteral("total_cost"), total_cost}},
        session().user_uuid);
}

}  // namespace inventory
