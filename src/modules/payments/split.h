#pragma once

// The arithmetic of paying one bill in several parts: shares of a total, what
// is still owed, whether a list of payment lines settles it, and the lines of
// one order split over several invoices. Amounts work to PLACES decimals,
// half to even, so the shares of a bill always add up to the bill.
//
//   split::even_shares(Money::whole(100), 3);   // 33.333, 33.333, 33.334
//   split::validate(total, lines);               // throws AppError with the reason
//   auto invoices = split::split_by_groups(order_lines, {{a, b}, {c}});
//
// Shared by the till's split payment and the dining settlement.

#include "core/money/money.h"
#include "core/records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace split {

inline constexpr int PLACES = 3;

// `amount` to PLACES decimals, half to even.
Money round_amount(Money amount);

// The amount in its shortest form: "12.5", "10", "33.334" (PLACES decimals at
// most, trailing zeros dropped).
QString amount_text(Money amount);

// `ways` shares of the rounded total: all but the last are the total ÷ ways
// rounded, the last takes what remains, so they add up to the total exactly.
// Fewer than one way: "عدد الحصص غير صالح / Split must be at least one way".
QList<Money> even_shares(Money total, int ways);

// What is still owed: the rounded total less the rounded sum of the amounts;
// negative when change is due.
Money shortfall(Money total, const QList<PaymentLine>& payments);
bool is_settled(Money total, const QList<PaymentLine>& payments);

// Refuses, in this order: no line ("أضف دفعة واحدة على الأقل / Add at least one
// payment"); a negative amount ("مبلغ سالب / A payment cannot be negative");
// something still owed ("المتبقي 10 / 10 still owing"); lines other than cash
// adding up to more than the total (change is given only out of cash).
// Paying more in cash is accepted.
void validate(Money total, const QList<PaymentLine>& payments);

// For each group, the positions in `item_uuids` of the lines it lists, in the
// lines' order. Refused: a uuid that is not a line ("سطر غير موجود / A line is
// not on this order"), a line in two groups ("سطر مقسوم مرتين / A line was put
// on two invoices"), lines in no group ("2 سطر بلا فاتورة / 2 line(s) are on no
// invoice"), an empty group ("فاتورة فارغة / One invoice has nothing on it").
QList<QList<int>> group_positions(const QStringList& item_uuids, const QList<QStringList>& groups);

// The lines of each group (anything with a `uuid`), as group_positions says.
template <class Item>
QList<QList<Item>> split_by_groups(const QList<Item>& items, const QList<QStringList>& groups) {
    QStringList uuids;
    uuids.reserve(items.size());
    for (const Item& item : items) uuids << item.uuid;
    QList<QList<Item>> out;
    for (const QList<int>& positions : group_positions(uuids, groups)) {
        QList<Item> lines;
        for (int p : positions) lines.append(items.at(p));
        out.append(lines);
    }
    return out;
}

}  // namespace split
