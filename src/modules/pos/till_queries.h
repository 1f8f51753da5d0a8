#pragma once

// What the till screen reads beyond the catalogue and sale services: the
// product picker's categories with their counts and its products one page at
// a time (a shop may hold 300 000 products: the picker never reads them all),
// whether a product is taken from its own stock row, and the till's stored
// splitter position.
//
//   auto counts = pos::till::category_counts();
//   auto page = pos::till::product_page({.category_uuid = tea, .offset = 48});
//   if (page.more) ...   // another page follows

#include "core/records.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pos::till {

struct CategoryCount {
    Category category;
    qint64 products = 0;  // active products in it
};

struct CatalogueCounts {
    QList<CategoryCount> categories;  // not deleted, by Arabic name, then name
    qint64 all_products = 0;          // every active product, uncategorised ones too
};

CatalogueCounts category_counts();

struct ProductPageQuery {
    QString category_uuid{};  // empty: every category
    // Matched as in the catalogue's product list: a substring of the name or
    // the Arabic name (folded), of the barcode or of the SKU.
    QString query{};
    int offset = 0;
    int limit = 48;
};

struct ProductPage {
    QList<Product> products;  // active, not deleted, by Arabic name, then name
    bool more = false;        // products follow after this page
};

ProductPage product_page(const ProductPageQuery& query);

// False for a product that is not taken out of its own stock row when sold:
// a service, or a dish whose recipe deducts its ingredients (while recipes
// are on). The till's out-of-stock refusal does not apply to those; the sale
// still checks the ingredients. True when it cannot be told.
bool sells_from_own_stock(const QString& product_uuid);

// The stored heights of the till's shortcut strip and cart, when the setting
// holds exactly two positive whole numbers ("140,480").
std::optional<std::pair<int, int>> stored_splitter_sizes();
void save_splitter_sizes(int strip, int cart);

}  // namespace pos::till
