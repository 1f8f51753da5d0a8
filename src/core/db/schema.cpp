#include "core/db/schema.h"

#include <cstdio>

namespace db {

namespace {
BackupHook g_backup_hook;

void log_line(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}
}  // namespace

void set_backup_hook(BackupHook hook) { g_backup_hook = std::move(hook); }

namespace schema {

bool _has_a_shop(Conn& c) {
    for (const char* table : {"products", "sales"}) {
        const QString t = QString::fromLatin1(table);
        if (!c.table_exists(t)) continue;
        // Table names come from the constant list above, never from data.
        if (!_table_is_empty(c, t)) return true;
    }
    return false;
}

void _put_setting(Conn& c, const QString& key, const QString& value) {
    c.exec(QStringLiteral("INSERT OR REPLACE INTO settings (uuid, key, value, updated_at) "
                          "VALUES (lower(hex(randomblob(16))), ?, ?, ?)"),
           {key, value, now_iso()});
}

bool _has_setting(Conn& c, const QString& key) {
    return c.query_one(QStringLiteral("SELECT 1 FROM settings WHERE key = ?"), {key}).has_value();
}

bool _table_is_empty(Conn& c, const QString& table) {
    return !c.query_one(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(table)).has_value();
}

void _add_column_ignoring_existing(Conn& c, const QString& table, const QString& column,
                                   const QString& declaration) {
    try {
        c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, declaration));
    } catch (const DbError&) {
        if (!c.has_column(table, column)) throw;
    }
}

QString _get_setting(Conn& c, const QString& key, const QString& fallback) {
    auto r = c.query_one(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
    return r ? r->text(0) : fallback;
}

void create_settings(Conn& c) {
    c.exec_script(QStringLiteral(R"(
        CREATE TABLE IF NOT EXISTS settings (
            uuid TEXT PRIMARY KEY,
            key TEXT UNIQUE NOT NULL,
            value TEXT,
            updated_at TEXT
        ))"));
}

void create_sync_queue(Conn& c) {
    c.exec_script(QStringLiteral(R"(
        CREATE TABLE IF NOT EXISTS sync_queue (
            uuid TEXT PRIMARY KEY,
            table_name TEXT NOT NULL,
            record_uuid TEXT NOT NULL,
            operation TEXT NOT NULL,
            payload TEXT,
            status TEXT DEFAULT 'pending',
            attempts INTEGER DEFAULT 0,
            created_at TEXT,
            synced_at TEXT
        ))"));
}

void create_sync_log(Conn& c) {
    c.exec_script(QStringLiteral(R"(
        CREATE TABLE IF NOT EXISTS sync_log (
            uuid TEXT PRIMARY KEY,
            synced_at TEXT,
            records_up INTEGER DEFAULT 0,
            records_down INTEGER DEFAULT 0,
            status TEXT,
            error TEXT
        ))"));
}

void create_base_tables(Conn& c) {
    create_branches(c);
    create_users(c);
    create_settings(c);
    create_audit_logs(c);
    create_categories(c);
    create_suppliers(c);
    create_products(c);
    create_product_variants(c);
    create_inventory(c);
    create_stock_movements(c);
    create_purchase_orders(c);
    create_purchase_order_items(c);
    create_customers(c);
    create_coupons(c);
    create_sales(c);
    create_sale_items(c);
    create_payments(c);
    create_held_sales(c);
    create_returns(c);
    create_return_items(c);
    create_accounts(c);
    create_journal_entries(c);
    create_journal_lines(c);
    create_employees(c);
    create_attendance(c);
    create_sync_queue(c);
    create_sync_log(c);
}

void run_migrations(Conn& c) {
    migrate_add_units(c);
    migrate_add_shifts(c);
    migrate_add_expiry(c);
    migrate_add_shortcuts(c);
    migrate_enhance_variants(c);
    migrate_enhance_audit_logs(c);
    migrate_debts(c);
    migrate_points_log(c);
    migrate_unit_types(c);
    migrate_treasury(c);
    migrate_printers(c);
    migrate_kitchen_flag(c);
    migrate_printer_rules(c);
    migrate_quantity_discounts(c);
    migrate_vaults(c);
    migrate_business_profile(c);
    migrate_term_overrides(c);
    migrate_batches(c);
    migrate_serials(c);
    migrate_repairs(c);
    migrate_tables(c);
    migrate_recipes(c);
    migrate_payment_methods(c);
    migrate_weight_selling(c);
    migrate_dining_layout(c);
    migrate_house_accounts(c);
    migrate_default_theme(c);
    migrate_journal_sources(c);
    migrate_product_search(c);
    migrate_sales_lookups(c);
    migrate_return_lookups(c);
}

void create_shared_indexes(Conn& c) {
    c.exec_script(QStringLiteral(R"(
        CREATE INDEX IF NOT EXISTS idx_products_barcode ON products(barcode);
        CREATE INDEX IF NOT EXISTS idx_products_sku ON products(sku);
        CREATE INDEX IF NOT EXISTS idx_sales_branch_date ON sales(branch_uuid, created_at);
        CREATE INDEX IF NOT EXISTS idx_sales_customer ON sales(customer_uuid);
        CREATE INDEX IF NOT EXISTS idx_sale_items_sale ON sale_items(sale_uuid);
        CREATE INDEX IF NOT EXISTS idx_stock_mov_product ON stock_movements(product_uuid, branch_uuid);
        CREATE INDEX IF NOT EXISTS idx_stock_mov_reference ON stock_movements(reference_uuid);
        CREATE INDEX IF NOT EXISTS idx_returns_sale ON returns(sale_uuid);
        CREATE INDEX IF NOT EXISTS idx_return_items_sale_item ON return_items(sale_item_uuid);
        CREATE INDEX IF NOT EXISTS idx_payments_sale ON payments(sale_uuid);
        CREATE INDEX IF NOT EXISTS idx_journal_date ON journal_entries(date);
    )"));
}

}  // namespace schema

namespace {

// An older database that has been trading gets one archive before anything
// is changed; a fresh install or an up-to-date file gets none.
void pre_upgrade_snapshot(Conn& c) {
    try {
        if (c.user_version() >= SCHEMA_VERSION) return;
        if (!c.table_exists(QStringLiteral("sales"))) return;
        if (!c.query_one(QStringLiteral("SELECT 1 FROM sales LIMIT 1"))) return;
        if (!g_backup_hook) {
            log_line(
                QStringLiteral("[database] pre-upgrade backup skipped: "
                               "the backup service is not available"));
            return;
        }
        g_backup_hook(QStringLiteral("pre-upgrade"));
    } catch (const std::exception& e) {
        log_line(QStringLiteral("[database] pre-upgrade backup skipped: ") +
                 QString::fromUtf8(e.what()));
    } catch (...) {
        log_line(QStringLiteral("[database] pre-upgrade backup skipped: unknown error"));
    }
}

// Every step below writes only what is missing, so on a file that is up to
// date the whole walk is reads.
void run_bootstrap(Conn& c) {
    schema::create_base_tables(c);
    schema::run_migrations(c);
    // A newer build's mark is left as it is: its extra columns stay, and
    // lowering the mark would make it upgrade (and snapshot) again.
    if (c.user_version() < SCHEMA_VERSION) c.set_user_version(SCHEMA_VERSION);
    schema::create_shared_indexes(c);
    schema::seed_default_branch(c);
    schema::seed_system_accounts(c);
}

// Walks the bootstrap with the connection refusing every write. Reaching the
// end proves there is nothing to do: the start then took no write lock (so it
// never waits behind another till's sale) and left the disk untouched (no
// journal sync). Any write the walk would make, and any failure, sends the
// start down the writing path, which reports failures as usual.
bool is_up_to_date(Conn& c) {
    c.exec_script(QStringLiteral("PRAGMA query_only=1"));
    bool up_to_date = false;
    try {
        c.exec_script(QStringLiteral("BEGIN"));  // one consistent view of the file
        run_bootstrap(c);
        up_to_date = true;
    } catch (...) {
    }
    c.rollback();
    // The connection goes back to the pool, where it must write again.
    c.exec_script(QStringLiteral("PRAGMA query_only=0"));
    return up_to_date;
}

}  // namespace

void init_db() {
    Conn c = get_connection();
    pre_upgrade_snapshot(c);
    if (is_up_to_date(c)) return;

    // The whole bootstrap is one exclusive transaction, so two tills that
    // start together cannot both seed, and a failure leaves the file as it was.
    c.begin_exclusive();
    try {
        run_bootstrap(c);
        c.commit();
    } catch (...) {
        c.rollback();
        throw;
    }
}

}  // namespace db
