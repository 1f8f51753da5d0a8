#pragma once

// Reading stored sales back: the receipt after checkout, reprints and the
// sale documents.
//
//   if (auto sale = pos::get_sale(uuid)) receipt::build_receipt_text(*sale, store);

#include "core/records.h"

#include <QString>

#include <optional>

namespace pos {

// The sale by uuid, also when voided or deleted, with the customer's and the
// cashier's names, its lines that are not deleted (in the order they were
// sold) and its payments (in the order they were given). The change is what
// was paid above the total. Nothing for an unknown uuid.
std::optional<Sale> get_sale(const QString& uuid);

}  // namespace pos
