#pragma once

// What the treasury hears: the cash a till takes in and hands back, booked
// into the open cash session of the cashier concerned. Each handler writes in
// a transaction of its own (so a booking is whole or absent) and never lets a
// failure escape: the sale or return is already committed.
//
// The session: the open session of the cashier; should there be several, the
// one of the shift the sale or return was rung up in, then the newest. No
// open session: nothing is booked, and nothing is booked later for it.

#include "core/events/events.h"
#include "core/money/money.h"

#include <QString>

namespace treasury {

// Subscribes the handlers below, once however often it is called. Start-up
// calls it after the journal's and the customer service's registration, so
// the handlers of "sale.completed" run in that order.
void register_subscribers();

// "sale.completed": the cash KEPT of a new sale, one "sale"/in movement per
// cash line, the change handed back taken off the last cash lines. The
// cashier is the payload's `cashier_uuid`, else the event's user, else the
// session's. An edit's re-announcement (`edited`, no totals) books nothing; a
// sale already booked is not booked twice.
void _on_sale_completed(const Event& event);

// "return.completed": a refund paid in cash is a "return"/out movement of
// `refund_amount` in the event user's session. Refunds by card or to the
// customer's account leave the drawer as it is.
void _on_return_completed(const Event& event);

// "sale.voided": the cash the customer gets back (what is left of the sale's
// cash kept after its cash refunds, never more than the refund due less what
// went back to the customer's account) leaves as a "return"/out movement, from
// the session that took the sale while it is open, else from the voiding
// user's session.
void _on_sale_voided(const Event& event);

// A debt paid in cash: a "debt_collect"/in movement in the open session of
// `cashier_uuid` (default: the session's user) with the description
// "تحصيل دين من: " + the party's name and the debt as reference. Returns the
// movement's uuid, or empty when nothing was booked (no open session, an
// amount not above 0, any failure). Never throws.
QString book_debt_collection(const QString& debt_uuid, Money amount, const QString& party_name,
                             const QString& cashier_uuid = QString());

}  // namespace treasury
