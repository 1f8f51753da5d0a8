#pragma once

// Returns: goods taken back, against the sale they were sold on or, with a
// manager's rights, without one. Money goes back out of the shop here, so a
// return is checked and written under the database's write lock: two tills
// taking back the same line at once cannot together take back more than was
// sold, and no sale refunds more than the customer paid for it.
//
//   QString r = pos::create_return(sale.uuid, {{line.uuid, Qty::whole(2)}},
//                                  {.reason = u"broken"_s, .refund_method = u"credit"_s});
//   QString m = pos::create_return(QList<pos::ManualReturnLine>{{tea, Qty::whole(1),
//                                                               Money::whole(5)}});
//
// The refund of a returned line is its share of what the customer paid:
// quantity × the line's subtotal per unit × (money received ÷ subtotal),
// rounded once to the currency's 3 decimals. So the invoice discount and the
// tax are shared out over the lines, and what points paid comes back as
// points only (by a void), never as money. The refunds of a sale never add
// up to more than the money received for it, and the return that brings back
// the last of its goods refunds exactly what is left.
//
// Stock comes back to the rows the line took it from (stored_sale.h): the
// variant's own row, a dish's ingredients as sold. Lots and serial numbers
// come back through their hooks (return_hooks.h). The return records the
// cashier's open shift. After the commit "return.completed" is announced
// with the session's user and {return_uuid, sale_uuid, branch_uuid,
// refund_amount, refund_method, is_manual, customer_uuid, shift_uuid, cart};
// `cart` is one {cost, quantity} per returned line, so the journal can take
// the cost of the goods back.

#include "core/money/money.h"

#include <QList>
#include <QString>

namespace pos {

struct ReturnLine {
    QString sale_item_uuid;
    Qty quantity;  // 0 or less: the line is left out
};

struct ManualReturnLine {
    QString product_uuid;
    Qty quantity;
    Money unit_price;
};

struct ReturnOptions {
    QString reason{};
    // "cash", "card", "credit" (the customer's account) or a shop method.
    QString refund_method = QStringLiteral("cash");
};

// A return against a completed sale; returns the new return's uuid.
// Refused with a message, nothing written: no items ("لا توجد أصناف
// للإرجاع", also when every item is left out), nobody at least a cashier
// logged in (PermissionError), an unknown sale ("الفاتورة الأصلية غير
// موجودة"), a voided sale, a refund by points, a refund to the account of a
// sale without a customer, a line removed by an edit, and a quantity above
// what is left of the line ("لا يمكن إرجاع 3.01 من "…" — المتبقي القابل
// للإرجاع هو 3 فقط (تم إرجاع 2 من أصل 5 سابقاً)"). Items naming a line of
// another sale, or no line at all, are left out.
QString create_return(const QString& sale_uuid, const QList<ReturnLine>& items,
                      const ReturnOptions& options = {});

// A return without a sale, at the prices given: only a manager or above
// (PermissionError "المرتجع بدون فاتورة يتطلب صلاحية المدير — اطلب من المدير
// تأكيد هذه العملية"). The goods go back to the session's branch; the reason
// is stored after "[بدون فاتورة] " and an audit entry records the return.
// Refused too: no items, a quantity not above 0, a negative price, an unknown
// product, a refund by points or to an account (there is no customer).
QString create_return(const QList<ManualReturnLine>& items, const ReturnOptions& options = {});

// What create_return would refund for these items now (the sale's returns so
// far counted), with the same refusals; writes nothing. For a screen that
// shows the refund before it is confirmed.
Money preview_refund(const QString& sale_uuid, const QList<ReturnLine>& items);

// What can still be returned of a sale line: its quantity less what was
// returned, never below 0; 0 for an unknown line, a line removed by an edit
// or a line of a sale that is not completed.
Qty get_returnable_quantity(const QString& sale_item_uuid);

}  // namespace pos
