#pragma once

// The variant grid: a whole size × colour grid of a product's variants in one
// action, with an opening quantity per cell; a combination that exists
// already is topped up instead.
//
//   const auto cells = grid::preview(grid::split_axis(u"S M L"_s), grid::split_axis(u"أحمر،
//   أزرق"_s));
//   // (S, أحمر), (S, أزرق), (M, أحمر), ... rows outermost, in the order typed
//   grid::GridResult r = grid::generate(shirt, rows, columns, {{{u"S"_s, u"أحمر"_s},
//   Qty::whole(3)}},
//                                       Money::whole(35), Money::whole(20));
//
// Refusals of generate (AppError): without a manager's rights; an unknown
// product ("الصنف غير موجود / No such product"); no combination ("أدخل
// مقاسات أو ألوان على الأقل / Enter at least one row or column"); more than
// MAX_CELLS combinations. One combination that fails is reported in `failed`
// and the others go on, each in its own transaction.

#include "core/money/money.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace variants::grid {

inline constexpr int MAX_CELLS = 200;

// The capability setting cap_variant_grid.
bool enabled();

// An axis as typed: "," and the Arabic comma "،" count as blanks; split on
// white space, empty parts dropped.
QStringList split_axis(const QString& text);

// "M / أحمر" with both, else whichever is there (both trimmed).
QString combination_name(const QString& first, const QString& second = QString());

// Trimmed display name of every variant of the product that is not deleted,
// active or not → its uuid.
QHash<QString, QString> existing_names(const QString& product_uuid);

using Cell = QPair<QString, QString>;  // (row or "", column or "")
// Every (row, column), rows outermost; only rows → (row, ""); only columns →
// ("", column); none → empty. Entries are trimmed and empty ones dropped.
QList<Cell> preview(const QStringList& rows, const QStringList& columns);

struct GridResult {
    int created = 0;
    int topped_up = 0;
    QStringList failed;  // "name: message"
};
// Creates every new combination (price and cost given, else the product's;
// the cell's quantity as opening stock) and adds the cell's quantity to every
// existing one (note "grid"); existing ones without a quantity are skipped.
GridResult generate(const QString& product_uuid, const QStringList& rows,
                    const QStringList& columns, const QHash<Cell, Qty>& quantities,
                    std::optional<Money> price = std::nullopt,
                    std::optional<Money> cost = std::nullopt, int low_stock_alert = 5);

}  // namespace variants::grid
