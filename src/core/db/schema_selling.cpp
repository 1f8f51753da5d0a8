// Selling and money: customers and coupons, sales with their lines, payments
// and held carts, returns, the journal and its chart of accounts, and the
// migrations that added shifts, debts, points, the treasury, vaults, payment
// methods and weighed selling.
//
// Every function here runs on init_db's connection (schema.h: a read-only walk
// first, the one exclusive transaction when something is missing), and every
// step is safe to repeat at each start: tables and indexes use IF NOT EXISTS,
// columns are added only when missing, and seed rows are written only where
// their table is empty or their code is absent, so an owner's edits are never
// undone by a restart.

#include "core/db/schema.h"

#include <QSet>

#include <sqlite3.h>

#include <cstdio>

namespace db::schema {

namespace {

// Repairs rows of `vaults` matching `where` with `set`, and only when a row
// matches: a start with nothing to repair writes nothing. A failure must not
// stop the start-up; it is still reported so a half-repaired table can be
// found. A refused write is passed on: it is how a start learns that it has
// something to write (see init_db).
void repair_vaults_where(Conn& c, const QString& set, const QString& where) {
    try {
        if (!c.query_one(QStringLiteral("SELECT 1 FROM vaults WHERE %1 LIMIT 1").arg(where)))
            return;
        c.exec(QStringLiteral("UPDATE vaults SET %1 WHERE %2").arg(set, where));
    } catch (const DbError& e) {
        if ((e.code() & 0xff) == SQLITE_READONLY) throw;
        std::fprintf(stdout, "[database] repair skipped: %s\n", e.what());
    }
}

// The codes of `table` already present (deleted rows included).
QSet<QString> present_codes(Conn& c, const QString& table) {
    QSet<QString> codes;
    for (const Row& row : c.query(QStringLiteral("SELECT code FROM \"%1\"").arg(table)))
        codes.insert(row.text(0));
    return codes;
}

// --- expense categories ------------------------------------------------------

struct ExpenseCategory {
    const char* name_ar;
    const char* icon;
};

// In display order; the position is the sort order.
const ExpenseCategory kExpenseCategories[] = {
    {"مصروفات تشغيل", "⚙️"},
    {"مستلزمات المحل", "🛍️"},
    {"فواتير (كهرباء/ماء/نت)", "💡"},
    {"نقل وشحن", "🚚"},
    {"صيانة", "🔧"},
    {"رواتب", "👤"},
    {"إيجار", "🏠"},
    {"تسويق وإعلان", "📢"},
    {"أخرى", "📝"},
};

// --- payment methods ---------------------------------------------------------

struct BuiltinPaymentMethod {
    const char* code;
    const char* name;
    const char* name_ar;
    int sort_order;
};

const BuiltinPaymentMethod kBuiltinPaymentMethods[] = {
    {"cash", "Cash", "نقد", 1},
    {"card", "Card", "بطاقة", 2},
    {"credit", "Credit", "آجل", 3},
    {"points", "Points", "نقاط", 4},
};

// --- scale labels --------------------------------------------------------------

struct ScaleSetting {
    const char* key;
    const char* value;
};

// The label layout of a common label-printing scale: prefix "20", five digits
// of item code, five digits of grams.
const ScaleSetting kScaleSettings[] = {
    {"scale_prefix", "20"},      {"scale_mode", "weight"},        {"scale_item_digits", "5"},
    {"scale_value_digits", "5"}, {"scale_value_divisor", "1000"},
};

// --- chart of accounts -----------------------------------------------------------

struct SystemAccount {
    const char* code;
    const char* name;
    const char* name_ar;
    const char* type;
};

const SystemAccount kSystemAccounts[] = {
    {"1000", "Assets", "الأصول", "asset"},
    {"1010", "Cash on Hand", "الصندوق", "asset"},
    {"1020", "Card/POS", "بطاقات الدفع", "asset"},
    {"1100", "Bank", "البنك", "asset"},
    {"1200", "Accounts Receivable", "ذمم مدينة", "asset"},
    {"1300", "Inventory", "المخزون", "asset"},
    {"2000", "Liabilities", "الخصوم", "liability"},
    {"2100", "Tax Payable", "ضريبة مستحقة", "liability"},
    {"2200", "Accounts Payable", "ذمم دائنة", "liability"},
    {"3000", "Equity", "حقوق الملكية", "equity"},
    {"3100", "Owner Equity", "رأس المال", "equity"},
    {"4000", "Sales Revenue", "إيرادات المبيعات", "revenue"},
    // Discounts reduce revenue, so they are kept on the debit side.
    {"4100", "Sales Discounts", "خصومات المبيعات", "expense"},
    {"5000", "Cost of Goods Sold", "تكلفة البضاعة المباعة", "expense"},
    {"5100", "Operating Expenses", "مصروفات تشغيلية", "expense"},
};

const char* const kMainVaultName = "الخزينة النقدية";

}  // namespace

// --- base tables ---------------------------------------------------------------

void create_customers(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS customers (
            uuid TEXT PRIMARY KEY,
            name TEXT NOT NULL,
            phone TEXT,
            email TEXT,
            address TEXT,
            balance REAL DEFAULT 0,
            credit_limit REAL DEFAULT 0,
            loyalty_points REAL DEFAULT 0,
            is_active INTEGER DEFAULT 1,
            is_deleted INTEGER DEFAULT 0,
            sync_status TEXT DEFAULT 'pending',
            created_at TEXT,
            updated_at TEXT
        );
    )sql"));
}

void create_coupons(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS coupons (
            uuid TEXT PRIMARY KEY,
            code TEXT UNIQUE NOT NULL,
            discount_type TEXT NOT NULL,
            discount_value REAL NOT NULL,
            min_purchase REAL DEFAULT 0,
            max_uses INTEGER,
            used_count INTEGER DEFAULT 0,
            valid_from TEXT,
            valid_to TEXT,
            is_active INTEGER DEFAULT 1,
            is_deleted INTEGER DEFAULT 0,
            sync_status TEXT DEFAULT 'pending',
            created_at TEXT,
            updated_at TEXT
        );
    )sql"));
}

// shift_uuid comes later, from migrate_add_shifts. The sale indexes are shared
// ones, made after the migrations.
void create_sales(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS sales (
            uuid TEXT PRIMARY KEY,
            branch_uuid TEXT NOT NULL REFERENCES branches(uuid),
            user_uuid TEXT REFERENCES users(uuid),
            customer_uuid TEXT REFERENCES customers(uuid),
            sale_number TEXT UNIQUE NOT NULL,
            subtotal REAL NOT NULL DEFAULT 0,
            discount_amount REAL DEFAULT 0,
            tax_amount REAL DEFAULT 0,
            total_amount REAL NOT NULL DEFAULT 0,
            status TEXT DEFAULT 'completed',
            coupon_uuid TEXT,
            points_earned REAL DEFAULT 0,
            points_redeemed REAL DEFAULT 0,
            notes TEXT,
            is_deleted INTEGER DEFAULT 0,
            sync_status TEXT DEFAULT 'pending',
            created_at TEXT,
            updated_at TEXT
        );
    )sql"));
}

// unit comes later, from migrate_weight_selling.
void create_sale_items(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS sale_items (
            uuid TEXT PRIMARY KEY,
            sale_uuid TEXT NOT NULL REFERENCES sales(uuid),
            product_uuid TEXT NOT NULL REFERENCES products(uuid),
            variant_uuid TEXT,
            product_name TEXT,
            quantity REAL NOT NULL,
            unit_price REAL NOT NULL,
            cost_price REAL DEFAULT 0,
            discount REAL DEFAULT 0,
            subtotal REAL NOT NULL,
            is_deleted INTEGER DEFAULT 0,
            created_at TEXT
        );
    )sql"));
}

void create_payments(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS payments (
            uuid TEXT PRIMARY KEY,
            sale_uuid TEXT NOT NULL REFERENCES sales(uuid),
            method TEXT NOT NULL,
            amount REAL NOT NULL,
            reference TEXT,
            is_deleted INTEGER DEFAULT 0,
            created_at TEXT
        );
    )sql"));
}

void create_held_sales(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS held_sales (
            uuid TEXT PRIMARY KEY,
            branch_uuid TEXT REFERENCES branches(uuid),
            user_uuid TEXT REFERENCES users(uuid),
            customer_uuid TEXT,
            cart_json TEXT NOT NULL,
            note TEXT,
            is_deleted INTEGER DEFAULT 0,
            created_at TEXT
        );
    )sql"));
}

// shift_uuid comes later, from migrate_add_shifts.
void create_returns(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS returns (
            uuid TEXT PRIMARY KEY,
            branch_uuid TEXT REFERENCES branches(uuid),
            sale_uuid TEXT REFERENCES sales(uuid),
            user_uuid TEXT REFERENCES users(uuid),
            refund_amount REAL NOT NULL,
            refund_method TEXT DEFAULT 'cash',
            reason TEXT,
            is_deleted INTEGER DEFAULT 0,
            sync_status TEXT DEFAULT 'pending',
            created_at TEXT
        );
    )sql"));
}

void create_return_items(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS return_items (
            uuid TEXT PRIMARY KEY,
            return_uuid TEXT NOT NULL REFERENCES returns(uuid),
            sale_item_uuid TEXT REFERENCES sale_items(uuid),
            product_uuid TEXT,
            quantity REAL NOT NULL,
            unit_price REAL,
            subtotal REAL,
            is_deleted INTEGER DEFAULT 0,
            created_at TEXT
        );
    )sql"));
}

void create_accounts(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS accounts (
            uuid TEXT PRIMARY KEY,
            parent_uuid TEXT,
            code TEXT UNIQUE NOT NULL,
            name TEXT NOT NULL,
            name_ar TEXT,
            type TEXT NOT NULL,
            balance REAL DEFAULT 0,
            is_system INTEGER DEFAULT 0,
            is_deleted INTEGER DEFAULT 0,
            sync_status TEXT DEFAULT 'pending',
            created_at TEXT,
            updated_at TEXT
        );
    )sql"));
}

// Its date index is a shared one, made after the migrations.
void create_journal_entries(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS journal_entries (
            uuid TEXT PRIMARY KEY,
            branch_uuid TEXT,
            reference_type TEXT,
            reference_uuid TEXT,
            description TEXT,
            date TEXT NOT NULL,
            is_posted INTEGER DEFAULT 1,
            user_uuid TEXT,
            is_deleted INTEGER DEFAULT 0,
            sync_status TEXT DEFAULT 'pending',
            created_at TEXT,
            updated_at TEXT
        );
    )sql"));
}

void create_journal_lines(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS journal_lines (
            uuid TEXT PRIMARY KEY,
            entry_uuid TEXT NOT NULL REFERENCES journal_entries(uuid),
            account_uuid TEXT NOT NULL REFERENCES accounts(uuid),
            account_code TEXT,
            account_name TEXT,
            debit REAL DEFAULT 0,
            credit REAL DEFAULT 0,
            notes TEXT,
            is_deleted INTEGER DEFAULT 0,
            created_at TEXT
        );
    )sql"));
}

// --- migrations ----------------------------------------------------------------

void migrate_add_shifts(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS shifts (
            uuid TEXT PRIMARY KEY,
            branch_uuid TEXT REFERENCES branches(uuid),
            user_uuid TEXT REFERENCES users(uuid),
            shift_number TEXT,
            opening_cash REAL DEFAULT 0,
            closing_cash REAL DEFAULT 0,
            expected_cash REAL DEFAULT 0,
            difference REAL DEFAULT 0,
            total_sales REAL DEFAULT 0,
            total_cash REAL DEFAULT 0,
            total_card REAL DEFAULT 0,
            total_credit REAL DEFAULT 0,
            total_returns REAL DEFAULT 0,
            sale_count INTEGER DEFAULT 0,
            return_count INTEGER DEFAULT 0,
            status TEXT DEFAULT 'open',
            notes TEXT,
            opened_at TEXT,
            closed_at TEXT,
            is_deleted INTEGER DEFAULT 0,
            sync_status TEXT DEFAULT 'pending',
            created_at TEXT,
            updated_at TEXT
        );
        CREATE INDEX IF NOT EXISTS idx_shifts_branch ON shifts(branch_uuid, status);
    )sql"));

    c.add_column_if_missing(QStringLiteral("sales"), QStringLiteral("shift_uuid"),
                            QStringLiteral("TEXT"));
    c.add_column_if_missing(QStringLiteral("returns"), QStringLiteral("shift_uuid"),
                            QStringLiteral("TEXT"));
    c.exec_script(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sales_shift ON sales(shift_uuid);"));
}

void migrate_debts(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS debts (
            uuid TEXT PRIMARY KEY,
            debt_type TEXT NOT NULL DEFAULT 'receivable',
            party_uuid TEXT,
            party_name TEXT NOT NULL,
            party_phone TEXT,
            sale_uuid TEXT,
            original_amount REAL NOT NULL DEFAULT 0,
            paid_amount REAL NOT NULL DEFAULT 0,
            remaining_amount REAL NOT NULL DEFAULT 0,
            due_date TEXT,
            status TEXT NOT NULL DEFAULT 'open',
            notes TEXT,
            branch_uuid TEXT,
            created_by TEXT,
            created_at TEXT,
            updated_at TEXT
        );
        CREATE TABLE IF NOT EXISTS debt_payments (
            uuid TEXT PRIMARY KEY,
            debt_uuid TEXT NOT NULL,
            amount REAL NOT NULL,
            method TEXT DEFAULT 'cash',
            notes TEXT,
            created_by TEXT,
            created_at TEXT,
            FOREIGN KEY (debt_uuid) REFERENCES debts(uuid)
        );
        CREATE INDEX IF NOT EXISTS idx_debts_party ON debts(party_uuid, status);
        CREATE INDEX IF NOT EXISTS idx_debts_due ON debts(due_date, status);
        CREATE INDEX IF NOT EXISTS idx_debt_payments ON debt_payments(debt_uuid);
    )sql"));
}

void migrate_points_log(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS points_log (
            uuid TEXT PRIMARY KEY,
            customer_uuid TEXT NOT NULL,
            txn_type TEXT NOT NULL,
            points REAL NOT NULL,
            balance_after REAL NOT NULL,
            sale_uuid TEXT,
            reason TEXT,
            created_by TEXT,
            created_at TEXT
        );
        CREATE INDEX IF NOT EXISTS idx_points_log_cust ON points_log(customer_uuid, created_at);
    )sql"));
}

void migrate_treasury(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS cash_sessions (
            uuid TEXT PRIMARY KEY,
            cashier_uuid TEXT NOT NULL,
            cashier_name TEXT NOT NULL,
            branch_uuid TEXT,
            shift_uuid TEXT,
            opening_balance REAL NOT NULL DEFAULT 0,
            closing_balance REAL,
            expected_balance REAL,
            difference REAL,
            status TEXT NOT NULL DEFAULT 'open',
            opened_at TEXT NOT NULL,
            closed_at TEXT,
            notes TEXT
        );
        CREATE TABLE IF NOT EXISTS cash_movements (
            uuid TEXT PRIMARY KEY,
            session_uuid TEXT NOT NULL,
            movement_type TEXT NOT NULL,
            amount REAL NOT NULL,
            direction TEXT NOT NULL DEFAULT 'in',
            category_uuid TEXT,
            category_name TEXT,
            reference_uuid TEXT,
            reference_type TEXT,
            description TEXT,
            created_by TEXT,
            created_at TEXT,
            FOREIGN KEY (session_uuid) REFERENCES cash_sessions(uuid)
        );
        CREATE TABLE IF NOT EXISTS expense_categories (
            uuid TEXT PRIMARY KEY,
            name_ar TEXT NOT NULL,
            icon TEXT DEFAULT '💰',
            is_active INTEGER NOT NULL DEFAULT 1,
            sort_order INTEGER DEFAULT 0,
            created_at TEXT
        );
        CREATE INDEX IF NOT EXISTS idx_cash_movements_session ON cash_movements(session_uuid);
        CREATE INDEX IF NOT EXISTS idx_cash_sessions_cashier
            ON cash_sessions(cashier_uuid, status);
    )sql"));

    // Only a shop that has never had categories gets the starter list: one
    // that removed some keeps its own.
    if (!_table_is_empty(c, QStringLiteral("expense_categories"))) return;
    const QString now = now_iso();
    int sort_order = 0;
    for (const ExpenseCategory& category : kExpenseCategories) {
        c.exec(QStringLiteral("INSERT INTO expense_categories "
                              "(uuid, name_ar, icon, is_active, sort_order, created_at) "
                              "VALUES (?, ?, ?, 1, ?, ?)"),
               {new_uuid(), QString::fromUtf8(category.name_ar), QString::fromUtf8(category.icon),
                sort_order++, now});
    }
}

void migrate_vaults(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS vaults (
            uuid TEXT PRIMARY KEY,
            name_ar TEXT NOT NULL,
            vault_type TEXT NOT NULL DEFAULT 'cash',
            bank_name TEXT,
            account_no TEXT,
            opening_balance REAL NOT NULL DEFAULT 0,
            is_main INTEGER NOT NULL DEFAULT 0,
            is_active INTEGER NOT NULL DEFAULT 1,
            currency TEXT NOT NULL DEFAULT 'LYD',
            notes TEXT,
            sort_order INTEGER DEFAULT 0,
            created_at TEXT,
            updated_at TEXT
        );
        CREATE TABLE IF NOT EXISTS vault_transactions (
            uuid TEXT PRIMARY KEY,
            vault_uuid TEXT NOT NULL,
            txn_type TEXT NOT NULL,
            direction TEXT NOT NULL DEFAULT 'in',
            amount REAL NOT NULL,
            balance_after REAL,
            reference_type TEXT,
            reference_uuid TEXT,
            transfer_uuid TEXT,
            description TEXT,
            created_by TEXT,
            created_at TEXT,
            FOREIGN KEY (vault_uuid) REFERENCES vaults(uuid)
        );
        CREATE TABLE IF NOT EXISTS vault_transfers (
            uuid TEXT PRIMARY KEY,
            from_vault TEXT NOT NULL,
            to_vault TEXT NOT NULL,
            amount REAL NOT NULL,
            description TEXT,
            from_txn_uuid TEXT,
            to_txn_uuid TEXT,
            created_by TEXT,
            created_at TEXT
        );
        CREATE INDEX IF NOT EXISTS idx_vault_txn ON vault_transactions(vault_uuid, created_at);
    )sql"));

    // Earlier layouts named vaults by `name` alone or by `name_ar` alone and
    // had neither the running balance nor the colours; bring any of them up to
    // the full set of columns.
    const QString vaults = QStringLiteral("vaults");
    _add_column_ignoring_existing(c, vaults, QStringLiteral("name"), QStringLiteral("TEXT"));
    _add_column_ignoring_existing(c, vaults, QStringLiteral("name_ar"), QStringLiteral("TEXT"));
    _add_column_ignoring_existing(c, vaults, QStringLiteral("current_balance"),
                                  QStringLiteral("REAL DEFAULT 0"));
    _add_column_ignoring_existing(c, vaults, QStringLiteral("color"),
                                  QStringLiteral("TEXT DEFAULT '#3B82F6'"));
    _add_column_ignoring_existing(c, vaults, QStringLiteral("icon"),
                                  QStringLiteral("TEXT DEFAULT '💰'"));
    _add_column_ignoring_existing(c, vaults, QStringLiteral("account_number"),
                                  QStringLiteral("TEXT"));
    _add_column_ignoring_existing(c, vaults, QStringLiteral("account_no"), QStringLiteral("TEXT"));

    // Repairs of data written by earlier layouts. They only fill what is
    // empty, never overwrite a name or a balance that is there, and a failure
    // (say a still older transactions table without `direction`) leaves the
    // rows as they were: the vault screen reads past such gaps on its own.
    repair_vaults_where(c, QStringLiteral("name_ar = name"),
                        QStringLiteral("(name_ar IS NULL OR name_ar = '') "
                                       "AND name IS NOT NULL AND name <> ''"));
    repair_vaults_where(c, QStringLiteral("name = name_ar"),
                        QStringLiteral("(name IS NULL OR name = '') "
                                       "AND name_ar IS NOT NULL AND name_ar <> ''"));
    // A zero balance is recomputed only when the movements say otherwise: a
    // vault that really stands at zero is not rewritten at every start.
    // A vault that recorded its opening balance as an "opening" transaction
    // has it in the sum already; counting the column too would create money.
    const QString balance = QStringLiteral(
        "CASE WHEN EXISTS (SELECT 1 FROM vault_transactions o WHERE o.vault_uuid = vaults.uuid "
        "AND o.txn_type = 'opening') THEN 0 ELSE COALESCE(opening_balance, 0) END + COALESCE(("
        "SELECT SUM(CASE WHEN t.direction = 'in' THEN t.amount ELSE -t.amount END) "
        "FROM vault_transactions t WHERE t.vault_uuid = vaults.uuid), 0)");
    repair_vaults_where(
        c, QStringLiteral("current_balance = ") + balance,
        QStringLiteral("current_balance IS NULL OR (current_balance = 0 AND %1 <> 0)")
            .arg(balance));

    // Every shop has a main cash vault. Both name columns are written, so the
    // vault reads the same under either and an older table that requires
    // `name` accepts the row.
    if (_table_is_empty(c, vaults)) {
        const QString now = now_iso();
        const QString name = QString::fromUtf8(kMainVaultName);
        c.exec(QStringLiteral("INSERT INTO vaults (uuid, name_ar, name, vault_type, "
                              "opening_balance, is_main, sort_order, created_at, updated_at) "
                              "VALUES (?, ?, ?, 'cash', 0, 1, 0, ?, ?)"),
               {new_uuid(), name, name, now, now});
    }
}

void migrate_payment_methods(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS payment_methods (
            uuid TEXT PRIMARY KEY,
            code TEXT NOT NULL UNIQUE,
            name TEXT NOT NULL DEFAULT '',
            name_ar TEXT NOT NULL DEFAULT '',
            image_path TEXT DEFAULT '',
            is_builtin INTEGER NOT NULL DEFAULT 0,
            is_active INTEGER NOT NULL DEFAULT 1,
            sort_order INTEGER NOT NULL DEFAULT 0,
            created_at TEXT,
            updated_at TEXT
        );
        CREATE INDEX IF NOT EXISTS idx_payment_methods_active
            ON payment_methods(is_active, sort_order);
    )sql"));

    // A built-in that the owner renamed or hid keeps its row as it is.
    const QSet<QString> present = present_codes(c, QStringLiteral("payment_methods"));
    const QString now = now_iso();
    for (const BuiltinPaymentMethod& method : kBuiltinPaymentMethods) {
        const QString code = QString::fromUtf8(method.code);
        if (present.contains(code)) continue;
        c.exec(QStringLiteral("INSERT INTO payment_methods (uuid, code, name, name_ar, "
                              "image_path, is_builtin, is_active, sort_order, created_at, "
                              "updated_at) VALUES (?, ?, ?, ?, '', 1, 1, ?, ?, ?)"),
               {new_uuid(), code, QString::fromUtf8(method.name), QString::fromUtf8(method.name_ar),
                method.sort_order, now, now});
    }
}

void migrate_weight_selling(Conn& c) {
    c.add_column_if_missing(QStringLiteral("sale_items"), QStringLiteral("unit"),
                            QStringLiteral("TEXT DEFAULT ''"));
    c.add_column_if_missing(QStringLiteral("products"), QStringLiteral("sell_by_weight"),
                            QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    c.exec_script(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_products_sell_by_weight "
                       "ON products(sell_by_weight);"));

    for (const ScaleSetting& setting : kScaleSettings) {
        const QString key = QString::fromUtf8(setting.key);
        if (!_has_setting(c, key)) _put_setting(c, key, QString::fromUtf8(setting.value));
    }
}

// --- seeds ---------------------------------------------------------------------

void seed_system_accounts(Conn& c) {
    // Matched on the code alone, deleted rows included: an account the owner
    // deleted stays deleted, and one whose names were edited keeps them.
    const QSet<QString> present = present_codes(c, QStringLiteral("accounts"));
    const QString now = now_iso();
    for (const SystemAccount& account : kSystemAccounts) {
        const QString code = QString::fromUtf8(account.code);
        if (present.contains(code)) continue;
        c.exec(QStringLiteral("INSERT INTO accounts (uuid, parent_uuid, code, name, name_ar, type, "
                              "balance, is_system, is_deleted, created_at, updated_at) "
                              "VALUES (?, NULL, ?, ?, ?, ?, 0, 1, 0, ?, ?)"),
               {new_uuid(), code, QString::fromUtf8(account.name),
                QString::fromUtf8(account.name_ar), QString::fromUtf8(account.type), now, now});
    }
}

}  // namespace db::schema
