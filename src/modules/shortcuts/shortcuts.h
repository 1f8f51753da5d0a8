#pragma once

// Till shortcuts: products pinned, per branch, as one-tap buttons on the till
// (services without a barcode, fast movers).
//
//   shortcuts::add_shortcut(tea_uuid);                  // the session's branch
//   for (const auto& s : shortcuts::list_shortcuts()) ...
//   shortcuts::reorder_shortcuts({b, a});
//
// A shortcut stored without a branch shows on the tills of every branch.
// Shortcuts are deleted for real. `branch` arguments left empty mean the
// session's branch (the main branch when nobody is logged in).

#include "core/money/money.h"
#include "modules/pos/till_hooks.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace shortcuts {

struct PinnedProduct {
    QString shortcut_uuid;
    int sort_order = 0;
    QString color;
    QString uuid;  // the product
    QString name;
    QString name_ar;
    Money price;
    QString barcode;
    QString image_path;
    QString category_name;  // the category's Arabic name
    QString category_color;
};

// The branch's shortcuts and those without a branch, whose product is not
// deleted (inactive ones included), by sort order, then creation.
QList<PinnedProduct> list_shortcuts(const QString& branch = QString());
// Pins the product in the branch, after its last shortcut; a product already
// pinned there keeps its shortcut, whose uuid is returned. Refuses a product
// that does not exist.
QString add_shortcut(const QString& product_uuid, const QString& color = QString(),
                     const QString& branch = QString());
void remove_shortcut(const QString& shortcut_uuid);
// Unpins the product in that branch only.
void remove_shortcut_by_product(const QString& product_uuid, const QString& branch = QString());
bool is_shortcut(const QString& product_uuid, const QString& branch = QString());
// Each listed shortcut's sort order becomes its position, from 0.
void reorder_shortcuts(const QStringList& shortcut_uuids);

// The till's shortcut hook answered from the above, in the session's branch.
std::shared_ptr<const pos::till::ShortcutHook> till_hook();
std::shared_ptr<const pos::till::ShortcutHook> install_till_hook();

}  // namespace shortcuts
