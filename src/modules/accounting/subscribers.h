#pragma once

// What the journal hears, and its hook on customers' account payments.
//
// Each handler posts the document the event names (postings.h) in a
// transaction of its own, after the document's commit, and never lets a
// failure escape: the failure is logged on "davo.accounting" ("Failed to post
// sale entry: …") and the document stays queued for the catch-up
// (catch_up.h). The handlers read the stored document, not the event's
// figures, so the event only says which one.

#include "core/events/events.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lc_accounting)

namespace accounting {

// Subscribes the handlers below and installs the account-payment hook, once
// however often it is called. The main window's loader calls it first, before
// the customer service and the treasury, so on "sale.completed" the journal's
// handler runs first.
void register_subscribers();

// "sale.completed" for a new sale (an edit's re-announcement posts nothing).
void _on_sale_completed(const Event& event);
// "return.completed".
void _on_return_completed(const Event& event);
// "sale.voided".
void _on_sale_voided(const Event& event);
// "po.received".
void _on_po_received(const Event& event);
// "debt.created", "debt.payment", "debt.cancelled": everything of the debt
// ledger still queued, in the order it was written (the event's own among
// them), so a debt is in the books before its first payment.
void _on_debt_event(const Event& event);

}  // namespace accounting
