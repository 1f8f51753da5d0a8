#pragma once

// The database layout: base tables, the additive migrations in their running
// order, and the seed rows. Only init_db() calls these, always on its own
// connection: first in a read-only walk that finds out whether anything is
// missing, then, only if something is, inside its one exclusive transaction.
// A migration never commits, begins or rolls back by itself.
//
// Every step reads first and writes only what is missing. A statement that
// asks to write even when it would change nothing (INSERT OR IGNORE, an UPDATE
// matching no row, setting user_version to its own value) is refused in the
// read-only walk, and then every start of the shop takes the write lock and
// waits on the disk.

#include "core/db/db.h"

namespace db {

inline constexpr int SCHEMA_VERSION = 9;

// Bootstrap and upgrade; called once at start-up.
void init_db();

// Hook for the pre-upgrade snapshot; the backup service installs it. When no
// hook is installed the bootstrap logs that the service is missing.
using BackupHook = std::function<void(const QString& label)>;
void set_backup_hook(BackupHook hook);

namespace schema {

// --- shared helpers -------------------------------------------------------
// True if `products` or `sales` holds a row (a missing table counts as empty).
bool _has_a_shop(Conn& c);
// Writes one settings row as save_setting does, without touching the cache.
void _put_setting(Conn& c, const QString& key, const QString& value);
// True when a settings row with `key` exists.
bool _has_setting(Conn& c, const QString& key);
// True when `table` holds no row (deleted-flagged rows count as rows). The
// name comes from a constant, never from data.
bool _table_is_empty(Conn& c, const QString& table);
// Adds a column by trying the ALTER and treating "already there" as done; a
// failure for any other reason (the column still missing) is passed on.
// For older tables whose shapes vary; names come from constants only.
void _add_column_ignoring_existing(Conn& c, const QString& table, const QString& column,
                                   const QString& declaration);
// Stored text of a settings key, or `fallback` when absent.
QString _get_setting(Conn& c, const QString& key, const QString& fallback = QString());

// --- base tables (step 3), in creation order --------------------------------
void create_base_tables(Conn& c);

// people and catalog (schema_catalog.cpp)
void create_branches(Conn& c);
void create_users(Conn& c);
void create_audit_logs(Conn& c);
void create_categories(Conn& c);
void create_suppliers(Conn& c);
void create_products(Conn& c);
void create_product_variants(Conn& c);
void create_inventory(Conn& c);
void create_stock_movements(Conn& c);
void create_purchase_orders(Conn& c);
void create_purchase_order_items(Conn& c);
void create_employees(Conn& c);
void create_attendance(Conn& c);

// selling and money (schema_selling.cpp)
void create_customers(Conn& c);
void create_coupons(Conn& c);
void create_sales(Conn& c);
void create_sale_items(Conn& c);
void create_payments(Conn& c);
void create_held_sales(Conn& c);
void create_returns(Conn& c);
void create_return_items(Conn& c);
void create_accounts(Conn& c);
void create_journal_entries(Conn& c);
void create_journal_lines(Conn& c);

// schema.cpp
void create_settings(Conn& c);
void create_sync_queue(Conn& c);
void create_sync_log(Conn& c);

// --- migrations (step 4), in running order ------------------------------
void migrate_add_units(Conn& c);           // 1  schema_catalog.cpp
void migrate_add_shifts(Conn& c);          // 2  schema_selling.cpp
void migrate_add_expiry(Conn& c);          // 3  schema_catalog.cpp
void migrate_add_shortcuts(Conn& c);       // 4  schema_features.cpp
void migrate_enhance_variants(Conn& c);    // 5  schema_catalog.cpp
void migrate_enhance_audit_logs(Conn& c);  // 6  schema_catalog.cpp
void migrate_debts(Conn& c);               // 7  schema_selling.cpp
void migrate_points_log(Conn& c);          // 8  schema_selling.cpp
void migrate_unit_types(Conn& c);          // 9  schema_catalog.cpp
void migrate_treasury(Conn& c);            // 10 schema_selling.cpp
void migrate_printers(Conn& c);            // 11 schema_features.cpp
void migrate_kitchen_flag(Conn& c);        // 12 schema_catalog.cpp
void migrate_printer_rules(Conn& c);       // 13 schema_features.cpp
void migrate_quantity_discounts(Conn& c);  // 14 schema_features.cpp
void migrate_vaults(Conn& c);              // 15 schema_selling.cpp
void migrate_business_profile(Conn& c);    // 16 schema_features.cpp
void migrate_term_overrides(Conn& c);      // 17 schema_catalog.cpp
void migrate_batches(Conn& c);             // 18 schema_features.cpp
void migrate_serials(Conn& c);             // 19 schema_features.cpp
void migrate_repairs(Conn& c);             // 20 schema_features.cpp
void migrate_tables(Conn& c);              // 21 schema_features.cpp
void migrate_recipes(Conn& c);             // 22 schema_features.cpp
void migrate_payment_methods(Conn& c);     // 23 schema_selling.cpp
void migrate_weight_selling(Conn& c);      // 24 schema_selling.cpp
void migrate_dining_layout(Conn& c);       // 25 schema_features.cpp
void migrate_house_accounts(Conn& c);      // 26 schema_features.cpp
void migrate_default_theme(Conn& c);       // 27 schema_features.cpp
void migrate_journal_sources(Conn& c);     // 28 schema_books.cpp
void migrate_product_search(Conn& c);      // 29 schema_search.cpp
void migrate_sales_lookups(Conn& c);       // 30 schema_lookups.cpp
void migrate_return_lookups(Conn& c);      // 31 schema_reports.cpp

void run_migrations(Conn& c);

// --- step 6 and step 8 -----------------------------------------------------
void create_shared_indexes(Conn& c);
void seed_default_branch(Conn& c);   // schema_catalog.cpp
void seed_system_accounts(Conn& c);  // schema_selling.cpp

}  // namespace schema
}  // namespace db
