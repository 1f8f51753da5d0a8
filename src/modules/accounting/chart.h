#pragma once

// The chart of accounts the journal posts to: the system accounts seeded at
// start-up (and the two the debt ledger adds when it first posts), and the
// accounts a manager adds. Each account keeps a running balance in its normal
// direction, which only postings move (journal.h).
//
//   for (const Account& a : accounting::list_accounts(u"expense"_s)) ...
//   const QString rent = accounting::add_account(u"5200"_s, u"Rent"_s, u"إيجار"_s,
//                                                u"expense"_s);
//   accounting::delete_account(rent);   // hidden; its lines stay in the journal
//
// Accounts leave the chart only by soft deletion. Changing the chart is a
// manager's (PermissionError otherwise).

#include "core/db/db.h"
#include "core/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace accounting {

// The accounts automatic postings name by code.
inline constexpr char ACC_CASH[] = "1010";
inline constexpr char ACC_CARD[] = "1020";
inline constexpr char ACC_BANK[] = "1100";
inline constexpr char ACC_RECEIVABLE[] = "1200";
inline constexpr char ACC_DEBTS_RECEIVABLE[] = "1210";
inline constexpr char ACC_INVENTORY[] = "1300";
inline constexpr char ACC_TAX_PAYABLE[] = "2100";
inline constexpr char ACC_PAYABLE[] = "2200";
inline constexpr char ACC_DEBTS_PAYABLE[] = "2210";
inline constexpr char ACC_OWNER_EQUITY[] = "3100";
inline constexpr char ACC_SALES_REVENUE[] = "4000";
inline constexpr char ACC_DISCOUNT[] = "4100";
inline constexpr char ACC_COGS[] = "5000";

inline constexpr char TYPE_ASSET[] = "asset";
inline constexpr char TYPE_LIABILITY[] = "liability";
inline constexpr char TYPE_EQUITY[] = "equity";
inline constexpr char TYPE_REVENUE[] = "revenue";
inline constexpr char TYPE_EXPENSE[] = "expense";

// The five account types, in the order the chart shows them.
const QStringList& account_types();

// Asset and expense accounts grow with debits; the other three with credits.
bool is_debit_normal(const QString& account_type);

// Accounts not deleted, ordered by code; only those of `account_type` when given.
QList<Account> list_accounts(const QString& account_type = QString());

// Deleted accounts are found too (an old journal line still names them).
std::optional<Account> get_account(const QString& uuid);

// A new account outside the system's; returns its uuid. Refused: a blank code
// or name, a type other than the five, an unknown parent, and a code already
// used by any account, deleted ones included ("رمز الحساب مستخدم مسبقاً: <code>").
QString add_account(const QString& code, const QString& name, const QString& name_ar,
                    const QString& account_type, const QString& parent_uuid = QString());

// Renames an account the shop added. A system account keeps its names and no
// error is raised; an unknown or deleted one changes nothing.
void update_account(const QString& uuid, const QString& name, const QString& name_ar);

// Hides an account the shop added from the chart and from postings; its lines
// and balance stay. A system account is refused with
// "لا يمكن حذف الحسابات الأساسية للنظام".
void delete_account(const QString& uuid);

// The account of `code` among those not deleted, on the caller's connection.
std::optional<Account> _account_by_code(db::Conn& c, const QString& code);

// Makes sure the system account of `code` exists (the debt ledger's two are
// added the first time they are posted to); nothing for other codes.
void _ensure_system_account(db::Conn& c, const QString& code);

}  // namespace accounting
