#pragma once

// The customer service in one include: customers and their balances, loyalty
// points, coupons and the event handlers.

#include "modules/crm/coupons.h"
#include "modules/crm/customers.h"
#include "modules/crm/loyalty.h"
#include "modules/crm/subscribers.h"
