#pragma once

// The till's questions about packaging units (pos::till::UnitHook) answered
// from the shop's units: a box's barcode, a product's units for the picker,
// base units and price of a level, and the stock in every level.
//
//   units::install_till_hook();   // once, at start-up (src/app/wiring.cpp)

#include "modules/pos/till_hooks.h"

#include <memory>

namespace units {

std::shared_ptr<const pos::till::UnitHook> till_hook();
// Installs till_hook() on the till; returns the hook it replaces.
std::shared_ptr<const pos::till::UnitHook> install_till_hook();

}  // namespace units
