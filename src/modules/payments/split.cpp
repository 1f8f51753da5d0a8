/*
 * Does split-payment arithmetic on Money's integer units, rounding to PLACES decimals half to even
 * so shares, shortfalls and checks agree. even_shares divides once in units; validate builds on
 * shortfall; group_positions turns invoice groups into line positions for split_by_groups.
 */
#include "modules/payments/split.h"

#include "core/errors.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace split {
namespace {

// Ten-thousandths in one unit of the last kept decimal.
constexpr qint64 kStep = 10;  // 4 stored decimals, PLACES = 3
// kStep must be ten to the power of this difference; the assert stops the build if PLACES or
// DECIMALS changes without it.
static_assert(money_detail::DECIMALS - PLACES == 1);

// The only method allowed to pay more than the bill; compared case-sensitively.
const QString kCash = QStringLiteral("cash");

}  // namespace

Money round_amount(Money amount) { return amount.rounded(PLACES); }

QString amount_text(Money amount) {
    QString t = round_amount(amount).text(PLACES);
    // Example: "12.500" becomes "12.5", "10.000" becomes "10". A result that trims to "-0" is
    // shown as "0".
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    return t;
}

QList<Money> even_shares(Money total, int ways) {
    if (ways < 1)
        throw AppError(QStringLiteral("عدد الحصص غير صالح / Split must be at least one way"));
    const Money whole = round_amount(total);
    if (ways == 1) return {whole};
    // One rounding from the exact quotient straight to PLACES decimals.
    const Money share = Money::from_units(
        money_detail::div_half_even(whole.units(), money_detail::i128(ways) * kStep) * kStep);
    QList<Money> out(ways - 1, share);
    out.append(round_amount(whole - share.times(static_cast<qint64>(ways - 1))));
    return out;
}

Money shortfall(Money total, const QList<PaymentLine>& payments) {
    Money paid;
    for (const PaymentLine& p : payments) paid += p.amount;
    // Each side is rounded on its own: a total of 10.0004 and payments of 9.9996 both become
    // 10.000, leaving 0.
    return round_amount(round_amount(total) - round_amount(paid));
}

bool is_settled(Money total, const QList<PaymentLine>& payments) {
    return shortfall(total, payments) <= Money();
}

void validate(Money total, const QList<PaymentLine>& payments) {
    if (payments.isEmpty())
        throw AppError(QStringLiteral("أضف دفعة واحدة على الأقل / Add at least one payment"));
    Money non_cash;
    for (const PaymentLine& p : payments) {
        if (p.amount < Money())
            throw AppError(QStringLiteral("مبلغ سالب / A payment cannot be negative"));
        // Every other method counts, card, credit, points and shop methods alike. Example: a bill
        // of 50 paid 60 by card is refused, but 60 in cash passes with 10 change.
        if (p.method != kCash) non_cash += p.amount;
    }
    const Money owing = shortfall(total, payments);
    if (owing > Money()) {
        const QString n = amount_text(owing);
        throw AppError(QStringLiteral("المتبقي ") + n + QStringLiteral(" / ") + n +
                       QStringLiteral(" still owing"));
    }
    // A card or credit line above the bill would book money that never came:
    // change comes only out of cash.
    if (round_amount(non_cash) > round_amount(total))
        throw AppError(
            QStringLiteral("المبالغ غير النقدية أكبر من المستحق / Payments other than"
                           " cash cannot exceed the amount due"));
}

QList<QList<int>> group_positions(const QStringList& item_uuids, const QList<QStringList>& groups) {
    QHash<QString, QList<int>> where;
    // A uuid occurring twice among the lines gets both positions, and both go to the group that
    // names it.
    for (int i = 0; i < item_uuids.size(); ++i) where[item_uuids.at(i)].append(i);

    QSet<QString> claimed;
    QList<QList<int>> out;
    for (const QStringList& group : groups) {
        QList<int> positions;
        for (const QString& uuid : group) {
            const auto it = where.constFind(uuid);
            if (it == where.constEnd())
                throw AppError(QStringLiteral("سطر غير موجود / A line is not on this order"));
            // Also catches one uuid listed twice in the same group.
            if (claimed.contains(uuid))
                throw AppError(QStringLiteral("سطر مقسوم مرتين / A line was put on two invoices"));
            claimed.insert(uuid);
            positions += *it;
        }
        // Sorting restores the lines' order: lines a, b, c with groups {c, a} and {b} give {0, 2}
        // and {1}.
        std::sort(positions.begin(), positions.end());
        out.append(positions);
    }

    int unassigned = 0;
    // Counted per line, so a duplicated uuid left out counts twice.
    for (const QString& uuid : item_uuids)
        if (!claimed.contains(uuid)) ++unassigned;
    if (unassigned > 0) {
        const QString n = QString::number(unassigned);
        throw AppError(n + QStringLiteral(" سطر بلا فاتورة / ") + n +
                       QStringLiteral(" line(s) are on no invoice"));
    }
    // Checked after the unassigned lines, so that message wins when both apply.
    for (const QList<int>& positions : out)
        if (positions.isEmpty())
            throw AppError(QStringLiteral("فاتورة فارغة / One invoice has nothing on it"));
    return out;
}

}  // namespace split
