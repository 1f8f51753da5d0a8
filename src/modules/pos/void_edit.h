#pragma once

// Undoing and correcting a completed sale: a void cancels it, an edit changes
// the quantities of its lines after the fact. Both are a manager's (or an
// administrator's) to do, and both check and write in one transaction that
// changes the sale only while it is still "completed", so a sale is voided
// once however many tills try at the same moment.
//
//   pos::void_sale(sale.uuid);
//   auto r = pos::edit_sale(sale.uuid, {{line.uuid, Qty::whole(1)}}, u"wrong count"_s);
//   // r.difference < 0: the customer is owed that much back, by hand
//
// A void gives back to stock what is still out of each line (what returns
// already brought back is not given twice), to the rows the line took it
// from; gives lots and serial numbers back through their hooks; gives the
// customer back what the sale put on their account (less what its returns
// already refunded there, and never more than is left to refund); returns the
// points the sale redeemed and takes back the points it earned, each with an
// "adjust" line in the points log (the balance does not go below 0). After
// the commit: the audit entry, then "sale.voided" with the session's user and
// the stored sale, so the journal can post its reversal:
//   sale_uuid, sale_number, branch_uuid, customer_uuid, subtotal,
//   discount_amount, tax_amount, total_amount, payments [{method, amount}],
//   refunded_before (what returns already refunded), refund_due (the money
//   still to give back: total less points paid less refunded_before),
//   credit_returned (of which to the customer's account), points_returned,
//   points_taken_back, cart [{cost, quantity}] (the goods that came back).
//
// An edit moves stock by the difference of each changed line (more goods
// are taken only while there is stock, unless negative stock is allowed),
// keeps each line's own discount in proportion, and works the totals again:
// the invoice discount stays (never above the new subtotal), the tax keeps
// the sale's rate (old tax ÷ (old subtotal − old discount)), every figure at
// the currency's 3 decimals. Payments, points and the customer's account are
// not touched: the difference is for the cashier to settle. After the commit:
// the audit entry, then "sale.completed" with {sale_uuid, edited: true,
// branch_uuid} and no totals (the subscribers that book a new sale ignore it).

#include "core/money/money.h"

#include <QList>
#include <QString>

namespace pos {

// Refused: nobody at least a manager logged in (PermissionError), an unknown
// sale ("الفاتورة غير موجودة"), a sale already voided ("الفاتورة ملغاة
// مسبقاً").
void void_sale(const QString& sale_uuid);

struct EditedItem {
    QString sale_item_uuid;
    Qty new_quantity;  // 0 or less removes the line
};

struct EditResult {
    Money old_total;
    Money new_total;
    Money difference;  // new − old
};

// Items naming no line of the sale (or a removed one) are ignored; a change
// of 0.0001 or less is no change, and with no change nothing is written.
// Refused: nobody at least a manager logged in (PermissionError), an unknown
// sale ("الفاتورة غير موجودة"), a sale that is not completed ("يمكن تعديل
// الفواتير المكتملة فقط"), a line cut below what was returned of it, a line
// sold by serial number made larger, a quantity too large, a stock shortage,
// and a total that would fall below what the sale's returns already refunded.
EditResult edit_sale(const QString& sale_uuid, const QList<EditedItem>& edited_items,
                     const QString& edit_reason = QString());

// The totals edit_sale would come to with these items, without its checks
// and without writing: for a screen that shows the new total before saving.
// Refused only for an unknown sale.
EditResult preview_edit(const QString& sale_uuid, const QList<EditedItem>& edited_items);

}  // namespace pos
