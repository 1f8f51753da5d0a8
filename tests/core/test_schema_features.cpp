// Layout and upgrades of the optional features: till shortcuts, quantity
// discounts, printers and routing rules, batches, serials, repairs, dining
// tables, floors and kitchens, recipes, and the start-up answers for the
// business type and the theme.

#include "core/db/db.h"
#include "core/db/schema.h"
#include "support/test_shop.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace {

using testsupport::PinnedClock;

const QString kMainBranch = QStringLiteral("00000000-0000-0000-0000-000000000001");
// The time PinnedClock reports in the tests that pin it; migrated printers, floors and touched
// tables are expected to carry it in their created_at and updated_at stamps.
const QString kNow = QStringLiteral("2026-03-01T09:30:00");

// One text per column, in table order: "name TYPE [NOT NULL] [DEFAULT x] [PK]".
QStringList describe_columns(db::Conn& c, const QString& table) {
    QStringList out;
    const db::Rows rows = c.query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk"
                                                 " FROM pragma_table_info(?) ORDER BY cid"),
                                  {table});
    for (const db::Row& r : rows) {
        QString d = r.text("name") + QLatin1Char(' ') + r.text("type");
        if (r.integer("notnull")) d += QStringLiteral(" NOT NULL");
        // dflt_value holds the default as SQL text, so a string default keeps its quotes, e.g.
        // role gives "role TEXT NOT NULL DEFAULT 'other'".
        if (!r.is_null("dflt_value")) d += QStringLiteral(" DEFAULT ") + r.text("dflt_value");
        // pk is the column's position within the primary key, nonzero for every key column, so
        // each part of a composite key would be marked.
        if (r.integer("pk")) d += QStringLiteral(" PK");
        out << d;
    }
    return out;
}

// The table's foreign keys as "column->parent", sorted by column.
QStringList foreign_keys(db::Conn& c, const QString& table) {
    QStringList out;
    // Sorting by the child column makes the result independent of declaration order; only the
    // child column and parent table are compared, not the parent column.
    const db::Rows rows = c.query(QStringLiteral("SELECT \"from\", \"table\""
                                                 " FROM pragma_foreign_key_list(?)"
                                                 " ORDER BY \"from\""),
                                  {table});
    for (const db::Row& r : rows) out << r.text(0) + QStringLiteral("->") + r.text(1);
    return out;
}

// "table(col, col)" with " UNIQUE" and " PARTIAL" as they apply; empty when
// the index does not exist.
QString describe_index(db::Conn& c, const QString& index) {
    const auto owner = c.query_one(
        QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?"),
        {index});
    if (!owner) return QString();
    const QString table = owner->text(0);
    QStringList columns;
    // seqno is the column's position within the index key, so the text shows key order, e.g.
    // product_uuid before min_qty.
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {index}))
        columns << r.text(0);
    QString d = table + QLatin1Char('(') + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
    // The name filter picks this index's row among all indexes of the table; unique and partial
    // come back as 0 or 1.
    const auto flags = c.query_one(QStringLiteral("SELECT \"unique\", partial"
                                                  " FROM pragma_index_list(?) WHERE name = ?"),
                                   {table, index});
    if (flags && flags->integer(0)) d += QStringLiteral(" UNIQUE");
    if (flags && flags->integer(1)) d += QStringLiteral(" PARTIAL");
    return d;
}

// Every row of a query as "a|b|c", NULL written as "NULL".
QStringList rows_text(db::Conn& c, const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    for (const db::Row& row : c.query(sql, params)) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i)
            cells << (row.value(i).isNull() ? QStringLiteral("NULL") : row.text(i));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

qint64 count(db::Conn& c, const QString& sql, const QVariantList& params = {}) {
    // Returns the first column of the first row as a number; every caller passes a COUNT(*) query.
    return c.scalar(sql, params).toLongLong();
}

// The stored value of a setting, or "<absent>" when the key has no row.
QString setting(db::Conn& c, const QString& key) {
    // _has_setting is checked before reading so that an empty stored value, as in
    // OwnersEmptyThemeKept, stays distinct from a key with no row.
    return db::schema::_has_setting(c, key) ? db::schema::_get_setting(c, key)
                                            : QStringLiteral("<absent>");
}

// --- hand-built older databases ----------------------------------------------

// A database as an older build left it: only the original tables.
db::Conn older_database() {
    // Only create_base_tables runs here, so none of the feature migrations have touched this
    // database until a test calls init_db or a single migration.
    db::Conn c = db::get_connection();
    db::schema::create_base_tables(c);
    return c;
}

void add_branch(db::Conn& c, const QString& uuid, const QString& code) {
    // The branch code doubles as its name.
    c.exec(QStringLiteral("INSERT INTO branches (uuid, name, code) VALUES (?, ?, ?)"),
           {uuid, code, code});
}

void add_category(db::Conn& c, const QString& uuid, const QString& name) {
    c.exec(QStringLiteral("INSERT INTO categories (uuid, name) VALUES (?, ?)"), {uuid, name});
}

void add_product(db::Conn& c, const QString& uuid, const QString& category = QString()) {
    // The product's uuid is also used as its name, so tests can refer to products by one word.
    c.exec(QStringLiteral("INSERT INTO products (uuid, name, category_uuid) VALUES (?, ?, ?)"),
           {uuid, uuid, db::fk(category)});
}

// The printers table of the build that had a registry but no routing rules,
// with the kitchen flag on its products.
void add_registry_era_tables(db::Conn& c) {
    // The kitchen flag is added by hand and printers is created through migrate_printers, giving a
    // registry with no routing rules for migrate_printer_rules to derive from at the next start.
    c.exec_script(QStringLiteral(
        "ALTER TABLE products ADD COLUMN print_to_kitchen INTEGER NOT NULL DEFAULT 0"));
    db::schema::migrate_printers(c);
}

void add_printer(db::Conn& c, const QString& uuid, const QString& label, const QString& role,
                 int auto_print, int is_active, int sort_order) {
    // printer_name is derived from the label, e.g. "Counter" gives "Counter-spool", so tests can
    // tell the two columns apart.
    c.exec(
        QStringLiteral("INSERT INTO printers (uuid, label, printer_name, role, auto_print,"
                       " is_active, sort_order) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {uuid, label, label + QStringLiteral("-spool"), role, auto_print, is_active, sort_order});
}

// Rules with the fields the seeding decides, in insertion order.
QStringList rule_rows(db::Conn& c) {
    // Joining printers shows each rule's printer by label rather than by its uuid, which the
    // seeding generates; rows are only ever inserted here, so rowid order follows insertion order.
    return rows_text(
        c, QStringLiteral("SELECT r.label, p.label, r.layout, r.trigger_on, r.scope,"
                          " r.scope_mode, r.show_prices, r.show_totals, r.show_qty, r.copies,"
                          " r.skip_if_empty, r.auto_print, r.is_active, r.sort_order"
                          " FROM printer_rules r JOIN printers p ON p.uuid = r.printer_uuid"
                          " ORDER BY r.rowid"));
}

QStringList target_rows(db::Conn& c) {
    // Targets are shown with their rule's label, and ordered by rowid so the derived order is
    // checked too.
    return rows_text(
        c, QStringLiteral("SELECT r.label, t.ref_type, t.ref_uuid FROM printer_rule_targets t"
                          " JOIN printer_rules r ON r.uuid = t.rule_uuid ORDER BY t.rowid"));
}

QStringList printer_rows(db::Conn& c) {
    // Sorting by sort_order gives receipt, kitchen, report for the legacy cases, whose printers
    // get 0, 1 and 2.
    return rows_text(
        c, QStringLiteral("SELECT label, printer_name, role, is_default, auto_print, is_active,"
                          " sort_order, created_at, updated_at FROM printers"
                          " ORDER BY sort_order"));
}

// --- the layout of a fresh shop -------------------------------------------------

struct Layout {
    QString table;
    // Expected describe_columns output, in cid order.
    QStringList columns;
    // Expected foreign_keys output, sorted by child column.
    QStringList foreign_keys;
};

const std::vector<Layout> kLayouts = {
    {"product_shortcuts",
     {"uuid TEXT PK", "product_uuid TEXT", "branch_uuid TEXT", "sort_order INTEGER DEFAULT 0",
      "color TEXT", "created_at TEXT"},
     {"product_uuid->products"}},
    {"printers",
     {"uuid TEXT PK", "label TEXT NOT NULL", "printer_name TEXT NOT NULL",
      "role TEXT NOT NULL DEFAULT 'other'", "is_default INTEGER NOT NULL DEFAULT 0",
      "auto_print INTEGER NOT NULL DEFAULT 0", "is_active INTEGER NOT NULL DEFAULT 1",
      "sort_order INTEGER DEFAULT 0", "created_at TEXT", "updated_at TEXT"},
     {}},
    {"printer_rules",
     {"uuid TEXT PK", "printer_uuid TEXT NOT NULL", "label TEXT",
      "layout TEXT NOT NULL DEFAULT 'receipt'", "trigger_on TEXT NOT NULL DEFAULT 'sale'",
      "scope TEXT NOT NULL DEFAULT 'all'", "scope_mode TEXT NOT NULL DEFAULT 'include'",
      "show_prices INTEGER NOT NULL DEFAULT 1", "show_totals INTEGER NOT NULL DEFAULT 1",
      "show_qty INTEGER NOT NULL DEFAULT 1", "copies INTEGER NOT NULL DEFAULT 1",
      "skip_if_empty INTEGER NOT NULL DEFAULT 1", "auto_print INTEGER NOT NULL DEFAULT 1",
      "is_active INTEGER NOT NULL DEFAULT 1", "sort_order INTEGER DEFAULT 0", "created_at TEXT",
      "updated_at TEXT"},
     {"printer_uuid->printers"}},
    {"printer_rule_targets",
     {"uuid TEXT PK", "rule_uuid TEXT NOT NULL", "ref_type TEXT NOT NULL", "ref_uuid TEXT NOT NULL",
      "created_at TEXT"},
     {"rule_uuid->printer_rules"}},
    {"quantity_discounts",
     {"uuid TEXT PK", "product_uuid TEXT NOT NULL", "min_qty REAL NOT NULL",
      "discount_type TEXT NOT NULL DEFAULT 'pct'", "discount_pct REAL", "fixed_price REAL",
      "label TEXT", "is_active INTEGER NOT NULL DEFAULT 1", "created_at TEXT"},
     {"product_uuid->products"}},
    {"product_batches",
     {"uuid TEXT PK", "product_uuid TEXT NOT NULL", "branch_uuid TEXT NOT NULL",
      "batch_no TEXT DEFAULT ''", "expiry_date TEXT", "production_date TEXT",
      "quantity REAL NOT NULL DEFAULT 0", "cost REAL NOT NULL DEFAULT 0", "received_at TEXT",
      "notes TEXT DEFAULT ''", "is_deleted INTEGER NOT NULL DEFAULT 0", "created_at TEXT",
      "updated_at TEXT"},
     {"branch_uuid->branches", "product_uuid->products"}},
    {"sale_item_batches",
     {"uuid TEXT PK", "sale_item_uuid TEXT NOT NULL", "batch_uuid TEXT NOT NULL",
      "quantity REAL NOT NULL DEFAULT 0", "created_at TEXT"},
     {"batch_uuid->product_batches", "sale_item_uuid->sale_items"}},
    {"product_serials",
     {"uuid TEXT PK", "product_uuid TEXT NOT NULL", "branch_uuid TEXT NOT NULL",
      "serial TEXT NOT NULL", "status TEXT NOT NULL DEFAULT 'in_stock'",
      "cost REAL NOT NULL DEFAULT 0", "sold_at TEXT", "warranty_until TEXT",
      "notes TEXT DEFAULT ''", "is_deleted INTEGER NOT NULL DEFAULT 0", "created_at TEXT",
      "updated_at TEXT"},
     {"branch_uuid->branches", "product_uuid->products"}},
    {"sale_item_serials",
     {"uuid TEXT PK", "sale_item_uuid TEXT NOT NULL", "serial_uuid TEXT NOT NULL",
      "created_at TEXT"},
     {"sale_item_uuid->sale_items", "serial_uuid->product_serials"}},
    {"repair_jobs",
     {"uuid TEXT PK",
      "branch_uuid TEXT NOT NULL",
      "job_number TEXT NOT NULL",
      "customer_uuid TEXT",
      "customer_name TEXT DEFAULT ''",
      "customer_phone TEXT DEFAULT ''",
      "device TEXT DEFAULT ''",
      "device_serial TEXT DEFAULT ''",
      "reported_fault TEXT DEFAULT ''",
      "accessories TEXT DEFAULT ''",
      "condition_notes TEXT DEFAULT ''",
      "status TEXT NOT NULL DEFAULT 'received'",
      "quoted_amount REAL NOT NULL DEFAULT 0",
      "received_at TEXT",
      "promised_at TEXT",
      "delivered_at TEXT",
      "sale_uuid TEXT",
      "user_uuid TEXT",
      "notes TEXT DEFAULT ''",
      "is_deleted INTEGER NOT NULL DEFAULT 0",
      "created_at TEXT",
      "updated_at TEXT"},
     {"branch_uuid->branches", "customer_uuid->customers", "sale_uuid->sales"}},
    {"repair_job_items",
     {"uuid TEXT PK", "job_uuid TEXT NOT NULL", "product_uuid TEXT NOT NULL",
      "quantity REAL NOT NULL DEFAULT 1", "unit_price REAL NOT NULL DEFAULT 0", "created_at TEXT"},
     {"job_uuid->repair_jobs", "product_uuid->products"}},
    {"dining_tables",
     {"uuid TEXT PK", "branch_uuid TEXT NOT NULL", "name TEXT NOT NULL", "area TEXT DEFAULT ''",
      "seats INTEGER NOT NULL DEFAULT 4", "sort_order INTEGER DEFAULT 0",
      "is_active INTEGER NOT NULL DEFAULT 1", "is_deleted INTEGER NOT NULL DEFAULT 0",
      "created_at TEXT", "updated_at TEXT", "floor_uuid TEXT", "description TEXT DEFAULT ''"},
     {"branch_uuid->branches"}},
    {"open_orders",
     {"uuid TEXT PK", "branch_uuid TEXT NOT NULL", "table_uuid TEXT", "order_number TEXT NOT NULL",
      "status TEXT NOT NULL DEFAULT 'open'", "guests INTEGER NOT NULL DEFAULT 0",
      "customer_uuid TEXT", "opened_by TEXT", "opened_at TEXT", "closed_at TEXT", "sale_uuid TEXT",
      "notes TEXT DEFAULT ''", "is_deleted INTEGER NOT NULL DEFAULT 0", "created_at TEXT",
      "updated_at TEXT"},
     {"branch_uuid->branches", "customer_uuid->customers", "sale_uuid->sales",
      "table_uuid->dining_tables"}},
    {"open_order_items",
     {"uuid TEXT PK", "order_uuid TEXT NOT NULL", "product_uuid TEXT NOT NULL",
      "product_name TEXT DEFAULT ''", "quantity REAL NOT NULL DEFAULT 1",
      "unit_price REAL NOT NULL DEFAULT 0", "notes TEXT DEFAULT ''", "sent_at TEXT",
      "created_at TEXT", "sale_uuid TEXT"},
     {"order_uuid->open_orders", "product_uuid->products"}},
    {"recipe_items",
     {"uuid TEXT PK", "product_uuid TEXT NOT NULL", "ingredient_uuid TEXT NOT NULL",
      "quantity REAL NOT NULL DEFAULT 1", "notes TEXT DEFAULT ''", "created_at TEXT",
      "updated_at TEXT"},
     {"ingredient_uuid->products", "product_uuid->products"}},
    {"floors",
     {"uuid TEXT PK", "branch_uuid TEXT NOT NULL", "name TEXT NOT NULL",
      "description TEXT DEFAULT ''", "sort_order INTEGER DEFAULT 0",
      "is_deleted INTEGER NOT NULL DEFAULT 0", "created_at TEXT", "updated_at TEXT"},
     {"branch_uuid->branches"}},
    {"kitchens",
     {"uuid TEXT PK", "branch_uuid TEXT NOT NULL", "name TEXT NOT NULL",
      "description TEXT DEFAULT ''", "printer_uuid TEXT", "rule_uuid TEXT",
      "sort_order INTEGER DEFAULT 0", "is_active INTEGER NOT NULL DEFAULT 1",
      "is_deleted INTEGER NOT NULL DEFAULT 0", "created_at TEXT", "updated_at TEXT"},
     {"branch_uuid->branches", "printer_uuid->printers", "rule_uuid->printer_rules"}},
};

// Expected describe_index output. Only idx_serials_unique is partial;
// UniqueIndexesRefuseDuplicates shows that it stops blocking a number once its row is marked
// deleted, while idx_recipe_items_unique is unique over every row.
const std::vector<std::pair<QString, QString>> kIndexes = {
    {"idx_shortcuts_branch", "product_shortcuts(branch_uuid, sort_order)"},
    {"idx_rules_printer", "printer_rules(printer_uuid, is_active)"},
    {"idx_rule_targets", "printer_rule_targets(rule_uuid)"},
    {"idx_qty_disc_product", "quantity_discounts(product_uuid, min_qty)"},
    {"idx_batches_fefo", "product_batches(product_uuid, branch_uuid, expiry_date)"},
    {"idx_batches_expiry", "product_batches(expiry_date)"},
    {"idx_sale_item_batches_item", "sale_item_batches(sale_item_uuid)"},
    {"idx_sale_item_batches_batch", "sale_item_batches(batch_uuid)"},
    {"idx_serials_unique", "product_serials(serial) UNIQUE PARTIAL"},
    {"idx_serials_lookup", "product_serials(serial, status)"},
    {"idx_serials_product", "product_serials(product_uuid, branch_uuid, status)"},
    {"idx_sale_item_serials_item", "sale_item_serials(sale_item_uuid)"},
    {"idx_sale_item_serials_serial", "sale_item_serials(serial_uuid)"},
    {"idx_repairs_status", "repair_jobs(branch_uuid, status, received_at)"},
    {"idx_repairs_number", "repair_jobs(job_number)"},
    {"idx_repairs_phone", "repair_jobs(customer_phone)"},
    {"idx_repairs_serial", "repair_jobs(device_serial)"},
    {"idx_repair_items_job", "repair_job_items(job_uuid)"},
    {"idx_dining_tables_branch", "dining_tables(branch_uuid, is_deleted, sort_order)"},
    {"idx_open_orders_live", "open_orders(branch_uuid, status, table_uuid)"},
    {"idx_open_order_items_order", "open_order_items(order_uuid)"},
    {"idx_recipe_items_product", "recipe_items(product_uuid)"},
    {"idx_recipe_items_ingredient", "recipe_items(ingredient_uuid)"},
    {"idx_recipe_items_unique", "recipe_items(product_uuid, ingredient_uuid) UNIQUE"},
    {"idx_floors_branch", "floors(branch_uuid, is_deleted, sort_order)"},
    {"idx_kitchens_branch", "kitchens(branch_uuid, is_deleted, sort_order)"},
    {"idx_dining_tables_floor", "dining_tables(floor_uuid)"},
    {"idx_open_order_items_open", "open_order_items(order_uuid, sale_uuid)"},
};

}  // namespace

// Fixture whose shop is already initialised: its feature tables exist and its theme reads "paper"
// before any test body calls init_db.
class FeatureSchemaTest : public testsupport::ShopTest {};
// Fixture the tests fill themselves, usually through older_database, before calling shop->init_db.
class FeatureSchemaUpgradeTest : public testsupport::EmptyShopTest {};

// --- a fresh shop ----------------------------------------------------------------

TEST_F(FeatureSchemaTest, TablesHaveTheirColumnsAndKeys) {
    auto c = db::get_connection();
    for (const Layout& layout : kLayouts) {
        // Names the table in any failure below, since one loop checks them all.
        SCOPED_TRACE(layout.table.toStdString());
        EXPECT_EQ(describe_columns(c, layout.table), layout.columns);
        EXPECT_EQ(foreign_keys(c, layout.table), layout.foreign_keys);
    }
    // products is a base table with other columns too, so only the two feature columns are
    // checked, by containment rather than by position.
    const QStringList products = describe_columns(c, "products");
    EXPECT_TRUE(products.contains("warranty_months INTEGER DEFAULT 0"));
    EXPECT_TRUE(products.contains("is_service INTEGER DEFAULT 0"));
}

TEST_F(FeatureSchemaTest, IndexesCoverTheirColumns) {
    auto c = db::get_connection();
    for (const auto& [index, expected] : kIndexes) {
        SCOPED_TRACE(index.toStdString());
        // A missing index shows up here as an empty string against the expected text.
        EXPECT_EQ(describe_index(c, index), expected);
    }
}

// A new shop has nothing to carry over: no printers, rules or floors, no
// business type until the first-run setup answers it, and the paper theme.
// Starting again changes none of it.
TEST_F(FeatureSchemaTest, FreshShopStartsEmptyOnPaper) {
    // Start 1 checks the fixture as it comes; start 2 runs init_db again to show that a repeat
    // start adds no rows and writes no settings.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        if (start == 2) shop->init_db();
        auto c = db::get_connection();
        for (const char* table :
             {"product_shortcuts", "printers", "printer_rules", "printer_rule_targets",
              "quantity_discounts", "floors", "kitchens", "dining_tables"})
            EXPECT_EQ(
                count(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))),
                0)
                << table;
        // A new shop gets the paper theme, while TradingShop in kAnswerCases gets light.
        EXPECT_EQ(setting(c, "theme"), "paper");
        EXPECT_EQ(setting(c, "business_type"), "<absent>");
        EXPECT_EQ(setting(c, "profile_applied"), "<absent>");
    }
}

// The partial unique index lets a deleted unit's number be recorded again,
// and a recipe names each ingredient once.
TEST_F(FeatureSchemaTest, UniqueIndexesRefuseDuplicates) {
    auto c = db::get_connection();
    // Three products give the serial and the recipe lines valid product references.
    add_product(c, "phone");
    add_product(c, "bread");
    add_product(c, "sandwich");
    const QString add_serial = QStringLiteral(
        "INSERT INTO product_serials (uuid, product_uuid, branch_uuid, serial)"
        " VALUES (?, 'phone', ?, 'IMEI1')");
    c.exec(add_serial, {"s1", kMainBranch});
    // A second active row with the same serial is refused with DbError.
    EXPECT_THROW(c.exec(add_serial, {"s2", kMainBranch}), DbError);
    // Marking s1 deleted takes it out of the partial unique index, so the next insert of the same
    // serial succeeds.
    c.exec("UPDATE product_serials SET is_deleted = 1 WHERE uuid = 's1'");
    EXPECT_NO_THROW(c.exec(add_serial, {"s2", kMainBranch}));

    const QString add_line = QStringLiteral(
        "INSERT INTO recipe_items (uuid, product_uuid, ingredient_uuid) VALUES (?, ?, 'bread')");
    c.exec(add_line, {"r1", "sandwich"});
    // The same product and ingredient pair is refused, whatever the uuid.
    EXPECT_THROW(c.exec(add_line, {"r2", "sandwich"}), DbError);
    // The same ingredient under another product is accepted, since uniqueness covers the pair and
    // not the ingredient alone.
    EXPECT_NO_THROW(c.exec(add_line, {"r3", "phone"}));
}

// Migrations run inside init_db's one transaction: none may commit on its
// own, or a failed start would leave half an upgrade behind.
TEST_F(FeatureSchemaUpgradeTest, MigrationsLeaveTheTransactionToTheCaller) {
    using Migration = void (*)(db::Conn&);
    // Called in this order, so printer rules runs after printers and the kitchen flag it reads.
    const std::vector<std::pair<const char*, Migration>> migrations = {
        {"shortcuts", db::schema::migrate_add_shortcuts},
        {"printers", db::schema::migrate_printers},
        {"kitchen flag", db::schema::migrate_kitchen_flag},
        {"printer rules", db::schema::migrate_printer_rules},
        {"quantity discounts", db::schema::migrate_quantity_discounts},
        {"business profile", db::schema::migrate_business_profile},
        {"batches", db::schema::migrate_batches},
        {"serials", db::schema::migrate_serials},
        {"repairs", db::schema::migrate_repairs},
        {"tables", db::schema::migrate_tables},
        {"recipes", db::schema::migrate_recipes},
        {"dining layout", db::schema::migrate_dining_layout},
        {"house accounts", db::schema::migrate_house_accounts},
        {"default theme", db::schema::migrate_default_theme},
    };
    {
        // An older database with a product, which makes it a trading shop, and the legacy receipt
        // printer setting, so the migrations have data to write.
        auto c = older_database();
        add_product(c, "tea");
        db::schema::_put_setting(c, "printer_name", "POS-80");
    }
    auto c = db::get_connection();
    // The test opens the transaction itself; after each migration in_transaction must still hold,
    // which fails if a migration committed or rolled back on its own.
    c.begin_exclusive();
    for (const auto& [name, migrate] : migrations) {
        migrate(c);
        EXPECT_TRUE(c.in_transaction()) << name;
    }
    // One rule shows the migrations did write data: the POS-80 setting became a receipt printer,
    // and that printer got its rule.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM printer_rules"), 1);
    // Rolling back must remove everything: the checks below find no printers or floors tables and
    // none of the settings the migrations wrote.
    c.rollback();

    EXPECT_FALSE(c.table_exists("printers"));
    EXPECT_FALSE(c.table_exists("floors"));
    EXPECT_EQ(setting(c, "theme"), "<absent>");
    EXPECT_EQ(setting(c, "business_type"), "<absent>");
}

// --- printers from the single-printer settings ---------------------------------

namespace {

struct LegacyPrinterCase {
    // Used by PrintTo and as the generated test name.
    const char* name;
    // Written to the older database before the first start.
    std::vector<std::pair<QString, QString>> settings;
    QStringList printers;  // label|name|role|default|auto|active|order|created|updated
    QStringList rules;     // label|printer|layout|trigger|scope|mode|prices|totals|qty|...
};

// Lets gtest print a case by its name.
void PrintTo(const LegacyPrinterCase& c, std::ostream* os) { *os << c.name; }

// Label the seeding gives the receipt-role printer; the two below are for the kitchen and report
// roles.
const QString kReceiptLabel = QStringLiteral("طابعة الإيصالات");
const QString kKitchenLabel = QStringLiteral("طابعة المطبخ");
const QString kReportLabel = QStringLiteral("طابعة التقارير");

QString printer_line(const QString& label, const QString& name, const QString& role,
                     const QString& flags) {
    // flags holds is_default|auto_print|is_active|sort_order, e.g. "1|0|1|0" is the default
    // printer, printing manually, active, first; both stamps are kNow because the clock is pinned.
    return QStringList{label, name, role, flags, kNow, kNow}.join(QLatin1Char('|'));
}

QString rule_line(const QString& label, const QString& layout, const QString& scope,
                  const QString& prices_totals, const QString& auto_print) {
    // The label fills both the rule label and its printer label; prices_totals supplies
    // show_prices and show_totals, and the fixed fields are trigger sale, mode include, show_qty
    // 1, copies 1, skip_if_empty 1, is_active 1 and sort_order 0.
    return QStringList{label, label, layout, "sale",     scope, "include", prices_totals,
                       "1",   "1",   "1",    auto_print, "1",   "0"}
        .join(QLatin1Char('|'));
}

// The kitchen name is stored trimmed, and blank or whitespace-only names register no printer. Only
// the receipt printer is default, and the report printer gets no rule, so ReportNameOnly ends with
// one printer and no rules. NoNames yields nothing at all.
const std::vector<LegacyPrinterCase> kLegacyPrinterCases = {
    {"AllThreeNames",
     {{"printer_name", "POS-80"},
      {"printer_kitchen", "  Kitchen 58  "},
      {"printer_report", "HP LaserJet"}},
     {printer_line(kReceiptLabel, "POS-80", "receipt", "1|0|1|0"),
      printer_line(kKitchenLabel, "Kitchen 58", "kitchen", "0|1|1|1"),
      printer_line(kReportLabel, "HP LaserJet", "report", "0|0|1|2")},
     // The receipt printer did not print by itself; the kitchen did, and with
     // no product flagged for it, it takes every line.
     {rule_line(kReceiptLabel, "receipt", "all", "1|1", "0"),
      rule_line(kKitchenLabel, "prep", "all", "0|0", "1")}},
    {"ReceiptNameOnly",
     {{"printer_name", "POS-80"}, {"printer_kitchen", ""}, {"printer_report", "   "}},
     {printer_line(kReceiptLabel, "POS-80", "receipt", "1|0|1|0")},
     {rule_line(kReceiptLabel, "receipt", "all", "1|1", "0")}},
    {"ReportNameOnly",
     {{"printer_report", "HP LaserJet"}},
     {printer_line(kReportLabel, "HP LaserJet", "report", "0|0|1|2")},
     {}},
    {"NoNames", {{"printer_name", ""}}, {}, {}},
};

}  // namespace

class FeatureLegacyPrinterTest : public testsupport::EmptyShopTest,
                                 public ::testing::WithParamInterface<LegacyPrinterCase> {};

TEST_P(FeatureLegacyPrinterTest, OldSettingsBecomeRegisteredPrinters) {
    const LegacyPrinterCase& param = GetParam();
    // Pins the time so the seeded printers' created_at and updated_at equal kNow.
    PinnedClock clock(kNow);
    {
        auto c = older_database();
        for (const auto& [key, value] : param.settings) db::schema::_put_setting(c, key, value);
    }
    // The first start seeds printers and rules from the settings.
    shop->init_db();
    {
        auto c = db::get_connection();
        EXPECT_EQ(printer_rows(c), param.printers);
        EXPECT_EQ(rule_rows(c), param.rules);
        // The older database holds no products, so no rule gets category targets.
        EXPECT_EQ(target_rows(c), QStringList());
        // The old settings stay as they were: they are the registry's copy now.
        for (const auto& [key, value] : param.settings)
            EXPECT_EQ(setting(c, key), value) << key.toStdString();

        // Once the registry has rows, a changed setting is no longer a source
        // (while it is empty, the settings still are).
        if (!param.printers.isEmpty())
            db::schema::_put_setting(c, "printer_kitchen", "Bar printer");
    }
    // A second start leaves the printers and rules as they were: the seeding does not repeat, and
    // the changed kitchen name is not read again.
    shop->init_db();
    auto c = db::get_connection();
    EXPECT_EQ(printer_rows(c), param.printers);
    EXPECT_EQ(rule_rows(c), param.rules);
}

// The name generator gives each instance its case name, e.g.
// Settings/FeatureLegacyPrinterTest.OldSettingsBecomeRegisteredPrinters/AllThreeNames.
INSTANTIATE_TEST_SUITE_P(Settings, FeatureLegacyPrinterTest,
                         ::testing::ValuesIn(kLegacyPrinterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- routing rules derived from the registry -------------------------------------

// The registry of an older build: a manual receipt printer, a kitchen printer,
// a report printer, a removed kitchen printer and an "other" one. Grills and
// Sides hold products flagged for the kitchen; Drinks does not; a flagged
// product without a category adds nothing, nor does a deleted flagged one.
TEST_F(FeatureSchemaUpgradeTest, RulesAreDerivedFromActivePrinters) {
    {
        auto c = older_database();
        add_registry_era_tables(c);
        // The trailing numbers are auto_print, is_active and sort_order.
        add_printer(c, "p-counter", "Counter", "receipt", 0, 1, 0);
        add_printer(c, "p-grill", "Grill", "kitchen", 0, 1, 1);
        add_printer(c, "p-office", "Office", "report", 1, 1, 2);
        // Inactive, so it gets no rule even though it is a kitchen printer set to print by itself.
        add_printer(c, "p-old", "Old kitchen", "kitchen", 1, 0, 3);
        // Role "other", which gets no rule; nor does Office, whose role is report.
        add_printer(c, "p-bar", "Bar", "other", 1, 1, 4);
        for (const char* category : {"drinks", "grills", "sides", "desserts"})
            add_category(c, category, category);
        add_product(c, "kebab", "grills");
        add_product(c, "cola", "drinks");
        add_product(c, "fries", "sides");
        add_product(c, "steak", "grills");
        // Flagged for the kitchen but with no category, so it adds no target.
        add_product(c, "note", "");
        add_product(c, "old-cake", "desserts");
        c.exec(
            "UPDATE products SET print_to_kitchen = 1"
            " WHERE uuid IN ('kebab', 'fries', 'steak', 'note', 'old-cake')");
        // Deleted after being flagged, so desserts does not become a target.
        c.exec("UPDATE products SET is_deleted = 1 WHERE uuid = 'old-cake'");
    }
    // Counter keeps its printer's auto_print of 0. Grill prints by itself although its printer's
    // auto_print is 0, uses the prep layout without prices or totals, and is scoped to categories
    // because flagged products exist.
    const QStringList rules = {
        "Counter|Counter|receipt|sale|all|include|1|1|1|1|1|0|1|0",
        "Grill|Grill|prep|sale|categories|include|0|0|1|1|1|1|1|0",
    };
    // grills appears once although kebab and steak both sit in it; drinks is missing because cola
    // is not flagged.
    const QStringList targets = {"Grill|category|grills", "Grill|category|sides"};
    // The second start must neither add rules nor repeat targets.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        shop->init_db();
        auto c = db::get_connection();
        EXPECT_EQ(rule_rows(c), rules);
        EXPECT_EQ(target_rows(c), targets);
    }
}

// A shop that already routes with rules of its own keeps exactly those; and
// once it has had rules, removing them all is the owner's choice, which a
// later start does not undo.
TEST_F(FeatureSchemaTest, OwnersRulesAreNeverReplaced) {
    {
        auto c = db::get_connection();
        add_printer(c, "p-counter", "Counter", "receipt", 1, 1, 0);
        add_printer(c, "p-grill", "Grill", "kitchen", 1, 1, 1);
        // A rule the owner wrote, with two copies, before any start derived rules.
        c.exec(
            "INSERT INTO printer_rules (uuid, printer_uuid, label, copies)"
            " VALUES ('mine', 'p-counter', 'Two copies', 2)");
    }
    shop->init_db();
    {
        auto c = db::get_connection();
        // Only the owner's rule remains; the Grill printer gets no derived rule beside it.
        EXPECT_EQ(rows_text(c, "SELECT uuid, label, copies FROM printer_rules"),
                  QStringList{"mine|Two copies|2"});
        c.exec("DELETE FROM printer_rules");
    }
    shop->init_db();
    auto c = db::get_connection();
    // After the owner removes every rule, a later start derives none again.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM printer_rules"), 0);
}

// Printers registered after the first start, before any rule was written, get
// their rules at the next start, once.
TEST_F(FeatureSchemaTest, PrintersRegisteredLaterGetRulesOnce) {
    {
        auto c = db::get_connection();
        // Registered on a shop that has already started, with no rules yet.
        add_printer(c, "p-counter", "Counter", "receipt", 1, 1, 1);
    }
    shop->init_db();
    {
        auto c = db::get_connection();
        // The derived rule copies the printer's auto_print of 1 but has sort_order 0, not the
        // printer's 1.
        EXPECT_EQ(rule_rows(c),
                  QStringList{"Counter|Counter|receipt|sale|all|include|1|1|1|1|1|1|1|0"});
        c.exec("DELETE FROM printer_rules");
    }
    shop->init_db();
    auto c = db::get_connection();
    // Rules are derived once; emptying the table does not bring them back.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM printer_rules"), 0);
}

// --- quantity discounts -----------------------------------------------------------

// The first quantity_discounts knew only percentages; the upgrade adds the
// tier type and fixed price after the existing columns and keeps every tier.
TEST_F(FeatureSchemaUpgradeTest, OlderQuantityDiscountsGainTypeAndFixedPrice) {
    // The columns of the first quantity_discounts, in their original order.
    const QStringList old_columns = {"uuid",  "product_uuid", "min_qty",   "discount_pct",
                                     "label", "is_active",    "created_at"};
    {
        auto c = older_database();
        add_product(c, "tea");
        c.exec_script(
            "CREATE TABLE quantity_discounts ("
            " uuid TEXT PRIMARY KEY,"
            " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
            " min_qty REAL NOT NULL,"
            " discount_pct REAL,"
            " label TEXT,"
            " is_active INTEGER NOT NULL DEFAULT 1,"
            " created_at TEXT)");
        // Confirms the starting layout, so the checks below measure only what the upgrade adds.
        ASSERT_EQ(c.column_names("quantity_discounts"), old_columns);
        c.exec(
            "INSERT INTO quantity_discounts (uuid, product_uuid, min_qty, discount_pct, label)"
            " VALUES ('tier6', 'tea', 6, 10, 'Six or more')");
    }
    // The two new columns are appended after the existing ones, in this order.
    const QStringList upgraded_columns = old_columns + QStringList{"discount_type", "fixed_price"};
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        shop->init_db();
        auto c = db::get_connection();
        EXPECT_EQ(c.column_names("quantity_discounts"), upgraded_columns);
        // The existing tier reads as a percentage tier through the column default, with no fixed
        // price, and keeps its other values.
        EXPECT_EQ(rows_text(c,
                            "SELECT uuid, min_qty, discount_type, discount_pct, fixed_price,"
                            " label, is_active FROM quantity_discounts"),
                  QStringList{"tier6|6|pct|10|NULL|Six or more|1"});
        // The index is present after the upgrade, and the second start neither fails nor changes
        // it.
        EXPECT_EQ(describe_index(c, "idx_qty_disc_product"),
                  "quantity_discounts(product_uuid, min_qty)");
    }
}

// Products of an older build read as having no warranty and as stocked goods.
TEST_F(FeatureSchemaUpgradeTest, OlderProductsGainWarrantyAndServiceFlags) {
    {
        auto c = older_database();
        add_product(c, "charger");
    }
    shop->init_db();
    auto c = db::get_connection();
    // The existing row reads 0 for both new columns.
    EXPECT_EQ(rows_text(c, "SELECT warranty_months, is_service FROM products"), QStringList{"0|0"});
}

// --- floors from typed table areas -------------------------------------------

// Tables of the earlier layout, each with a typed area. The north branch has
// one area typed twice (once with a trailing blank), a spelling variant, blank
// and missing areas, and a deleted table on a terrace; the south branch uses
// the same area name as the north.
TEST_F(FeatureSchemaUpgradeTest, TypedAreasBecomeFloorsOnce) {
    // Pins the time so new floors and the tables moved onto them are stamped with kNow.
    PinnedClock clock(kNow);
    const QString first_floor = QStringLiteral("الدور الأول");
    const QString variant = QStringLiteral("الاول");
    {
        auto c = older_database();
        add_branch(c, "north", "N");
        add_branch(c, "south", "S");
        add_product(c, "tea");
        // Builds the dining tables and open orders without the later floor_uuid and sale_uuid
        // columns.
        db::schema::migrate_tables(c);  // the dining tables as they were before floors
        ASSERT_FALSE(c.has_column("dining_tables", "floor_uuid"));
        ASSERT_FALSE(c.has_column("open_order_items", "sale_uuid"));
        // Stamps start as "old", so a table the upgrade touches shows kNow and an untouched one
        // does not.
        const QString add_table = QStringLiteral(
            "INSERT INTO dining_tables (uuid, branch_uuid, name, area, sort_order, is_deleted,"
            " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'old', 'old')");
        // Fields are uuid, branch, name, area, sort_order and is_deleted.
        const std::vector<QVariantList> tables = {
            {"t1", "north", "1", first_floor, 1, 0}, {"t2", "north", "2", first_floor + " ", 2, 0},
            {"t3", "north", "3", variant, 3, 0},     {"t4", "north", "4", "", 4, 0},
            {"t5", "north", "5", "   ", 5, 0},       {"t6", "north", "6", "Terrace", 6, 1},
            {"t7", "north", "7", QVariant(), 7, 0},  {"t8", "south", "1", first_floor, 1, 0},
        };
        for (const QVariantList& table : tables) c.exec(add_table, table);
        // An open order with one line on t1 gives the sale_uuid column an existing row to fill.
        c.exec(
            "INSERT INTO open_orders (uuid, branch_uuid, table_uuid, order_number)"
            " VALUES ('o1', 'north', 't1', 'N-0301-001')");
        c.exec(
            "INSERT INTO open_order_items (uuid, order_uuid, product_uuid, product_name)"
            " VALUES ('line1', 'o1', 'tea', 'Tea')");
    }

    // North gets first_floor with sort_order 1 and variant with 2, t2's trailing blank being
    // merged into first_floor, and south gets its own first_floor. Terrace is missing because its
    // only table is deleted.
    const QStringList floors = {
        "north|" + first_floor + "||1|0|" + kNow,
        "north|" + variant + "||2|0|" + kNow,
        "south|" + first_floor + "||1|0|" + kNow,
    };
    const QString floors_sql = QStringLiteral(
        "SELECT branch_uuid, name, description, sort_order, is_deleted, created_at FROM floors"
        " ORDER BY branch_uuid, sort_order");
    // Each table with its floor's branch and name, description and stamp.
    const QString tables_sql = QStringLiteral(
        "SELECT t.uuid, f.branch_uuid, f.name, t.description, t.updated_at"
        " FROM dining_tables t LEFT JOIN floors f ON f.uuid = t.floor_uuid ORDER BY t.uuid");
    // Tables with an empty, whitespace-only or NULL area, and the deleted t6, get no floor and
    // keep the "old" stamp.
    const QStringList tables = {
        "t1|north|" + first_floor + "||" + kNow,
        "t2|north|" + first_floor + "||" + kNow,
        "t3|north|" + variant + "||" + kNow,
        "t4|NULL|NULL||old",
        "t5|NULL|NULL||old",
        "t6|NULL|NULL||old",
        "t7|NULL|NULL||old",
        "t8|south|" + first_floor + "||" + kNow,
    };

    shop->init_db();
    {
        auto c = db::get_connection();
        EXPECT_EQ(rows_text(c, floors_sql), floors);
        EXPECT_EQ(rows_text(c, tables_sql), tables);
        // Tables without a floor hold NULL, never an empty uuid.
        EXPECT_EQ(count(c, "SELECT COUNT(*) FROM dining_tables WHERE floor_uuid = ''"), 0);
        EXPECT_EQ(rows_text(c, "SELECT uuid, product_name, sale_uuid FROM open_order_items"),
                  QStringList{"line1|Tea|NULL"});
    }

    // A second start creates no more floors and moves no table.
    shop->init_db();
    {
        auto c = db::get_connection();
        EXPECT_EQ(rows_text(c, floors_sql), floors);
        EXPECT_EQ(rows_text(c, tables_sql), tables);

        // The owner takes table 3 off its floor and deletes the emptied floor.
        c.exec("UPDATE dining_tables SET floor_uuid = NULL WHERE uuid = 't3'");
        c.exec("UPDATE floors SET is_deleted = 1 WHERE name = ?", {variant});
    }
    shop->init_db();
    auto c = db::get_connection();
    // A third start neither recreates the deleted floor nor removes it: three rows, two live.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM floors"), 3);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM floors WHERE is_deleted = 0"), 2);
    // t3 stays off any floor although its typed area still names variant.
    EXPECT_EQ(rows_text(c, "SELECT floor_uuid FROM dining_tables WHERE uuid = 't3'"),
              QStringList{"NULL"});
}

// --- business type and theme answers ---------------------------------------------

namespace {

struct AnswerCase {
    const char* name;
    // Decides whether the database counts as trading when init_db runs.
    bool trading;                                       // the older database holds a product
    std::vector<std::pair<QString, QString>> settings;  // the owner's earlier choices
    // Expected setting() result after each start, "<absent>" meaning no row; the same holds for
    // the two fields below.
    QString business_type;
    QString profile_applied;
    QString theme;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Each case is checked after each of two starts, so a value written at the first start must
// survive the second.
const std::vector<AnswerCase> kAnswerCases = {
    // Trading before profiles and themes existed: a general shop, already set
    // up, in the look its staff know.
    {"TradingShop", true, {}, "general", "1", "light"},
    // Nothing to carry over: the first-run setup asks the type; paper look.
    {"FreshInstall", false, {}, "<absent>", "<absent>", "paper"},
    {"OwnersChoicesKept",
     true,
     {{"business_type", "restaurant"}, {"profile_applied", "1"}, {"theme", "dark"}},
     "restaurant",
     "1",
     "dark"},
    // An empty theme is still a stored choice (it reads as light).
    {"OwnersEmptyThemeKept", true, {{"theme", ""}}, "general", "1", ""},
    // A type stored without the applied mark is left for the owner to finish.
    {"TypeWithoutAppliedMarkKept",
     true,
     {{"business_type", "pharmacy"}},
     "pharmacy",
     "<absent>",
     "light"},
};

}  // namespace

class FeatureAnswerTest : public testsupport::EmptyShopTest,
                          public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(FeatureAnswerTest, TypeAndThemeAreAnsweredOnlyWhenAbsent) {
    const AnswerCase& param = GetParam();
    {
        auto c = older_database();
        // The one product is what makes the older database a trading shop.
        if (param.trading) add_product(c, "tea");
        for (const auto& [key, value] : param.settings) db::schema::_put_setting(c, key, value);
    }
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        // Both starts must give the same three answers.
        shop->init_db();
        auto c = db::get_connection();
        EXPECT_EQ(setting(c, "business_type"), param.business_type);
        EXPECT_EQ(setting(c, "profile_applied"), param.profile_applied);
        EXPECT_EQ(setting(c, "theme"), param.theme);
        // Answering the type never switches a capability.
        EXPECT_EQ(count(c, "SELECT COUNT(*) FROM settings WHERE key LIKE 'cap\\_%' ESCAPE '\\'"),
                  0);
    }
}

// Named instances, e.g.
// Starts/FeatureAnswerTest.TypeAndThemeAreAnsweredOnlyWhenAbsent/FreshInstall.
INSTANTIATE_TEST_SUITE_P(Starts, FeatureAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The theme is decided at the very first start; a shop that starts trading
// later keeps it, while its type is answered as soon as it trades (unless the
// first-run setup answered it first).
TEST_F(FeatureSchemaTest, ThemeIsDecidedAtTheFirstStartOnly) {
    {
        auto c = db::get_connection();
        // The fixture's first start has already chosen paper, and the shop has no type yet.
        EXPECT_EQ(setting(c, "theme"), "paper");
        // The shop starts trading only after the first start.
        add_product(c, "tea");
    }
    shop->init_db();
    auto c = db::get_connection();
    // The theme stays paper rather than the light a shop trading at the first start gets.
    EXPECT_EQ(setting(c, "theme"), "paper");
    // Trading now answers the type as general and sets the applied mark.
    EXPECT_EQ(setting(c, "business_type"), "general");
    EXPECT_EQ(setting(c, "profile_applied"), "1");
}
