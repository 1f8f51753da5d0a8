#pragma once

// The lot, serial and recipe modules plugged into the stock, receiving, sale,
// return and till hooks for one test, exactly as the program's start-up does,
// and the hooks put back as they were afterwards (other tests check how a
// sale behaves without them).

#include "modules/batches/batches.h"
#include "modules/inventory/hooks.h"
#include "modules/pos/return_hooks.h"
#include "modules/pos/sale_hooks.h"
#include "modules/pos/till_hooks.h"
#include "modules/recipes/recipes.h"
#include "modules/serials/serials.h"

#include <memory>

namespace featuretest {

class InstalledStockFeatures {
public:
    InstalledStockFeatures()
        : expand_(inventory::hooks::set_recipe_expand(nullptr)),
          add_batch_(inventory::hooks::set_add_batch(nullptr)),
          find_serial_(inventory::hooks::set_find_serial(nullptr)),
          add_serial_(inventory::hooks::set_add_serial(nullptr)),
          allocate_batch_(pos::hooks::set_batch_allocate(nullptr)),
          allocate_serial_(pos::hooks::set_serial_allocate(nullptr)),
          restore_batch_(pos::hooks::set_batch_restore(nullptr)),
          restore_serial_(pos::hooks::set_serial_restore(nullptr)),
          till_serials_(pos::till::set_serial_hook(nullptr)) {
        batches::install_hooks();
        serials::install_hooks();
        recipes::install_hooks();
    }
    ~InstalledStockFeatures() {
        inventory::hooks::set_recipe_expand(expand_);
        inventory::hooks::set_add_batch(add_batch_);
        inventory::hooks::set_find_serial(find_serial_);
        inventory::hooks::set_add_serial(add_serial_);
        pos::hooks::set_batch_allocate(allocate_batch_);
        pos::hooks::set_serial_allocate(allocate_serial_);
        pos::hooks::set_batch_restore(restore_batch_);
        pos::hooks::set_serial_restore(restore_serial_);
        pos::till::set_serial_hook(till_serials_);
    }
    InstalledStockFeatures(const InstalledStockFeatures&) = delete;
    InstalledStockFeatures& operator=(const InstalledStockFeatures&) = delete;

private:
    inventory::hooks::ExpandFn expand_;
    inventory::hooks::AddBatchFn add_batch_;
    inventory::hooks::FindSerialFn find_serial_;
    inventory::hooks::AddSerialFn add_serial_;
    pos::hooks::BatchAllocateFn allocate_batch_;
    pos::hooks::SerialAllocateFn allocate_serial_;
    pos::hooks::BatchRestoreFn restore_batch_;
    pos::hooks::SerialRestoreFn restore_serial_;
    std::shared_ptr<const pos::till::SerialHook> till_serials_;
};

}  // namespace featuretest
