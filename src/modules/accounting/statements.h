#pragma once

// What the journal adds up to: the income statement of a period and the
// balance-sheet totals at a date. Both read the posted lines (not the running
// balances), over entries and lines not deleted, summed exactly in fixed point.
//
//   const auto is = accounting::income_statement(u"2026-01-01"_s, u"2026-12-31"_s);
//   const auto bs = accounting::balance_sheet(u"2026-12-31"_s);
//   if (!bs.balanced) ...   // this period's profit is not in equity yet

#include "core/money/money.h"

#include <QString>

namespace accounting {

struct IncomeStatement {
    Money revenue;       // credit − debit over revenue accounts
    Money cogs;          // |debit − credit| on 5000
    Money gross_profit;  // revenue − cogs
    Money expenses;      // |debit − credit| on every other expense account (4100 among them)
    Money net_profit;    // gross profit − expenses
    Money margin_pct;    // net ÷ revenue × 100 at 2 decimals; 0 without revenue
};

// Entries dated from `date_from` to `date_to` ("yyyy-MM-dd", inclusive) of the
// branch (empty: the session's; every branch when that is empty too) or of
// no branch.
IncomeStatement income_statement(const QString& date_from, const QString& date_to,
                                 const QString& branch_uuid = QString());

struct BalanceSheet {
    Money assets;       // debit − credit over asset accounts
    Money liabilities;  // credit − debit over liability accounts
    Money equity;       // credit − debit over equity accounts
    // |assets − (liabilities + equity)| < 0.01. Revenue and expenses are not
    // carried into equity, so a period's profit unbalances it until a manual
    // entry moves it there.
    bool balanced = false;
};

// Every branch, entries dated on or before `as_of_date`.
BalanceSheet balance_sheet(const QString& as_of_date);

}  // namespace accounting
