#pragma once

// Sale numbers: the branch's code, the year and a running count of that
// branch's sales in the year, at least five digits: MAIN-2025-00042, then
// MAIN-2025-100000 after the 99 999th. Every sale row counts, voided and
// deleted ones too, so a number is never given twice.
//
// The number is worked out inside the sale's own transaction: the write lock
// keeps other tills out until the commit, so the count cannot go stale
// between reading and writing it.

#include "core/db/db.h"

#include <QString>

namespace pos {

// The branch's code, or "MAIN" when the branch row is missing or has none.
QString _branch_code(db::Conn& c, const QString& branch_uuid);

// The number the next sale of the branch gets for a sale stamped `timestamp`
// (its year is the first four characters). Must run inside the transaction
// that inserts the sale.
//
// A branch's sales are numbered in the order they are written, so the count
// equals the sequence of its latest sale in the year; that is found through
// the (branch, created_at) index in constant time however many sales the
// year holds. When the latest sale does not carry the branch's numbering
// (imported or hand-edited rows), or the number it leads to is already taken,
// the rows are counted one by one instead. `count_rows` forces the count.
QString _next_sale_number(db::Conn& c, const QString& branch_uuid, const QString& timestamp,
                          bool count_rows = false);

}  // namespace pos
