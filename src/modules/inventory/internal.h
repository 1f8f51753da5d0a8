#pragma once

// Pieces the catalogue, stock and receiving services share; not for screens.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QString>
#include <QVariant>

namespace inventory::detail {

// The user-facing refusals of these services, worded once.
QString msg_product_missing();
QString msg_branch_missing();
QString msg_variant_missing();
QString msg_supplier_missing();
QString msg_category_missing();
QString msg_quantity_above_zero();
QString msg_name_required();

// The branch an operation uses when none is given: the session's, else the
// main branch.
QString branch_or_default(const QString& given);
// The branch a listing filters on: the given one, else the session's; empty
// means no filter.
QString branch_or_session(const QString& given);
// The logged-in user's uuid, or NULL when nobody is logged in.
QVariant current_user();

// A quantity as a plain decimal number with at least one decimal: "2.0", "2.5".
QString plain_decimal(Qty q);
// A quantity in its shortest form: "5", "2.5".
QString shortest(Qty q);

// A "yyyy-MM-dd" date (surrounding blanks dropped), or "" for an empty text;
// anything else is refused with a message naming the text.
QString checked_date(const QString& text);

bool row_exists(db::Conn& c, const char* table, const QString& uuid);

// After a foreign-key refusal on a stock row: throws the message naming
// what does not exist, or rethrows `e` when all of them exist.
[[noreturn]] void explain_missing(db::Conn& c, const DbError& e, const QString& product_uuid,
                                  const QString& branch_uuid, const QString& variant_uuid);

bool is_foreign_key_error(const DbError& e);
bool is_unique_error(const DbError& e);

}  // namespace inventory::detail
