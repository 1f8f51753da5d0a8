#pragma once

// The catalogue and stock services in one include.

#include "modules/inventory/categories.h"
#include "modules/inventory/hooks.h"
#include "modules/inventory/products.h"
#include "modules/inventory/purchase_orders.h"
#include "modules/inventory/stock.h"
