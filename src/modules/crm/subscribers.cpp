/*
 * Registers the customer service's one sale-completed handler once, guarded by a static flag.
 */
#include "modules/crm/subscribers.h"

namespace crm {

void register_subscribers() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    bus().subscribe(QString::fromLatin1(Events::SALE_COMPLETED), _on_sale_crm);
}

void _on_sale_crm(const Event& /*event*/) {}

}  // namespace crm
