/*
 * Catalogue operations on the products table. They list and search products, look them up by uuid,
 * barcode or SKU, add, update and soft-delete them with audit entries, report products near
 * expiry, and generate store barcodes. Adding and updating come in two layers: a public call that
 * opens a transaction, and an underscore variant that works on a caller's connection. Updates also
 * split the write from the audit announcement, which runs after the transaction returns. Barcode
 * uniqueness is checked across products, units and variants through barcode_holder. SQLite UNIQUE
 * and foreign-key refusals are translated into messages by the explain_ helpers.
 */
#include "modules/inventory/products.h"

#include "core/caches.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/text/fold.h"
#include "core/text/names.h"
#include "modules/audit/audit.h"
#include "modules/inventory/internal.h"
#include "modules/inventory/product_search.h"
#include "modules/inventory/stock.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTimeZone>

#include <cmath>
#include <memory>
#include <mutex>

namespace inventory {
namespace {

using namespace detail;

// A LEFT JOIN keeps products without a category, whose category_name reads as NULL.
const QString kSelect = QStringLiteral(
    "SELECT p.*, c.name_ar AS category_name FROM products p"
    " LEFT JOIN categories c ON c.uuid = p.category_uuid");

const QString kProducts = QStringLiteral("products");

QString msg_barcode_used(const QString& code) {
    return QStringLiteral("الباركود مستخدم بالفعل: ") + code;
}
QString msg_sku_used(const QString& code) {
    return QStringLiteral("الـ SKU مستخدم بالفعل: ") + code;
}

// Opens its own connection and returns nullopt when the query yields no row.
std::optional<Product> one_product(const QString& sql, const QVariantList& params) {
    db::Conn c = db::get_connection();
    const auto row = c.query_one(sql, params);
    if (!row) return std::nullopt;
    return Product::from_row(*row);
}

// A UNIQUE refusal on the barcode or SKU, told in words: which code, and
// whether a deleted product still holds it (the code stays on a deleted row).
[[noreturn]] void explain_unique(db::Conn& c, const DbError& e, const QString& self_uuid,
                                 const QString& barcode, const QString& sku) {
    // Yields nullopt for an empty code or when no other row holds the code; otherwise whether that
    // holder is deleted. The row's own uuid is excluded so its current code does not count.
    const auto holder = [&](const char* column, const QString& code) -> std::optional<bool> {
        if (code.isEmpty()) return std::nullopt;
        const auto r = c.query_one(QStringLiteral("SELECT is_deleted FROM products WHERE %1 = ?"
                                                  " AND uuid != ?")
                                       .arg(QLatin1String(column)),
                                   {code, self_uuid});
        if (!r) return std::nullopt;
        return r->integer(0) != 0;
    };
    // The barcode is explained before the SKU. If neither has another holder, the original error
    // is rethrown.
    if (const auto deleted = holder("barcode", barcode)) {
        if (!*deleted) throw AppError(msg_barcode_used(barcode));
        throw AppError(QStringLiteral("الباركود محجوز لصنف محذوف: %1 / The barcode %1 belongs to a"
                                      " deleted product")
                           .arg(barcode));
    }
    if (const auto deleted = holder("sku", sku)) {
        if (!*deleted) throw AppError(msg_sku_used(sku));
        throw AppError(QStringLiteral("الـ SKU محجوز لصنف محذوف: %1 / The SKU %1 belongs to a"
                                      " deleted product")
                           .arg(sku));
    }
    throw e;
}

// A foreign-key refusal on a product row: the category or the supplier.
[[noreturn]] void explain_links(db::Conn& c, const DbError& e, const QString& category,
                                const QString& supplier) {
    // An empty category or supplier id is not checked.
    if (!category.isEmpty() && !row_exists(c, "categories", category))
        throw AppError(msg_category_missing());
    if (!supplier.isEmpty() && !row_exists(c, "suppliers", supplier))
        throw AppError(msg_supplier_missing());
    throw e;
}

// Amounts within Money::from_units(1) of each other count as unchanged for the audit.
bool moved(Money a, Money b) { return (a - b).abs() > Money::from_units(1); }

// The Arabic name is preferred for display, and the name is used when it is empty.
QString display(const QString& name, const QString& name_ar) {
    return name_ar.isEmpty() ? name : name_ar;
}

}  // namespace

QList<Product> list_products(const ProductFilter& f) {
    QString sql = kSelect + QStringLiteral(" WHERE p.is_deleted = 0");
    db::Named params;
    // Inactive products are hidden unless the filter asks for them. Deleted ones are always
    // hidden.
    if (!f.include_inactive) sql += QStringLiteral(" AND p.is_active = 1");
    if (!f.category_uuid.isEmpty()) {
        sql += QStringLiteral(" AND p.category_uuid = :cat");
        params.insert(QStringLiteral(":cat"), f.category_uuid);
    }
    db::Conn c = db::get_connection();
    // full_scan is passed through, so this list can be forced past the search index.
    const QString match =
        product_match_sql(c, f.query, QStringLiteral("p"), params, f.full_scan);
    if (!match.isEmpty()) sql += QStringLiteral(" AND ") + match;
    sql += QStringLiteral(" ORDER BY p.name_ar, p.name");
    db::Stmt s = c.prepare(sql);
    s.bind_all(params);
    QList<Product> out;
    while (s.step()) out.append(Product::from_row(s.row()));
    return out;
}

// Deleted products are not found by uuid.
std::optional<Product> get_product(const QString& uuid) {
    return one_product(kSelect + QStringLiteral(" WHERE p.uuid = ? AND p.is_deleted = 0"), {uuid});
}

namespace {

// The till looks a product up on every scan, and preparing this query costs
// several times running it. So the lookup keeps its own connection with the
// statement prepared. Between scans it holds no lock and no transaction (the
// statement is reset after each use), so every scan reads the latest
// committed catalogue; it is reopened when the database path changes or the
// caches are cleared, and dropped after any failure.
class BarcodeLookup {
public:
    // The mutex serialises every use of the single prepared statement. The statement is rebuilt
    // when absent or when the configured database path differs from the one it was opened on.
    std::optional<Product> find(const QString& code) {
        std::lock_guard lock(mutex_);
        try {
            const QString& path = config::paths().db_path;
            if (!stmt_ || path_ != path) reopen(path);
            stmt_->bind(1, code);
            std::optional<Product> found;
            if (stmt_->step()) found = Product::from_row(stmt_->row());
            // The reset ends the read, so no lock is held until the next scan.
            stmt_->reset();
            return found;
        } catch (...) {
            // Any failure drops the connection, so the next call reopens it from scratch.
            close();
            throw;
        }
    }
    void drop() {
        std::lock_guard lock(mutex_);
        close();
    }

private:
    void reopen(const QString& path) {
        close();
        conn_ = std::make_unique<db::Conn>(db::open_connection(path));
        stmt_ = std::make_unique<db::Stmt>(
            conn_->prepare(kSelect + QStringLiteral(" WHERE p.barcode = ? AND p.is_deleted = 0")));
        path_ = path;
    }
    void close() {
        stmt_.reset();  // before its connection
        conn_.reset();
        path_.clear();
    }

    std::mutex mutex_;
    // Empty while closed; compared to the configured path on each find.
    QString path_;
    std::unique_ptr<db::Conn> conn_;
    std::unique_ptr<db::Stmt> stmt_;
};

// The function-local static is initialised once, so the clearer is registered only once.
BarcodeLookup& barcode_lookup() {
    // Never destroyed: the connection pool it returns to may be gone at exit.
    static BarcodeLookup* lookup = [] {
        auto* l = new BarcodeLookup;
        caches::register_clearer([l] { l->drop(); });
        return l;
    }();
    return *lookup;
}

}  // namespace

std::optional<Product> get_product_by_barcode(const QString& barcode) {
    const QString code = barcode.trimmed();
    // A blank code returns before the shared lookup or its lock is touched.
    if (code.isEmpty()) return std::nullopt;
    return barcode_lookup().find(code);
}

std::optional<Product> get_product_by_sku(const QString& sku) {
    const QString code = sku.trimmed();
    if (code.isEmpty()) return std::nullopt;
    // Uses SELECT * without the category join, so rows found here carry no category_name column.
    return one_product(QStringLiteral("SELECT * FROM products WHERE sku = ? AND is_deleted = 0"),
                       {code});
}

QString add_product(const NewProduct& in) {
    // The whole insert, including any opening stock, runs in one transaction.
    return db::transaction([&](db::Conn& c) { return _add_product(c, in); });
}

QString _add_product(db::Conn& c, const NewProduct& in) {
    // Cleaned names: no direction controls that would reorder a receipt
    // line, and a name of invisible characters only counts as none.
    QString name = text::clean_name(in.name);
    QString name_ar = text::clean_name(in.name_ar);
    // Each name falls back to the other. With only an English name such as "Tea", the Arabic name
    // becomes "Tea" too, and only when both are empty is the product refused.
    if (name.isEmpty()) name = name_ar;
    if (name_ar.isEmpty()) name_ar = name;
    if (name.isEmpty()) throw AppError(msg_name_required());
    // Both dates are checked before anything is written, so a bad date refuses the product
    // outright.
    const QString production = checked_date(in.production_date);
    const QString expiry = checked_date(in.expiry_date);
    const QString base_unit =
        in.base_unit.trimmed().isEmpty() ? default_base_unit() : in.base_unit.trimmed();
    QString barcode = in.barcode.trimmed();
    const QString sku = in.sku.trimmed();
    // The branch that receives the opening stock: the session's, else the main branch.
    const QString branch = branch_or_default(QString());
    const QString uuid = db::new_uuid();
    const QString now = db::now_iso();

    // Checked under the write lock, so two tills cannot both take a code.
    if (barcode_holder(c, barcode)) throw AppError(msg_barcode_used(barcode));
    // The SKU pre-check looks at live products only. A deleted holder surfaces as a UNIQUE refusal
    // that explain_unique words.
    if (!sku.isEmpty() &&
        c.query_one(QStringLiteral("SELECT 1 FROM products WHERE sku = ? AND is_deleted = 0"),
                    {sku}))
        throw AppError(msg_sku_used(sku));
    // A code is generated only when none was given and the caller asked for one, after the
    // pre-checks, which then see an empty barcode.
    if (barcode.isEmpty() && in.generate_barcode) barcode = generate_store_barcode(c);
    try {
        c.exec(QStringLiteral(
                   "INSERT INTO products (uuid, category_uuid, supplier_uuid, name, name_ar,"
                   " barcode, sku, price, cost, tax_rate, low_stock_alert, is_active,"
                   " created_at, updated_at, base_unit, production_date, expiry_date,"
                   " track_expiry, print_to_kitchen, is_service)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {uuid, db::fk(in.category_uuid), db::fk(in.supplier_uuid), name, name_ar,
                db::fk(barcode), db::fk(sku), in.price.to_double(), in.cost.to_double(),
                in.tax_rate.to_double(), in.low_stock_alert, now, now, base_unit,
                db::fk(production), db::fk(expiry), in.track_expiry ? 1 : 0,
                in.print_to_kitchen ? 1 : 0, in.is_service ? 1 : 0});
    } catch (const DbError& e) {
        // Constraint refusals are put into words. Any other database error propagates as is.
        if (is_unique_error(e)) explain_unique(c, e, uuid, barcode, sku);
        if (is_foreign_key_error(e)) explain_links(c, e, in.category_uuid, in.supplier_uuid);
        throw;
    }
    // Opening stock is recorded only when above zero, through _delta on the same connection inside
    // the same transaction as the insert.
    if (in.opening_stock > Qty())
        _delta(c, uuid, QString(), branch, in.opening_stock,
               QString::fromLatin1(MOV_ADJUSTMENT), {.notes = QStringLiteral("مخزون ابتدائي")});
    return uuid;
}

void update_product(const QString& uuid, const ProductChanges& ch) {
    // The audit is announced only after the transaction call has returned, so a refused update
    // logs nothing.
    const ProductUpdate u =
        db::transaction([&](db::Conn& c) { return _update_product(c, uuid, ch); });
    _announce_product_update(u);
}

// The local references write straight into u, which carries the before-row and the resolved values
// to _announce_product_update.
ProductUpdate _update_product(db::Conn& c, const QString& uuid, const ProductChanges& ch) {
    ProductUpdate u;
    u.uuid = uuid;
    Product& before = u.before;
    QString& name = u.name;
    QString& name_ar = u.name_ar;
    Money& price = u.price;
    Money& cost = u.cost;
    const auto row = c.query_one(
        QStringLiteral("SELECT * FROM products WHERE uuid = ? AND is_deleted = 0"), {uuid});
    if (!row) throw AppError(msg_product_missing());
    before = Product::from_row(*row);
    // A name not given keeps the stored one, then the same mutual fallback as in _add_product
    // applies.
    name = ch.name ? text::clean_name(*ch.name) : before.name;
    name_ar = ch.name_ar ? text::clean_name(*ch.name_ar) : before.name_ar;
    if (name.isEmpty()) name = name_ar;
    if (name_ar.isEmpty()) name_ar = name;
    if (name.isEmpty()) throw AppError(msg_name_required());
    // Price and cost resolve to the stored values when not given. They feed the audit, while only
    // given fields are written below.
    price = ch.price.value_or(before.price);
    cost = ch.cost.value_or(before.cost);

    // Only what the caller gave is written; column names are constants.
    QStringList sets{QStringLiteral("name = ?"), QStringLiteral("name_ar = ?")};
    QVariantList values{name, name_ar};
    const auto set = [&](const char* column, const QVariant& value) {
        sets << QStringLiteral("%1 = ?").arg(QLatin1String(column));
        values << value;
    };
    if (ch.price) set("price", ch.price->to_double());
    if (ch.cost) set("cost", ch.cost->to_double());
    // Empty when not given. explain_unique skips empty codes, so only a code this call sets is
    // examined there.
    const QString barcode = ch.barcode ? ch.barcode->trimmed() : QString();
    const QString sku = ch.sku ? ch.sku->trimmed() : QString();
    if (ch.barcode) {
        // A box or a variant of any product holding the code would make the
        // till read it two ways.
        const auto holder = barcode_holder(c, barcode);
        // The product may keep its own barcode. A unit, a variant or another product holding it
        // refuses the change.
        if (holder && !(holder->kind == BarcodeHolder::Product && holder->uuid == uuid))
            throw AppError(msg_barcode_used(barcode));
        set("barcode", db::fk(barcode));
    }
    if (ch.sku) set("sku", db::fk(sku));
    if (ch.category_uuid) set("category_uuid", db::fk(*ch.category_uuid));
    if (ch.is_active) set("is_active", *ch.is_active ? 1 : 0);
    if (ch.low_stock_alert) set("low_stock_alert", *ch.low_stock_alert);
    if (ch.print_to_kitchen) set("print_to_kitchen", *ch.print_to_kitchen ? 1 : 0);
    if (ch.production_date) set("production_date", db::fk(checked_date(*ch.production_date)));
    if (ch.expiry_date) set("expiry_date", db::fk(checked_date(*ch.expiry_date)));
    if (ch.track_expiry) set("track_expiry", *ch.track_expiry ? 1 : 0);
    if (ch.base_unit)
        set("base_unit",
            ch.base_unit->trimmed().isEmpty() ? default_base_unit() : ch.base_unit->trimmed());
    set("updated_at", db::now_iso());
    sets << QStringLiteral("sync_status = 'pending'");
    values << uuid;
    try {
        c.exec(QStringLiteral("UPDATE products SET %1 WHERE uuid = ?")
                   .arg(sets.join(QStringLiteral(", "))),
               values);
    } catch (const DbError& e) {
        if (is_unique_error(e)) explain_unique(c, e, uuid, barcode, sku);
        if (is_foreign_key_error(e))
            explain_links(c, e, ch.category_uuid.value_or(QString()), QString());
        throw;
    }
    return u;
}

// A price move gets its own price-change entry. Name and cost moves are joined into one update
// entry with before and after values, and nothing is logged when neither moved.
void _announce_product_update(const ProductUpdate& u) {
    const Product& before = u.before;
    const QString& uuid = u.uuid;
    const Money price = u.price;
    const Money cost = u.cost;
    const QString old_display = before.display_name();
    const QString new_display = display(u.name, u.name_ar);
    if (moved(price, before.price)) audit::log_price_change(new_display, uuid, before.price, price);
    QStringList changes;
    if (old_display != new_display)
        changes << QStringLiteral("الاسم: %1 ← %2").arg(old_display, new_display);
    if (moved(cost, before.cost))
        changes << QStringLiteral("التكلفة: %1 ← %2").arg(before.cost.text(3), cost.text(3));
    if (!changes.isEmpty())
        audit::log_update(
            kProducts, uuid,
            QStringLiteral("تعديل منتج '%1': ").arg(new_display) +
                changes.join(QStringLiteral(" | ")),
            {{QStringLiteral("name"), old_display},
             {QStringLiteral("cost"), before.cost.to_double()}},
            {{QStringLiteral("name"), new_display}, {QStringLiteral("cost"), cost.to_double()}});
}

// A soft delete: the row stays, with its barcode and SKU still on it, and the audit entry is
// written after the transaction.
void delete_product(const QString& uuid) {
    Product before;
    db::transaction([&](db::Conn& c) {
        const auto row = c.query_one(
            QStringLiteral("SELECT * FROM products WHERE uuid = ? AND is_deleted = 0"), {uuid});
        if (!row) throw AppError(msg_product_missing());
        before = Product::from_row(*row);
        c.exec(QStringLiteral("UPDATE products SET is_deleted = 1, updated_at = ?,"
                              " sync_status = 'pending' WHERE uuid = ?"),
               {db::now_iso(), uuid});
    });
    audit::log_delete(kProducts, uuid, QStringLiteral("حذف منتج: ") + before.display_name(),
                      {{QStringLiteral("name"), before.display_name()},
                       {QStringLiteral("price"), before.price.to_double()}});
}

namespace {

// Dates are compared as "yyyy-MM-dd" text, which orders the same as the dates. NULL and empty
// expiry dates are excluded.
const QString kExpiringWhere = QStringLiteral(
    " WHERE p.is_deleted = 0 AND p.expiry_date IS NOT NULL AND p.expiry_date != ''"
    " AND p.expiry_date <= ?");

// The last day still counted, e.g. 7 gives the date a week after today's local date. 0 means up to
// today.
QString cutoff(int days_ahead) {
    return clock_::today_local().addDays(days_ahead).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

// days_left is the floor of the whole days from now to local midnight of the expiry day. With
// expiry tomorrow and now at noon, 12 hours give 0.5, so 0. With expiry today, the result is -12
// hours, so -1.
QList<QVariantMap> get_expiring_products(int days_ahead) {
    const QString today = clock_::today_local().toString(QStringLiteral("yyyy-MM-dd"));
    const qint64 now = clock_::now_utc().toSecsSinceEpoch();
    db::Conn c = db::get_connection();
    QList<QVariantMap> out;
    for (const db::Row& r :
         c.query(kSelect + kExpiringWhere + QStringLiteral(" ORDER BY p.expiry_date, p.rowid"),
                 {cutoff(days_ahead)})) {
        QVariantMap m = r.to_map();
        const QString expiry = r.text(QStringLiteral("expiry_date"));
        // Only the first ten characters are parsed, so a stored value with a time part still
        // yields its day. An unparseable day gives a null days_left.
        const QDate day = QDate::fromString(expiry.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid()) {
            const qint64 midnight = day.startOfDay(QTimeZone::systemTimeZone()).toSecsSinceEpoch();
            m.insert(
                QStringLiteral("days_left"),
                static_cast<qint64>(std::floor(static_cast<double>(midnight - now) / 86400.0)));
        } else {
            m.insert(QStringLiteral("days_left"), QVariant());
        }
        // Text comparison, so a product expiring today counts as expired.
        m.insert(QStringLiteral("is_expired"), expiry <= today);
        out.append(m);
    }
    return out;
}

int count_expiring_products(int days_ahead) {
    db::Conn c = db::get_connection();
    // Same conditions as get_expiring_products, so the count matches that list's length.
    return c
        .scalar(QStringLiteral("SELECT count(*) FROM products p") + kExpiringWhere,
                {cutoff(days_ahead)})
        .toInt();
}

QString suggest_store_barcode() {
    db::Conn c = db::get_connection();
    return generate_store_barcode(c);
}

// Digits are weighted 1, 3, 1, 3 from the left. For "200000000000" the sum is 2, giving (10 - 2) %
// 10 = 8. A sum ending in 0 gives 0, not 10.
int ean13_check_digit(const QString& first12) {
    int sum = 0;
    for (int i = 0; i < 12 && i < first12.size(); ++i)
        sum += first12.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

// Products are checked first, then units, then variants, and the first match wins. Units and
// variants count only while their product is not deleted. For a product match both uuids are the
// product's own.
std::optional<BarcodeHolder> barcode_holder(db::Conn& c, const QString& code) {
    if (code.isEmpty()) return std::nullopt;
    if (const auto p = c.query_one(
            QStringLiteral("SELECT uuid FROM products WHERE barcode = ? AND is_deleted = 0"),
            {code}))
        return BarcodeHolder{BarcodeHolder::Product, p->text(0), p->text(0)};
    if (const auto u = c.query_one(
            QStringLiteral("SELECT u.uuid, u.product_uuid FROM product_units u"
                           " JOIN products p ON p.uuid = u.product_uuid AND p.is_deleted = 0"
                           " WHERE u.barcode = ? AND u.is_deleted = 0 LIMIT 1"),
            {code}))
        return BarcodeHolder{BarcodeHolder::Unit, u->text(0), u->text(1)};
    if (const auto v = c.query_one(
            QStringLiteral("SELECT v.uuid, v.product_uuid FROM product_variants v"
                           " JOIN products p ON p.uuid = v.product_uuid AND p.is_deleted = 0"
                           " WHERE v.barcode = ? AND v.is_deleted = 0 LIMIT 1"),
            {code}))
        return BarcodeHolder{BarcodeHolder::Variant, v->text(0), v->text(1)};
    return std::nullopt;
}

QString generate_store_barcode(db::Conn& c) {
    // Up to 100 random tries, then refused. The checks ignore is_deleted, so codes still held by
    // deleted rows are never reused.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The literal "200" followed by a number below 1 000 000 000, zero-padded to nine digits,
        // makes twelve digits before the check digit.
        QString code = QStringLiteral("200%1").arg(QRandomGenerator::global()->bounded(1000000000),
                                                   9, 10, QLatin1Char('0'));
        code += QString::number(ean13_check_digit(code));
        if (c.query_one(QStringLiteral("SELECT 1 FROM products WHERE barcode = ?"), {code}))
            continue;
        if (c.query_one(QStringLiteral("SELECT 1 FROM product_units WHERE barcode = ?"), {code}))
            continue;
        if (c.query_one(QStringLiteral("SELECT 1 FROM product_variants WHERE barcode = ?"), {code}))
            continue;
        return code;
    }
    throw AppError(QStringLiteral("تعذر توليد باركود فريد / Could not generate a unique barcode"));
}

}  // namespace inventory
