/*
 * Keeps the products pinned to the till, per branch, in the product_shortcuts table, and answers
 * the till's shortcut hook from them. Every function resolves an empty branch through branch_of
 * and opens its own connection. The exceptions are add_shortcut and reorder_shortcuts, which do
 * all their checks and writes inside one transaction. Sort orders come from add_shortcut (one past
 * the branch's highest) and from reorder_shortcuts (list positions from 0). Listing sorts by sort
 * order, then by creation time and rowid to break ties. ShopShortcuts adapts these calls to
 * pos::till::ShortcutHook.
 */
#include "modules/shortcuts/shortcuts.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "modules/inventory/internal.h"

namespace shortcuts {
namespace {

// Every branch argument passes through here, so stored rows and later lookups use the same
// resolved uuid.
QString branch_of(const QString& given) { return inventory::detail::branch_or_default(given); }

}  // namespace

QList<PinnedProduct> list_shortcuts(const QString& branch) {
    db::Conn c = db::get_connection();
    QList<PinnedProduct> out;
    // Rows stored without a branch match every branch. The inner join drops shortcuts whose
    // product is deleted or missing, and the left join keeps products that have no category.
    const db::Rows rows = c.query(
        QStringLiteral("SELECT s.uuid AS shortcut_uuid, s.sort_order, s.color, p.uuid, p.name,"
                       " p.name_ar, p.price, p.barcode, p.image_path,"
                       " c.name_ar AS category_name, c.color AS category_color"
                       " FROM product_shortcuts s"
                       " JOIN products p ON p.uuid = s.product_uuid AND p.is_deleted = 0"
                       " LEFT JOIN categories c ON c.uuid = p.category_uuid"
                       " WHERE s.branch_uuid = ? OR s.branch_uuid IS NULL"
                       " ORDER BY s.sort_order, s.created_at, s.rowid"),
        {branch_of(branch)});
    for (const db::Row& r : rows) {
        PinnedProduct s;
        s.shortcut_uuid = r.text(QStringLiteral("shortcut_uuid"));
        s.sort_order = static_cast<int>(r.integer(QStringLiteral("sort_order")));
        s.color = r.text(QStringLiteral("color"));
        s.uuid = r.text(QStringLiteral("uuid"));
        s.name = r.text(QStringLiteral("name"));
        s.name_ar = r.text(QStringLiteral("name_ar"));
        s.price = Money::from_double(r.value(QStringLiteral("price")).toDouble());
        s.barcode = r.text(QStringLiteral("barcode"));
        s.image_path = r.text(QStringLiteral("image_path"));
        s.category_name = r.text(QStringLiteral("category_name"));
        s.category_color = r.text(QStringLiteral("category_color"));
        out.append(s);
    }
    return out;
}

QString add_shortcut(const QString& product_uuid, const QString& color, const QString& branch) {
    const QString b = branch_of(branch);
    return db::transaction([&](db::Conn& c) {
        if (!c.query_one(QStringLiteral("SELECT 1 FROM products WHERE uuid = ? AND is_deleted = 0"),
                         {product_uuid}))
            throw AppError(QStringLiteral("الصنف غير موجود / The product does not exist"));
        // Only a row stored under this exact branch counts as a duplicate: a branchless shortcut
        // of the same product never passes this equality, so a branch-specific one is still added.
        if (const auto existing = c.query_one(
                QStringLiteral("SELECT uuid FROM product_shortcuts WHERE product_uuid = ?"
                               " AND branch_uuid = ?"),
                {product_uuid, b}))
            return existing->text(0);
        // COALESCE gives 0 for a branch with no shortcuts, so its first shortcut gets 1. After
        // reorder_shortcuts has numbered a branch's three shortcuts 0, 1 and 2, the next one gets
        // 3. Branchless rows are not part of this maximum.
        const qint64 last =
            c.scalar(QStringLiteral("SELECT COALESCE(MAX(sort_order), 0) FROM product_shortcuts"
                                    " WHERE branch_uuid = ?"),
                     {b})
                .toLongLong();
        const QString uuid = db::new_uuid();
        c.exec(QStringLiteral("INSERT INTO product_shortcuts (uuid, product_uuid, branch_uuid,"
                              " sort_order, color, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
               {uuid, product_uuid, b, last + 1, db::fk(color.trimmed()), db::now_iso()});
        return uuid;
    });
}

// Deletes by shortcut uuid in any branch, branchless shortcuts included.
void remove_shortcut(const QString& shortcut_uuid) {
    db::Conn c = db::get_connection();
    c.exec(QStringLiteral("DELETE FROM product_shortcuts WHERE uuid = ?"), {shortcut_uuid});
}

// A branchless shortcut of the product fails the branch equality and is left in place.
void remove_shortcut_by_product(const QString& product_uuid, const QString& branch) {
    db::Conn c = db::get_connection();
    c.exec(
        QStringLiteral("DELETE FROM product_shortcuts WHERE product_uuid = ? AND branch_uuid = ?"),
        {product_uuid, branch_of(branch)});
}

// Answers false for a product that is pinned only by a branchless shortcut.
bool is_shortcut(const QString& product_uuid, const QString& branch) {
    db::Conn c = db::get_connection();
    return c
        .query_one(QStringLiteral("SELECT 1 FROM product_shortcuts WHERE product_uuid = ?"
                                  " AND branch_uuid = ?"),
                   {product_uuid, branch_of(branch)})
        .has_value();
}

void reorder_shortcuts(const QStringList& shortcut_uuids) {
    db::transaction([&](db::Conn& c) {
        db::Stmt update =
            c.prepare(QStringLiteral("UPDATE product_shortcuts SET sort_order = ? WHERE uuid = ?"));
        // Position i becomes sort order i, so {b, a} puts b at 0 and a at 1. Shortcuts left out of
        // the list keep their old order, and uuids that match no row update nothing.
        for (int i = 0; i < shortcut_uuids.size(); ++i) {
            update.bind(1, i);
            update.bind(2, shortcut_uuids.at(i));
            update.step();
            // Reset lets the single prepared statement be bound and stepped again for the next
            // uuid.
            update.reset();
        }
    });
}

namespace {

// Each override calls the module function with the default branch argument, so it acts on the
// session's branch.
class ShopShortcuts : public pos::till::ShortcutHook {
public:
    bool available() const override { return true; }
    QList<pos::till::Shortcut> list_shortcuts() const override {
        QList<pos::till::Shortcut> out;
        for (const PinnedProduct& p : shortcuts::list_shortcuts())
            out.append({p.shortcut_uuid, p.uuid, p.name, p.name_ar, p.price,
                        p.color.isEmpty() ? p.category_color : p.color});
        return out;
    }
    void remove_shortcut(const QString& uuid) const override { shortcuts::remove_shortcut(uuid); }
    bool is_shortcut(const QString& product) const override {
        return shortcuts::is_shortcut(product);
    }
    // The uuid that add_shortcut returns is dropped here.
    void add_shortcut(const QString& product) const override { shortcuts::add_shortcut(product); }
    void remove_shortcut_by_product(const QString& product) const override {
        shortcuts::remove_shortcut_by_product(product);
    }
};

}  // namespace

std::shared_ptr<const pos::till::ShortcutHook> till_hook() {
    return std::make_shared<ShopShortcuts>();
}

// Builds a fresh hook and hands it to pos::till::set_shortcut_hook, returning whatever that call
// returns.
std::shared_ptr<const pos::till::ShortcutHook> install_till_hook() {
    return pos::till::set_shortcut_hook(till_hook());
}

}  // namespace shortcuts
