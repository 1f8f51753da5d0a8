#pragma once

// Taking a delivery into stock in one action: the quantity, the new unit cost,
// and, when those features are on, its lot (batch number and dates) and the
// serial numbers of its units.
//
//   auto r = receiving::receive(product, Qty::whole(3),
//                               {.unit_cost = Money::whole(40), .serials = {"A1", "A2"}});
//
// Everything is checked before anything is written, and everything is
// written in one transaction: a failure (say a serial another till recorded
// in the meantime) leaves the stock as it was.

#include "core/money/money.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace receiving {

struct ReceiveOptions {
    std::optional<Money> unit_cost{};  // above 0: becomes the product's cost
    QString notes{};                   // empty: "استلام بضاعة / goods received"
    QString batch_number{};
    QString expiry_date{};      // "yyyy-MM-dd" or empty
    QString production_date{};  // "yyyy-MM-dd" or empty
    QStringList serials{};
    QString branch_uuid{};  // empty: the session's branch, else the main branch
};

struct Received {
    Qty quantity;
    QString batch_uuid;   // empty when no lot was recorded
    QStringList serials;  // uuids of the units recorded, in order
};

// Refusals (nothing written): a quantity of 0 or less; a serial given twice
// (after cleaning); more serials than the quantity; a serial already on
// record; an unreadable date; an unknown product or branch.
Received receive(const QString& product_uuid, Qty quantity, const ReceiveOptions& options = {});

// Whether the receiving form asks for a lot / for serial numbers.
bool wants_batch();
bool wants_serials();

// Serial numbers typed or scanned into one text: commas count as blanks, and
// any white space (a scanner's Enter included) separates numbers.
QStringList parse_serials(const QString& text);

}  // namespace receiving
