/*
 * Adds up the journal's posted lines into an income statement for a period and balance-sheet
 * totals at a date. Both functions go through sums_by_account. It loads every account's type and
 * code once. It then sums, per account, the lines that the caller's WHERE fragment selects, as
 * whole ten-thousandths. Each sum is paired with its account's kind, and the public functions fold
 * the pairs by account type into their totals.
 */
#include "modules/accounting/statements.h"

#include "core/db/db.h"
#include "core/session/session.h"
#include "modules/accounting/chart.h"

#include <QHash>

namespace accounting {
namespace {

struct Sides {
    Money debit;
    Money credit;
};

struct AccountKind {
    QString type;
    QString code;
};

// A REAL column as whole ten-thousandths, so millions of lines add up exactly.
const char* const kSums =
    "coalesce(sum(CAST(round(coalesce(l.debit, 0) * 10000) AS INTEGER)), 0),"
    " coalesce(sum(CAST(round(coalesce(l.credit, 0) * 10000) AS INTEGER)), 0)";

// Debits and credits per account over the entries `where` selects (bound to
// `params`), then by account type and code. Deleted accounts count: their
// lines stay in the journal.
QList<std::pair<AccountKind, Sides>> sums_by_account(const QString& where,
                                                     const QVariantList& params) {
    // Lines whose account uuid is not in the accounts table get an empty kind, which matches no
    // type, so both statements leave them out.
    db::Conn c = db::get_connection();
    QHash<QString, AccountKind> kinds;
    for (const db::Row& a : c.query(QStringLiteral("SELECT uuid, type, code FROM accounts")))
        kinds.insert(a.text(0), {a.text(1), a.text(2)});
    QList<std::pair<AccountKind, Sides>> out;
    // A null is_deleted counts as not deleted and a null is_posted as posted, so rows written
    // before those flags existed still add up.
    const QString sql = QStringLiteral(
                            "SELECT l.account_uuid, %1 FROM journal_entries e"
                            " JOIN journal_lines l ON l.entry_uuid = e.uuid"
                            " WHERE %2 AND coalesce(e.is_deleted, 0) = 0"
                            " AND coalesce(e.is_posted, 1) = 1 AND coalesce(l.is_deleted, 0) = 0"
                            " GROUP BY l.account_uuid")
                            .arg(QLatin1String(kSums), where);
    // The units are ten-thousandths. A debit of 12.345 is summed as round(123450.0) = 123450 and
    // read back as 12.345.
    for (const db::Row& r : c.query(sql, params))
        out.append({kinds.value(r.text(0)),
                    {Money::from_units(r.integer(1)), Money::from_units(r.integer(2))}});
    return out;
}

bool is(const AccountKind& k, const char* type) { return k.type == QLatin1String(type); }

}  // namespace

IncomeStatement income_statement(const QString& date_from, const QString& date_to,
                                 const QString& branch_uuid) {
    QString where = QStringLiteral("e.date >= ? AND e.date <= ?");
    QVariantList params{date_from, date_to};
    // An explicit branch wins. Otherwise the session's branch is used, and with neither the period
    // is summed over every branch.
    const QString branch =
        branch_uuid.isEmpty() ? session().branch_uuid.value_or(QString()) : branch_uuid;
    if (!branch.isEmpty()) {
        where += QStringLiteral(" AND (e.branch_uuid = ? OR coalesce(e.branch_uuid, '') = '')");
        params << branch;
    }
    IncomeStatement s;
    Money cogs;
    Money expenses;
    for (const auto& [kind, sides] : sums_by_account(where, params)) {
        if (is(kind, TYPE_REVENUE)) {
            // A return's Dr 4000 lowers revenue here, because each revenue account contributes its
            // credits less its debits.
            s.revenue += sides.credit - sides.debit;
        } else if (is(kind, TYPE_EXPENSE)) {
            if (kind.code == QLatin1String(ACC_COGS))
                cogs += sides.debit - sides.credit;
            else
                expenses += sides.debit - sides.credit;
        }
    }
    // Only the magnitude of each total is kept, so the cost and expense figures are never negative
    // whatever their balance.
    s.cogs = cogs.abs();
    s.expenses = expenses.abs();
    s.gross_profit = s.revenue - s.cogs;
    s.net_profit = s.gross_profit - s.expenses;
    // For example, net 30 on revenue 200 gives 30 × 100 ÷ 200 = 15.00. Zero revenue gives 0 rather
    // than a division.
    s.margin_pct =
        s.revenue.is_zero() ? Money() : s.net_profit.mul_div(Money::whole(100), s.revenue, 2);
    return s;
}

BalanceSheet balance_sheet(const QString& as_of_date) {
    BalanceSheet b;
    // There is no lower date or branch bound: everything dated up to the day counts.
    for (const auto& [kind, sides] : sums_by_account(QStringLiteral("e.date <= ?"), {as_of_date})) {
        if (is(kind, TYPE_ASSET))
            b.assets += sides.debit - sides.credit;
        else if (is(kind, TYPE_LIABILITY))
            b.liabilities += sides.credit - sides.debit;
        else if (is(kind, TYPE_EQUITY))
            b.equity += sides.credit - sides.debit;
    }
    // The threshold of 100 units is 0.01 at four decimals.
    b.balanced = (b.assets - (b.liabilities + b.equity)).abs() < Money::from_units(100);
    return b;
}

}  // namespace accounting
