/*
 * Stores and edits product categories and suppliers, each write inside one db::transaction.
 * Category names go through text::clean_name, and each name fills in for the other when it is
 * empty, so a stored category has both. Reads skip rows marked deleted, and deleting only sets
 * that mark. category_seed_hook wraps the public list and add calls for the business profiles.
 */
#include "modules/inventory/categories.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/text/names.h"
#include "modules/inventory/internal.h"

#include <QRegularExpression>

namespace inventory {
namespace {

using namespace detail;

// Trims first, so " #fff " is stored as "#fff". An empty colour passes. "#ffff" (four digits) and
// "fff" (no hash) are refused, and the message shows the colour as given, untrimmed.
QString checked_color(const QString& color) {
    static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6})$"));
    const QString c = color.trimmed();
    if (c.isEmpty() || hex.match(c).hasMatch()) return c;
    throw AppError(QStringLiteral("لون غير صالح / Invalid colour: ") + color);
}

}  // namespace

QList<Category> list_categories() {
    db::Conn c = db::get_connection();
    QList<Category> out;
    for (const db::Row& r : c.query(QStringLiteral("SELECT * FROM categories WHERE is_deleted = 0"
                                                   " ORDER BY name_ar, name")))
        out.append(Category::from_row(r));
    return out;
}

QString add_category(const QString& name, const QString& name_ar, const QString& color) {
    return db::transaction([&](db::Conn& c) { return _add_category(c, name, name_ar, color); });
}

QString _add_category(db::Conn& c, const QString& name, const QString& name_ar,
                      const QString& color) {
    // No direction controls, and a name of invisible characters counts as none.
    QString n = text::clean_name(name);
    QString ar = text::clean_name(name_ar);
    // With name "" and Arabic "شاي", both end up "شاي"; only both empty reaches the refusal.
    if (n.isEmpty()) n = ar;
    if (ar.isEmpty()) ar = n;
    if (n.isEmpty()) throw AppError(msg_name_required());
    const QString col = checked_color(color);
    const QString uuid = db::new_uuid();
    const QString now = db::now_iso();
    c.exec(QStringLiteral("INSERT INTO categories (uuid, name, name_ar, color, created_at,"
                          " updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
           {uuid, n, ar, db::fk(col), now, now});
    return uuid;
}

void update_category(const QString& uuid, const CategoryChanges& ch) {
    db::transaction([&](db::Conn& c) {
        const auto row = c.query_one(
            QStringLiteral("SELECT * FROM categories WHERE uuid = ? AND is_deleted = 0"), {uuid});
        if (!row) throw AppError(msg_category_missing());
        // The name is always replaced, even when the caller leaves it empty. It then takes the
        // Arabic name, or the stored one when name_ar is absent: {name "", no name_ar} over a
        // stored "شاي" gives both "شاي".
        QString n = text::clean_name(ch.name);
        QString ar =
            ch.name_ar ? text::clean_name(*ch.name_ar) : row->text(QStringLiteral("name_ar"));
        if (n.isEmpty()) n = ar;
        if (ar.isEmpty()) ar = n;
        if (n.isEmpty()) throw AppError(msg_name_required());
        // When color is absent, the stored colour is written back without a check; only a new one
        // goes through checked_color.
        const QVariant col =
            ch.color ? db::fk(checked_color(*ch.color)) : row->value(QStringLiteral("color"));
        c.exec(QStringLiteral("UPDATE categories SET name = ?, name_ar = ?, color = ?,"
                              " updated_at = ? WHERE uuid = ?"),
               {n, ar, col, db::now_iso(), uuid});
    });
}

void delete_category(const QString& uuid) {
    db::transaction([&](db::Conn& c) {
        if (!c.query_one(
                QStringLiteral("SELECT 1 FROM categories WHERE uuid = ? AND is_deleted = 0"),
                {uuid}))
            throw AppError(msg_category_missing());
        // Unlinks every product of the category, deleted ones included, before setting the mark,
        // and both steps share the transaction. A category already deleted is reported missing.
        c.exec(QStringLiteral("UPDATE products SET category_uuid = NULL WHERE category_uuid = ?"),
               {uuid});
        c.exec(
            QStringLiteral("UPDATE categories SET is_deleted = 1, updated_at = ? WHERE uuid = ?"),
            {db::now_iso(), uuid});
    });
}

QList<Supplier> list_suppliers() {
    db::Conn c = db::get_connection();
    QList<Supplier> out;
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT * FROM suppliers WHERE is_deleted = 0 ORDER BY name")))
        out.append(Supplier::from_row(r));
    return out;
}

QString add_supplier(const NewSupplier& s) {
    // The name is checked before any transaction opens. Phone, email and address are only trimmed.
    const QString name = text::clean_name(s.name);
    if (name.isEmpty()) throw AppError(msg_name_required());
    const QString uuid = db::new_uuid();
    const QString now = db::now_iso();
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO suppliers (uuid, name, phone, email, address,"
                              " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {uuid, name, db::fk(s.phone.trimmed()), db::fk(s.email.trimmed()),
                db::fk(s.address.trimmed()), now, now});
    });
    return uuid;
}

CategorySeedHook category_seed_hook() {
    CategorySeedHook h;
    h.list_categories = [] {
        QList<std::pair<QString, QString>> out;
        for (const Category& cat : list_categories()) out.append({cat.name, cat.name_ar});
        return out;
    };
    // Goes through add_category, so each add opens its own transaction and takes the default
    // colour.
    h.add_category = [](const QString& name, const QString& name_ar) {
        return add_category(name, name_ar);
    };
    return h;
}

}  // namespace inventory
