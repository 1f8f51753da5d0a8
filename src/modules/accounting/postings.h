#pragma once

// The entries the journal posts by itself, one per document, each worked out
// from the stored document (never from what an event carried), so a posting
// made when the event is heard and one made later by the catch-up
// (catch_up.h) are the same entry.
//
//   accounting::post_sale_entry(sale.uuid);   // after the sale's commit
//
// Every posting runs in a transaction of its own and is made once per
// document: under the write lock it first looks for the document's entry and,
// when it is there, only clears the document from the posting queue and
// returns that entry's uuid. So an event heard twice, or a catch-up racing
// another till, never posts a document twice.
//
// What each document posts (amounts at the currency's 3 decimals):
//
// Sale ("مبيعات - فاتورة <number>", the sale's day and branch):
//   Dr 1010 cash kept (cash tendered less the change), Dr 1020 card and each
//   shop-defined method, Dr 1200 charged to the customer's account,
//   Cr 4000 subtotal (always written), Dr 4100 the invoice discount and the
//   worth of the points paid, Cr 2100 tax, Dr 5000 / Cr 1300 the cost of the
//   goods (the cost each line was sold at).
//
// Return ("مرتجع مبيعات", the return's day and branch): the refund leaves by
//   its method (Cr 1010 cash, Cr 1200 the customer's account, Cr 1020 card or
//   a shop method) and takes back its share of the sale: Dr 4000 the goods,
//   Cr 4100 the discount and points share, Dr 2100 the tax share, in the
//   proportions the sale was paid in (the shares of successive returns add up
//   to the sale's figures); the returned goods' cost goes back, Dr 1300 /
//   Cr 5000. A return without a sale takes back revenue and cost only.
//
// Void ("إلغاء فاتورة <number>", the day of the void): what is left of the
//   sale after its returns is reversed the way a final return would be, and
//   the money goes back exactly as the void gives it back: the cash the
//   drawer hands out (Cr 1010), the customer's account (Cr 1200), the rest
//   by card (Cr 1020); the cost of the goods that came back, Dr 1300 / Cr 5000.
//   A sale voided without returns or edits gets the exact opposite of its
//   own entry.
//
// Purchase order received ("استلام بضاعة - أمر شراء <number>"): Dr 1300 /
//   Cr 2200 its total cost (two lines of 0 for an order of 0).
//
// The debt ledger, kept apart from the customers' accounts (1200) on two
//   accounts of its own, so that they carry what the ledger says is still
//   owed. A debt is recorded outside the till's own books, so it is brought
//   in against the owner's equity: a receivable debt Dr 1210 / Cr 3100, a
//   payable one Dr 3100 / Cr 2210, each its full amount. A payment: a
//   receivable debt collected, Dr money / Cr 1210; a payable debt paid,
//   Dr 2210 / Cr money; money by the method: cash 1010, bank and cheque 1100,
//   anything else 1020. A cancelled debt takes what was left off the same
//   way it came in.
//
// Customer account payment (inside the payment's own transaction, see
//   register_subscribers): Dr 1010 / Cr 1200.
//
// An edit of a sale posts nothing: its difference is settled by hand.

#include "core/db/db.h"
#include "core/errors.h"
#include "core/money/money.h"

#include <QString>

namespace accounting {

// The document a posting names is not in the database.
class SourceMissing : public AppError {
public:
    using AppError::AppError;
};

// Each returns the uuid of the document's entry (the one already there when
// the document was posted before). Refused as _post_entry is (journal.h), and
// with SourceMissing for an unknown document.
QString post_sale_entry(const QString& sale_uuid);
QString post_return_entry(const QString& return_uuid);
QString post_void_entry(const QString& sale_uuid);
QString post_purchase_entry(const QString& order_uuid);
QString post_debt_entry(const QString& debt_uuid);
QString post_debt_payment(const QString& debt_payment_uuid);
QString post_debt_cancellation(const QString& debt_uuid);

// The posting for a queued document of `kind` ("sale", "void", "return",
// "purchase_order", "debt", "debt_payment", "debt_cancel"); an unknown kind
// is refused.
QString post_document(const QString& kind, const QString& source_uuid);

// Dr 1010 / Cr 1200 for a customer's payment toward their account, written on
// the payment's own connection inside its transaction, so the account and the
// books move together or not at all.
QString _post_account_payment(db::Conn& c, const QString& customer_uuid,
                              const QString& customer_name, Money amount, const QString& ts);

}  // namespace accounting
