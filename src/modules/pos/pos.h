#pragma once

// The sale service in one include: cart lines, the totals arithmetic, the
// sale itself, its numbering, held carts, returns, voids and edits, and the
// hooks of the stock features.

#include "modules/pos/cart.h"
#include "modules/pos/held_sales.h"
#include "modules/pos/returns.h"
#include "modules/pos/sale.h"
#include "modules/pos/sale_hooks.h"
#include "modules/pos/sale_number.h"
#include "modules/pos/totals.h"
#include "modules/pos/void_edit.h"
