#pragma once

// Vaults: the places the shop keeps money (the cash box, a bank account, a
// card-settlement account, a mobile wallet...). A vault's balance moves only
// through recorded transactions, so every balance can be explained line by
// line: after every operation a vault's balance equals the balance after its
// latest transaction, and its opening balance plus its "in" amounts less its
// "out" amounts.
//
//   const QString bank = vaults::add_vault({.name = u"Bank"_s, .vault_type = u"bank"_s});
//   vaults::transfer(main_vault, bank, Money::whole(100), u"weekly"_s, Money::whole(2));
//   // main −102 (transfer_out), bank +100 (transfer_in): the fee leaves and arrives nowhere
//   vaults::session_to_vault(session, main_vault, Money::whole(300));   // the day's takings
//
// Every balance-changing operation is one transaction that checks the
// balance and changes it under the write lock, so two tills draining one
// vault at once can never take it below 0. Money moves between a vault and a
// cash session (treasury.h) the same way: both legs or neither. Amounts are
// kept at the currency's 3 decimals. Every operation of the vaults screen is
// a manager's (PermissionError below that); `record_sale_payment`, offered
// to flows that post sale payments, is not.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vaults {

// Vault types with their label and icon; an unknown type reads as itself and
// takes "🗂️".
inline constexpr const char* VAULT_TYPES[] = {"cash", "bank", "card", "mobile", "other"};
QString type_label(const QString& vault_type);
QString type_icon(const QString& vault_type);
// The vault type that takes a sale payment of `method`: cash → cash,
// card → card; nothing for credit, points and unknown methods.
QString payment_vault_type(const QString& method);

inline constexpr char DEFAULT_COLOR[] = "#3B82F6";

struct Vault {
    QString uuid;
    QString name;  // `name`, else `name_ar`, else "خزينة"
    QString vault_type = QStringLiteral("cash");
    QString account_number;
    QString bank_name;
    Money current_balance;
    Money opening_balance;
    QString color = QString::fromLatin1(DEFAULT_COLOR);
    QString icon = QStringLiteral("💰");
    bool is_main = false;
    bool is_active = true;
    int sort_order = 0;
    QString notes;

    static Vault from_row(const db::Row& row);
    QString type_label() const { return vaults::type_label(vault_type); }
    QString display() const { return icon + QStringLiteral("  ") + name; }
};

struct VaultTransaction {
    QString uuid;
    QString vault_uuid;
    QString vault_name;  // joined
    QString vault_icon;  // joined
    QString txn_type;
    QString direction;
    Money amount;
    Money balance_after;
    QString reference_type;
    QString reference_uuid;
    QString description;
    QString created_at;

    static VaultTransaction from_row(const db::Row& row);
    Money signed_amount() const { return direction == QLatin1String("in") ? amount : -amount; }
};

// Active vaults only unless told; by display order, then by name.
QList<Vault> list_vaults(bool active_only = true);
std::optional<Vault> get_vault(const QString& uuid);
std::optional<Vault> get_main_vault();
std::optional<Vault> get_vault_by_type(const QString& vault_type);

struct NewVault {
    QString name;
    QString vault_type = QStringLiteral("cash");
    Money opening_balance{};
    QString bank_name{};
    QString account_number{};
    QString color = QString::fromLatin1(DEFAULT_COLOR);
    QString icon{};  // empty: the type's icon
    QString notes{};
};
// Adds an active vault after the last one; an opening balance above 0 is
// recorded as its "opening" transaction. Returns the uuid. Refused: not a
// manager, an empty name, a negative opening balance.
QString add_vault(const NewVault& vault);

struct VaultEdit {
    QString name;
    QString bank_name{};
    QString account_number{};
    QString color{};  // empty reads back as the default colour
    QString icon{};
    QString notes{};
};
// Name, bank, account number, colour, icon and notes; the type and the
// balances stay. Refused: not a manager, an empty name, an unknown vault.
void update_vault(const QString& uuid, const VaultEdit& edit);

// Deactivates a vault that never moved money. Refused: not a manager,
// "الخزينة غير موجودة", "لا يمكن حذف الخزينة الرئيسية", and
// "لا يمكن حذف خزينة بها N حركة — أوقفها بدلاً من ذلك".
void delete_vault(const QString& uuid);

struct MoveOptions {
    QString txn_type{};  // empty: "deposit" / "withdrawal"
    QString description{};
    QString reference_uuid{};
    QString reference_type{};
    bool allow_negative = false;  // withdrawals only
};

// Adds money to a vault; returns the new balance. Refused: not a manager,
// "المبلغ يجب أن يكون أكبر من صفر", "الخزينة غير موجودة", a deactivated vault.
Money deposit(const QString& vault_uuid, Money amount, const MoveOptions& options = {});
// Takes money out; returns the new balance. Refused as a deposit, and
// "رصيد الخزينة غير كافٍ" with both figures when the balance is below the
// amount (a withdrawal of exactly the balance leaves 0).
Money withdraw(const QString& vault_uuid, Money amount, const MoveOptions& options = {});

struct TransferResult {
    QString transfer_uuid;
    Money from_balance;
    Money to_balance;
    Money fee;
};
// Moves `amount` to the destination; the source gives amount + fee. One
// transaction: the source leg ("transfer_out", amount + fee), the destination
// leg ("transfer_in", amount) and the transfer record, or nothing. Refused:
// not a manager, the same vault twice, an amount not above 0, a negative fee,
// "إحدى الخزينتين غير موجودة", a deactivated vault, and a source holding less
// than amount + fee.
TransferResult transfer(const QString& from_uuid, const QString& to_uuid, Money amount,
                        const QString& description = QString(), Money fee = Money());

// Cash between a drawer and a vault, both legs in one transaction. From the
// session: a "withdrawal" out of the open session and a "deposit" into the
// vault, refused when the session's expected cash is below the amount. To
// the session: a "withdrawal" out of the vault (its balance checked) and a
// "deposit" into the open session. Each returns the vault's new balance.
// Refused too: not a manager, an amount not above 0, an unknown or closed
// session, an unknown or deactivated vault.
Money session_to_vault(const QString& session_uuid, const QString& vault_uuid, Money amount,
                       const QString& description = QString());
Money vault_to_session(const QString& vault_uuid, const QString& session_uuid, Money amount,
                       const QString& description = QString());

// Deposits one sale payment into `vault_uuid`, or else into the first active
// vault of the method's type, as a "sale" transaction. False when the amount
// is not above 0, no vault takes the method, or anything fails. Never throws.
bool record_sale_payment(Money amount, const QString& payment_method, const QString& sale_uuid,
                         const QString& vault_uuid = QString());

struct Summary {
    QList<Vault> vaults;  // the active ones
    Money total_balance;
    QMap<QString, Money> by_type;
};
Summary get_summary();

// One vault's transactions (every vault's when `vault_uuid` is empty),
// newest first, a page of at most `limit` from `offset`. Managers only.
QList<VaultTransaction> get_vault_transactions(const QString& vault_uuid = QString(),
                                               int limit = 100, int offset = 0);
int count_transactions(const QString& vault_uuid);

struct Transfer {
    QString uuid;
    QString from_vault;
    QString to_vault;
    QString from_name;
    QString to_name;
    Money amount;  // what arrived
    Money fee;     // what the source gave above it
    QString description;
    QString created_by;
    QString created_at;
};
// Newest first, a page of at most `limit` from `offset`. Managers only.
QList<Transfer> list_transfers(int limit = 50, int offset = 0);

}  // namespace vaults
