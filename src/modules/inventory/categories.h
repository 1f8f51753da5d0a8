#pragma once

// Product categories and suppliers.
//
//   const QString tea = inventory::add_category(u"Tea"_s, u"شاي"_s);
//   inventory::delete_category(tea);   // its products stay, without a category
//
// Categories and suppliers are soft-deleted and have no uniqueness check.

#include "core/db/db.h"
#include "core/records.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace inventory {

// Categories not deleted, by Arabic name, then name (code-point order).
QList<Category> list_categories();

// Returns the new uuid. An empty Arabic name takes the name, an empty name
// the Arabic name; both empty is refused. The colour is "#" and 3 or 6
// hexadecimal digits (it goes into a style sheet).
QString add_category(const QString& name, const QString& name_ar = QString(),
                     const QString& color = QString::fromLatin1(DEFAULT_CATEGORY_COLOR));
// The same inside the caller's transaction.
QString _add_category(db::Conn& c, const QString& name, const QString& name_ar = QString(),
                      const QString& color = QString::fromLatin1(DEFAULT_CATEGORY_COLOR));

struct CategoryChanges {
    QString name;
    // Absent keeps the stored value. An empty Arabic name takes the name; an
    // empty colour is stored empty and reads back as the default colour.
    std::optional<QString> name_ar{};
    std::optional<QString> color{};
};
void update_category(const QString& uuid, const CategoryChanges& changes);

// Detaches every product of the category (deleted ones too), then marks the
// category deleted; both in one transaction.
void delete_category(const QString& uuid);

// Suppliers not deleted, by name.
QList<Supplier> list_suppliers();

struct NewSupplier {
    QString name;
    QString phone{};
    QString email{};
    QString address{};
};
QString add_supplier(const NewSupplier& supplier);

// What the business profiles use to seed their categories: the existing
// categories as (name, Arabic name) and a way to add one. The profile decides
// which to add; these two only read and write.
struct CategorySeedHook {
    std::function<QList<std::pair<QString, QString>>()> list_categories;
    std::function<QString(const QString& name, const QString& name_ar)> add_category;
};
CategorySeedHook category_seed_hook();

}  // namespace inventory
