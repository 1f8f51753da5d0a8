#pragma once

// Variants at the till and in the sale: the till's questions
// (pos::till::VariantHook: a variant's barcode, whether a product has
// variants, its active ones in order, a variant's stock here) and the sale's
// step that takes a variant line out of the variant's own stock
// (pos::hooks::set_variant_deduct).
//
//   variants::install_hooks();   // once, at start-up (src/app/wiring.cpp)

#include "modules/pos/till_hooks.h"

#include <memory>

namespace variants {

std::shared_ptr<const pos::till::VariantHook> till_hook();
// Installs till_hook() on the till and the stock step on the sale.
void install_hooks();

}  // namespace variants
