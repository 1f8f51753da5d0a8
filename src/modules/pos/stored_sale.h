#pragma once

// A stored sale as the documents that come after it (returns, voids, edits)
// read it inside their own transaction: its head, its money, and what each
// of its lines holds out of stock.
//
// What a line holds out is read back from the movements the sale itself
// wrote, so that a return, a void or an edit gives back (or takes more of)
// exactly what the line drew: the variant's own row for a variant line, the
// ingredients a dish was made of on the day it was sold (not today's recipe),
// nothing for a service.
//
//   const StoredSale sale = pos::_stored_sale(c, uuid).value();
//   for (const SoldLine& line : pos::_sold_lines(c, sale.uuid, sale.number)) {
//       const Qty out = line.quantity - returned.value(line.uuid);
//       pos::_give_back(c, line, out, Qty(), {sale.uuid, u"sale"_s, note});   // a void
//   }
//
// The sale writes each line's movements one line after the other (nothing for
// a service, one per ingredient for a dish, one for anything else), so the
// sale's movements are cut back into lines: a line whose product heads the
// next movement took its own row; a dish took a run of movements that never
// names itself, and every line of the same dish in one sale took the same run
// of ingredients (the recipe cannot change in the middle of a sale). An edit
// writes its movements with a note naming the sale and the line
// (_edit_note), so they are added to the line they belong to.
//
// A sale whose movements cannot be cut that way (rows written by another
// program, a movement removed by hand) moves its lines through the stock
// service's ordinary walk of today's catalogue instead.
//
// Everything here runs on the caller's connection inside its transaction.

#include "core/db/db.h"
#include "core/money/money.h"
#include "modules/inventory/stock.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pos {

inline constexpr char STATUS_COMPLETED[] = "completed";
inline constexpr char STATUS_VOIDED[] = "voided";

struct StoredSale {
    QString uuid;
    QString number;
    QString branch_uuid;
    QString customer_uuid;
    QString status;
    bool deleted = false;
    Money subtotal;
    Money discount;
    Money tax;
    Money total;
    Qty points_earned;
    Qty points_redeemed;
    Money paid_by_points;       // the money worth of the points payments
    Money paid_by_credit;       // charged to the customer's account
    Money refunded;             // by every return against the sale so far
    Money refunded_to_account;  // of which to the customer's account

    // What the customer handed over for the sale in money: its total less
    // what points paid. Returns never refund more than this: points come back
    // as points (a void), never as cash.
    Money money_received() const;
};

// The sale by uuid with its payments and returns so far, deleted or not;
// nothing for an unknown uuid.
std::optional<StoredSale> _stored_sale(db::Conn& c, const QString& sale_uuid);

// One stock row a line draws on, and how much of it the line holds out for
// its current quantity.
struct LineDraw {
    QString product_uuid;
    QString variant_uuid;  // empty: the product's own row
    QString branch_uuid;
    Qty taken;
};

// A sale line as the sale documents handle it.
struct SoldLine {
    QString uuid;
    int position = 0;  // 1-based, in the order sold; deleted lines keep their place
    QString product_uuid;
    QString variant_uuid;
    QString name;
    Qty quantity;
    Money unit_price;
    Money cost_price;
    Money subtotal;
    bool deleted = false;
    // False when the sale's movements could not be cut into lines: this line's
    // stock then moves through the stock service's walk of today's catalogue.
    bool by_draws = true;
    QList<LineDraw> draws;
};

// Every line of the sale, deleted ones too, in the order sold, with what each
// one holds out of stock (unless `with_draws` is false: then the lines alone).
QList<SoldLine> _sold_lines(db::Conn& c, const QString& sale_uuid, const QString& sale_number,
                            bool with_draws = true);

// Quantity returned so far of each line of the sale (lines never returned
// are absent).
QHash<QString, Qty> _returned_quantities(db::Conn& c, const QString& sale_uuid);

// Gives back to stock what the line holds out for `from` of its units, less
// what it holds out for `to` (from ≥ to ≥ 0). Working from the two holdings
// rather than from their difference keeps a line returned in several pieces
// exact: the pieces add up to what the line took, with no rounding left over.
void _give_back(db::Conn& c, const SoldLine& line, Qty from, Qty to, const QString& branch_uuid,
                const inventory::MovementRef& ref);

// Takes out of stock what the line holds out for `to` of its units, less
// what it holds out for `from` (to ≥ from ≥ 0), refusing a shortage unless
// negative stock is allowed.
void _take_more(db::Conn& c, const SoldLine& line, Qty from, Qty to, const QString& branch_uuid,
                const QString& sale_uuid, const QString& note);

// The note an edit writes on the movements of one of the sale's lines.
QString _edit_note(const QString& sale_number, int position);

}  // namespace pos
