/*
 * Keeps the chart of accounts: reading it, the manager-only edits, and the lookups used by posting
 * code that holds its own connection. Reads go through accounts_of, which turns each row into an
 * Account. Each of the three user edits checks the role, validates trimmed input and runs inside
 * db::transaction, marking the row sync_status 'pending' and stamping updated_at. Accounts are
 * only flagged is_deleted, never removed, and their codes stay taken. This lets
 * _ensure_system_account add each account in kLateAccounts at most once.
 */
#include "modules/accounting/chart.h"

#include "core/errors.h"
#include "core/session/session.h"

namespace accounting {
namespace {

const QString kManager = QStringLiteral("manager");

// Runs any query on `c` and converts every row, in query order.
QList<Account> accounts_of(db::Conn& c, const QString& sql, const QVariantList& params) {
    QList<Account> out;
    for (const db::Row& r : c.query(sql, params)) out.append(Account::from_row(r));
    return out;
}

// The system accounts the program may add after start-up, with their names.
struct LateAccount {
    const char* code;
    const char* name;
    const char* name_ar;
    const char* type;
};

// Only these two codes are created on demand by _ensure_system_account. Any other code passed to
// it is ignored.
const LateAccount kLateAccounts[] = {
    {ACC_DEBTS_RECEIVABLE, "Debts Receivable", "ديون مستحقة للمحل", TYPE_ASSET},
    {ACC_DEBTS_PAYABLE, "Debts Payable", "ديون مستحقة على المحل", TYPE_LIABILITY},
};

}  // namespace

// Built once and returned by reference; add_account validates types against this list.
const QStringList& account_types() {
    static const QStringList types{
        QString::fromLatin1(TYPE_ASSET), QString::fromLatin1(TYPE_LIABILITY),
        QString::fromLatin1(TYPE_EQUITY), QString::fromLatin1(TYPE_REVENUE),
        QString::fromLatin1(TYPE_EXPENSE)};
    return types;
}

// Asset and expense accounts are debit-normal. Liability, equity, revenue and any other string
// count as credit-normal.
bool is_debit_normal(const QString& account_type) {
    return account_type == QLatin1String(TYPE_ASSET) || account_type == QLatin1String(TYPE_EXPENSE);
}

// An empty type lists every account not flagged deleted. Otherwise the type must match exactly.
// Both queries are ordered by code.
QList<Account> list_accounts(const QString& account_type) {
    db::Conn c = db::get_connection();
    if (account_type.isEmpty())
        return accounts_of(c,
                           QStringLiteral("SELECT * FROM accounts WHERE coalesce(is_deleted, 0) = 0"
                                          " ORDER BY code"),
                           {});
    return accounts_of(c,
                       QStringLiteral("SELECT * FROM accounts WHERE coalesce(is_deleted, 0) = 0"
                                      " AND type = ? ORDER BY code"),
                       {account_type});
}

// Looks up by uuid without the deleted filter, so a deleted account is still returned.
std::optional<Account> get_account(const QString& uuid) {
    db::Conn c = db::get_connection();
    const auto r = c.query_one(QStringLiteral("SELECT * FROM accounts WHERE uuid = ?"), {uuid});
    if (!r) return std::nullopt;
    return Account::from_row(*r);
}

QString add_account(const QString& code, const QString& name, const QString& name_ar,
                    const QString& account_type, const QString& parent_uuid) {
    // The role check comes before validation, so a non-manager gets the permission error even for
    // bad input.
    session().require_role(kManager);
    const QString c_code = code.trimmed();
    const QString c_name = name.trimmed();
    const QString c_name_ar = name_ar.trimmed();
    // A code plus at least one of the two names is required.
    if (c_code.isEmpty() || (c_name.isEmpty() && c_name_ar.isEmpty()))
        throw AppError(
            QStringLiteral("رمز الحساب واسمه مطلوبان / An account needs a code and a name"));
    if (!account_types().contains(account_type))
        throw AppError(QStringLiteral("نوع الحساب غير معروف / Unknown account type: ") +
                       account_type);
    // The transaction returns the new uuid.
    return db::transaction([&](db::Conn& c) {
        // Checked under the write lock, so two tills cannot both take a code.
        if (c.query_one(QStringLiteral("SELECT 1 FROM accounts WHERE code = ?"), {c_code}))
            throw AppError(QStringLiteral("رمز الحساب مستخدم مسبقاً: ") + c_code);
        // An empty parent means a top-level account. The existence check does not exclude deleted
        // parents.
        if (!parent_uuid.isEmpty() &&
            !c.query_one(QStringLiteral("SELECT 1 FROM accounts WHERE uuid = ?"), {parent_uuid}))
            throw AppError(
                QStringLiteral("الحساب الأب غير موجود / The parent account does not"
                               " exist"));
        const QString uuid = db::new_uuid();
        const QString now = db::now_iso();
        // The name column falls back to the Arabic name when the English one is empty: name ""
        // with name_ar "X" stores name "X". New accounts start with balance 0 and as non-system.
        c.exec(QStringLiteral("INSERT INTO accounts (uuid, parent_uuid, code, name, name_ar, type,"
                              " balance, is_system, is_deleted, sync_status, created_at,"
                              " updated_at) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, 'pending', ?, ?)"),
               {uuid, db::fk(parent_uuid), c_code, c_name.isEmpty() ? c_name_ar : c_name, c_name_ar,
                account_type, now, now});
        return uuid;
    });
}

// The WHERE clause makes this quietly do nothing for system, deleted or unknown accounts.
void update_account(const QString& uuid, const QString& name, const QString& name_ar) {
    session().require_role(kManager);
    const QString c_name = name.trimmed();
    const QString c_name_ar = name_ar.trimmed();
    if (c_name.isEmpty() && c_name_ar.isEmpty())
        throw AppError(QStringLiteral("اسم الحساب مطلوب / An account needs a name"));
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE accounts SET name = ?, name_ar = ?, sync_status = 'pending',"
                              " updated_at = ? WHERE uuid = ? AND coalesce(is_system, 0) = 0"
                              " AND coalesce(is_deleted, 0) = 0"),
               {c_name.isEmpty() ? c_name_ar : c_name, c_name_ar, db::now_iso(), uuid});
    });
}

// An unknown uuid returns without error. A system account throws. An already deleted account is
// flagged again with a fresh timestamp.
void delete_account(const QString& uuid) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        const auto r =
            c.query_one(QStringLiteral("SELECT is_system FROM accounts WHERE uuid = ?"), {uuid});
        if (!r) return;
        if (r->integer(0) != 0)
            throw AppError(QStringLiteral("لا يمكن حذف الحسابات الأساسية للنظام"));
        c.exec(QStringLiteral("UPDATE accounts SET is_deleted = 1, sync_status = 'pending',"
                              " updated_at = ? WHERE uuid = ?"),
               {db::now_iso(), uuid});
    });
}

// Uses the caller's connection so it can run inside their transaction. Deleted accounts are not
// found.
std::optional<Account> _account_by_code(db::Conn& c, const QString& code) {
    const auto r = c.query_one(QStringLiteral("SELECT * FROM accounts WHERE code = ?"
                                              " AND coalesce(is_deleted, 0) = 0"),
                               {code});
    if (!r) return std::nullopt;
    return Account::from_row(*r);
}

void _ensure_system_account(db::Conn& c, const QString& code) {
    for (const LateAccount& a : kLateAccounts) {
        if (code != QLatin1String(a.code)) continue;
        // Any row with the code, deleted or not, counts: a code is never reused.
        if (c.query_one(QStringLiteral("SELECT 1 FROM accounts WHERE code = ?"), {code})) return;
        const QString now = db::now_iso();
        // Stored with is_system 1, so update_account skips these rows and delete_account refuses
        // them.
        c.exec(QStringLiteral("INSERT INTO accounts (uuid, parent_uuid, code, name, name_ar, type,"
                              " balance, is_system, is_deleted, created_at, updated_at)"
                              " VALUES (?, NULL, ?, ?, ?, ?, 0, 1, 0, ?, ?)"),
               {db::new_uuid(), code, QString::fromUtf8(a.name), QString::fromUtf8(a.name_ar),
                QString::fromLatin1(a.type), now, now});
        return;
    }
}

}  // namespace accounting
