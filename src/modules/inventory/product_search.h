#pragma once

// Searching and paging the catalogue at any size. A shop may hold 300 000
// products: a search answers from the trigram index (db/search_index.h) once
// the folded text has three characters, and the back-office list reads one
// page at a time in name order, with its totals gathered a slice at a time.
//
//   auto first = inventory::list_products_page({.query = u"شاي"_s, .limit = 200});
//   if (first.more)
//       auto next = inventory::list_products_page({.query = u"شاي"_s, .after = first.last});
//
//   inventory::ProductFigures sum;
//   for (qint64 from = 0; from >= 0;) from = inventory::add_product_figures(sum, {}, from);
//
// Every list here matches what list_products() matches: a substring of the
// folded name or Arabic name, of the barcode or of the SKU.

#include "core/db/db.h"
#include "core/money/money.h"
#include "core/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace inventory {

// The SQL condition "the product row matches `query`" for a products table
// named `alias` in the statement ("" when it has no alias), its values added
// to `params` (:search_key, :search_pattern, :search_phrase). Empty when the
// query folds to nothing. The index answers when it exists and the folded
// query has three characters or more, unless `full_scan` asks to read every
// product (the search the index replaces, kept as its reference).
QString product_match_sql(db::Conn& c, const QString& query, const QString& alias,
                          db::Named& params, bool full_scan = false);

// Where a page of the name-ordered list ended.
struct PageKey {
    QString name_ar;
    bool name_ar_null = false;
    QString name;
    QString uuid;
};

struct ProductListQuery {
    QString query{};
    QString category_uuid{};
    QString branch_uuid{};  // whose stock is read; empty: the session's, else the main branch
    int limit = 200;
    std::optional<PageKey> after{};  // absent: the first page
};

struct ProductListRow {
    Product product;
    Qty stock;  // the base row at the branch, 0 without one
};

struct ProductListPage {
    QList<ProductListRow> rows;  // active, not deleted, by Arabic name, name, uuid
    bool more = false;           // rows follow after this page
    PageKey last;                // pass as `after` for the next page
};

ProductListPage list_products_page(const ProductListQuery& query);

// What the list's heading shows about everything the query lists.
struct ProductFigures {
    qint64 count = 0;
    Money stock_value;  // Σ stock × cost, each product's figure rounded to 4 decimals
    qint64 low = 0;     // stock at or below the reorder level (0 or less included)
};

// Adds the figures of the products with a rowid from `from_rowid` on (at most
// `slice` of them) to `figures`; returns the rowid to continue from, or -1
// when the list is done. A caller on the GUI thread takes one slice per turn
// of the event loop, so a large catalogue never freezes the window.
qint64 add_product_figures(ProductFigures& figures, const ProductListQuery& query,
                           qint64 from_rowid, int slice = 25000);

}  // namespace inventory
