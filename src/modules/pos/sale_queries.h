#pragma once

// Reading stored sales back: the receipt after checkout, reprints and the
// sale documents (the invoices list, the returns dialog, the sale view).
//
//   if (auto sale = pos::get_sale(uuid)) receipt::build_receipt_text(*sale, store);
//   for (const auto& e : pos::list_sales({.status = u"completed"_s, .search = u"MAIN-2"_s,
//                                         .limit = 15})) ...
//
// Lists read one page (`limit` rows) through the indexes: a shop with a
// million sales a year lists its latest ones as fast as a new shop.

#include "core/money/money.h"
#include "core/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

// The sale by uuid, also when voided or deleted, with the customer's and the
// cashier's names, its lines that are not deleted (in the order they were
// sold) and its payments (in the order they were given). The change is what
// was paid above the total. Nothing for an unknown uuid.
std::optional<Sale> get_sale(const QString& uuid);

// The same by its number (surrounding blanks ignored).
std::optional<Sale> get_sale_by_number(const QString& sale_number);

struct SaleFilter {
    // Absent: the session's branch (every branch when the session names
    // none); empty: every branch.
    std::optional<QString> branch_uuid{};
    QString status{};  // "completed", "voided"; empty: any
    QString customer_uuid{};
    // "yyyy-MM-dd", both days included, compared with the stored (UTC) date.
    // Anything else is refused with a message naming it.
    QString date_from{};
    QString date_to{};
    // Found in the sale number or the customer's name, through the shared
    // search folding (letter case and Arabic letter forms do not matter).
    QString search{};
    int limit = 200;
};

struct SaleListEntry {
    Sale sale;  // the sale's columns with customer_name and cashier_name; no lines
    QString user_uuid;
    QString payment_methods;  // the distinct methods of its payments, joined by ","
};

// Sales that are not deleted, newest first, at most `limit`.
QList<SaleListEntry> list_sales(const SaleFilter& filter = {});

struct ReturnRecord {
    QString uuid;
    QString branch_uuid;
    QString sale_uuid;  // empty for a return without a sale
    QString user_uuid;
    Money refund_amount;
    QString refund_method;
    QString reason;
    QString shift_uuid;
    QString created_at;
    QString original_sale_number;  // empty without a sale
};

// Returns that are not deleted, newest first, at most `limit`. The branch as
// for list_sales.
QList<ReturnRecord> list_returns(const std::optional<QString>& branch_uuid = std::nullopt,
                                 int limit = 200);

}  // namespace pos
