// Layout, seeds and upgrades of the people and catalog tables.

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "support/test_shop.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Text form of the configured main-branch uuid. The seed writes the main branch under this key.
// The constraint cases also use it as an existing parent branch: their setup inserts into
// inventory with this branch must succeed, so the ShopTest database already holds that row.
const QString kMainBranch = QString::fromLatin1(config::MAIN_BRANCH_UUID);

// Expected columns of one table. They are compared as an ordered list, so a column that is
// missing, extra or added in the wrong position all fail the same check.
struct Layout {
    QString table;
    QStringList columns;
};

// The products table once every migration has run, in the order the columns
// stand in the file (old files and new ones alike).
const QStringList kProductColumns = {
    "uuid",
    "category_uuid",
    "supplier_uuid",
    "name",
    "name_ar",
    "barcode",
    "sku",
    "price",
    "cost",
    "tax_rate",
    "image_path",
    "low_stock_alert",
    "is_active",
    "is_deleted",
    "sync_status",
    "created_at",
    "updated_at",
    "base_unit",
    "has_units",
    "production_date",
    "expiry_date",
    "track_expiry",
    "has_variants",
    "stock_unit_uuid",
    "sell_unit_uuid",
    "sell_conversion",
    "print_to_kitchen",
    "warranty_months",
    "is_service",
    "sell_by_weight",
};

// The first ten columns (uuid through updated_at) are the variant layout that the first-release
// upgrade test creates by hand. The last six are appended by later migrations, so their order here
// is the order in which the upgrade must add them.
const QStringList kVariantColumns = {
    "uuid",          "product_uuid",    "name",       "name_ar",    "barcode", "price_modifier",
    "cost_modifier", "is_deleted",      "created_at", "updated_at", "price",   "cost",
    "sku",           "low_stock_alert", "sort_order", "is_active",
};

// The first nine columns (uuid through created_at) match the hand-built first-release audit table.
// The upgrade must append description, severity, branch_uuid and user_name after them, in that
// order.
const QStringList kAuditColumns = {
    "uuid",       "user_uuid",   "action",     "table_name", "record_uuid",
    "old_values", "new_values",  "ip_address", "created_at", "description",
    "severity",   "branch_uuid", "user_name",
};

// Every table checked by expect_layouts. The same lists are used after a fresh start, a second
// start and an upgrade of an old file, so each list must hold for a newly created table and for
// one grown by ALTER TABLE.
const std::vector<Layout> kLayouts = {
    {"branches",
     {"uuid", "name", "name_ar", "code", "address", "phone", "is_active", "is_deleted",
      "sync_status", "created_at", "updated_at"}},
    {"users",
     {"uuid", "branch_uuid", "username", "password_hash", "full_name", "role", "is_active",
      "is_deleted", "sync_status", "created_at", "updated_at"}},
    {"audit_logs", kAuditColumns},
    {"categories",
     {"uuid", "name", "name_ar", "color", "icon", "is_deleted", "sync_status", "created_at",
      "updated_at"}},
    {"suppliers",
     {"uuid", "name", "phone", "email", "address", "balance", "is_deleted", "sync_status",
      "created_at", "updated_at"}},
    {"products", kProductColumns},
    {"product_variants", kVariantColumns},
    {"inventory",
     {"uuid", "branch_uuid", "product_uuid", "variant_uuid", "quantity", "low_stock_alert",
      "is_deleted", "sync_status", "updated_at"}},
    {"stock_movements",
     {"uuid", "branch_uuid", "product_uuid", "variant_uuid", "movement_type", "quantity",
      "balance_after", "reference_uuid", "reference_type", "notes", "user_uuid", "is_deleted",
      "sync_status", "created_at"}},
    {"purchase_orders",
     {"uuid", "branch_uuid", "supplier_uuid", "order_number", "status", "total_cost", "notes",
      "user_uuid", "received_at", "is_deleted", "sync_status", "created_at", "updated_at"}},
    {"purchase_order_items",
     {"uuid", "order_uuid", "product_uuid", "variant_uuid", "quantity", "cost_price", "subtotal",
      "is_deleted", "created_at"}},
    {"employees",
     {"uuid", "branch_uuid", "full_name", "position", "phone", "salary", "hire_date", "is_active",
      "is_deleted", "sync_status", "created_at", "updated_at"}},
    {"attendance",
     {"uuid", "employee_uuid", "branch_uuid", "check_in", "check_out", "notes", "is_deleted",
      "created_at"}},
    {"product_units",
     {"uuid", "product_uuid", "name", "name_ar", "level", "qty_in_parent", "barcode", "price",
      "is_base", "is_deleted", "created_at", "updated_at"}},
    {"unit_types",
     {"uuid", "name_ar", "name_en", "symbol", "category", "base_unit_uuid", "conversion_factor",
      "is_base", "is_deleted", "sort_order", "created_by", "created_at", "updated_at"}},
    {"term_overrides", {"key", "value_ar", "value_en", "updated_at"}},
};

// One index looked up by its name: the table it must sit on and its key columns in key order.
struct ExpectedIndex {
    QString name;
    QString table;
    QStringList columns;
};

// Composite entries list their columns in key order. For example, idx_variants_product must be
// product_uuid then is_deleted, because index_columns returns columns by seqno and a swapped
// definition would compare unequal.
const std::vector<ExpectedIndex> kIndexes = {
    {"idx_units_product", "product_units", {"product_uuid"}},
    {"idx_units_barcode", "product_units", {"barcode"}},
    {"idx_products_expiry", "products", {"expiry_date"}},
    {"idx_products_barcode", "products", {"barcode"}},
    {"idx_products_sku", "products", {"sku"}},
    {"idx_variants_product", "product_variants", {"product_uuid", "is_deleted"}},
    {"idx_variants_barcode", "product_variants", {"barcode"}},
    {"idx_audit_user", "audit_logs", {"user_uuid", "created_at"}},
    {"idx_audit_action", "audit_logs", {"action", "created_at"}},
    {"idx_audit_table", "audit_logs", {"table_name", "created_at"}},
    {"idx_stock_mov_product", "stock_movements", {"product_uuid", "branch_uuid"}},
};

// One expected seeded unit. The field factor is compared with the stored conversion_factor, and
// is_base with the stored 0 or 1.
struct DefaultUnitRow {
    QString category;
    QString name_ar;
    QString name_en;
    QString symbol;
    bool is_base;
    double factor;
};

// The seed in rowid order: 29 rows whose categories run in unbroken groups. Each group except
// custom starts with its single base row, which makes five bases in all.
// DefaultUnitTypesFormSixFamilies depends on this grouping to reset sort_order, and
// EmptyUnitCatalogueIsFilled depends on the count of five bases.
const std::vector<DefaultUnitRow> kDefaultUnits = {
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

// Runs a one-value query such as COUNT(*) and reads the result as a 64-bit integer.
qint64 count_rows(db::Conn& c, const QString& sql, const QVariantList& params = {}) {
    return c.scalar(sql, params).toLongLong();
}

QStringList index_columns(db::Conn& c, const QString& index) {
    QStringList columns;
    for (const db::Row& row :
         c.query("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {index}))
        columns << row.text("name");
    return columns;
}

// For each table, checks that it exists and that its column names match exactly, order included.
// SCOPED_TRACE labels failures with the table name, and EXPECT keeps going so every wrong table is
// reported in one run.
void expect_layouts(db::Conn& c) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.table.toStdString());
        EXPECT_TRUE(c.table_exists(layout.table));
        EXPECT_EQ(c.column_names(layout.table), layout.columns);
    }
}

// Looks each index up in sqlite_master by name and checks which table it is on, then checks its
// columns. A missing index gives no tbl_name value, which reads as an empty string, so the first
// check fails instead of aborting the loop.
void expect_indexes(db::Conn& c) {
    for (const ExpectedIndex& index : kIndexes) {
        SCOPED_TRACE(index.name.toStdString());
        EXPECT_EQ(c.scalar("SELECT tbl_name FROM sqlite_master WHERE type = 'index'"
                           " AND name = ?",
                           {index.name})
                      .toString(),
                  index.table);
        EXPECT_EQ(index_columns(c, index.name), index.columns);
    }
}

// Compares one stored value with what is expected; a null QVariant means NULL.
void expect_value(const db::Row& row, const QString& column, const QVariant& expected) {
    SCOPED_TRACE(column.toStdString());
    // ASSERT returns from this helper if the column is absent, so the value checks never touch a
    // missing column. Non-null values are compared by their QVariant text, so the expected 1.0 for
    // sell_conversion matches whatever the stored value prints as.
    ASSERT_TRUE(row.has(column));
    if (expected.isNull())
        EXPECT_TRUE(row.is_null(column));
    else
        EXPECT_EQ(row.value(column).toString(), expected.toString());
}

using Expected = std::vector<std::pair<QString, QVariant>>;

// Fetches the one row where key_column equals key and checks only the listed columns; columns not
// listed go unchecked. The table and column names are pasted into the SQL text, and only the key
// value is bound as a parameter.
void expect_row(db::Conn& c, const QString& table, const QString& key_column, const QString& key,
                const Expected& expected) {
    SCOPED_TRACE((table + " " + key).toStdString());
    auto row = c.query_one("SELECT * FROM " + table + " WHERE " + key_column + " = ?", {key});
    // When no row matches, ASSERT leaves this helper before the optional is dereferenced. The
    // calling test goes on and reports its later checks.
    ASSERT_TRUE(row.has_value());
    for (const auto& [column, value] : expected) expect_value(*row, column, value);
}

}  // namespace

// Tests on this fixture read the schema without calling init_db, so ShopTest must supply an
// initialised database. The two EmptyShopTest fixtures call shop->init_db themselves, which lets
// the upgrade tests lay down older tables first.
class CatalogSchemaTest : public testsupport::ShopTest {};
class CatalogSchemaFreshTest : public testsupport::EmptyShopTest {};
class CatalogSchemaUpgradeTest : public testsupport::EmptyShopTest {};

// --- a fresh shop -------------------------------------------------------------

TEST_F(CatalogSchemaTest, TablesHaveTheirColumnsInOrder) {
    auto c = db::get_connection();
    expect_layouts(c);
}

TEST_F(CatalogSchemaTest, IndexesCoverTheirColumns) {
    auto c = db::get_connection();
    expect_indexes(c);
}

// A row written with only its required columns picks up every declared
// default, including those of columns added by ALTER TABLE.
TEST_F(CatalogSchemaTest, MinimalRowsTakeTheDeclaredDefaults) {
    // Each case is one insert naming only required columns, the uuid used to read the row back,
    // and the columns whose defaults must appear.
    struct Case {
        QString table;
        QString key;
        QString insert;
        Expected expected;
    };
    // A default-constructed QVariant is null, and expect_value treats a null expectation as "the
    // stored value must be SQL NULL".
    const QVariant null;
    // Order matters: later inserts reference rows from earlier cases. Variant v1 and inventory i1
    // point at product p1, and i1 also points at branch b1. Attendance t1 needs employee e1, and
    // order line pi1 needs purchase order po1. Reordering could make a foreign key refuse a row
    // whose parent is not inserted yet.
    const std::vector<Case> cases = {
        {"branches",
         "b1",
         "INSERT INTO branches (uuid, name, code) VALUES ('b1', 'B', 'B1')",
         {{"is_active", 1}, {"is_deleted", 0}, {"sync_status", "pending"}, {"name_ar", null}}},
        {"users",
         "u1",
         "INSERT INTO users (uuid, username, password_hash, full_name)"
         " VALUES ('u1', 'sara', 'h', 'Sara')",
         {{"role", "cashier"},
          {"branch_uuid", null},
          {"is_active", 1},
          {"is_deleted", 0},
          {"sync_status", "pending"}}},
        {"categories",
         "c1",
         "INSERT INTO categories (uuid, name) VALUES ('c1', 'Drinks')",
         {{"color", "#4F7EFF"}, {"icon", null}, {"is_deleted", 0}, {"sync_status", "pending"}}},
        {"suppliers",
         "s1",
         "INSERT INTO suppliers (uuid, name) VALUES ('s1', 'Acme')",
         {{"balance", 0}, {"is_deleted", 0}, {"sync_status", "pending"}}},
        {"products",
         "p1",
         "INSERT INTO products (uuid, name) VALUES ('p1', 'Tea')",
         {{"category_uuid", null},
          {"barcode", null},
          {"price", 0},
          {"cost", 0},
          {"tax_rate", 0},
          {"low_stock_alert", 5},
          {"is_active", 1},
          {"is_deleted", 0},
          {"sync_status", "pending"},
          {"base_unit", "قطعة"},
          {"has_units", 0},
          {"production_date", null},
          {"expiry_date", null},
          {"track_expiry", 0},
          {"has_variants", 0},
          {"stock_unit_uuid", null},
          {"sell_unit_uuid", null},
          {"sell_conversion", 1.0},
          {"print_to_kitchen", 0},
          {"warranty_months", 0},
          {"is_service", 0},
          {"sell_by_weight", 0}}},
        {"product_variants",
         "v1",
         "INSERT INTO product_variants (uuid, product_uuid, name) VALUES ('v1', 'p1', 'Big')",
         {{"barcode", null},
          {"price_modifier", 0},
          {"cost_modifier", 0},
          {"is_deleted", 0},
          {"price", 0},
          {"cost", 0},
          {"sku", null},
          {"low_stock_alert", 5},
          {"sort_order", 0},
          {"is_active", 1}}},
        {"inventory",
         "i1",
         "INSERT INTO inventory (uuid, branch_uuid, product_uuid) VALUES ('i1', 'b1', 'p1')",
         {{"variant_uuid", null},
          {"quantity", 0},
          {"low_stock_alert", 5},
          {"is_deleted", 0},
          {"sync_status", "pending"}}},
        {"stock_movements",
         "m1",
         "INSERT INTO stock_movements (uuid, branch_uuid, product_uuid, movement_type,"
         " quantity) VALUES ('m1', 'b1', 'p1', 'adjustment', 2)",
         {{"balance_after", null}, {"is_deleted", 0}, {"sync_status", "pending"}}},
        {"purchase_orders",
         "po1",
         "INSERT INTO purchase_orders (uuid) VALUES ('po1')",
         {{"order_number", null},
          {"status", "pending"},
          {"total_cost", 0},
          {"is_deleted", 0},
          {"sync_status", "pending"}}},
        {"purchase_order_items",
         "pi1",
         "INSERT INTO purchase_order_items (uuid, order_uuid, product_uuid, quantity,"
         " cost_price, subtotal) VALUES ('pi1', 'po1', 'p1', 2, 1.5, 3)",
         {{"variant_uuid", null}, {"is_deleted", 0}}},
        {"employees",
         "e1",
         "INSERT INTO employees (uuid, full_name) VALUES ('e1', 'Omar')",
         {{"branch_uuid", null},
          {"salary", 0},
          {"is_active", 1},
          {"is_deleted", 0},
          {"sync_status", "pending"}}},
        {"attendance",
         "t1",
         "INSERT INTO attendance (uuid, employee_uuid) VALUES ('t1', 'e1')",
         {{"check_out", null}, {"is_deleted", 0}}},
        {"audit_logs",
         "a1",
         "INSERT INTO audit_logs (uuid, action) VALUES ('a1', 'login')",
         {{"severity", "info"}, {"description", null}, {"user_name", null}}},
        {"product_units",
         "pu1",
         "INSERT INTO product_units (uuid, product_uuid, name, level)"
         " VALUES ('pu1', 'p1', 'Box', 2)",
         {{"qty_in_parent", 1}, {"price", null}, {"is_base", 0}, {"is_deleted", 0}}},
        {"unit_types",
         "ut1",
         "INSERT INTO unit_types (uuid, name_ar) VALUES ('ut1', 'حزمة')",
         {{"category", "count"},
          {"conversion_factor", 1.0},
          {"is_base", 0},
          {"is_deleted", 0},
          {"sort_order", 0},
          {"base_unit_uuid", null}}},
    };

    // All inserts run in one transaction. SCOPED_TRACE names the table whose insert failed if one
    // throws.
    db::transaction([&](db::Conn& c) {
        for (const Case& cs : cases) {
            SCOPED_TRACE(cs.table.toStdString());
            c.exec(cs.insert);
        }
    });
    // The rows are read back only after the transaction has finished, so each check sees what the
    // inserts stored, defaults included.
    auto c = db::get_connection();
    for (const Case& cs : cases) expect_row(c, cs.table, "uuid", cs.key, cs.expected);
}

// The constraints the services lean on: unique codes, one stock row per
// variant and branch, and foreign keys that refuse a missing parent.
TEST_F(CatalogSchemaTest, ConstraintsRefuseDuplicatesAndMissingParents) {
    // The field what labels the case in failure output. Every setup statement must succeed, so a
    // refusal can only come from the statement in refused.
    struct Case {
        const char* what;
        QStringList setup;
        QString refused;
    };
    // Several cases have empty setup and depend on rows the fixture already holds. For example,
    // the MAIN code clashes with the seeded main branch. Empty text as a category key is refused
    // because an empty string is not NULL, so the foreign key looks for a category whose uuid is
    // that text. The deleted-product case shows that a soft delete still keeps the barcode unique.
    const std::vector<Case> cases = {
        {"duplicate product barcode",
         {"INSERT INTO products (uuid, name, barcode) VALUES ('p1', 'Tea', '6001')"},
         "INSERT INTO products (uuid, name, barcode) VALUES ('p2', 'Coffee', '6001')"},
        {"duplicate product sku",
         {"INSERT INTO products (uuid, name, sku) VALUES ('p1', 'Tea', 'T-1')"},
         "INSERT INTO products (uuid, name, sku) VALUES ('p2', 'Coffee', 'T-1')"},
        {"barcode kept by a deleted product",
         {"INSERT INTO products (uuid, name, barcode, is_deleted)"
          " VALUES ('p1', 'Tea', '6001', 1)"},
         "INSERT INTO products (uuid, name, barcode) VALUES ('p2', 'Coffee', '6001')"},
        {"second branch coded MAIN",
         {},
         "INSERT INTO branches (uuid, name, code) VALUES ('b2', 'Other', 'MAIN')"},
        {"duplicate username",
         {"INSERT INTO users (uuid, username, password_hash, full_name)"
          " VALUES ('u1', 'sara', 'h', 'Sara')"},
         "INSERT INTO users (uuid, username, password_hash, full_name)"
         " VALUES ('u2', 'sara', 'h', 'Sara B')"},
        {"duplicate purchase order number",
         {"INSERT INTO purchase_orders (uuid, order_number) VALUES ('po1', 'PO-2026-00001')"},
         "INSERT INTO purchase_orders (uuid, order_number) VALUES ('po2', 'PO-2026-00001')"},
        {"second stock row of one variant in one branch",
         {"INSERT INTO products (uuid, name) VALUES ('p1', 'Shirt')",
          "INSERT INTO product_variants (uuid, product_uuid, name) VALUES ('v1', 'p1', 'M')",
          "INSERT INTO inventory (uuid, branch_uuid, product_uuid, variant_uuid)"
          " VALUES ('i1', '" +
              kMainBranch + "', 'p1', 'v1')"},
         "INSERT INTO inventory (uuid, branch_uuid, product_uuid, variant_uuid)"
         " VALUES ('i2', '" +
             kMainBranch + "', 'p1', 'v1')"},
        {"product in a missing category",
         {},
         "INSERT INTO products (uuid, name, category_uuid) VALUES ('p1', 'Tea', 'nope')"},
        {"product from a missing supplier",
         {},
         "INSERT INTO products (uuid, name, supplier_uuid) VALUES ('p1', 'Tea', 'nope')"},
        {"empty text as a category key",
         {},
         "INSERT INTO products (uuid, name, category_uuid) VALUES ('p1', 'Tea', '')"},
        {"user of a missing branch",
         {},
         "INSERT INTO users (uuid, username, password_hash, full_name, branch_uuid)"
         " VALUES ('u1', 'sara', 'h', 'Sara', 'nope')"},
        {"variant of a missing product",
         {},
         "INSERT INTO product_variants (uuid, product_uuid, name) VALUES ('v1', 'nope', 'M')"},
        {"stock row in a missing branch",
         {"INSERT INTO products (uuid, name) VALUES ('p1', 'Tea')"},
         "INSERT INTO inventory (uuid, branch_uuid, product_uuid) VALUES ('i1', 'nope', 'p1')"},
        {"movement of a missing product",
         {},
         "INSERT INTO stock_movements (uuid, branch_uuid, product_uuid, movement_type,"
         " quantity) VALUES ('m1', '" +
             kMainBranch + "', 'nope', 'sale', -1)"},
        {"order line of a missing order",
         {"INSERT INTO products (uuid, name) VALUES ('p1', 'Tea')"},
         "INSERT INTO purchase_order_items (uuid, order_uuid, product_uuid, quantity,"
         " cost_price, subtotal) VALUES ('pi1', 'nope', 'p1', 1, 1, 1)"},
        {"attendance of a missing employee",
         {},
         "INSERT INTO attendance (uuid, employee_uuid) VALUES ('t1', 'nope')"},
        {"employee of a missing branch",
         {},
         "INSERT INTO employees (uuid, full_name, branch_uuid) VALUES ('e1', 'Omar', 'nope')"},
        {"unit of a missing product",
         {},
         "INSERT INTO product_units (uuid, product_uuid, name, level)"
         " VALUES ('pu1', 'nope', 'Box', 2)"},
        {"second wording for one key",
         {"INSERT INTO term_overrides (key, value_ar) VALUES ('pos.customer', 'زبون')"},
         "INSERT INTO term_overrides (key, value_ar) VALUES ('pos.customer', 'عميل')"},
        {"product without a name", {}, "INSERT INTO products (uuid) VALUES ('p1')"},
        {"unit type without an Arabic name",
         {},
         "INSERT INTO unit_types (uuid, name_en) VALUES ('ut1', 'Bag')"},
    };

    auto c = db::get_connection();
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        // Each case runs in its own immediate transaction and is rolled back at the end. This lets
        // cases reuse keys such as p1 and u1 without colliding with rows left by an earlier case.
        c.begin_immediate();
        for (const QString& sql : cs.setup) ASSERT_NO_THROW(c.exec(sql));
        // Only a DbError that reports itself as a constraint error counts as a refusal. Any other
        // DbError leaves the flag false and fails the case, including an insert that succeeds or
        // SQL that names a wrong column. An exception of any other type escapes the test.
        bool refused_by_constraint = false;
        try {
            c.exec(cs.refused);
        } catch (const DbError& e) {
            refused_by_constraint = e.is_constraint();
        }
        EXPECT_TRUE(refused_by_constraint);
        // Rolling back removes the setup rows and anything the refused statement might have
        // written before the next case starts.
        c.rollback();
    }
}

// Empty keys travel as NULL: several products without barcode or sku and
// rows without a branch must all be accepted.
TEST_F(CatalogSchemaTest, AbsentKeysAndCodesNeverCollide) {
    // Every key and code here is bound through db::fk(""). The two products share barcode and sku
    // values, and the foreign-key columns would be refused as empty text, so these inserts can
    // only all succeed if fk turns "" into NULL.
    db::transaction([](db::Conn& c) {
        for (const QString& uuid : {QStringLiteral("p1"), QStringLiteral("p2")})
            c.exec(
                "INSERT INTO products (uuid, name, barcode, sku, category_uuid)"
                " VALUES (?, 'Loose', ?, ?, ?)",
                {uuid, db::fk(""), db::fk(""), db::fk("")});
        c.exec(
            "INSERT INTO users (uuid, username, password_hash, full_name, branch_uuid)"
            " VALUES ('u1', 'sara', 'h', 'Sara', ?)",
            {db::fk("")});
        c.exec("INSERT INTO employees (uuid, full_name, branch_uuid) VALUES ('e1', 'Omar', ?)",
               {db::fk("")});
        c.exec("INSERT INTO purchase_orders (uuid, supplier_uuid) VALUES ('po1', ?)", {db::fk("")});
    });
    auto c = db::get_connection();
    // Only the barcode column is counted. The sku and foreign-key columns are covered by the
    // inserts above succeeding.
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM products WHERE barcode IS NULL"), 2);
}

// --- seeds ----------------------------------------------------------------------

TEST_F(CatalogSchemaFreshTest, MainBranchIsSeededOnce) {
    // PinnedClock fixes the time the seed writes, so created_at and updated_at can be compared as
    // exact text. It is created before init_db so it is in force during seeding.
    testsupport::PinnedClock clock("2026-03-01T09:30:00");
    shop->init_db();
    auto c = db::get_connection();
    // A fresh file gets exactly one branch, keyed by the configured uuid.
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM branches"), 1);
    const QVariant null;
    expect_row(c, "branches", "uuid", kMainBranch,
               {{"name", "Main Branch"},
                {"name_ar", "الفرع الرئيسي"},
                {"code", "MAIN"},
                {"address", null},
                {"phone", null},
                {"is_active", 1},
                {"is_deleted", 0},
                {"sync_status", "pending"},
                {"created_at", "2026-03-01T09:30:00"},
                {"updated_at", "2026-03-01T09:30:00"}});
    // Seeding adds no users and no term overrides. Those tables start empty.
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM users"), 0);
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM term_overrides"), 0);
}

TEST_F(CatalogSchemaFreshTest, DefaultUnitTypesFormSixFamilies) {
    testsupport::PinnedClock clock("2026-03-01T09:30:00");
    shop->init_db();
    auto c = db::get_connection();
    // rowid order is the order the seed inserted the rows, which must match kDefaultUnits row for
    // row. The ASSERT on size stops the test before the loop could index past either list.
    const db::Rows rows = c.query("SELECT * FROM unit_types ORDER BY rowid");
    ASSERT_EQ(rows.size(), kDefaultUnits.size());

    // The running state of the loop: family is the category being walked, family_base is the uuid
    // of its base row, and sort_order is the next expected sort value. All three reset when the
    // category changes. For example, Piece gets 0 and Box 1 within count, then Kilogram starts
    // weight again at 0.
    QString family;
    QString family_base;
    qint64 sort_order = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const db::Row& row = rows[i];
        const DefaultUnitRow& want = kDefaultUnits[i];
        SCOPED_TRACE(want.name_en.toStdString());
        if (want.category != family) {
            family = want.category;
            family_base.clear();
            sort_order = 0;
        }
        // Each family's base comes first, so family_base is already set when the non-base rows
        // after it are checked. The base row itself must then name its own uuid.
        if (want.is_base) family_base = row.text("uuid");

        EXPECT_EQ(row.text("category"), want.category);
        EXPECT_EQ(row.text("name_ar"), want.name_ar);
        EXPECT_EQ(row.text("name_en"), want.name_en);
        EXPECT_EQ(row.text("symbol"), want.symbol);
        EXPECT_EQ(row.integer("is_base"), want.is_base ? 1 : 0);
        EXPECT_DOUBLE_EQ(row.real("conversion_factor"), want.factor);
        EXPECT_EQ(row.integer("sort_order"), sort_order++);
        EXPECT_EQ(row.integer("is_deleted"), 0);
        EXPECT_TRUE(row.is_null("created_by"));
        EXPECT_EQ(row.text("created_at"), "2026-03-01T09:30:00");
        EXPECT_EQ(row.text("updated_at"), "2026-03-01T09:30:00");
        // 36 characters is the length of a uuid written in hyphenated text form.
        EXPECT_EQ(row.text("uuid").size(), 36);
        // A base names itself; the rest name their family's base; the custom
        // unit belongs to no family base and stores NULL, not "".
        if (family_base.isEmpty())
            EXPECT_TRUE(row.is_null("base_unit_uuid"));
        else
            EXPECT_EQ(row.text("base_unit_uuid"), family_base);
    }
    // The 29 distinct values show that every seeded row got its own uuid.
    EXPECT_EQ(count_rows(c, "SELECT COUNT(DISTINCT uuid) FROM unit_types"), 29);
}

// A second start writes no second seed and leaves the owner's edits alone.
TEST_F(CatalogSchemaTest, SecondStartKeepsOwnersEditsAndAddsNothing) {
    // The owner's edits before a restart: rename and deactivate the main branch, rename one unit,
    // soft-delete another, and add a wording override.
    db::transaction([](db::Conn& c) {
        c.exec("UPDATE branches SET name = 'Downtown', is_active = 0 WHERE uuid = ?",
               {kMainBranch});
        c.exec("UPDATE unit_types SET name_ar = 'حبة' WHERE name_en = 'Piece'");
        c.exec("UPDATE unit_types SET is_deleted = 1 WHERE name_en = 'Barrel'");
        c.exec(
            "INSERT INTO term_overrides (key, value_ar, value_en)"
            " VALUES ('pos.customer', 'ضيف', 'Guest')");
    });
    // A second init_db on a database that is already initialised and edited.
    shop->init_db();

    auto c = db::get_connection();
    expect_layouts(c);
    expect_indexes(c);
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM branches"), 1);
    expect_row(c, "branches", "uuid", kMainBranch,
               {{"name", "Downtown"}, {"is_active", 0}, {"code", "MAIN"}});
    // Still 29 rows. The soft-deleted Barrel still counts as present, so the seed adds no
    // replacement for it.
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM unit_types"), 29);
    expect_row(c, "unit_types", "name_en", "Piece", {{"name_ar", "حبة"}});
    expect_row(c, "unit_types", "name_en", "Barrel", {{"is_deleted", 1}});
    expect_row(c, "term_overrides", "key", "pos.customer",
               {{"value_ar", "ضيف"}, {"value_en", "Guest"}});
}

// --- upgrading older files --------------------------------------------------------

// A file from the first release: the original layouts, no unit catalogue, no
// term table, and a branch of the owner's but not the main one.
TEST_F(CatalogSchemaUpgradeTest, FirstReleaseFileGainsTheLaterColumnsWithDefaults) {
    // Builds five tables as a first-release file had them, with one row in each. No user_version
    // is set here, unlike the later-file test, which sets 5.
    db::transaction([](db::Conn& c) {
        c.exec_script(
            "CREATE TABLE branches (uuid TEXT PRIMARY KEY, name TEXT NOT NULL, name_ar TEXT,"
            " code TEXT UNIQUE NOT NULL, address TEXT, phone TEXT, is_active INTEGER DEFAULT 1,"
            " is_deleted INTEGER DEFAULT 0, sync_status TEXT DEFAULT 'pending',"
            " created_at TEXT, updated_at TEXT);"
            "CREATE TABLE categories (uuid TEXT PRIMARY KEY, name TEXT NOT NULL, name_ar TEXT,"
            " color TEXT DEFAULT '#4F7EFF', icon TEXT, is_deleted INTEGER DEFAULT 0,"
            " sync_status TEXT DEFAULT 'pending', created_at TEXT, updated_at TEXT);"
            "CREATE TABLE products (uuid TEXT PRIMARY KEY,"
            " category_uuid TEXT REFERENCES categories(uuid), supplier_uuid TEXT,"
            " name TEXT NOT NULL, name_ar TEXT, barcode TEXT UNIQUE, sku TEXT UNIQUE,"
            " price REAL NOT NULL DEFAULT 0, cost REAL NOT NULL DEFAULT 0,"
            " tax_rate REAL DEFAULT 0, image_path TEXT, low_stock_alert INTEGER DEFAULT 5,"
            " is_active INTEGER DEFAULT 1, is_deleted INTEGER DEFAULT 0,"
            " sync_status TEXT DEFAULT 'pending', created_at TEXT, updated_at TEXT);"
            "CREATE TABLE product_variants (uuid TEXT PRIMARY KEY,"
            " product_uuid TEXT NOT NULL REFERENCES products(uuid), name TEXT NOT NULL,"
            " name_ar TEXT, barcode TEXT, price_modifier REAL DEFAULT 0,"
            " cost_modifier REAL DEFAULT 0, is_deleted INTEGER DEFAULT 0, created_at TEXT,"
            " updated_at TEXT);"
            "CREATE TABLE audit_logs (uuid TEXT PRIMARY KEY, user_uuid TEXT, action TEXT,"
            " table_name TEXT, record_uuid TEXT, old_values TEXT, new_values TEXT,"
            " ip_address TEXT, created_at TEXT);"
            "INSERT INTO branches (uuid, name, name_ar, code, created_at, updated_at)"
            " VALUES ('b-north', 'North', 'الشمال', 'N1', '2023-01-01T08:00:00',"
            " '2023-01-01T08:00:00');"
            "INSERT INTO categories (uuid, name, name_ar) VALUES ('c-hot', 'Hot', 'ساخن');"
            "INSERT INTO products (uuid, category_uuid, name, name_ar, barcode, price, cost,"
            " low_stock_alert, created_at, updated_at) VALUES ('p-tea', 'c-hot', 'Tea', 'شاي',"
            " '6001', 2.5, 1.25, 3, '2023-01-02T08:00:00', '2023-01-02T08:00:00');"
            "INSERT INTO product_variants (uuid, product_uuid, name, name_ar, barcode,"
            " created_at) VALUES ('v-big', 'p-tea', 'Big', 'كبير', '6002',"
            " '2023-01-03T08:00:00');"
            "INSERT INTO audit_logs (uuid, action, table_name, created_at)"
            " VALUES ('a-1', 'login', 'users', '2023-01-04T08:00:00');");
    });

    // The upgrade must add the later columns, create the tables that are absent and seed what is
    // missing, all without touching the existing rows.
    shop->init_db();

    auto c = db::get_connection();
    // After the upgrade the file carries the current schema version.
    EXPECT_EQ(c.user_version(), db::SCHEMA_VERSION);
    expect_layouts(c);
    expect_indexes(c);

    const QVariant null;
    // The old values survive, and each appended column reads its declared default. updated_at
    // keeps its original text, so adding columns does not restamp existing rows.
    expect_row(c, "products", "uuid", "p-tea",
               {{"category_uuid", "c-hot"},
                {"name", "Tea"},
                {"name_ar", "شاي"},
                {"barcode", "6001"},
                {"price", 2.5},
                {"cost", 1.25},
                {"low_stock_alert", 3},
                {"updated_at", "2023-01-02T08:00:00"},
                {"base_unit", "قطعة"},
                {"has_units", 0},
                {"production_date", null},
                {"expiry_date", null},
                {"track_expiry", 0},
                {"has_variants", 0},
                {"stock_unit_uuid", null},
                {"sell_unit_uuid", null},
                {"sell_conversion", 1.0},
                {"print_to_kitchen", 0}});
    expect_row(c, "product_variants", "uuid", "v-big",
               {{"name_ar", "كبير"},
                {"barcode", "6002"},
                {"price", 0},
                {"cost", 0},
                {"sku", null},
                {"low_stock_alert", 5},
                {"sort_order", 0},
                {"is_active", 1}});
    expect_row(c, "audit_logs", "uuid", "a-1",
               {{"action", "login"},
                {"description", null},
                {"severity", "info"},
                {"branch_uuid", null},
                {"user_name", null}});

    // The owner's branch stays; the main branch joins it.
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM branches"), 2);
    expect_row(c, "branches", "uuid", "b-north", {{"name", "North"}, {"code", "N1"}});
    expect_row(c, "branches", "uuid", kMainBranch, {{"code", "MAIN"}});

    // The unit catalogue table did not exist in this file, so it is created and fully seeded. The
    // term table is created empty.
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM unit_types"), 29);
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM term_overrides"), 0);
}

// A file from a later build: products already carry the kitchen flag (so
// adding it again must be shrugged off), the owner keeps a unit catalogue of
// their own, and the shop has its own wording.
TEST_F(CatalogSchemaUpgradeTest, LaterFileKeepsItsColumnsCatalogueAndWording) {
    // products already has every column through print_to_kitchen, so the kitchen-flag migration's
    // column add meets an existing column and must pass over it.
    db::transaction([](db::Conn& c) {
        c.exec_script(
            "CREATE TABLE products (uuid TEXT PRIMARY KEY, category_uuid TEXT,"
            " supplier_uuid TEXT, name TEXT NOT NULL, name_ar TEXT, barcode TEXT UNIQUE,"
            " sku TEXT UNIQUE, price REAL NOT NULL DEFAULT 0, cost REAL NOT NULL DEFAULT 0,"
            " tax_rate REAL DEFAULT 0, image_path TEXT, low_stock_alert INTEGER DEFAULT 5,"
            " is_active INTEGER DEFAULT 1, is_deleted INTEGER DEFAULT 0,"
            " sync_status TEXT DEFAULT 'pending', created_at TEXT, updated_at TEXT,"
            " base_unit TEXT DEFAULT 'قطعة', has_units INTEGER DEFAULT 0,"
            " production_date TEXT, expiry_date TEXT, track_expiry INTEGER DEFAULT 0,"
            " has_variants INTEGER DEFAULT 0, stock_unit_uuid TEXT, sell_unit_uuid TEXT,"
            " sell_conversion REAL DEFAULT 1.0,"
            " print_to_kitchen INTEGER NOT NULL DEFAULT 0);"
            "CREATE TABLE unit_types (uuid TEXT PRIMARY KEY, name_ar TEXT NOT NULL,"
            " name_en TEXT, symbol TEXT, category TEXT NOT NULL DEFAULT 'count',"
            " base_unit_uuid TEXT, conversion_factor REAL NOT NULL DEFAULT 1.0,"
            " is_base INTEGER NOT NULL DEFAULT 0, is_deleted INTEGER NOT NULL DEFAULT 0,"
            " sort_order INTEGER NOT NULL DEFAULT 0, created_by TEXT, created_at TEXT,"
            " updated_at TEXT);"
            "CREATE TABLE term_overrides (key TEXT PRIMARY KEY, value_ar TEXT, value_en TEXT,"
            " updated_at TEXT);"
            "INSERT INTO products (uuid, name, name_ar, price, base_unit, has_units,"
            " expiry_date, track_expiry, sell_conversion, print_to_kitchen)"
            " VALUES ('p-cheese', 'Cheese', 'جبنة', 12, 'كيلو', 1, '2026-05-01', 1, 0.5, 1);"
            "INSERT INTO unit_types (uuid, name_ar, name_en, category, base_unit_uuid,"
            " is_base, sort_order) VALUES ('ut-grain', 'حبة', 'Grain', 'count', 'ut-grain',"
            " 1, 0);"
            "INSERT INTO unit_types (uuid, name_ar, category, is_deleted, sort_order)"
            " VALUES ('ut-old', 'صندوق', 'count', 1, 1);"
            "INSERT INTO term_overrides (key, value_ar, value_en)"
            " VALUES ('nav.inventory', 'المخزن', 'Store room');");
        // Marks the file with schema version 5, so init_db treats it as an older build.
        c.set_user_version(5);
    });

    shop->init_db();

    auto c = db::get_connection();
    // The columns that are still missing (warranty_months, is_service, sell_by_weight) are
    // appended after print_to_kitchen, which gives the same order as a fresh file.
    EXPECT_EQ(c.column_names("products"), kProductColumns);
    expect_row(c, "products", "uuid", "p-cheese",
               {{"price", 12},
                {"base_unit", "كيلو"},
                {"has_units", 1},
                {"expiry_date", "2026-05-01"},
                {"track_expiry", 1},
                {"sell_conversion", 0.5},
                {"print_to_kitchen", 1}});

    // Not re-seeded: the catalogue was not empty, even if one row is deleted.
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM unit_types"), 2);
    // The owner's own base unit keeps its name and base flag. No seeded base is added beside it.
    expect_row(c, "unit_types", "uuid", "ut-grain", {{"name_ar", "حبة"}, {"is_base", 1}});
    expect_row(c, "unit_types", "uuid", "ut-old", {{"is_deleted", 1}});

    // The shop's single override survives unchanged, and no default wording is inserted.
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM term_overrides"), 1);
    expect_row(c, "term_overrides", "key", "nav.inventory",
               {{"value_ar", "المخزن"}, {"value_en", "Store room"}});
}

// A unit catalogue table left empty (created but never filled) is filled.
TEST_F(CatalogSchemaUpgradeTest, EmptyUnitCatalogueIsFilled) {
    // Creates unit_types with the current layout but no rows. init_db must then seed it, because
    // only an empty catalogue is filled.
    db::transaction([](db::Conn& c) {
        c.exec_script(
            "CREATE TABLE unit_types (uuid TEXT PRIMARY KEY, name_ar TEXT NOT NULL,"
            " name_en TEXT, symbol TEXT, category TEXT NOT NULL DEFAULT 'count',"
            " base_unit_uuid TEXT, conversion_factor REAL NOT NULL DEFAULT 1.0,"
            " is_base INTEGER NOT NULL DEFAULT 0, is_deleted INTEGER NOT NULL DEFAULT 0,"
            " sort_order INTEGER NOT NULL DEFAULT 0, created_by TEXT, created_at TEXT,"
            " updated_at TEXT);");
    });
    shop->init_db();
    auto c = db::get_connection();
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM unit_types"), 29);
    // Five bases, one each for count, weight, length, volume and area. The custom unit has none.
    EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM unit_types WHERE is_base = 1"), 5);
}

// Shrugging off "column exists" must not hide a real failure.
TEST_F(CatalogSchemaUpgradeTest, KitchenFlagMigrationReportsAMissingTable) {
    // No init_db runs here, so the database has no products table. The kitchen-flag migration must
    // let that error through as a DbError and ignore only an existing column.
    auto c = db::get_connection();
    EXPECT_THROW(db::schema::migrate_kitchen_flag(c), DbError);
}
