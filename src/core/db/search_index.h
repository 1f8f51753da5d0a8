#pragma once

// The catalogue's search index (built by the bootstrap, see schema_search.cpp):
// an FTS5 trigram table over the folded name, Arabic name, barcode and SKU of
// every product, one row per product under the product's rowid.
//
//   if (db::index_serves(key) && db::has_search_index(c))
//       sql += " AND p.rowid IN (SELECT rowid FROM product_search WHERE product_search MATCH ?)";
//       // bound to db::search_phrase(key)
//
// Trigrams answer "contains" only for texts of three characters or more;
// shorter searches read the products themselves.

#include "core/db/db.h"

#include <QString>

namespace db {

inline constexpr char PRODUCT_SEARCH_TABLE[] = "product_search";
inline constexpr int SEARCH_INDEX_MIN_CHARS = 3;

// Whether this SQLite library has FTS5 with the trigram tokenizer.
bool search_index_supported();
// Whether the database holds the index (it is absent when the library lacks it).
bool has_search_index(Conn& c);

// True when the index can answer a search for `folded_key` (a text::fold
// result): three characters or more, counted as code points.
bool index_serves(const QString& folded_key);
// The MATCH text finding rows that contain `folded_key` as a substring of one
// column: one quoted phrase, so no character of the key is query syntax.
QString search_phrase(const QString& folded_key);

}  // namespace db
