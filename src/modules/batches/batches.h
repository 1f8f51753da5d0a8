#pragma once

// Lots (batches) of a product: which delivery part of the stock came from and
// when it expires, for pharmacies and food shops. A lot is a subdivision of
// the stock, never a replacement for it: the product's stock row stays the
// one true total, the lots account for part of it and the rest is a loose
// (unbatched) pool that sells as usual. Recording a lot moves no stock.
//
//   const QString lot = batches::add_batch(product, Qty::whole(24),
//                                          {.expiry_date = u"2026-03-01"_s, .batch_no = u"L7"_s});
//   for (const auto& e : batches::near_expiry(30)) ...   // lots to sell first or write off
//
// A sale draws each line from the lots first-expiring-first (inside the sale's
// transaction, through pos::hooks) and remembers which lots it drew; a return,
// a void or an edit that lowers a line gives the quantity back to those same
// lots, newest drawing first. A dish made from a recipe draws its
// ingredients' lots; giving it back returns each ingredient to its own lots in
// the amounts the sale took (not today's recipe).
//
// A lot past its expiry date is never drawn by a sale: what it holds stays on
// record until it is written off (deleted or corrected). When the goods asked
// for could only have come out of such lots, the sale is refused rather than
// hand expired goods over on paper.
//
// The whole feature is on only while the setting cap_batches is; switched off,
// sales and returns leave the lots as they are. Writing lots from the product
// screens needs a manager.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QList>
#include <QString>

#include <optional>

namespace batches {

struct Batch {
    QString uuid;
    QString product_uuid;
    QString branch_uuid;
    QString batch_no;
    QString expiry_date;      // "yyyy-MM-dd" or empty
    QString production_date;  // "yyyy-MM-dd" or empty
    Qty quantity;             // what is left of the lot
    Money cost;
    QString received_at;
    QString notes;
    QString created_at;
    QString updated_at;

    static Batch from_row(const db::Row& row);
    // True when the lot has an expiry date before `today` ("yyyy-MM-dd").
    bool expired_on(const QString& today) const;
};

// The setting cap_batches.
bool enabled();

// The product's lots in the branch (empty: the session's, else the main
// branch), not deleted, first-expiring first: lots without a date last, then
// by date, then by when they were received and by uuid. Lots holding nothing
// are left out unless `include_empty`.
QList<Batch> list_batches(const QString& product_uuid, const QString& branch_uuid = QString(),
                          bool include_empty = true);
// What the lots (not deleted) of the product hold in the branch.
Qty batched_quantity(const QString& product_uuid, const QString& branch_uuid = QString());
// The product's stock in the branch less what its lots hold, never below 0.
Qty unbatched_quantity(const QString& product_uuid, const QString& branch_uuid = QString());

struct BatchFields {
    QString expiry_date{};  // "yyyy-MM-dd" or empty
    QString batch_no{};     // trimmed
    Money cost{};
    QString production_date{};  // "yyyy-MM-dd" or empty
    QString notes{};
    QString branch_uuid{};  // empty: the session's branch, else the main branch
};

// Records a lot; the stock does not move. Returns its uuid. Refused: a
// quantity of 0 or less, a negative cost, an unreadable date, an unknown
// product or branch; without a manager's rights.
QString add_batch(const QString& product_uuid, Qty quantity, const BatchFields& fields = {});
// The same on the caller's connection inside its transaction, without the
// role check (receiving a delivery records its lot this way).
QString _add_batch(db::Conn& c, const QString& product_uuid, Qty quantity,
                   const BatchFields& fields);

// Fields to change; an absent one keeps its stored value.
struct BatchChanges {
    std::optional<QString> batch_no{};
    std::optional<QString> expiry_date{};
    std::optional<QString> production_date{};
    std::optional<Qty> quantity{};  // not below 0
    std::optional<Money> cost{};    // not below 0
    std::optional<QString> notes{};
};
// Nothing happens when no field is given. Refused: an unknown or deleted lot,
// a negative quantity or cost, an unreadable date; without a manager's rights.
void update_batch(const QString& uuid, const BatchChanges& changes);
// Soft deletion: the lot leaves every list, sale lines still point at it.
void delete_batch(const QString& uuid);

// One drawing of a sale line on a lot.
struct Taking {
    QString batch_uuid;
    Qty quantity;
};

// Draws `quantity` of the product for the sale line from its lots in the
// branch, first-expiring first, skipping expired lots, and records each
// drawing. A dish with a recipe draws its ingredients (to the stock side's
// depth). What the lots do not cover comes from the loose pool and is
// recorded against no lot; when it could only have come out of expired lots
// the sale is refused. Nothing while batches are off. Runs on the sale's
// connection and never commits.
QList<Taking> allocate_for_sale(db::Conn& c, const QString& sale_item_uuid,
                                const QString& product_uuid, Qty quantity,
                                const QString& branch_uuid);

// Gives `quantity` of the sale line (in the line's own units) back to the
// lots it drew on, newest drawing first. A dish's ingredients each go back
// to their own lots in the amounts the sale took for that quantity of the
// dish. A line that drew on no lot gives nothing back here. Nothing while
// batches are off. Runs on the caller's connection and never commits.
void restore_for_return(db::Conn& c, const QString& sale_item_uuid, Qty quantity);

struct ExpiringLot {
    Batch batch;
    QString name;
    QString name_ar;
    int days_left = 0;  // negative once expired

    QString display_name() const { return name_ar.isEmpty() ? name : name_ar; }
};

// Lots holding stock, of products not deleted, whose expiry date is at most
// `days` after today (local date); expired ones too unless
// `include_expired` is false. Of the branch given (empty: the session's, or
// every branch when nobody is signed in). Soonest first, then by name.
QList<ExpiringLot> near_expiry(int days = 30, const QString& branch_uuid = QString(),
                               bool include_expired = true);

// For a recall: every sale line that still holds goods drawn from the lot,
// newest sale first.
struct LotSale {
    QString sale_uuid;
    QString sale_number;
    QString created_at;
    QString status;
    QString customer_uuid;
    QString customer_name;  // empty for a walk-in sale
    QString line_name;      // what was sold (a dish shows the dish)
    Qty quantity;           // of the lot's product, still out
};
QList<LotSale> sales_containing(const QString& batch_uuid);

// Registers the lot steps with the receiving, sale and return hooks. Once,
// at start-up.
void install_hooks();

}  // namespace batches
