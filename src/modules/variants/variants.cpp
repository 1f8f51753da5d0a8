/*
 * Keeps product variants in product_variants and their stock as inventory rows keyed by branch,
 * product and variant. Public writers check the manager role and run inside db::transaction, with
 * stock changes also wrapped in checked_amounts. The underscore functions take an open connection,
 * so the grid or the sale can join them to its own transaction. Every stock change goes through
 * inventory::_delta with a movement kind (adjustment, sale or return) and a note or reference.
 * Reads skip soft-deleted rows, and barcodes are checked against inventory::barcode_holder.
 */
#include "modules/variants/variants.h"

#include "core/errors.h"
#include "core/money/checked.h"
#include "core/records.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "core/text/names.h"
#include "modules/inventory/internal.h"
#include "modules/inventory/products.h"
#include "modules/inventory/stock.h"

namespace variants {
namespace {

using inventory::detail::branch_or_default;

const QString kManager = QStringLiteral("manager");

QString msg_variant_missing() { return QStringLiteral("المتغيّر غير موجود"); }

// What the till reads for a barcode belongs to one product, unit or variant
// only; `self` is the variant being edited.
void check_barcode(db::Conn& c, const QString& code, const QString& self = QString()) {
    const auto holder = inventory::barcode_holder(c, code);
    if (!holder) return;
    if (holder->kind == inventory::BarcodeHolder::Variant && holder->uuid == self) return;
    if (holder->kind == inventory::BarcodeHolder::Product)
        throw AppError(QStringLiteral("الباركود مستخدم بمنتج آخر: ") + code);
    throw AppError(QStringLiteral("الباركود مستخدم بالفعل: ") + code);
}

// Zero is allowed for both.
void check_amounts(Money price, Money cost) {
    if (price < Money() || cost < Money())
        throw AppError(
            QStringLiteral("السعر والتكلفة لا يكونان سالبين / A price or a cost cannot"
                           " be negative"));
}

// Example: 0 or -3 becomes DEFAULT_LOW_STOCK_ALERT, and 7 stays 7.
int checked_alert(int alert) { return alert > 0 ? alert : DEFAULT_LOW_STOCK_ALERT; }

std::optional<Variant> read_variant(db::Conn& c, const QString& uuid) {
    const auto r = c.query_one(
        QStringLiteral("SELECT * FROM product_variants WHERE uuid = ? AND is_deleted = 0"), {uuid});
    if (!r) return std::nullopt;
    return Variant::from_row(*r);
}

// No inventory row reads as zero stock rather than as an error.
Qty row_quantity(db::Conn& c, const QString& product_uuid, const QString& variant_uuid,
                 const QString& branch_uuid) {
    const auto r = c.query_one(
        QStringLiteral("SELECT quantity FROM inventory WHERE branch_uuid = ? AND product_uuid = ?"
                       " AND variant_uuid = ?"),
        {branch_uuid, product_uuid, variant_uuid});
    return r ? rowread::qty(*r, QStringLiteral("quantity")) : Qty();
}

}  // namespace

// A stored alert of 0 or below reads as the default through checked_alert, and a missing is_active
// reads as active.
Variant Variant::from_row(const db::Row& row) {
    Variant v;
    v.uuid = rowread::text(row, QStringLiteral("uuid"));
    v.product_uuid = rowread::text(row, QStringLiteral("product_uuid"));
    v.name = rowread::text(row, QStringLiteral("name"));
    v.name_ar = rowread::text(row, QStringLiteral("name_ar"));
    v.barcode = rowread::text(row, QStringLiteral("barcode"));
    v.price = rowread::money(row, QStringLiteral("price"));
    v.cost = rowread::money(row, QStringLiteral("cost"));
    v.sku = rowread::text(row, QStringLiteral("sku"));
    v.low_stock_alert = checked_alert(static_cast<int>(
        rowread::whole(row, QStringLiteral("low_stock_alert"), DEFAULT_LOW_STOCK_ALERT)));
    v.sort_order = static_cast<int>(rowread::whole(row, QStringLiteral("sort_order"), 0));
    v.is_active = rowread::flag(row, QStringLiteral("is_active"), true);
    return v;
}

QString Variant::display_name() const { return name_ar.isEmpty() ? name : name_ar; }

// The active filter is spliced in through arg() only when inactive variants are excluded. The
// order is sort_order, then created_at, then rowid.
QList<Variant> list_variants(const QString& product_uuid, bool include_inactive) {
    db::Conn c = db::get_connection();
    QList<Variant> out;
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT * FROM product_variants WHERE product_uuid = ?"
                                " AND is_deleted = 0%1 ORDER BY sort_order, created_at, rowid")
                     .arg(include_inactive ? QString() : QStringLiteral(" AND is_active = 1")),
                 {product_uuid}))
        out.append(Variant::from_row(r));
    return out;
}

std::optional<Variant> get_variant(const QString& uuid) {
    db::Conn c = db::get_connection();
    return read_variant(c, uuid);
}

// Unlike get_variant, this also requires is_active = 1 and a live product; the earliest row wins
// if the code is shared.
std::optional<Variant> get_variant_by_barcode(const QString& barcode) {
    const QString code = barcode.trimmed();
    if (code.isEmpty()) return std::nullopt;
    db::Conn c = db::get_connection();
    const auto r = c.query_one(
        QStringLiteral("SELECT v.* FROM product_variants v"
                       " JOIN products p ON p.uuid = v.product_uuid AND p.is_deleted = 0"
                       " WHERE v.barcode = ? AND v.is_deleted = 0 AND v.is_active = 1"
                       " ORDER BY v.rowid LIMIT 1"),
        {code});
    if (!r) return std::nullopt;
    return Variant::from_row(*r);
}

// Counts inactive variants too; a single non-deleted row makes this true.
bool product_has_variants(const QString& product_uuid) {
    db::Conn c = db::get_connection();
    return c
        .query_one(QStringLiteral("SELECT 1 FROM product_variants WHERE product_uuid = ?"
                                  " AND is_deleted = 0 LIMIT 1"),
                   {product_uuid})
        .has_value();
}

// Each cleaned name fills the other when empty. Names, amounts and stock are checked before the
// product and barcode are looked up. The new sort_order is MAX + 1 over all of the product's rows,
// deleted ones included: a maximum of 3 gives 4, and none gives COALESCE 0, so 1. A positive
// initial_stock is booked as an adjustment in the default branch, and zero books nothing.
QString _add_variant(db::Conn& c, const QString& product_uuid, const NewVariant& in) {
    QString name_ar = text::clean_name(in.name_ar);
    QString name = text::clean_name(in.name);
    if (name_ar.isEmpty()) name_ar = name;
    if (name.isEmpty()) name = name_ar;
    if (name.isEmpty()) throw AppError(inventory::detail::msg_name_required());
    check_amounts(in.price, in.cost);
    if (in.initial_stock < Qty()) throw AppError(inventory::detail::msg_quantity_above_zero());
    if (!c.query_one(QStringLiteral("SELECT 1 FROM products WHERE uuid = ? AND is_deleted = 0"),
                     {product_uuid}))
        throw AppError(inventory::detail::msg_product_missing());
    const QString barcode = in.barcode.trimmed();
    check_barcode(c, barcode);
    const qint64 top =
        c.scalar(QStringLiteral("SELECT COALESCE(MAX(sort_order), 0) FROM product_variants"
                                " WHERE product_uuid = ?"),
                 {product_uuid})
            .toLongLong();
    const QString uuid = db::new_uuid();
    const QString now = db::now_iso();
    c.exec(QStringLiteral("INSERT INTO product_variants (uuid, product_uuid, name, name_ar,"
                          " barcode, price_modifier, cost_modifier, is_deleted, created_at,"
                          " updated_at, price, cost, sku, low_stock_alert, sort_order, is_active)"
                          " VALUES (?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, 1)"),
           {uuid, product_uuid, name, name_ar, db::fk(barcode), now, now, in.price.to_double(),
            in.cost.to_double(), db::fk(in.sku.trimmed()), checked_alert(in.low_stock_alert),
            top + 1});
    c.exec(QStringLiteral("UPDATE products SET has_variants = 1, updated_at = ?,"
                          " sync_status = 'pending' WHERE uuid = ?"),
           {now, product_uuid});
    if (in.initial_stock > Qty())
        inventory::_delta(c, product_uuid, uuid, branch_or_default(QString()), in.initial_stock,
                          QString::fromLatin1(inventory::MOV_ADJUSTMENT),
                          {.notes = QStringLiteral("مخزون ابتدائي")});
    return uuid;
}

// Runs _add_variant in a single transaction so the row, the product flag and the opening stock
// land together.
QString add_variant(const QString& product_uuid, const NewVariant& variant) {
    session().require_role(kManager);
    return checked_amounts([&] {
        return db::transaction([&](db::Conn& c) { return _add_variant(c, product_uuid, variant); });
    });
}

// Each absent field of `ch` keeps the stored value. Setting name_ar without name renames both:
// name_ar "X" alone gives name "X". The barcode is checked only when it changes, with `uuid` as
// self, so resending the variant's own code passes.
void update_variant(const QString& uuid, const VariantChanges& ch) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        const auto before = read_variant(c, uuid);
        if (!before) throw AppError(msg_variant_missing());
        QString name_ar = ch.name_ar ? text::clean_name(*ch.name_ar) : before->name_ar;
        QString name = ch.name ? text::clean_name(*ch.name) : before->name;
        if (ch.name_ar && !ch.name) name = name_ar;  // a new display name renames the variant
        if (name_ar.isEmpty()) name_ar = name;
        if (name.isEmpty()) name = name_ar;
        if (name.isEmpty()) throw AppError(inventory::detail::msg_name_required());
        const Money price = ch.price.value_or(before->price);
        const Money cost = ch.cost.value_or(before->cost);
        check_amounts(price, cost);
        const QString barcode = ch.barcode ? ch.barcode->trimmed() : before->barcode;
        // Checked under the write lock: an edit must not take another's code.
        if (ch.barcode) check_barcode(c, barcode, uuid);
        c.exec(QStringLiteral("UPDATE product_variants SET name = ?, name_ar = ?, price = ?,"
                              " cost = ?, barcode = ?, sku = NULL, low_stock_alert = ?,"
                              " is_active = ?, updated_at = ? WHERE uuid = ?"),
               {name, name_ar, price.to_double(), cost.to_double(), db::fk(barcode),
                checked_alert(ch.low_stock_alert.value_or(before->low_stock_alert)),
                ch.is_active.value_or(before->is_active) ? 1 : 0, db::now_iso(), uuid});
    });
}

// exec returns the number of rows changed; anything but 1 means the variant is unknown or already
// deleted. Its inventory rows are left as they are.
void delete_variant(const QString& uuid) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        if (c.exec(QStringLiteral("UPDATE product_variants SET is_deleted = 1, updated_at = ?"
                                  " WHERE uuid = ? AND is_deleted = 0"),
                   {db::now_iso(), uuid}) != 1)
            throw AppError(msg_variant_missing());
    });
}

// The product lookup does not filter is_deleted, so a deleted variant still reports its stock; an
// unknown uuid gives zero.
Qty get_variant_stock(const QString& variant_uuid, const QString& branch_uuid) {
    db::Conn c = db::get_connection();
    const auto v = c.query_one(
        QStringLiteral("SELECT product_uuid FROM product_variants WHERE uuid = ?"), {variant_uuid});
    if (!v) return Qty();
    return row_quantity(c, v->text(0), variant_uuid, branch_or_default(branch_uuid));
}

// Variants with no inventory row in the branch are absent from the map, not zero.
QHash<QString, Qty> variant_stock_map(const QString& product_uuid, const QString& branch_uuid) {
    db::Conn c = db::get_connection();
    QHash<QString, Qty> out;
    for (const db::Row& r : c.query(QStringLiteral("SELECT variant_uuid, quantity FROM inventory"
                                                   " WHERE branch_uuid = ? AND product_uuid = ?"
                                                   " AND variant_uuid IS NOT NULL"),
                                    {branch_or_default(branch_uuid), product_uuid}))
        out.insert(r.text(0), rowread::qty(r, QStringLiteral("quantity")));
    return out;
}

// `delta` may be negative; an empty branch resolves through branch_or_default.
void _adjust_variant_stock(db::Conn& c, const Variant& variant, Qty delta, const QString& notes,
                           const QString& branch_uuid) {
    inventory::_delta(c, variant.product_uuid, variant.uuid, branch_or_default(branch_uuid), delta,
                      QString::fromLatin1(inventory::MOV_ADJUSTMENT), {.notes = notes});
}

// No check on the sign or size of `delta` here; it goes to _delta as given.
void adjust_variant_stock(const QString& variant_uuid, Qty delta, const QString& notes) {
    session().require_role(kManager);
    checked_amounts([&] {
        db::transaction([&](db::Conn& c) {
            const auto v = read_variant(c, variant_uuid);
            if (!v) throw AppError(msg_variant_missing());
            _adjust_variant_stock(c, *v, delta, notes);
        });
    });
}

// Books only the difference: exact 10 against a current 7 books +3. A gap of one smallest Qty unit
// or less books nothing.
void set_variant_stock(const QString& variant_uuid, Qty exact, const QString& notes) {
    session().require_role(kManager);
    if (exact < Qty()) throw AppError(inventory::detail::msg_quantity_above_zero());
    checked_amounts([&] {
        // Read and changed under one write lock, so a sale between the two
        // cannot be overwritten.
        db::transaction([&](db::Conn& c) {
            const auto v = read_variant(c, variant_uuid);
            if (!v) throw AppError(msg_variant_missing());
            const Qty delta =
                exact - row_quantity(c, v->product_uuid, v->uuid, branch_or_default(QString()));
            if (delta.abs() > Qty::from_units(1)) _adjust_variant_stock(c, *v, delta, notes);
        });
    });
}

// Negative quantities are refused and zero books nothing. The variant must still be live and
// belong to `product_uuid`. Unless allow_negative_stock is set, selling more than is on hand is
// refused with the available amount in the message. The movement is booked as a negative sale
// delta tied to `sale_uuid`.
void deduct_stock_for_sale(db::Conn& c, const QString& variant_uuid, const QString& product_uuid,
                           Qty quantity, const QString& branch_uuid, const QString& sale_uuid) {
    if (quantity < Qty()) throw AppError(inventory::detail::msg_quantity_above_zero());
    if (quantity.is_zero()) return;
    // A variant deleted while it sat on a cart is no longer sold.
    if (!c.query_one(QStringLiteral("SELECT 1 FROM product_variants WHERE uuid = ?"
                                    " AND product_uuid = ? AND is_deleted = 0"),
                     {variant_uuid, product_uuid}))
        throw AppError(msg_variant_missing());
    const Qty current = row_quantity(c, product_uuid, variant_uuid, branch_uuid);
    if (current < quantity && !get_settings()->allow_negative_stock)
        throw AppError(QStringLiteral("المخزون غير كافٍ لهذا المتغيّر. المتوفر: ") +
                       inventory::detail::plain_decimal(current));
    inventory::_delta(c, product_uuid, variant_uuid, branch_uuid, -quantity,
                      QString::fromLatin1(inventory::MOV_SALE),
                      {sale_uuid, QStringLiteral("sale"), QString()});
}

QString new_barcode() {
    db::Conn c = db::get_connection();
    return inventory::generate_store_barcode(c);
}

// Unlike the sale step, this does not look up the variant, so stock returns to it even after it
// has been deleted.
void restore_stock_for_return(db::Conn& c, const QString& variant_uuid, const QString& product_uuid,
                              Qty quantity, const QString& branch_uuid,
                              const QString& reference_uuid) {
    if (quantity < Qty()) throw AppError(inventory::detail::msg_quantity_above_zero());
    if (quantity.is_zero()) return;
    inventory::_delta(c, product_uuid, variant_uuid, branch_uuid, quantity,
                      QString::fromLatin1(inventory::MOV_RETURN),
                      {reference_uuid, QStringLiteral("return"), QString()});
}

}  // namespace variants
