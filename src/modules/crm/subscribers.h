#pragma once

// What the customer service hears on the event bus.

#include "core/events/events.h"

namespace crm {

// Subscribes the customer service's handlers; registering twice does nothing.
// Start-up calls it after the accounting journal's and before the treasury's,
// so the handlers of "sale.completed" run in that order.
void register_subscribers();

// "sale.completed". A sale books its points inside its own transaction (the
// award with its "earn" line, the redemption with its "redeem" line, and the
// award stored on the sale so that a void can take it back), so nothing is
// left for this handler to credit: crediting here as well would pay the
// customer twice for one sale. It stays subscribed in its place in the order
// of handlers, and never lets a failure escape.
void _on_sale_crm(const Event& event);

}  // namespace crm
