#pragma once

// The ticket a print routing rule asks for: the full customer receipt, or a
// preparation / label ticket listing the lines the rule took.

#include "core/records.h"
#include "utils/printing/receipt_canvas.h"
#include "utils/printing/receipt_image.h"

#include <QList>
#include <QString>

namespace receipt {

// How a rule's ticket looks (the layout part of a routing rule).
struct TicketRule {
    QString label;                               // the rule's name, printed as a heading
    QString layout = QStringLiteral("receipt");  // "receipt", "prep" or "label"
    bool show_prices = true;
    bool show_totals = true;
    bool show_qty = true;
};

// The ticket of `rule` for the `lines` it took from `sale` (a sale, or a
// ticket record built for a table order: sale_number, created_at,
// cashier_name, customer_name and items are read). A receipt rule with prices
// that took every line prints the customer receipt with the default footer;
// anything else prints the lines alone, with their own total when prices and
// totals are shown. The time is local: the sale's, or now when the sale has
// none.
RenderResult render_rule_ticket(const Sale& sale, const QList<SaleItem>& lines,
                                const TicketRule& rule, const StoreInfo& store = {});

}  // namespace receipt
