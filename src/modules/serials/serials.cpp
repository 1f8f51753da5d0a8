/*
 * Tracks each serial-numbered unit of a product as a product_serials row whose status moves
 * between in_stock, faulty and sold. Receiving adds units through _add_serial, a sale line claims
 * one in allocate_for_sale, and a return releases them in restore_for_return; these run on the
 * caller's connection inside its transaction, and install_hooks wires them and a till lookup into
 * inventory and the point of sale. Manager-only edits each check the role and then open their own
 * transaction. Links in sale_item_serials, newest first, tell which sale line holds a unit;
 * warranty end dates are set at the sale.
 */
#include "modules/serials/serials.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/inventory/hooks.h"
#include "modules/inventory/internal.h"
#include "modules/pos/return_hooks.h"
#include "modules/pos/sale_hooks.h"
#include "modules/pos/till_hooks.h"

#include <memory>

namespace serials {
namespace {

using inventory::detail::branch_or_default;
using inventory::detail::branch_or_session;
using inventory::detail::row_exists;

// The role every manager-only call passes to require_role.
const QString kManager = QStringLiteral("manager");
// Upper bound for set_warranty_months: ten years.
constexpr int kMaxWarrantyMonths = 120;

// Warranty dates are stored as yyyy-MM-dd text, so under_warranty can compare them with today's
// date as text.
QString day_text(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QString msg_empty() { return QStringLiteral("رقم تسلسلي فارغ / The serial is empty"); }

QString msg_recorded(const QString& number) {
    return QStringLiteral("الرقم التسلسلي مسجّل مسبقاً / already recorded: ") + number;
}

QString msg_unit_missing() { return QStringLiteral("الوحدة غير موجودة / The unit does not exist"); }

// Used when the single update in allocate_for_sale changes no row; the causes it names are the
// ones that update's conditions exclude.
QString msg_not_sellable(const QString& number) {
    return QStringLiteral(
               "الرقم التسلسلي %1 غير متاح للبيع (مباع أو معطوب أو في فرع آخر) / Serial %1"
               " cannot be sold (sold, faulty or in another branch)")
        .arg(number);
}

// Runs one query on its own connection and maps the first row, if any, to a Unit.
std::optional<Unit> one_unit(const QString& sql, const QVariantList& params) {
    db::Conn c = db::get_connection();
    const auto r = c.query_one(sql, params);
    if (!r) return std::nullopt;
    return Unit::from_row(*r);
}

// Used only for messages: falls back to the uuid itself when no row is found, so an error still
// names the unit.
QString number_of(db::Conn& c, const QString& serial_uuid) {
    const auto r = c.query_one(QStringLiteral("SELECT serial FROM product_serials WHERE uuid = ?"),
                               {serial_uuid});
    return r ? r->text(0) : serial_uuid;
}

// The receiving hook: a delivery's units on its own transaction.
QString add_from_receiving(db::Conn& c, const QString& product_uuid, const QString& number,
                           Money cost, const QString& branch_uuid) {
    // Runs on the receiving transaction's connection, so a refused unit fails inside the
    // delivery's own transaction; only cost and branch are passed.
    return _add_serial(c, product_uuid, number, {.cost = cost, .branch_uuid = branch_uuid});
}

// Matches the cleaned number against units that are not deleted, with no filter on status or
// branch.
std::optional<QString> find_for_receiving(db::Conn& c, const QString& number) {
    const auto r = c.query_one(QStringLiteral("SELECT uuid FROM product_serials WHERE serial = ?"
                                              " AND is_deleted = 0"),
                               {clean(number)});
    if (!r) return std::nullopt;
    return r->text(0);
}

pos::till::SerialUnit till_unit(const Unit& u) {
    return {u.uuid, u.product_uuid, u.serial, u.status, u.branch_uuid};
}

// The till's scan: a unit of this branch it may sell, or any unit it knows.
class TillSerials : public pos::till::SerialHook {
public:
    bool enabled() const override { return serials::enabled(); }
    std::optional<pos::till::SerialUnit> find_for_sale(const QString& code) const override {
        const auto u = serials::find_for_sale(code);
        if (!u) return std::nullopt;
        return till_unit(*u);
    }
    // Searches every branch and status, so the till can tell a known but unsellable unit from an
    // unknown code.
    std::optional<pos::till::SerialUnit> find(const QString& code) const override {
        const auto u = serials::find(code);
        if (!u) return std::nullopt;
        return till_unit(*u);
    }
};

}  // namespace

// A missing status reads as IN_STOCK.
Unit Unit::from_row(const db::Row& r) {
    Unit u;
    u.uuid = r.text(QStringLiteral("uuid"));
    u.product_uuid = r.text(QStringLiteral("product_uuid"));
    u.branch_uuid = r.text(QStringLiteral("branch_uuid"));
    u.serial = r.text(QStringLiteral("serial"));
    u.status = r.text(QStringLiteral("status"), QString::fromLatin1(IN_STOCK));
    u.cost = rowread::money(r, QStringLiteral("cost"));
    u.sold_at = r.text(QStringLiteral("sold_at"));
    u.warranty_until = r.text(QStringLiteral("warranty_until"));
    u.notes = r.text(QStringLiteral("notes"));
    u.created_at = r.text(QStringLiteral("created_at"));
    u.updated_at = r.text(QStringLiteral("updated_at"));
    return u;
}

// Read on every call, so allocate_for_sale and restore_for_return do nothing as soon as
// cap_serials is off.
bool enabled() { return get_settings()->cap_serials; }

// Delegates to the inventory module's rule, so a number compares the same in both modules.
QString clean(const QString& serial) { return inventory::hooks::clean_serial(serial); }

// The status filter is added only when a status is given; ordering by status, creation time, then
// uuid gives a stable list. The branch is resolved by branch_or_default.
QList<Unit> list_serials(const QString& product_uuid, const QString& branch_uuid,
                         const QString& status) {
    QString sql = QStringLiteral(
        "SELECT * FROM product_serials WHERE product_uuid = ? AND branch_uuid = ?"
        " AND is_deleted = 0");
    QVariantList params{product_uuid, branch_or_default(branch_uuid)};
    if (!status.isEmpty()) {
        sql += QStringLiteral(" AND status = ?");
        params << status;
    }
    sql += QStringLiteral(" ORDER BY status, created_at, uuid");
    db::Conn c = db::get_connection();
    QList<Unit> out;
    for (const db::Row& r : c.query(sql, params)) out.append(Unit::from_row(r));
    return out;
}

// Only in_stock units count; faulty and sold ones do not.
qint64 in_stock_count(const QString& product_uuid, const QString& branch_uuid) {
    db::Conn c = db::get_connection();
    return c
        .scalar(QStringLiteral("SELECT count(*) FROM product_serials WHERE product_uuid = ?"
                               " AND branch_uuid = ? AND status = 'in_stock' AND is_deleted = 0"),
                {product_uuid, branch_or_default(branch_uuid)})
        .toLongLong();
}

// Stock of the product's base row (no variant) in the branch minus its in-stock units, never below
// 0: 10 in stock with 7 units gives 3, and 5 with 7 gives 0. A missing inventory row counts as 0.
Qty unserialised_quantity(const QString& product_uuid, const QString& branch_uuid) {
    const QString branch = branch_or_default(branch_uuid);
    Qty stock;
    {
        db::Conn c = db::get_connection();
        const auto r =
            c.query_one(QStringLiteral("SELECT quantity FROM inventory WHERE product_uuid = ?"
                                       " AND branch_uuid = ? AND variant_uuid IS NULL"),
                        {product_uuid, branch});
        if (r) stock = rowread::qty(*r, QStringLiteral("quantity"));
    }
    return std::max(Qty(), stock - Qty::whole(in_stock_count(product_uuid, branch)));
}

// A number that cleans to empty returns nothing without a query. _add_serial and the unique index
// keep live numbers distinct, so at most one row should match.
std::optional<Unit> find(const QString& serial) {
    const QString number = clean(serial);
    if (number.isEmpty()) return std::nullopt;
    return one_unit(QStringLiteral("SELECT * FROM product_serials WHERE serial = ?"
                                   " AND is_deleted = 0 LIMIT 1"),
                    {number});
}

// Only an in_stock unit of the resolved branch is returned; a sold or faulty unit, or one in
// another branch, gives nothing.
std::optional<Unit> find_for_sale(const QString& serial, const QString& branch_uuid) {
    const QString number = clean(serial);
    if (number.isEmpty()) return std::nullopt;
    return one_unit(QStringLiteral("SELECT * FROM product_serials WHERE serial = ?"
                                   " AND is_deleted = 0 AND status = 'in_stock'"
                                   " AND branch_uuid = ? LIMIT 1"),
                    {number, branch_or_default(branch_uuid)});
}

// Every sale line the unit was ever linked to, newest link first, with rowid ordering links of
// equal created_at. The LEFT JOIN keeps a sale without a customer, whose name comes back empty;
// sales of every status are listed, with that status.
QList<UnitSale> history(const QString& serial_uuid) {
    db::Conn c = db::get_connection();
    QList<UnitSale> out;
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT s.uuid, s.sale_number, s.created_at, s.customer_uuid,"
                                " cu.name, s.status FROM sale_item_serials d"
                                " JOIN sale_items si ON si.uuid = d.sale_item_uuid"
                                " JOIN sales s ON s.uuid = si.sale_uuid"
                                " LEFT JOIN customers cu ON cu.uuid = s.customer_uuid"
                                " WHERE d.serial_uuid = ?"
                                " ORDER BY d.created_at DESC, d.rowid DESC"),
                 {serial_uuid}))
        out.append({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5)});
    return out;
}

// Checks in order: a non-empty cleaned number, a cost of 0 or more, a product that is not deleted,
// an existing branch, and no live unit with the same number. Each failure is an AppError raised
// before anything is written. The unit starts in_stock in the resolved branch, and its new uuid is
// returned.
QString _add_serial(db::Conn& c, const QString& product_uuid, const QString& serial,
                    const UnitFields& f) {
    const QString number = clean(serial);
    if (number.isEmpty()) throw AppError(msg_empty());
    if (f.cost < Money())
        throw AppError(QStringLiteral("التكلفة لا تكون سالبة / A cost cannot be negative"));
    const QString branch = branch_or_default(f.branch_uuid);
    if (!c.query_one(QStringLiteral("SELECT 1 FROM products WHERE uuid = ? AND is_deleted = 0"),
                     {product_uuid}))
        throw AppError(inventory::detail::msg_product_missing());
    if (!row_exists(c, "branches", branch)) throw AppError(inventory::detail::msg_branch_missing());
    if (c.query_one(QStringLiteral("SELECT 1 FROM product_serials WHERE serial = ?"
                                   " AND is_deleted = 0"),
                    {number}))
        throw AppError(msg_recorded(number));
    const QString uuid = db::new_uuid();
    const QString now = db::now_iso();
    try {
        c.exec(QStringLiteral("INSERT INTO product_serials (uuid, product_uuid, branch_uuid,"
                              " serial, status, cost, notes, is_deleted, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, 'in_stock', ?, ?, 0, ?, ?)"),
               {uuid, product_uuid, branch, number, f.cost.to_double(), f.notes, now, now});
    } catch (const DbError& e) {
        // Checked above under the caller's write lock; the index stays the last word.
        if (inventory::detail::is_unique_error(e)) throw AppError(msg_recorded(number));
        // Any other database error is rethrown unchanged.
        throw;
    }
    return uuid;
}

// The role is checked before the transaction opens, so a refused user touches nothing.
QString add_serial(const QString& product_uuid, const QString& serial, const UnitFields& fields) {
    session().require_role(kManager);
    return db::transaction(
        [&](db::Conn& c) { return _add_serial(c, product_uuid, serial, fields); });
}

// Only in_stock and faulty may be set by hand; in this file 'sold' is set only by
// allocate_for_sale.
void set_status(const QString& serial_uuid, const QString& status) {
    session().require_role(kManager);
    if (status != QLatin1String(IN_STOCK) && status != QLatin1String(FAULTY))
        throw AppError(QStringLiteral("حالة غير معروفة / Unknown state: ") + status);
    db::transaction([&](db::Conn& c) {
        // The update is tried first; when it changes no row, the follow-up query tells a sold unit
        // from a missing or deleted one, so the error says which.
        if (c.exec(QStringLiteral("UPDATE product_serials SET status = ?, updated_at = ?"
                                  " WHERE uuid = ? AND is_deleted = 0 AND status != 'sold'"),
                   {status, db::now_iso(), serial_uuid}) == 1)
            return;
        if (c.query_one(QStringLiteral("SELECT 1 FROM product_serials WHERE uuid = ?"
                                       " AND is_deleted = 0 AND status = 'sold'"),
                        {serial_uuid}))
            throw AppError(
                QStringLiteral("لا يمكن تغيير حالة وحدة مباعة / A sold unit cannot be changed"));
        throw AppError(msg_unit_missing());
    });
}

void delete_serial(const QString& serial_uuid) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        // A soft delete: the row and its sale links remain, a second delete finds no row and
        // fails, and the number becomes free for _add_serial again.
        if (c.exec(QStringLiteral("UPDATE product_serials SET is_deleted = 1, updated_at = ?"
                                  " WHERE uuid = ? AND is_deleted = 0"),
                   {db::now_iso(), serial_uuid}) != 1)
            throw AppError(msg_unit_missing());
    });
}

// Runs on the sale's connection inside its transaction, and does nothing for an empty serial or
// with serials off. It reads the line's product and quantity, the sale's branch and the product's
// warranty months, requires a quantity of exactly 1, then marks the unit sold with its warranty
// end and links it to the line.
void allocate_for_sale(db::Conn& c, const QString& sale_item_uuid, const QString& serial_uuid) {
    if (serial_uuid.isEmpty() || !enabled()) return;
    const auto line = c.query_one(
        QStringLiteral("SELECT si.product_uuid, si.quantity, s.branch_uuid, p.warranty_months"
                       " FROM sale_items si JOIN sales s ON s.uuid = si.sale_uuid"
                       " LEFT JOIN products p ON p.uuid = si.product_uuid WHERE si.uuid = ?"),
        {sale_item_uuid});
    if (!line) throw AppError(QStringLiteral("سطر البيع غير موجود / The sale line does not exist"));
    // A serial line is one unit: more of it would take stock that no
    // recorded unit accounts for.
    if (rowread::qty(*line, QStringLiteral("quantity")) != Qty::whole(1))
        throw AppError(QStringLiteral(
            "سطر الرقم التسلسلي كميته وحدة واحدة / A line sold by serial number holds exactly one"
            " unit"));
    const QString now = db::now_iso();
    // Column 3 is warranty_months; warranty_end gives an empty text for 0 or fewer months.
    const QString until = warranty_end(clock_::today_local(), static_cast<int>(line->integer(3)));
    // Checked and changed in one write under the sale's lock: a unit another
    // till has just sold (or marked faulty, or moved) changes no row here.
    const qint64 changed =
        c.exec(QStringLiteral("UPDATE product_serials SET status = 'sold', sold_at = ?,"
                              " warranty_until = ?, updated_at = ? WHERE uuid = ?"
                              " AND status = 'in_stock' AND is_deleted = 0 AND branch_uuid = ?"
                              " AND product_uuid = ?"),
               {now, db::fk(until), now, serial_uuid, line->text(2), line->text(0)});
    // The message names the serial number, read back on the same connection, instead of the uuid;
    // the throw unwinds into the sale's transaction.
    if (changed != 1) throw AppError(msg_not_sellable(number_of(c, serial_uuid)));
    // This link is what history and restore_for_return read back, newest first.
    c.exec(QStringLiteral("INSERT INTO sale_item_serials (uuid, sale_item_uuid, serial_uuid,"
                          " created_at) VALUES (?, ?, ?, ?)"),
           {db::new_uuid(), sale_item_uuid, serial_uuid, now});
}

// The returned quantity becomes whole units by integer division (2.5 gives 2); that many of the
// line's links are taken, newest first, and each unit goes back in stock only while this line is
// still its latest sale. Serials off, or less than one whole unit, does nothing.
void restore_for_return(db::Conn& c, const QString& sale_item_uuid, Qty quantity) {
    if (!enabled() || quantity <= Qty()) return;
    // Qty is fixed-point with SCALE units per whole, so the division drops any fraction.
    qint64 units = quantity.units() / Qty::SCALE;
    if (units <= 0) return;
    QStringList sold;
    for (const db::Row& r : c.query(QStringLiteral("SELECT serial_uuid FROM sale_item_serials"
                                                   " WHERE sale_item_uuid = ?"
                                                   " ORDER BY created_at DESC, uuid DESC"),
                                    {sale_item_uuid})) {
        // With units 2, the first two rows are taken and the third read breaks the loop.
        if (units-- <= 0) break;
        sold << r.text(0);
    }
    const QString now = db::now_iso();
    for (const QString& unit : sold)
        // Only while this line is still the unit's last sale: a unit that
        // came back earlier and was sold again belongs to that later sale.
        c.exec(QStringLiteral("UPDATE product_serials SET status = 'in_stock', sold_at = NULL,"
                              " warranty_until = NULL, updated_at = ? WHERE uuid = ?"
                              " AND status = 'sold' AND (SELECT d.sale_item_uuid FROM"
                              " sale_item_serials d WHERE d.serial_uuid = product_serials.uuid"
                              " ORDER BY d.created_at DESC, d.rowid DESC LIMIT 1) = ?"),
               {now, unit, sale_item_uuid});
}

// Empty for no warranty or an invalid sale date; otherwise the day `months` later as yyyy-MM-dd.
QString warranty_end(const QDate& sold_on, int months) {
    if (months <= 0 || !sold_on.isValid()) return QString();
    // QDate lowers the day to the last of a shorter month (31 Jan + 1 → 28/29 Feb).
    return day_text(sold_on.addMonths(months));
}

// No is_deleted filter here: a deleted product's months are still read.
int warranty_months(const QString& product_uuid) {
    db::Conn c = db::get_connection();
    return static_cast<int>(
        c.scalar(QStringLiteral("SELECT warranty_months FROM products WHERE uuid = ?"),
                 {product_uuid})
            .toLongLong());
}

// 0 is allowed and gives sold units no warranty end; the range check runs before the transaction
// opens.
void set_warranty_months(const QString& product_uuid, int months) {
    session().require_role(kManager);
    if (months < 0 || months > kMaxWarrantyMonths)
        throw AppError(QStringLiteral("مدة الضمان من 0 إلى %1 شهراً / A warranty runs 0 to %1"
                                      " months")
                           .arg(kMaxWarrantyMonths));
    db::transaction([&](db::Conn& c) {
        if (c.exec(QStringLiteral("UPDATE products SET warranty_months = ?, updated_at = ?,"
                                  " sync_status = 'pending' WHERE uuid = ? AND is_deleted = 0"),
                   {months, db::now_iso(), product_uuid}) != 1)
            throw AppError(inventory::detail::msg_product_missing());
    });
}

// Sold, non-deleted units whose warranty_until is today or later, compared as yyyy-MM-dd text; a
// NULL warranty_until never passes the >= test in SQL. An empty branch after branch_or_session
// means every branch. The soonest expiry comes first.
QList<WarrantyUnit> under_warranty(const QString& branch_uuid) {
    QString sql = QStringLiteral(
        "SELECT s.*, p.name AS product_name, p.name_ar AS product_name_ar"
        " FROM product_serials s JOIN products p ON p.uuid = s.product_uuid"
        " WHERE s.is_deleted = 0 AND s.status = 'sold' AND s.warranty_until >= ?");
    QVariantList params{day_text(clock_::today_local())};
    const QString branch = branch_or_session(branch_uuid);
    if (!branch.isEmpty()) {
        sql += QStringLiteral(" AND s.branch_uuid = ?");
        params << branch;
    }
    sql += QStringLiteral(" ORDER BY s.warranty_until, s.uuid");
    db::Conn c = db::get_connection();
    QList<WarrantyUnit> out;
    for (const db::Row& r : c.query(sql, params))
        out.append({Unit::from_row(r), r.text(QStringLiteral("product_name")),
                    r.text(QStringLiteral("product_name_ar"))});
    return out;
}

// Finds the unit by its number in any branch, then adds the product's name (the Arabic name when
// present), its warranty length, a state and the unit's sale history.
std::optional<WarrantyCard> warranty_lookup(const QString& serial) {
    const auto unit = find(serial);
    if (!unit) return std::nullopt;
    WarrantyCard card;
    card.unit = *unit;
    {
        db::Conn c = db::get_connection();
        if (const auto p = c.query_one(QStringLiteral("SELECT name, name_ar, warranty_months"
                                                      " FROM products WHERE uuid = ?"),
                                       {unit->product_uuid})) {
            card.product_name = p->text(1).isEmpty() ? p->text(0) : p->text(1);
            card.warranty_months = static_cast<int>(p->integer(2));
        }
    }
    const QDate today = clock_::today_local();
    // Only the first ten characters are parsed, as an ISO date.
    const QDate until = QDate::fromString(unit->warranty_until.left(10), Qt::ISODate);
    // An end date three days ahead gives 'active' with days_left 3; on the end day itself the unit
    // is still active, with 0.
    if (unit->status != QLatin1String(SOLD)) {
        card.state = QStringLiteral("not_sold");
    } else if (!until.isValid()) {
        card.state = QStringLiteral("none");
    } else if (until >= today) {
        card.state = QStringLiteral("active");
        card.days_left = static_cast<int>(today.daysTo(until));
    } else {
        card.state = QStringLiteral("expired");
    }
    // history takes its own connection after the product query's connection has gone out of scope.
    card.sales = history(unit->uuid);
    return card;
}

// allocate_for_sale and restore_for_return check cap_serials on each call, and the till gets one
// shared, stateless TillSerials that reads the setting per call.
void install_hooks() {
    inventory::hooks::set_find_serial(&find_for_receiving);
    inventory::hooks::set_add_serial(&add_from_receiving);
    pos::hooks::set_serial_allocate(&allocate_for_sale);
    pos::hooks::set_serial_restore(&restore_for_return);
    pos::till::set_serial_hook(std::make_shared<const TillSerials>());
}

}  // namespace serials
