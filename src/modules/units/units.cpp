/*
 * Keeps a product's packaging units in product_units and converts quantities and prices between
 * any level and the base level by multiplying qty_in_parent down the level chain. The readers each
 * open their own connection through db::get_connection, and the string-uuid overloads of the
 * conversions call get_units and then hand the list to the list overloads. A caller that already
 * holds the list can use those overloads directly and skip the read. save_units checks every input
 * before opening its transaction; inside it, it soft-deletes the old rows, checks barcodes,
 * inserts the new rows and updates the product's has_units and base_unit. Rows are only
 * soft-deleted (is_deleted = 1), so every read here filters on is_deleted = 0.
 */
#include "modules/units/units.h"

#include "core/errors.h"
#include "core/money/checked.h"
#include "core/records.h"
#include "core/session/session.h"
#include "core/text/names.h"
#include "modules/inventory/internal.h"
#include "modules/inventory/products.h"
#include "modules/pos/cart.h"

#include <QSet>

#include <algorithm>

namespace units {
namespace {

constexpr int kChunk = 900;  // uuids per IN list, under SQLite's parameter limit

// Shared by read_units and get_units_map; get_unit_by_barcode spells the same columns with a "u."
// prefix, so a column added here must be added there too and read in ProductUnit::from_row.
const QString kColumns = QStringLiteral(
    "uuid, product_uuid, name, name_ar, level, qty_in_parent, barcode, price, is_base");

// Used both for two input units sharing a code and for a code already held elsewhere in the
// database.
QString msg_barcode_used(const QString& code) {
    return QStringLiteral("الباركود مستخدم بالفعل: ") + code;
}

// Sorting by level, then rowid, puts the base level first for stock_breakdown, and the
// earliest-inserted row first if a level ever appeared twice.
QList<ProductUnit> read_units(db::Conn& c, const QString& product_uuid) {
    QList<ProductUnit> out;
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT %1 FROM product_units WHERE product_uuid = ?"
                                " AND is_deleted = 0 ORDER BY level, rowid")
                     .arg(kColumns),
                 {product_uuid}))
        out.append(ProductUnit::from_row(r));
    return out;
}

// A linear scan that returns a pointer into `units`, valid only while that list lives unchanged.
// nullptr means the product lacks the level, which every conversion below treats as "return the
// input unchanged".
const ProductUnit* at_level(const QList<ProductUnit>& units, int level) {
    for (const ProductUnit& u : units)
        if (u.level == level) return &u;
    return nullptr;
}

// Base units in one unit of `level`: the product of qty_in_parent from
// `level` down to 2, a missing level in between counting as 1.
Qty base_units_in(const QList<ProductUnit>& units, int level) {
    // Example: piece (level 1), box (level 2, qty_in_parent 12), carton (level 3, qty_in_parent
    // 4). Level 3 gives 4 × 12 = 48 and level 1 gives 1, because the loop never runs. Level 1's
    // own qty_in_parent is never used. With the box missing, level 3 gives 4.
    Qty factor = Qty::whole(1);
    for (int l = level; l >= 2; --l)
        if (const ProductUnit* u = at_level(units, l)) factor = factor * u->qty_in_parent;
    return factor;
}

// `position` is 1-based and only labels the message. A unit passes the name check if either
// cleaned name is non-empty. qty_in_parent must lie in (0, MAX_LINE_QUANTITY] and a price may be
// 0. Barcodes are not checked here; save_units checks them.
void check_input(const UnitInput& u, int position) {
    const QString where = QStringLiteral(" (%1)").arg(position);
    if (text::clean_name(u.name).isEmpty() && text::clean_name(u.name_ar).isEmpty())
        throw AppError(QStringLiteral("أدخل اسم الوحدة / Enter the unit's name") + where);
    if (u.level < 1 || u.level > pos::MAX_UNIT_LEVEL)
        throw AppError(QStringLiteral("مستوى الوحدة غير صالح / The unit level is not valid") +
                       where);
    if (u.qty_in_parent <= Qty() || u.qty_in_parent > Qty::whole(pos::MAX_LINE_QUANTITY))
        throw AppError(QStringLiteral("الكمية داخل الوحدة يجب أن تكون أكبر من صفر / The quantity"
                                      " in a unit must be above zero") +
                       where);
    if (u.price && *u.price < Money())
        throw AppError(
            QStringLiteral("سعر الوحدة لا يكون سالباً / A unit price cannot be negative") + where);
}

// Soft delete only: rows stay, stamped with `now`, and drop out of every read because of their
// is_deleted flag.
void mark_deleted(db::Conn& c, const QString& product_uuid, const QString& now) {
    c.exec(QStringLiteral("UPDATE product_units SET is_deleted = 1, updated_at = ?"
                          " WHERE product_uuid = ? AND is_deleted = 0"),
           {now, product_uuid});
}

// Throws inside the caller's transaction, so nothing has been written when the product is unknown
// or deleted.
void require_product(db::Conn& c, const QString& product_uuid) {
    if (!c.query_one(QStringLiteral("SELECT 1 FROM products WHERE uuid = ? AND is_deleted = 0"),
                     {product_uuid}))
        throw AppError(inventory::detail::msg_product_missing());
}

}  // namespace

// A stored qty_in_parent of zero or below keeps the default of 1 so the factor never becomes zero.
// A NULL price leaves `price` empty, and get_unit_price then computes it. A missing level reads as
// 1.
ProductUnit ProductUnit::from_row(const db::Row& row) {
    ProductUnit u;
    u.uuid = rowread::text(row, QStringLiteral("uuid"));
    u.product_uuid = rowread::text(row, QStringLiteral("product_uuid"));
    u.name = rowread::text(row, QStringLiteral("name"));
    u.name_ar = rowread::text(row, QStringLiteral("name_ar"), u.name);
    u.level = static_cast<int>(rowread::whole(row, QStringLiteral("level"), 1));
    const Qty in_parent = rowread::qty(row, QStringLiteral("qty_in_parent"));
    if (in_parent > Qty()) u.qty_in_parent = in_parent;
    u.barcode = rowread::text(row, QStringLiteral("barcode"));
    if (!row.is_null(QStringLiteral("price")))
        u.price = rowread::money(row, QStringLiteral("price"));
    u.is_base = rowread::flag(row, QStringLiteral("is_base"), false);
    return u;
}

QString ProductUnit::display_name() const { return name_ar.isEmpty() ? name : name_ar; }

QList<ProductUnit> get_units(const QString& product_uuid) {
    db::Conn c = db::get_connection();
    return read_units(c, product_uuid);
}

// Each product appears in only one query of the loop, and every query sorts by product_uuid,
// level, rowid, so each product's list comes out level-ordered. Example: 2000 uuids make chunks of
// 900, 900 and 200, three queries in all.
QHash<QString, QList<ProductUnit>> get_units_map(const QStringList& product_uuids) {
    QHash<QString, QList<ProductUnit>> out;
    db::Conn c = db::get_connection();
    const auto collect = [&](const db::Rows& rows) {
        for (const db::Row& r : rows) {
            ProductUnit u = ProductUnit::from_row(r);
            out[u.product_uuid].append(std::move(u));
        }
    };
    const QString order = QStringLiteral(" ORDER BY product_uuid, level, rowid");
    if (product_uuids.isEmpty()) {
        collect(c.query(
            QStringLiteral("SELECT %1 FROM product_units WHERE is_deleted = 0").arg(kColumns) +
            order));
        return out;
    }
    for (qsizetype i = 0; i < product_uuids.size(); i += kChunk) {
        const QStringList part = product_uuids.mid(i, kChunk);
        QStringList marks;
        QVariantList params;
        for (const QString& uuid : part) {
            marks << QStringLiteral("?");
            params << uuid;
        }
        collect(c.query(QStringLiteral("SELECT %1 FROM product_units WHERE is_deleted = 0"
                                       " AND product_uuid IN (%2)")
                                .arg(kColumns, marks.join(u',')) +
                            order,
                        params));
    }
    return out;
}

// A blank code returns before touching the database. The join drops units of deleted products, and
// if several live units share the code, the earliest row wins.
std::optional<ProductUnit> get_unit_by_barcode(const QString& barcode) {
    const QString code = barcode.trimmed();
    if (code.isEmpty()) return std::nullopt;
    db::Conn c = db::get_connection();
    const auto row = c.query_one(
        QStringLiteral("SELECT u.uuid, u.product_uuid, u.name, u.name_ar, u.level,"
                       " u.qty_in_parent, u.barcode, u.price, u.is_base FROM product_units u"
                       " JOIN products p ON p.uuid = u.product_uuid AND p.is_deleted = 0"
                       " WHERE u.barcode = ? AND u.is_deleted = 0 ORDER BY u.rowid LIMIT 1"),
        {code});
    if (!row) return std::nullopt;
    return ProductUnit::from_row(*row);
}

// The role check and all input checks run before the transaction, so refused input writes nothing.
// Blank barcodes are skipped from the duplicate check, so any number of units may have no code.
void save_units(const QString& product_uuid, const QList<UnitInput>& units) {
    session().require_role(QStringLiteral("manager"));
    if (units.isEmpty())
        throw AppError(QStringLiteral("أضف وحدة واحدة على الأقل / Add at least one unit"));
    QSet<int> levels;
    QSet<QString> codes;
    for (int i = 0; i < units.size(); ++i) {
        const UnitInput& u = units[i];
        check_input(u, i + 1);
        if (levels.contains(u.level))
            throw AppError(
                QStringLiteral("المستوى %1 مكرر / Level %1 is given twice").arg(u.level));
        levels.insert(u.level);
        const QString code = u.barcode.trimmed();
        if (code.isEmpty()) continue;
        if (codes.contains(code)) throw AppError(msg_barcode_used(code));
        codes.insert(code);
    }
    // One timestamp for the soft delete, every insert and the product update, so the whole
    // replacement carries the same time.
    const QString now = db::now_iso();
    db::transaction([&](db::Conn& c) {
        require_product(c, product_uuid);
        mark_deleted(c, product_uuid, now);
        // Checked under the write lock, against every product, unit and
        // variant (this product's old units are already gone).
        for (const QString& code : std::as_const(codes))
            if (inventory::barcode_holder(c, code)) throw AppError(msg_barcode_used(code));
        // Set from the first unit flagged is_base in input order; later flagged units do not
        // change it.
        QString base_name;
        // Prepared once and reset before each use, so every unit reuses the one statement.
        db::Stmt insert = c.prepare(QStringLiteral(
            "INSERT INTO product_units (uuid, product_uuid, name, name_ar, level, qty_in_parent,"
            " barcode, price, is_base, is_deleted, created_at, updated_at)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"));
        for (const UnitInput& u : units) {
            QString name = text::clean_name(u.name);
            QString name_ar = text::clean_name(u.name_ar);
            // check_input guaranteed at least one cleaned name, so after these two lines both are
            // non-empty.
            if (name.isEmpty()) name = name_ar;
            if (name_ar.isEmpty()) name_ar = name;
            if (u.is_base && base_name.isEmpty()) base_name = name_ar;
            insert.reset();
            // An absent price is bound as NULL, which from_row reads back as "no own price".
            // Quantities and prices are stored as doubles.
            insert.bind_all(QVariantList{db::new_uuid(), product_uuid, name, name_ar, u.level,
                                         u.qty_in_parent.to_double(), db::fk(u.barcode.trimmed()),
                                         u.price ? QVariant(u.price->to_double()) : QVariant(),
                                         u.is_base ? 1 : 0, now, now});
            insert.step();
            insert.reset();
        }
        // If no unit was flagged is_base, base_unit falls back to default_base_unit(). sync_status
        // 'pending' marks the product for the next sync.
        c.exec(QStringLiteral("UPDATE products SET has_units = 1, base_unit = ?, updated_at = ?,"
                              " sync_status = 'pending' WHERE uuid = ?"),
               {base_name.isEmpty() ? default_base_unit() : base_name, now, product_uuid});
    });
}

// Unlike save_units, this succeeds even when the product has no units, and it still resets
// has_units and base_unit.
void delete_units(const QString& product_uuid) {
    session().require_role(QStringLiteral("manager"));
    const QString now = db::now_iso();
    db::transaction([&](db::Conn& c) {
        require_product(c, product_uuid);
        mark_deleted(c, product_uuid, now);
        c.exec(QStringLiteral("UPDATE products SET has_units = 0, base_unit = ?, updated_at = ?,"
                              " sync_status = 'pending' WHERE uuid = ?"),
               {default_base_unit(), now, product_uuid});
    });
}

// With the carton example above, 2 cartons at level 3 give 2 × 48 = 96 base units. An absent level
// returns `quantity` as given.
Qty unit_to_base_qty(const QList<ProductUnit>& units, int level, Qty quantity) {
    if (!at_level(units, level)) return quantity;
    return checked_amounts([&] { return quantity * base_units_in(units, level); });
}

Qty unit_to_base_qty(const QString& product_uuid, int level, Qty quantity) {
    return unit_to_base_qty(get_units(product_uuid), level, quantity);
}

// Divides through mul_div(1, factor), so it rounds once. Example: 30 pieces with 12 to a box give
// 30 × 1 / 12 = 2.5 boxes.
Qty base_to_unit_qty(const QList<ProductUnit>& units, int level, Qty base) {
    if (!at_level(units, level)) return base;
    return checked_amounts(
        [&] { return base.mul_div(Qty::whole(1), base_units_in(units, level)); });
}

Qty base_to_unit_qty(const QString& product_uuid, int level, Qty base) {
    return base_to_unit_qty(get_units(product_uuid), level, base);
}

// Order of choice: a level the product lacks gives base_price; a stored price is used as is, even
// 0; otherwise base_price × factor. Example: base 1.50 and 12 to a box give 18.00.
Money get_unit_price(const QList<ProductUnit>& units, int level, Money base_price) {
    const ProductUnit* u = at_level(units, level);
    if (!u) return base_price;
    if (u->price) return *u->price;
    return checked_amounts([&] { return base_price * base_units_in(units, level); });
}

Money get_unit_price(const QString& product_uuid, int level, Money base_price) {
    return get_unit_price(get_units(product_uuid), level, base_price);
}

// Each entry converts the full stock rather than splitting it into remainders. Without units, a
// single level-1 entry holds the stock unchanged.
QList<StockLevel> stock_breakdown(const QList<ProductUnit>& units, Qty base_stock) {
    if (units.isEmpty()) return {{default_base_unit(), base_stock, 1}};
    QList<StockLevel> out;
    for (const ProductUnit& u : units)
        out.append({u.display_name(), base_to_unit_qty(units, u.level, base_stock), u.level});
    return out;
}

QList<StockLevel> stock_breakdown(const QString& product_uuid, Qty base_stock) {
    return stock_breakdown(get_units(product_uuid), base_stock);
}

}  // namespace units
