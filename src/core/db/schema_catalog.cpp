// People and catalog: users, branches, staff, the audit trail, the product
// catalog and its stock tables, the migrations that grew them over time, and
// the main-branch seed.
//
// Every function here runs on init_db's connection (schema.h: a read-only walk
// first, the one exclusive transaction when something is missing), and every
// step is safe to repeat at each start: tables and indexes use IF NOT EXISTS,
// columns are added only when missing and seeds only where their row (or
// table) is absent.

#include "core/config.h"
#include "core/db/schema.h"

namespace db::schema {

namespace {

// One row of the shop-wide unit catalogue written on a fresh database.
struct DefaultUnit {
    const char* category;
    const char* name_ar;
    const char* name_en;
    const char* symbol;
    bool is_base;
    double factor;
};

// Families in display order; within a family the first row is its base
// (except "custom", which has none) and the order gives sort_order from 0.
const DefaultUnit kDefaultUnits[] = {
    {"count", "قطعة", "Piece", "قطعة", true, 1},
    {"count", "علبة", "Box", "علبة", false, 1},
    {"count", "كرتون", "Carton", "كرتون", false, 1},
    {"count", "رول", "Roll", "رول", false, 1},
    {"count", "باكيت", "Packet", "باكيت", false, 1},
    {"count", "دستة", "Dozen", "دستة", false, 12},
    {"count", "مئة", "Hundred", "مئة", false, 100},
    {"count", "شدّة", "Bundle", "شدّة", false, 1},
    {"count", "مجموعة", "Set", "مجموعة", false, 1},
    {"weight", "كيلوغرام", "Kilogram", "كجم", true, 1},
    {"weight", "غرام", "Gram", "غم", false, 0.001},
    {"weight", "طن", "Ton", "طن", false, 1000},
    {"weight", "رطل", "Pound", "رطل", false, 0.453592},
    {"weight", "أوقية", "Ounce", "أوقية", false, 0.0283495},
    {"length", "متر", "Meter", "م", true, 1},
    {"length", "سنتيمتر", "Centimeter", "سم", false, 0.01},
    {"length", "مللي متر", "Millimeter", "مم", false, 0.001},
    {"length", "ذراع", "Cubit", "ذراع", false, 0.46},
    {"length", "شبر", "Span", "شبر", false, 0.23},
    {"length", "قدم", "Foot", "قدم", false, 0.3048},
    {"length", "ياردة", "Yard", "يردة", false, 0.9144},
    {"volume", "لتر", "Liter", "ل", true, 1},
    {"volume", "مللي لتر", "Milliliter", "مل", false, 0.001},
    {"volume", "جالون", "Gallon", "جالون", false, 3.78541},
    {"volume", "برميل", "Barrel", "برميل", false, 158.987},
    {"area", "متر مربع", "Sq Meter", "م²", true, 1},
    {"area", "سنتيمتر مربع", "Sq Cm", "سم²", false, 0.0001},
    {"area", "قدم مربع", "Sq Foot", "قدم²", false, 0.092903},
    {"custom", "وحدة مخصصة", "Custom", "—", false, 1},
};

// Writes the default unit types; the caller has checked that the table is empty.
void seed_default_units(Conn& c) {
    const QString now = now_iso();
    QString family;
    QString family_base;  // uuid of the current family's base, empty when it has none
    int sort_order = 0;
    for (const DefaultUnit& unit : kDefaultUnits) {
        const QString category = QString::fromUtf8(unit.category);
        if (category != family) {
            family = category;
            family_base.clear();
            sort_order = 0;
        }
        const QString uuid = new_uuid();
        if (unit.is_base) family_base = uuid;  // a base names itself as its family's base
        c.exec(QStringLiteral("INSERT INTO unit_types (uuid, name_ar, name_en, symbol, category,"
                              " base_unit_uuid, conversion_factor, is_base, is_deleted, sort_order,"
                              " created_by, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, NULL, ?, ?)"),
               {uuid, QString::fromUtf8(unit.name_ar), QString::fromUtf8(unit.name_en),
                QString::fromUtf8(unit.symbol), category, fk(family_base), unit.factor,
                unit.is_base ? 1 : 0, sort_order, now, now});
        ++sort_order;
    }
}

}  // namespace

// --- base tables ------------------------------------------------------------

void create_branches(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS branches ("
                       " uuid TEXT PRIMARY KEY,"
                       " name TEXT NOT NULL,"
                       " name_ar TEXT,"
                       " code TEXT UNIQUE NOT NULL,"
                       " address TEXT,"
                       " phone TEXT,"
                       " is_active INTEGER DEFAULT 1,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " sync_status TEXT DEFAULT 'pending',"
                       " created_at TEXT,"
                       " updated_at TEXT)"));
}

void create_users(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS users ("
                       " uuid TEXT PRIMARY KEY,"
                       " branch_uuid TEXT REFERENCES branches(uuid),"
                       " username TEXT UNIQUE NOT NULL,"
                       " password_hash TEXT NOT NULL,"
                       " full_name TEXT NOT NULL,"
                       " role TEXT NOT NULL DEFAULT 'cashier',"
                       " is_active INTEGER DEFAULT 1,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " sync_status TEXT DEFAULT 'pending',"
                       " created_at TEXT,"
                       " updated_at TEXT)"));
}

// description, severity, branch_uuid and user_name come from
// migrate_enhance_audit_logs, also on a new database.
void create_audit_logs(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS audit_logs ("
                       " uuid TEXT PRIMARY KEY,"
                       " user_uuid TEXT,"
                       " action TEXT,"
                       " table_name TEXT,"
                       " record_uuid TEXT,"
                       " old_values TEXT,"
                       " new_values TEXT,"
                       " ip_address TEXT,"
                       " created_at TEXT)"));
}

void create_categories(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS categories ("
                       " uuid TEXT PRIMARY KEY,"
                       " name TEXT NOT NULL,"
                       " name_ar TEXT,"
                       " color TEXT DEFAULT '#4F7EFF',"
                       " icon TEXT,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " sync_status TEXT DEFAULT 'pending',"
                       " created_at TEXT,"
                       " updated_at TEXT)"));
}

void create_suppliers(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS suppliers ("
                       " uuid TEXT PRIMARY KEY,"
                       " name TEXT NOT NULL,"
                       " phone TEXT,"
                       " email TEXT,"
                       " address TEXT,"
                       " balance REAL DEFAULT 0,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " sync_status TEXT DEFAULT 'pending',"
                       " created_at TEXT,"
                       " updated_at TEXT)"));
}

// The original seventeen columns; units, expiry, variants, unit types, the
// kitchen flag, warranty, services and weighed selling are added by their
// migrations, which keeps an old file and a new one in the same column order.
void create_products(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS products ("
                       " uuid TEXT PRIMARY KEY,"
                       " category_uuid TEXT REFERENCES categories(uuid),"
                       " supplier_uuid TEXT REFERENCES suppliers(uuid),"
                       " name TEXT NOT NULL,"
                       " name_ar TEXT,"
                       " barcode TEXT UNIQUE,"
                       " sku TEXT UNIQUE,"
                       " price REAL NOT NULL DEFAULT 0,"
                       " cost REAL NOT NULL DEFAULT 0,"
                       " tax_rate REAL DEFAULT 0,"
                       " image_path TEXT,"
                       " low_stock_alert INTEGER DEFAULT 5,"
                       " is_active INTEGER DEFAULT 1,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " sync_status TEXT DEFAULT 'pending',"
                       " created_at TEXT,"
                       " updated_at TEXT)"));
}

// Price, cost, sku, alert, order and active flag come from migrate_enhance_variants.
void create_product_variants(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS product_variants ("
                       " uuid TEXT PRIMARY KEY,"
                       " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
                       " name TEXT NOT NULL,"
                       " name_ar TEXT,"
                       " barcode TEXT,"
                       " price_modifier REAL DEFAULT 0,"
                       " cost_modifier REAL DEFAULT 0,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " created_at TEXT,"
                       " updated_at TEXT)"));
}

void create_inventory(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS inventory ("
                       " uuid TEXT PRIMARY KEY,"
                       " branch_uuid TEXT NOT NULL REFERENCES branches(uuid),"
                       " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
                       " variant_uuid TEXT REFERENCES product_variants(uuid),"
                       " quantity REAL DEFAULT 0,"
                       " low_stock_alert INTEGER DEFAULT 5,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " sync_status TEXT DEFAULT 'pending',"
                       " updated_at TEXT,"
                       " UNIQUE(branch_uuid, product_uuid, variant_uuid))"));
}

// Its index (product, branch) is one of the shared indexes made after the migrations.
void create_stock_movements(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS stock_movements ("
                       " uuid TEXT PRIMARY KEY,"
                       " branch_uuid TEXT NOT NULL REFERENCES branches(uuid),"
                       " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
                       " variant_uuid TEXT,"
                       " movement_type TEXT NOT NULL,"
                       " quantity REAL NOT NULL,"
                       " balance_after REAL,"
                       " reference_uuid TEXT,"
                       " reference_type TEXT,"
                       " notes TEXT,"
                       " user_uuid TEXT,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " sync_status TEXT DEFAULT 'pending',"
                       " created_at TEXT)"));
}

void create_purchase_orders(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS purchase_orders ("
                       " uuid TEXT PRIMARY KEY,"
                       " branch_uuid TEXT REFERENCES branches(uuid),"
                       " supplier_uuid TEXT REFERENCES suppliers(uuid),"
                       " order_number TEXT UNIQUE,"
                       " status TEXT DEFAULT 'pending',"
                       " total_cost REAL DEFAULT 0,"
                       " notes TEXT,"
                       " user_uuid TEXT,"
                       " received_at TEXT,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " sync_status TEXT DEFAULT 'pending',"
                       " created_at TEXT,"
                       " updated_at TEXT)"));
}

void create_purchase_order_items(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS purchase_order_items ("
                       " uuid TEXT PRIMARY KEY,"
                       " order_uuid TEXT NOT NULL REFERENCES purchase_orders(uuid),"
                       " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
                       " variant_uuid TEXT,"
                       " quantity REAL NOT NULL,"
                       " cost_price REAL NOT NULL,"
                       " subtotal REAL NOT NULL,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " created_at TEXT)"));
}

void create_employees(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS employees ("
                       " uuid TEXT PRIMARY KEY,"
                       " branch_uuid TEXT REFERENCES branches(uuid),"
                       " full_name TEXT NOT NULL,"
                       " position TEXT,"
                       " phone TEXT,"
                       " salary REAL DEFAULT 0,"
                       " hire_date TEXT,"
                       " is_active INTEGER DEFAULT 1,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " sync_status TEXT DEFAULT 'pending',"
                       " created_at TEXT,"
                       " updated_at TEXT)"));
}

void create_attendance(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS attendance ("
                       " uuid TEXT PRIMARY KEY,"
                       " employee_uuid TEXT NOT NULL REFERENCES employees(uuid),"
                       " branch_uuid TEXT,"
                       " check_in TEXT,"
                       " check_out TEXT,"
                       " notes TEXT,"
                       " is_deleted INTEGER DEFAULT 0,"
                       " created_at TEXT)"));
}

// --- migrations ---------------------------------------------------------------

// 1: packaging units of a product, and the product's base unit name.
void migrate_add_units(Conn& c) {
    c.exec_script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS product_units ("
        " uuid TEXT PRIMARY KEY,"
        " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
        " name TEXT NOT NULL,"
        " name_ar TEXT,"
        " level INTEGER NOT NULL,"
        " qty_in_parent REAL DEFAULT 1,"
        " barcode TEXT,"
        " price REAL,"
        " is_base INTEGER DEFAULT 0,"
        " is_deleted INTEGER DEFAULT 0,"
        " created_at TEXT,"
        " updated_at TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_units_product ON product_units(product_uuid);"
        // The till reads a box's or a carton's code as it reads a product's.
        "CREATE INDEX IF NOT EXISTS idx_units_barcode ON product_units(barcode);"));
    c.add_column_if_missing("products", "base_unit", QStringLiteral("TEXT DEFAULT 'قطعة'"));
    c.add_column_if_missing("products", "has_units", "INTEGER DEFAULT 0");
    // Base units in one unit of what a sale line was sold in (12 for a box of
    // 12), so the line reads as boxes on the receipt while its quantity stays
    // in base units.
    c.add_column_if_missing("sale_items", "qty_in_base", "REAL DEFAULT 1");
}

// 3: production and expiry dates on the product.
void migrate_add_expiry(Conn& c) {
    c.add_column_if_missing("products", "production_date", "TEXT");
    c.add_column_if_missing("products", "expiry_date", "TEXT");
    c.add_column_if_missing("products", "track_expiry", "INTEGER DEFAULT 0");
    c.exec_script(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_products_expiry ON products(expiry_date);"));
}

// 5: variants with their own price, cost and stock settings.
void migrate_enhance_variants(Conn& c) {
    c.add_column_if_missing("product_variants", "price", "REAL DEFAULT 0");
    c.add_column_if_missing("product_variants", "cost", "REAL DEFAULT 0");
    c.add_column_if_missing("product_variants", "sku", "TEXT");
    c.add_column_if_missing("product_variants", "low_stock_alert", "INTEGER DEFAULT 5");
    c.add_column_if_missing("product_variants", "sort_order", "INTEGER DEFAULT 0");
    c.add_column_if_missing("product_variants", "is_active", "INTEGER DEFAULT 1");
    c.add_column_if_missing("products", "has_variants", "INTEGER DEFAULT 0");
    c.exec_script(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_variants_product"
        " ON product_variants(product_uuid, is_deleted);"
        "CREATE INDEX IF NOT EXISTS idx_variants_barcode ON product_variants(barcode);"));
}

// 6: readable audit entries with severity, branch and the acting user's name.
void migrate_enhance_audit_logs(Conn& c) {
    c.add_column_if_missing("audit_logs", "description", "TEXT");
    c.add_column_if_missing("audit_logs", "severity", "TEXT DEFAULT 'info'");
    c.add_column_if_missing("audit_logs", "branch_uuid", "TEXT");
    c.add_column_if_missing("audit_logs", "user_name", "TEXT");
    c.exec_script(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_audit_user ON audit_logs(user_uuid, created_at);"
        "CREATE INDEX IF NOT EXISTS idx_audit_action ON audit_logs(action, created_at);"
        "CREATE INDEX IF NOT EXISTS idx_audit_table ON audit_logs(table_name, created_at);"));
}

// 9: the shop-wide unit catalogue and the product's stock/sell units. The
// defaults are written only into an empty catalogue, so a shop that has its
// own units (or deleted some of ours) keeps exactly what it has.
void migrate_unit_types(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS unit_types ("
                       " uuid TEXT PRIMARY KEY,"
                       " name_ar TEXT NOT NULL,"
                       " name_en TEXT,"
                       " symbol TEXT,"
                       " category TEXT NOT NULL DEFAULT 'count',"
                       " base_unit_uuid TEXT,"
                       " conversion_factor REAL NOT NULL DEFAULT 1.0,"
                       " is_base INTEGER NOT NULL DEFAULT 0,"
                       " is_deleted INTEGER NOT NULL DEFAULT 0,"
                       " sort_order INTEGER NOT NULL DEFAULT 0,"
                       " created_by TEXT,"
                       " created_at TEXT,"
                       " updated_at TEXT)"));
    c.add_column_if_missing("products", "stock_unit_uuid", "TEXT");
    c.add_column_if_missing("products", "sell_unit_uuid", "TEXT");
    c.add_column_if_missing("products", "sell_conversion", "REAL DEFAULT 1.0");

    if (_table_is_empty(c, QStringLiteral("unit_types"))) seed_default_units(c);
}

// 12: the old per-product kitchen flag (later read once to derive routing rules).
void migrate_kitchen_flag(Conn& c) {
    _add_column_ignoring_existing(c, "products", "print_to_kitchen", "INTEGER NOT NULL DEFAULT 0");
}

// 17: the shop's own wording for translation keys.
void migrate_term_overrides(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS term_overrides ("
                       " key TEXT PRIMARY KEY,"
                       " value_ar TEXT,"
                       " value_en TEXT,"
                       " updated_at TEXT)"));
}

// --- seeds --------------------------------------------------------------------

// The main branch, keyed by its fixed uuid. An existing row (renamed,
// deactivated) is never touched, and an owner's branch that already uses the
// code "MAIN" leaves the start-up alone too.
void seed_default_branch(Conn& c) {
    const QString uuid = QString::fromLatin1(config::MAIN_BRANCH_UUID);
    const QString code = QStringLiteral("MAIN");
    if (c.query_one(QStringLiteral("SELECT 1 FROM branches WHERE uuid = ? OR code = ?"),
                    {uuid, code}))
        return;
    const QString now = now_iso();
    c.exec(QStringLiteral("INSERT INTO branches (uuid, name, name_ar, code, is_active,"
                          " created_at, updated_at) VALUES (?, ?, ?, ?, 1, ?, ?)"),
           {uuid, QStringLiteral("Main Branch"), QStringLiteral("الفرع الرئيسي"), code, now, now});
}

}  // namespace db::schema
