// Layout, seeds and upgrades of the selling and money tables: customers,
// coupons, sales, returns, the journal, shifts, debts, points, the treasury,
// vaults, payment methods and weighed selling.

#include "core/db/db.h"
#include "core/db/schema.h"
#include "support/test_shop.h"

#include <gtest/gtest.h>

namespace {

using testsupport::EmptyShopTest;
using testsupport::PinnedClock;
using testsupport::ShopTest;

const QString kMainBranch = QStringLiteral("00000000-0000-0000-0000-000000000001");

// One text per column, in table order: "name TYPE [NOT NULL] [DEFAULT x] [PK]".
QStringList describe_columns(db::Conn& c, const QString& table) {
    QStringList out;
    // `"notnull"` is quoted because NOTNULL is an SQLite keyword. `ORDER BY cid` keeps the
    // declared column order, so a column that is added or moved changes the list.
    const db::Rows rows = c.query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk "
                                                 "FROM pragma_table_info(?) ORDER BY cid"),
                                  {table});
    for (const db::Row& r : rows) {
        QString d = r.text("name") + QLatin1Char(' ') + r.text("type");
        // `notnull` and `pk` come back as 0 or nonzero; `pk` is the column's position in the key,
        // so any nonzero value marks the column as part of it.
        if (r.integer("notnull")) d += QStringLiteral(" NOT NULL");
        // `dflt_value` is the default exactly as written in the DDL, quotes included. For example,
        // `sync_status` with default `'pending'` becomes "sync_status TEXT DEFAULT 'pending'", and
        // a column with no default adds nothing.
        if (!r.is_null("dflt_value")) d += QStringLiteral(" DEFAULT ") + r.text("dflt_value");
        if (r.integer("pk")) d += QStringLiteral(" PK");
        out << d;
    }
    return out;
}

// Every row of a query as "a|b|c", NULL written as "NULL".
QStringList rows_text(db::Conn& c, const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    // Cells are read by position, so the column order of the SELECT sets the order within each
    // "a|b|c" line.
    for (const db::Row& row : c.query(sql, params)) {
        QStringList cells;
        // NULL is written out as the word "NULL" so it stays distinct from empty text. An empty
        // `unit` gives an empty cell, as in "|0.00|0.00", while a missing `shift_uuid` shows as
        // "NULL".
        for (int i = 0; i < row.size(); ++i)
            cells << (row.value(i).isNull() ? QStringLiteral("NULL") : row.text(i));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The full contents of a table, ordered by its key, for before/after comparisons.
QStringList dump_table(db::Conn& c, const QString& table) {
    // `SELECT *` puts every column and value in the dump, so a rewritten uuid, timestamp or name
    // shows up as a difference. Ordering by `uuid` makes two dumps of unchanged rows come out the
    // same, and every table dumped here has a `uuid` column.
    return rows_text(c, QStringLiteral("SELECT * FROM %1 ORDER BY uuid").arg(table));
}

// Returns the scale settings as "key|value" lines ordered by key. The underscore is escaped
// because in LIKE `_` matches any one character, so an unescaped `'scale_%'` would also match keys
// such as "scaleX…".
QStringList scale_settings(db::Conn& c) {
    return rows_text(c, QStringLiteral("SELECT key, value FROM settings "
                                       "WHERE key LIKE 'scale\\_%' ESCAPE '\\' ORDER BY key"));
}

// Pairs a table name with its expected `describe_columns` output. `table` is a narrow string so
// the array below can be written as literals.
struct TableLayout {
    const char* table;
    QStringList columns;
};

// Column lists in table order, in the "name TYPE [NOT NULL] [DEFAULT x] [PK]" format. The order
// matters: columns added by an upgrade sit at the end, such as `shift_uuid` on `sales` and
// `returns`, and `qty_in_base` then `unit` on `sale_items`. The list of tables here also bounds
// what `OnlyNaturalKeysAreUnique` checks.
const TableLayout kLayouts[] = {
    {"customers",
     {"uuid TEXT PK", "name TEXT NOT NULL", "phone TEXT", "email TEXT", "address TEXT",
      "balance REAL DEFAULT 0", "credit_limit REAL DEFAULT 0", "loyalty_points REAL DEFAULT 0",
      "is_active INTEGER DEFAULT 1", "is_deleted INTEGER DEFAULT 0",
      "sync_status TEXT DEFAULT 'pending'", "created_at TEXT", "updated_at TEXT"}},
    {"coupons",
     {"uuid TEXT PK", "code TEXT NOT NULL", "discount_type TEXT NOT NULL",
      "discount_value REAL NOT NULL", "min_purchase REAL DEFAULT 0", "max_uses INTEGER",
      "used_count INTEGER DEFAULT 0", "valid_from TEXT", "valid_to TEXT",
      "is_active INTEGER DEFAULT 1", "is_deleted INTEGER DEFAULT 0",
      "sync_status TEXT DEFAULT 'pending'", "created_at TEXT", "updated_at TEXT"}},
    {"sales",
     {"uuid TEXT PK", "branch_uuid TEXT NOT NULL", "user_uuid TEXT", "customer_uuid TEXT",
      "sale_number TEXT NOT NULL", "subtotal REAL NOT NULL DEFAULT 0",
      "discount_amount REAL DEFAULT 0", "tax_amount REAL DEFAULT 0",
      "total_amount REAL NOT NULL DEFAULT 0", "status TEXT DEFAULT 'completed'", "coupon_uuid TEXT",
      "points_earned REAL DEFAULT 0", "points_redeemed REAL DEFAULT 0", "notes TEXT",
      "is_deleted INTEGER DEFAULT 0", "sync_status TEXT DEFAULT 'pending'", "created_at TEXT",
      "updated_at TEXT", "shift_uuid TEXT"}},
    {"sale_items",
     {"uuid TEXT PK", "sale_uuid TEXT NOT NULL", "product_uuid TEXT NOT NULL", "variant_uuid TEXT",
      "product_name TEXT", "quantity REAL NOT NULL", "unit_price REAL NOT NULL",
      "cost_price REAL DEFAULT 0", "discount REAL DEFAULT 0", "subtotal REAL NOT NULL",
      "is_deleted INTEGER DEFAULT 0", "created_at TEXT", "qty_in_base REAL DEFAULT 1",
      "unit TEXT DEFAULT ''"}},
    {"payments",
     {"uuid TEXT PK", "sale_uuid TEXT NOT NULL", "method TEXT NOT NULL", "amount REAL NOT NULL",
      "reference TEXT", "is_deleted INTEGER DEFAULT 0", "created_at TEXT"}},
    {"held_sales",
     {"uuid TEXT PK", "branch_uuid TEXT", "user_uuid TEXT", "customer_uuid TEXT",
      "cart_json TEXT NOT NULL", "note TEXT", "is_deleted INTEGER DEFAULT 0", "created_at TEXT"}},
    {"returns",
     {"uuid TEXT PK", "branch_uuid TEXT", "sale_uuid TEXT", "user_uuid TEXT",
      "refund_amount REAL NOT NULL", "refund_method TEXT DEFAULT 'cash'", "reason TEXT",
      "is_deleted INTEGER DEFAULT 0", "sync_status TEXT DEFAULT 'pending'", "created_at TEXT",
      "shift_uuid TEXT"}},
    {"return_items",
     {"uuid TEXT PK", "return_uuid TEXT NOT NULL", "sale_item_uuid TEXT", "product_uuid TEXT",
      "quantity REAL NOT NULL", "unit_price REAL", "subtotal REAL", "is_deleted INTEGER DEFAULT 0",
      "created_at TEXT"}},
    {"accounts",
     {"uuid TEXT PK", "parent_uuid TEXT", "code TEXT NOT NULL", "name TEXT NOT NULL",
      "name_ar TEXT", "type TEXT NOT NULL", "balance REAL DEFAULT 0", "is_system INTEGER DEFAULT 0",
      "is_deleted INTEGER DEFAULT 0", "sync_status TEXT DEFAULT 'pending'", "created_at TEXT",
      "updated_at TEXT"}},
    {"journal_entries",
     {"uuid TEXT PK", "branch_uuid TEXT", "reference_type TEXT", "reference_uuid TEXT",
      "description TEXT", "date TEXT NOT NULL", "is_posted INTEGER DEFAULT 1", "user_uuid TEXT",
      "is_deleted INTEGER DEFAULT 0", "sync_status TEXT DEFAULT 'pending'", "created_at TEXT",
      "updated_at TEXT"}},
    {"journal_lines",
     {"uuid TEXT PK", "entry_uuid TEXT NOT NULL", "account_uuid TEXT NOT NULL", "account_code TEXT",
      "account_name TEXT", "debit REAL DEFAULT 0", "credit REAL DEFAULT 0", "notes TEXT",
      "is_deleted INTEGER DEFAULT 0", "created_at TEXT"}},
    {"shifts",
     {"uuid TEXT PK",
      "branch_uuid TEXT",
      "user_uuid TEXT",
      "shift_number TEXT",
      "opening_cash REAL DEFAULT 0",
      "closing_cash REAL DEFAULT 0",
      "expected_cash REAL DEFAULT 0",
      "difference REAL DEFAULT 0",
      "total_sales REAL DEFAULT 0",
      "total_cash REAL DEFAULT 0",
      "total_card REAL DEFAULT 0",
      "total_credit REAL DEFAULT 0",
      "total_returns REAL DEFAULT 0",
      "sale_count INTEGER DEFAULT 0",
      "return_count INTEGER DEFAULT 0",
      "status TEXT DEFAULT 'open'",
      "notes TEXT",
      "opened_at TEXT",
      "closed_at TEXT",
      "is_deleted INTEGER DEFAULT 0",
      "sync_status TEXT DEFAULT 'pending'",
      "created_at TEXT",
      "updated_at TEXT"}},
    {"debts",
     {"uuid TEXT PK", "debt_type TEXT NOT NULL DEFAULT 'receivable'", "party_uuid TEXT",
      "party_name TEXT NOT NULL", "party_phone TEXT", "sale_uuid TEXT",
      "original_amount REAL NOT NULL DEFAULT 0", "paid_amount REAL NOT NULL DEFAULT 0",
      "remaining_amount REAL NOT NULL DEFAULT 0", "due_date TEXT",
      "status TEXT NOT NULL DEFAULT 'open'", "notes TEXT", "branch_uuid TEXT", "created_by TEXT",
      "created_at TEXT", "updated_at TEXT"}},
    {"debt_payments",
     {"uuid TEXT PK", "debt_uuid TEXT NOT NULL", "amount REAL NOT NULL",
      "method TEXT DEFAULT 'cash'", "notes TEXT", "created_by TEXT", "created_at TEXT"}},
    {"points_log",
     {"uuid TEXT PK", "customer_uuid TEXT NOT NULL", "txn_type TEXT NOT NULL",
      "points REAL NOT NULL", "balance_after REAL NOT NULL", "sale_uuid TEXT", "reason TEXT",
      "created_by TEXT", "created_at TEXT"}},
    {"cash_sessions",
     {"uuid TEXT PK", "cashier_uuid TEXT NOT NULL", "cashier_name TEXT NOT NULL",
      "branch_uuid TEXT", "shift_uuid TEXT", "opening_balance REAL NOT NULL DEFAULT 0",
      "closing_balance REAL", "expected_balance REAL", "difference REAL",
      "status TEXT NOT NULL DEFAULT 'open'", "opened_at TEXT NOT NULL", "closed_at TEXT",
      "notes TEXT"}},
    {"cash_movements",
     {"uuid TEXT PK", "session_uuid TEXT NOT NULL", "movement_type TEXT NOT NULL",
      "amount REAL NOT NULL", "direction TEXT NOT NULL DEFAULT 'in'", "category_uuid TEXT",
      "category_name TEXT", "reference_uuid TEXT", "reference_type TEXT", "description TEXT",
      "created_by TEXT", "created_at TEXT"}},
    {"expense_categories",
     {"uuid TEXT PK", "name_ar TEXT NOT NULL", "icon TEXT DEFAULT '💰'",
      "is_active INTEGER NOT NULL DEFAULT 1", "sort_order INTEGER DEFAULT 0", "created_at TEXT"}},
    {"vaults",
     {"uuid TEXT PK", "name_ar TEXT NOT NULL", "vault_type TEXT NOT NULL DEFAULT 'cash'",
      "bank_name TEXT", "account_no TEXT", "opening_balance REAL NOT NULL DEFAULT 0",
      "is_main INTEGER NOT NULL DEFAULT 0", "is_active INTEGER NOT NULL DEFAULT 1",
      "currency TEXT NOT NULL DEFAULT 'LYD'", "notes TEXT", "sort_order INTEGER DEFAULT 0",
      "created_at TEXT", "updated_at TEXT", "name TEXT", "current_balance REAL DEFAULT 0",
      "color TEXT DEFAULT '#3B82F6'", "icon TEXT DEFAULT '💰'", "account_number TEXT"}},
    {"vault_transactions",
     {"uuid TEXT PK", "vault_uuid TEXT NOT NULL", "txn_type TEXT NOT NULL",
      "direction TEXT NOT NULL DEFAULT 'in'", "amount REAL NOT NULL", "balance_after REAL",
      "reference_type TEXT", "reference_uuid TEXT", "transfer_uuid TEXT", "description TEXT",
      "created_by TEXT", "created_at TEXT"}},
    {"vault_transfers",
     {"uuid TEXT PK", "from_vault TEXT NOT NULL", "to_vault TEXT NOT NULL", "amount REAL NOT NULL",
      "description TEXT", "from_txn_uuid TEXT", "to_txn_uuid TEXT", "created_by TEXT",
      "created_at TEXT"}},
    {"payment_methods",
     {"uuid TEXT PK", "code TEXT NOT NULL", "name TEXT NOT NULL DEFAULT ''",
      "name_ar TEXT NOT NULL DEFAULT ''", "image_path TEXT DEFAULT ''",
      "is_builtin INTEGER NOT NULL DEFAULT 0", "is_active INTEGER NOT NULL DEFAULT 1",
      "sort_order INTEGER NOT NULL DEFAULT 0", "created_at TEXT", "updated_at TEXT"}},
};

// Finds a table's expected columns by name using `qstrcmp`. With few entries, a linear scan is
// enough.
QStringList layout_of(const char* table) {
    for (const TableLayout& layout : kLayouts) {
        if (qstrcmp(layout.table, table) == 0) return layout.columns;
    }
    // `ADD_FAILURE` records a non-fatal failure and the test keeps going. The empty list returned
    // also fails the caller's equality check, so a misspelt table name cannot pass.
    ADD_FAILURE() << "no layout for " << table;
    return {};
}

// Compares the exact column list of each table, so a change in type, default, nullability, key or
// order fails it.
TEST_F(ShopTest, SellingTablesHaveTheirColumnsInOrder) {
    db::Conn c = db::get_connection();
    for (const TableLayout& layout : kLayouts) {
        SCOPED_TRACE(layout.table);
        // `SCOPED_TRACE` adds the table name to any failure in this loop pass, because every pass
        // runs the same `EXPECT_EQ` line.
        EXPECT_EQ(describe_columns(c, QString::fromUtf8(layout.table)), layout.columns);
    }
    // Weighed selling adds one flag to the catalog's products.
    EXPECT_TRUE(describe_columns(c, QStringLiteral("products"))
                    .contains(QStringLiteral("sell_by_weight INTEGER NOT NULL DEFAULT 0")));
}

// Pins the foreign keys of each table exactly, so a key that is added or dropped fails. A column
// that is absent from a list, such as `sales.coupon_uuid`, `sales.shift_uuid` or
// `returns.shift_uuid`, must have no foreign key.
TEST_F(ShopTest, SellingTablesReferToTheirParents) {
    struct References {
        const char* table;
        QStringList keys;  // "column->parent.column", by column
    };
    // Each list is sorted by the child column because the query orders by `"from"`. For `sales`
    // that gives branch, customer, then user. An empty list means the table declares no foreign
    // keys at all.
    const References expected[] = {
        {"sales",
         {"branch_uuid->branches.uuid", "customer_uuid->customers.uuid", "user_uuid->users.uuid"}},
        {"sale_items", {"product_uuid->products.uuid", "sale_uuid->sales.uuid"}},
        {"payments", {"sale_uuid->sales.uuid"}},
        {"held_sales", {"branch_uuid->branches.uuid", "user_uuid->users.uuid"}},
        {"returns",
         {"branch_uuid->branches.uuid", "sale_uuid->sales.uuid", "user_uuid->users.uuid"}},
        {"return_items", {"return_uuid->returns.uuid", "sale_item_uuid->sale_items.uuid"}},
        {"journal_lines", {"account_uuid->accounts.uuid", "entry_uuid->journal_entries.uuid"}},
        {"shifts", {"branch_uuid->branches.uuid", "user_uuid->users.uuid"}},
        {"debt_payments", {"debt_uuid->debts.uuid"}},
        {"cash_movements", {"session_uuid->cash_sessions.uuid"}},
        {"vault_transactions", {"vault_uuid->vaults.uuid"}},
        // Tables whose keys are plain text, so a row may name a party that is gone.
        {"customers", {}},
        {"coupons", {}},
        {"accounts", {}},
        {"journal_entries", {}},
        {"debts", {}},
        {"points_log", {}},
        {"cash_sessions", {}},
        {"expense_categories", {}},
        {"vaults", {}},
        {"vault_transfers", {}},
        {"payment_methods", {}},
    };
    db::Conn c = db::get_connection();
    for (const References& refs : expected) {
        SCOPED_TRACE(refs.table);
        EXPECT_EQ(rows_text(c,
                            QStringLiteral("SELECT \"from\" || '->' || \"table\" || '.' || \"to\" "
                                           "FROM pragma_foreign_key_list(?) ORDER BY \"from\""),
                            {QString::fromUtf8(refs.table)}),
                  refs.keys);
    }
}

// Index origin `'u'` marks indexes made by a UNIQUE constraint, so primary keys (`'pk'`) and plain
// `CREATE INDEX` (`'c'`) are left out. This allows lookup indexes without making them count as
// uniqueness rules.
TEST_F(ShopTest, OnlyNaturalKeysAreUnique) {
    // Unique columns per table, from UNIQUE constraints (not from indexes
    // that merely speed up a lookup).
    db::Conn c = db::get_connection();
    QStringList unique;
    for (const TableLayout& layout : kLayouts) {
        const QString table = QString::fromUtf8(layout.table);
        unique << rows_text(c,
                            QStringLiteral("SELECT ? || '.' || ii.name "
                                           "FROM pragma_index_list(?) il, "
                                           "pragma_index_info(il.name) ii "
                                           "WHERE il.origin = 'u' ORDER BY ii.name"),
                            {table, table});
    }
    // Only tables in `kLayouts` are scanned, so unique columns in other tables, such as the
    // catalog's products, are not checked here.
    EXPECT_EQ(unique, (QStringList{"coupons.code", "sales.sale_number", "accounts.code",
                                   "payment_methods.code"}));
}

// For each named index, checks the table it belongs to and its columns in key order.
TEST_F(ShopTest, SellingIndexesCoverTheirColumns) {
    struct Index {
        const char* name;
        const char* table;
        QStringList columns;
    };
    const Index expected[] = {
        {"idx_sales_shift", "sales", {"shift_uuid"}},
        {"idx_shifts_branch", "shifts", {"branch_uuid", "status"}},
        {"idx_debts_party", "debts", {"party_uuid", "status"}},
        {"idx_debts_due", "debts", {"due_date", "status"}},
        {"idx_debt_payments", "debt_payments", {"debt_uuid"}},
        {"idx_points_log_cust", "points_log", {"customer_uuid", "created_at"}},
        {"idx_cash_movements_session", "cash_movements", {"session_uuid"}},
        {"idx_cash_sessions_cashier", "cash_sessions", {"cashier_uuid", "status"}},
        {"idx_vault_txn", "vault_transactions", {"vault_uuid", "created_at"}},
        {"idx_payment_methods_active", "payment_methods", {"is_active", "sort_order"}},
        {"idx_products_sell_by_weight", "products", {"sell_by_weight"}},
    };
    db::Conn c = db::get_connection();
    for (const Index& index : expected) {
        const QString name = QString::fromUtf8(index.name);
        SCOPED_TRACE(index.name);
        // A missing index makes `scalar` return a null value, whose `toString()` is empty, so the
        // table-name check fails rather than crashing.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT tbl_name FROM sqlite_master "
                                          "WHERE type = 'index' AND name = ?"),
                           {name})
                      .toString(),
                  QString::fromUtf8(index.table));
        // `seqno` is the column's position inside the index, so a composite such as
        // (`branch_uuid`, `status`) must also match in order, not only in content.
        EXPECT_EQ(
            rows_text(c, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                      {name}),
            index.columns);
    }
}

TEST_F(ShopTest, WalkInSaleIsStoredWithItsDefaults) {
    // A sale with no customer and no cashier, and a line that names no unit:
    // the everyday case at a till, which the keys and defaults must accept.
    db::Conn c = db::get_connection();
    const QString product = db::new_uuid();
    // The product gets only a uuid and a name, so the insert depends on the products table's
    // defaults for every other required column.
    c.exec(QStringLiteral("INSERT INTO products (uuid, name) VALUES (?, 'Tea')"), {product});
    // `kMainBranch` must already exist in the branches table of this fixture, because
    // `sales.branch_uuid` is a foreign key. The same insert with an unknown branch is expected to
    // throw below.
    c.exec(QStringLiteral("INSERT INTO sales (uuid, branch_uuid, user_uuid, customer_uuid, "
                          "sale_number) VALUES ('s1', ?, ?, ?, 'MAIN-2024-000001')"),
           {kMainBranch, db::fk(QString()), db::fk(QString())});
    c.exec(QStringLiteral("INSERT INTO sale_items (uuid, sale_uuid, product_uuid, quantity, "
                          "unit_price, subtotal) VALUES ('i1', 's1', ?, 2, 1.5, 3)"),
           {product});

    // Only `uuid`, the branch, the user, the customer and `sale_number` were given. The expected
    // row shows the defaults: status 'completed', totals 0, not deleted, sync 'pending', and no
    // shift. `printf('%.2f')` pins the REAL values to two decimals, independent of how the driver
    // formats a double.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT status, printf('%.2f', subtotal), "
                                          "printf('%.2f', total_amount), is_deleted, "
                                          "sync_status, shift_uuid FROM sales")),
              QStringList{"completed|0.00|0.00|0|pending|NULL"});
    // `unit` defaults to empty text rather than NULL, which is why the first cell is blank; the
    // cost and the discount default to 0.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT unit, printf('%.2f', cost_price), "
                                          "printf('%.2f', discount) FROM sale_items")),
              QStringList{"|0.00|0.00"});

    // A sale must belong to a branch that exists.
    EXPECT_THROW(c.exec(QStringLiteral("INSERT INTO sales (uuid, branch_uuid, sale_number) "
                                       "VALUES ('s2', 'no-such-branch', 'X-1')")),
                 DbError);
}

// --- seeds on a fresh database ---------------------------------------------------

class FreshSellingSeeds : public EmptyShopTest {
protected:
    // Every seeded `created_at` and `updated_at` in these tests is expected to equal this instant.
    static constexpr const char* kStart = "2024-03-05T10:20:30";
    // This fixture starts from an empty shop, so `init_db` creates every table and seed in this
    // `SetUp` rather than reusing an existing file.
    void SetUp() override {
        EmptyShopTest::SetUp();
        // The clock object lives only until the end of `SetUp`, so just the seeding inside
        // `init_db` runs under the fixed time.
        PinnedClock clock(QString::fromLatin1(kStart));
        shop->init_db();
    }
};

// The starter list has nine active categories, ordered 0 to 8, all stamped with `kStart`.
TEST_F(FreshSellingSeeds, ExpenseCategoriesAreTheStarterList) {
    db::Conn c = db::get_connection();
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT sort_order, name_ar, icon, is_active, "
                                          "created_at FROM expense_categories "
                                          "ORDER BY sort_order")),
              (QStringList{
                  "0|مصروفات تشغيل|⚙️|1|2024-03-05T10:20:30",
                  "1|مستلزمات المحل|🛍️|1|2024-03-05T10:20:30",
                  "2|فواتير (كهرباء/ماء/نت)|💡|1|2024-03-05T10:20:30",
                  "3|نقل وشحن|🚚|1|2024-03-05T10:20:30",
                  "4|صيانة|🔧|1|2024-03-05T10:20:30",
                  "5|رواتب|👤|1|2024-03-05T10:20:30",
                  "6|إيجار|🏠|1|2024-03-05T10:20:30",
                  "7|تسويق وإعلان|📢|1|2024-03-05T10:20:30",
                  "8|أخرى|📝|1|2024-03-05T10:20:30",
              }));
    // The nine uuids must be distinct and 36 characters long, the length of the hyphenated UUID
    // text form.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(DISTINCT uuid) FROM expense_categories "
                                      "WHERE length(uuid) = 36"))
                  .toInt(),
              9);
}

// Four built-in, active methods with sort orders 1 to 4. `image_path` is seeded as empty text, so
// its cell is blank rather than "NULL".
TEST_F(FreshSellingSeeds, PaymentMethodsAreTheFourBuiltIns) {
    db::Conn c = db::get_connection();
    // Both the English and the Arabic names are pinned, together with the two timestamps that
    // `kStart` fixes.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT code, name, name_ar, image_path, is_builtin, "
                                          "is_active, sort_order, created_at, updated_at "
                                          "FROM payment_methods ORDER BY sort_order")),
              (QStringList{
                  "cash|Cash|نقد||1|1|1|2024-03-05T10:20:30|2024-03-05T10:20:30",
                  "card|Card|بطاقة||1|1|2|2024-03-05T10:20:30|2024-03-05T10:20:30",
                  "credit|Credit|آجل||1|1|3|2024-03-05T10:20:30|2024-03-05T10:20:30",
                  "points|Points|نقاط||1|1|4|2024-03-05T10:20:30|2024-03-05T10:20:30",
              }));
}

// Fifteen system accounts, all at the top level (`parent_uuid` NULL) with a zero balance. Code
// 4100 is typed 'expense', not 'revenue'.
TEST_F(FreshSellingSeeds, ChartOfAccountsIsTheSystemAccounts) {
    db::Conn c = db::get_connection();
    // Ordering by the code text sorts correctly here because every code has four digits.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT code, name, name_ar, type, parent_uuid, "
                                          "printf('%.2f', balance), is_system, is_deleted, "
                                          "created_at, updated_at FROM accounts ORDER BY code")),
              (QStringList{
                  "1000|Assets|الأصول|asset|NULL|0.00|1|0|2024-03-05T10:20:30|2024-03-05T10:20:30",
                  "1010|Cash on Hand|الصندوق|asset|NULL|0.00|1|0|2024-03-05T10:20:30|"
                  "2024-03-05T10:20:30",
                  "1020|Card/POS|بطاقات الدفع|asset|NULL|0.00|1|0|2024-03-05T10:20:30|"
                  "2024-03-05T10:20:30",
                  "1100|Bank|البنك|asset|NULL|0.00|1|0|2024-03-05T10:20:30|2024-03-05T10:20:30",
                  "1200|Accounts Receivable|ذمم مدينة|asset|NULL|0.00|1|0|2024-03-05T10:20:30|"
                  "2024-03-05T10:20:30",
                  "1300|Inventory|المخزون|asset|NULL|0.00|1|0|2024-03-05T10:20:30|"
                  "2024-03-05T10:20:30",
                  "2000|Liabilities|الخصوم|liability|NULL|0.00|1|0|2024-03-05T10:20:30|"
                  "2024-03-05T10:20:30",
                  "2100|Tax Payable|ضريبة مستحقة|liability|NULL|0.00|1|0|2024-03-05T10:20:30|"
                  "2024-03-05T10:20:30",
                  "2200|Accounts Payable|ذمم دائنة|liability|NULL|0.00|1|0|2024-03-05T10:20:30|"
                  "2024-03-05T10:20:30",
                  "3000|Equity|حقوق الملكية|equity|NULL|0.00|1|0|2024-03-05T10:20:30|"
                  "2024-03-05T10:20:30",
                  "3100|Owner Equity|رأس المال|equity|NULL|0.00|1|0|2024-03-05T10:20:30|"
                  "2024-03-05T10:20:30",
                  "4000|Sales Revenue|إيرادات المبيعات|revenue|NULL|0.00|1|0|"
                  "2024-03-05T10:20:30|2024-03-05T10:20:30",
                  "4100|Sales Discounts|خصومات المبيعات|expense|NULL|0.00|1|0|"
                  "2024-03-05T10:20:30|2024-03-05T10:20:30",
                  "5000|Cost of Goods Sold|تكلفة البضاعة المباعة|expense|NULL|0.00|1|0|"
                  "2024-03-05T10:20:30|2024-03-05T10:20:30",
                  "5100|Operating Expenses|مصروفات تشغيلية|expense|NULL|0.00|1|0|"
                  "2024-03-05T10:20:30|2024-03-05T10:20:30",
              }));
}

// A fresh start makes exactly one vault. It is the main one, both of its names are the same Arabic
// text, and it takes the table's defaults for currency, color and icon.
TEST_F(FreshSellingSeeds, MainCashVaultAndScaleSettingsExist) {
    db::Conn c = db::get_connection();
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT name_ar, name, vault_type, "
                                          "printf('%.2f', opening_balance), "
                                          "printf('%.2f', current_balance), is_main, is_active, "
                                          "sort_order, currency, color, icon, created_at "
                                          "FROM vaults")),
              QStringList{"الخزينة النقدية|الخزينة النقدية|cash|0.00|0.00|1|1|0|LYD|#3B82F6|💰|"
                          "2024-03-05T10:20:30"});
    // Five scale settings are seeded. `scale_settings` returns them sorted by key, not in the
    // order they were written.
    EXPECT_EQ(scale_settings(c),
              (QStringList{"scale_item_digits|5", "scale_mode|weight", "scale_prefix|20",
                           "scale_value_digits|5", "scale_value_divisor|1000"}));
}

// --- repeated starts -----------------------------------------------------------

TEST_F(ShopTest, SecondStartKeepsOwnersEditsAndAddsNoSeedTwice) {
    // These are the seeded tables compared before and after the second start. The scale settings
    // are added to the comparison separately below.
    const QStringList seeded = {"expense_categories", "payment_methods", "vaults", "accounts"};
    QStringList before;
    {
        db::Conn c = db::get_connection();
        // The owner renames and hides built-ins, retires a category, renames
        // the main vault, changes the scale layout and deletes an account.
        c.exec(QStringLiteral("UPDATE payment_methods SET name = 'Till cash' WHERE code = 'cash'"));
        c.exec(QStringLiteral("UPDATE payment_methods SET is_active = 0 WHERE code = 'card'"));
        c.exec(QStringLiteral("DELETE FROM expense_categories WHERE sort_order = 8"));
        c.exec(QStringLiteral("UPDATE expense_categories SET is_active = 0 WHERE sort_order = 0"));
        c.exec(QStringLiteral("UPDATE vaults SET name = 'Drawer', name_ar = 'الدرج'"));
        c.exec(QStringLiteral("UPDATE accounts SET is_deleted = 1 WHERE code = '4100'"));
        c.exec(QStringLiteral("UPDATE accounts SET name_ar = 'الكاش' WHERE code = '1010'"));
        // Uses the schema's own setting writer, so the row has the same shape the start would
        // write.
        db::schema::_put_setting(c, QStringLiteral("scale_prefix"), QStringLiteral("21,22"));
        db::schema::_put_setting(c, QStringLiteral("scale_mode"), QStringLiteral("price"));
        // The `before` snapshot includes uuids and timestamps, so a seed that deletes and
        // re-inserts, or stamps a new time, fails even if the names match. Account 4100 is only
        // marked deleted, and its row stays, so its code is still taken.
        for (const QString& table : seeded) before << dump_table(c, table);
        before << rows_text(c, QStringLiteral("SELECT * FROM settings "
                                              "WHERE key LIKE 'scale%' ORDER BY key"));
    }

    // The edits were made in an inner scope, so that connection has ended before this second
    // start.
    shop->init_db();

    db::Conn c = db::get_connection();
    QStringList after;
    for (const QString& table : seeded) after << dump_table(c, table);
    after << rows_text(c, QStringLiteral("SELECT * FROM settings WHERE key LIKE 'scale%' "
                                         "ORDER BY key"));
    // The expense category removed with sort order 8 does not come back. Compare this with
    // `AMissingSystemAccountIsWrittenAgain`, where a removed system account is restored.
    EXPECT_EQ(after, before);
    EXPECT_EQ(scale_settings(c),
              (QStringList{"scale_item_digits|5", "scale_mode|price", "scale_prefix|21,22",
                           "scale_value_digits|5", "scale_value_divisor|1000"}));
}

// Deleting a system account row outright, instead of setting `is_deleted`, leaves its code free,
// and the next start writes it again.
TEST_F(ShopTest, AMissingSystemAccountIsWrittenAgain) {
    {
        db::Conn c = db::get_connection();
        // This removes 5100, leaving 14 of the 15 seeded accounts.
        c.exec(QStringLiteral("DELETE FROM accounts WHERE code = '5100'"));
    }
    shop->init_db();
    db::Conn c = db::get_connection();
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT name, name_ar, type, is_system, is_deleted "
                                          "FROM accounts WHERE code = '5100'")),
              QStringList{"Operating Expenses|مصروفات تشغيلية|expense|1|0"});
    // Fifteen after the restart means 5100 came back once and none of the other 14 was added a
    // second time.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt(), 15);
}

// --- upgrades of older databases ---------------------------------------------------

// Builds tables of an older layout on the shop's file before its first start
// under this build. Foreign keys are off while the old rows go in, as the
// parents (branches, users) are made by the start itself.
void build_old_database(const QString& script) {
    db::Conn c = db::get_connection();
    c.exec_script(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    c.exec_script(script);
}

// An older settings table shared by the upgrade tests that need saved settings. `key` is UNIQUE,
// so each setting name has at most one row.
const char* const kOldSettingsTable = R"sql(
    CREATE TABLE settings (uuid TEXT PRIMARY KEY, key TEXT UNIQUE NOT NULL, value TEXT,
                           updated_at TEXT);
)sql";

// The old `sales` and `returns` have no `shift_uuid`. The old `sale_items` have neither
// `qty_in_base` nor `unit`, and the old products have no `sell_by_weight`. Two scale settings are
// already saved with their own uuids and timestamps.
TEST_F(EmptyShopTest, OlderSalesGainShiftsUnitsAndScaleSettings) {
    build_old_database(QString::fromUtf8(kOldSettingsTable) + QStringLiteral(R"sql(
        CREATE TABLE products (
            uuid TEXT PRIMARY KEY, category_uuid TEXT, supplier_uuid TEXT, name TEXT NOT NULL,
            name_ar TEXT, barcode TEXT UNIQUE, sku TEXT UNIQUE, price REAL NOT NULL DEFAULT 0,
            cost REAL NOT NULL DEFAULT 0, tax_rate REAL DEFAULT 0, image_path TEXT,
            low_stock_alert INTEGER DEFAULT 5, is_active INTEGER DEFAULT 1,
            is_deleted INTEGER DEFAULT 0, sync_status TEXT DEFAULT 'pending',
            created_at TEXT, updated_at TEXT);
        CREATE TABLE sales (
            uuid TEXT PRIMARY KEY, branch_uuid TEXT NOT NULL, user_uuid TEXT,
            customer_uuid TEXT, sale_number TEXT UNIQUE NOT NULL,
            subtotal REAL NOT NULL DEFAULT 0, discount_amount REAL DEFAULT 0,
            tax_amount REAL DEFAULT 0, total_amount REAL NOT NULL DEFAULT 0,
            status TEXT DEFAULT 'completed', coupon_uuid TEXT, points_earned REAL DEFAULT 0,
            points_redeemed REAL DEFAULT 0, notes TEXT, is_deleted INTEGER DEFAULT 0,
            sync_status TEXT DEFAULT 'pending', created_at TEXT, updated_at TEXT);
        CREATE TABLE sale_items (
            uuid TEXT PRIMARY KEY, sale_uuid TEXT NOT NULL, product_uuid TEXT NOT NULL,
            variant_uuid TEXT, product_name TEXT, quantity REAL NOT NULL,
            unit_price REAL NOT NULL, cost_price REAL DEFAULT 0, discount REAL DEFAULT 0,
            subtotal REAL NOT NULL, is_deleted INTEGER DEFAULT 0, created_at TEXT);
        CREATE TABLE returns (
            uuid TEXT PRIMARY KEY, branch_uuid TEXT, sale_uuid TEXT, user_uuid TEXT,
            refund_amount REAL NOT NULL, refund_method TEXT DEFAULT 'cash', reason TEXT,
            is_deleted INTEGER DEFAULT 0, sync_status TEXT DEFAULT 'pending', created_at TEXT);

        INSERT INTO products (uuid, name, price) VALUES ('p1', 'Cheese', 12.5);
        INSERT INTO sales (uuid, branch_uuid, sale_number, subtotal, total_amount, created_at)
            VALUES ('s1', '00000000-0000-0000-0000-000000000001', 'MAIN-2023-000001', 25, 25,
                    '2023-11-02T09:00:00');
        INSERT INTO sale_items (uuid, sale_uuid, product_uuid, product_name, quantity,
                                unit_price, subtotal)
            VALUES ('i1', 's1', 'p1', 'Cheese', 2, 12.5, 25);
        INSERT INTO returns (uuid, branch_uuid, sale_uuid, refund_amount)
            VALUES ('r1', '00000000-0000-0000-0000-000000000001', 's1', 12.5);
        INSERT INTO settings (uuid, key, value, updated_at)
            VALUES ('0123456789abcdef0123456789abcdef', 'scale_prefix', '21',
                    '2023-10-01T08:00:00'),
                   ('fedcba9876543210fedcba9876543210', 'scale_mode', 'price',
                    '2023-10-01T08:00:00');
    )sql"));

    // The old rows refer to products and sales that exist, and the branch is one the start makes
    // itself, which is why foreign keys had to be off while they were written.
    shop->init_db();

    db::Conn c = db::get_connection();
    // The new columns are expected at the end of each table, where SQLite's ADD COLUMN places
    // them, so the existing columns and rows stay where they are.
    EXPECT_EQ(c.column_names(QStringLiteral("sales")).constLast(), QStringLiteral("shift_uuid"));
    EXPECT_EQ(c.column_names(QStringLiteral("returns")).constLast(), QStringLiteral("shift_uuid"));
    EXPECT_EQ(c.column_names(QStringLiteral("sale_items")).constLast(), QStringLiteral("unit"));
    EXPECT_TRUE(c.table_exists(QStringLiteral("shifts")));

    // Old rows keep their values; the new columns read as "no shift", "no
    // unit" and "sold by the piece".
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT sale_number, printf('%.2f', total_amount), "
                                          "created_at, shift_uuid FROM sales")),
              QStringList{"MAIN-2023-000001|25.00|2023-11-02T09:00:00|NULL"});
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT printf('%.2f', refund_amount), shift_uuid "
                                          "FROM returns")),
              QStringList{"12.50|NULL"});
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT product_name, unit FROM sale_items")),
              QStringList{"Cheese|"});
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT name, sell_by_weight FROM products")),
              QStringList{"Cheese|0"});

    // The owner's scale layout stays; only the missing keys get defaults.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT key, value, uuid, updated_at FROM settings "
                                          "WHERE key IN ('scale_prefix', 'scale_mode') "
                                          "ORDER BY key")),
              (QStringList{"scale_mode|price|fedcba9876543210fedcba9876543210|2023-10-01T08:00:00",
                           "scale_prefix|21|0123456789abcdef0123456789abcdef|"
                           "2023-10-01T08:00:00"}));
    // The three scale keys that were missing get their default values, and the two saved keys keep
    // the owner's '21' and 'price'.
    EXPECT_EQ(scale_settings(c),
              (QStringList{"scale_item_digits|5", "scale_mode|price", "scale_prefix|21",
                           "scale_value_digits|5", "scale_value_divisor|1000"}));
}

TEST_F(EmptyShopTest, NameOnlyVaultsAreCompletedAndTheirBalancesRebuilt) {
    // An early layout: vaults named by `name` alone, with a running balance
    // that was not always kept, and transfers in their own layout.
    build_old_database(QStringLiteral(R"sql(
        CREATE TABLE vaults (
            uuid TEXT PRIMARY KEY, name TEXT NOT NULL, vault_type TEXT NOT NULL DEFAULT 'cash',
            opening_balance REAL NOT NULL DEFAULT 0, current_balance REAL DEFAULT 0,
            is_main INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1,
            sort_order INTEGER DEFAULT 0, created_at TEXT, updated_at TEXT);
        CREATE TABLE vault_transactions (
            uuid TEXT PRIMARY KEY, vault_uuid TEXT NOT NULL, txn_type TEXT NOT NULL,
            direction TEXT NOT NULL DEFAULT 'in', amount REAL NOT NULL, balance_after REAL,
            reference_type TEXT, reference_uuid TEXT, transfer_uuid TEXT, description TEXT,
            created_by TEXT, created_at TEXT,
            FOREIGN KEY (vault_uuid) REFERENCES vaults(uuid));
        CREATE TABLE vault_transfers (
            uuid TEXT PRIMARY KEY, from_vault_uuid TEXT NOT NULL, to_vault_uuid TEXT NOT NULL,
            amount REAL NOT NULL, fee REAL DEFAULT 0, description TEXT, created_by TEXT,
            created_at TEXT);

        INSERT INTO vaults (uuid, name, opening_balance, current_balance, is_main, sort_order)
            VALUES ('v1', 'Cash box', 100, NULL, 1, 0),
                   ('v2', 'Bank', 0, 0, 0, 1),
                   ('v3', 'Wallet', 10, 75, 0, 2);
        INSERT INTO vault_transactions (uuid, vault_uuid, txn_type, direction, amount)
            VALUES ('t1', 'v1', 'deposit', 'in', 50),
                   ('t2', 'v1', 'transfer_out', 'out', 30),
                   ('t3', 'v3', 'deposit', 'in', 5);
        INSERT INTO vault_transfers (uuid, from_vault_uuid, to_vault_uuid, amount, fee)
            VALUES ('x1', 'v1', 'v2', 30, 1);
    )sql"));

    // Before the start: v1 has opening 100, a NULL balance, 50 in and 30 out. v2 has 0 and no
    // transactions. v3 has opening 10, a kept balance of 75, and 5 in.
    shop->init_db();

    db::Conn c = db::get_connection();
    // The added vault columns come after the old ones in this order, and the list pins exactly
    // which columns this layout gains. `bank_name`, `currency` and `notes` are not among them.
    EXPECT_EQ(c.column_names(QStringLiteral("vaults")),
              (QStringList{"uuid", "name", "vault_type", "opening_balance", "current_balance",
                           "is_main", "is_active", "sort_order", "created_at", "updated_at",
                           "name_ar", "color", "icon", "account_number", "account_no"}));
    // A missing balance is rebuilt from the transactions; one that was kept
    // (v3) is trusted as it stands. No second main vault appears.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT uuid, name, name_ar, "
                                          "printf('%.2f', current_balance), color, icon, is_main "
                                          "FROM vaults ORDER BY sort_order")),
              (QStringList{"v1|Cash box|Cash box|120.00|#3B82F6|💰|1",
                           "v2|Bank|Bank|0.00|#3B82F6|💰|0", "v3|Wallet|Wallet|75.00|#3B82F6|💰|0"}));
    // Transfers stay in their own layout and keep their rows.
    EXPECT_EQ(c.column_names(QStringLiteral("vault_transfers")),
              (QStringList{"uuid", "from_vault_uuid", "to_vault_uuid", "amount", "fee",
                           "description", "created_by", "created_at"}));
    // `vault_transfers` keeps its old column names and `fee` unchanged, so any code reading
    // transfers must handle both this layout and the one in `kLayouts`.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT uuid, from_vault_uuid, to_vault_uuid, "
                                          "printf('%.2f', fee) FROM vault_transfers")),
              QStringList{"x1|v1|v2|1.00"});
}

// In this layout `name_ar` is required, `name` does not exist, and there is no stored balance, so
// every vault's balance has to be worked out from its transactions.
TEST_F(EmptyShopTest, ArabicNamedVaultsGainDisplayNamesAndBalances) {
    // The first layout of this build, before the later vault columns.
    build_old_database(QStringLiteral(R"sql(
        CREATE TABLE vaults (
            uuid TEXT PRIMARY KEY, name_ar TEXT NOT NULL, vault_type TEXT NOT NULL DEFAULT 'cash',
            bank_name TEXT, account_no TEXT, opening_balance REAL NOT NULL DEFAULT 0,
            is_main INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1,
            currency TEXT NOT NULL DEFAULT 'LYD', notes TEXT, sort_order INTEGER DEFAULT 0,
            created_at TEXT, updated_at TEXT);
        CREATE TABLE vault_transactions (
            uuid TEXT PRIMARY KEY, vault_uuid TEXT NOT NULL, txn_type TEXT NOT NULL,
            direction TEXT NOT NULL DEFAULT 'in', amount REAL NOT NULL, balance_after REAL,
            reference_type TEXT, reference_uuid TEXT, transfer_uuid TEXT, description TEXT,
            created_by TEXT, created_at TEXT,
            FOREIGN KEY (vault_uuid) REFERENCES vaults(uuid));

        INSERT INTO vaults (uuid, name_ar, vault_type, bank_name, account_no, opening_balance,
                            is_main)
            VALUES ('v1', 'الخزينة النقدية', 'cash', NULL, NULL, 50, 1),
                   ('v2', 'مصرف الجمهورية', 'bank', 'Jumhouria', 'LY-1234', 0, 0),
                   ('v3', 'صندوق المصاريف', 'cash', NULL, NULL, 40, 0);
        INSERT INTO vault_transactions (uuid, vault_uuid, txn_type, direction, amount)
            VALUES ('t1', 'v1', 'deposit', 'in', 20),
                   ('t2', 'v2', 'deposit', 'in', 300),
                   ('t3', 'v2', 'withdrawal', 'out', 45.5),
                   ('t4', 'v3', 'opening', 'in', 40),
                   ('t5', 'v3', 'withdrawal', 'out', 40);
    )sql"));

    // Expected balances after the start: v1 is 50 opening plus 20 in, which is 70. v2 is 0 plus
    // 300 minus 45.5, which is 254.50. v3 has an 'opening' transaction carrying its 40, so that 40
    // is not added a second time: 40 in minus 40 out is 0.
    shop->init_db();

    db::Conn c = db::get_connection();
    // After this start the vault layout must match a fresh database column for column, including
    // the defaults and the order.
    EXPECT_EQ(describe_columns(c, QStringLiteral("vaults")), layout_of("vaults"));
    // `name` is filled from `name_ar`. `account_no` keeps its value while `account_number` stays
    // NULL, so the two columns are not copied into each other.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT uuid, name, name_ar, account_no, "
                                          "account_number, printf('%.2f', current_balance) "
                                          "FROM vaults ORDER BY uuid")),
              (QStringList{"v1|الخزينة النقدية|الخزينة النقدية|NULL|NULL|70.00",
                           "v2|مصرف الجمهورية|مصرف الجمهورية|LY-1234|NULL|254.50",
                           // Its opening balance is one of its transactions:
                           // emptied, it stays empty.
                           "v3|صندوق المصاريف|صندوق المصاريف|NULL|NULL|0.00"}));
}

// Each old table already holds rows, and none of them may be rewritten, reordered or duplicated by
// the seeds.
TEST_F(EmptyShopTest, OwnersRowsInOlderMoneyTablesAreKept) {
    // Money tables from a build that already had them: the owner kept one
    // expense category of their own, renamed and hid the cash method, added a
    // bank-transfer method, and worked on part of the chart of accounts.
    build_old_database(QStringLiteral(R"sql(
        CREATE TABLE expense_categories (
            uuid TEXT PRIMARY KEY, name_ar TEXT NOT NULL, icon TEXT DEFAULT '💰',
            is_active INTEGER NOT NULL DEFAULT 1, sort_order INTEGER DEFAULT 0, created_at TEXT);
        CREATE TABLE payment_methods (
            uuid TEXT PRIMARY KEY, code TEXT NOT NULL UNIQUE, name TEXT NOT NULL DEFAULT '',
            name_ar TEXT NOT NULL DEFAULT '', image_path TEXT DEFAULT '',
            is_builtin INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1,
            sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT, updated_at TEXT);
        CREATE TABLE accounts (
            uuid TEXT PRIMARY KEY, parent_uuid TEXT, code TEXT UNIQUE NOT NULL,
            name TEXT NOT NULL, name_ar TEXT, type TEXT NOT NULL, balance REAL DEFAULT 0,
            is_system INTEGER DEFAULT 0, is_deleted INTEGER DEFAULT 0,
            sync_status TEXT DEFAULT 'pending', created_at TEXT, updated_at TEXT);

        INSERT INTO expense_categories (uuid, name_ar, icon, sort_order)
            VALUES ('e1', 'بضاعة تالفة', '🗑️', 0);
        INSERT INTO payment_methods (uuid, code, name, name_ar, is_builtin, is_active,
                                     sort_order)
            VALUES ('m1', 'cash', 'Till cash', 'الدرج', 1, 0, 5),
                   ('m2', 'transfer', 'Bank transfer', 'حوالة', 0, 1, 6);
        INSERT INTO accounts (uuid, code, name, name_ar, type, balance, is_system, is_deleted)
            VALUES ('a1', '1010', 'Cash on Hand', 'الصندوق', 'asset', 840, 1, 1),
                   ('a2', '1020', 'Card terminal', 'الآلة', 'asset', 120, 1, 0),
                   ('a3', '6000', 'Rent', 'إيجار', 'expense', 300, 0, 0);
    )sql"));

    // `payment_methods.code` and `accounts.code` are UNIQUE in these old tables too, so a seed
    // that inserted an existing code would fail here instead of adding a second row.
    shop->init_db();

    db::Conn c = db::get_connection();
    // The table already had a row, and the start adds none of the nine starter categories to it.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT uuid, name_ar, icon FROM expense_categories")),
              QStringList{"e1|بضاعة تالفة|🗑️"});
    // Only the three missing built-in codes are added, with their seeded sort orders 2 to 4. The
    // owner's cash row keeps its name, its inactive flag and sort 5, and the owner's own method
    // with sort 6 stays.
    EXPECT_EQ(
        rows_text(c, QStringLiteral("SELECT code, name, name_ar, is_builtin, is_active, "
                                    "sort_order FROM payment_methods ORDER BY sort_order")),
        (QStringList{"card|Card|بطاقة|1|1|2", "credit|Credit|آجل|1|1|3", "points|Points|نقاط|1|1|4",
                     "cash|Till cash|الدرج|1|0|5", "transfer|Bank transfer|حوالة|0|1|6"}));
    // Every system code is present once; the deleted and the renamed ones are
    // left as the owner had them, with their balances.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT code, COUNT(*) FROM accounts GROUP BY code "
                                          "HAVING COUNT(*) > 1")),
              QStringList{});
    // Sixteen codes: the 15 system accounts plus the owner's 6000. Of the system ones, 12 were
    // added and 1010 and 1020 are the owner's rows.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT code FROM accounts ORDER BY code")),
              (QStringList{"1000", "1010", "1020", "1100", "1200", "1300", "2000", "2100", "2200",
                           "3000", "3100", "4000", "4100", "5000", "5100", "6000"}));
    // The owner's rows keep their uuids, names and balances. 1010 stays marked deleted even though
    // it is a system account, and 1020 keeps its own name.
    EXPECT_EQ(rows_text(c, QStringLiteral("SELECT uuid, name, name_ar, printf('%.2f', balance), "
                                          "is_deleted FROM accounts "
                                          "WHERE uuid IN ('a1', 'a2', 'a3') ORDER BY uuid")),
              (QStringList{"a1|Cash on Hand|الصندوق|840.00|1", "a2|Card terminal|الآلة|120.00|0",
                           "a3|Rent|إيجار|300.00|0"}));
}

}  // namespace
