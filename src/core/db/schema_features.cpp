// Optional features and their migrations: till shortcuts, quantity discounts,
// the printer registry and its routing rules, batches, serial numbers, repair
// jobs, dining tables with their floors, orders and kitchens, recipes, and the
// start-up answers for the business type and the theme.
//
// Every function here runs on init_db's connection (schema.h: a read-only walk
// first, the one exclusive transaction when something is missing) and never
// begins, commits or rolls back by itself. Each step is safe to repeat at every
// start: tables and indexes use IF NOT EXISTS, columns are added only when
// missing, and rows or settings are written only where nothing of the owner's
// is in the way.

#include "core/db/schema.h"

#include <QHash>

namespace db::schema {

namespace {

// Set once the routing rules have been derived from the printers (or once the
// shop is seen to hold rules of its own). Rules are deleted for real, so an
// empty rules table alone cannot tell a shop that never had rules from one
// whose owner removed them all; without this mark the next start would bring
// back tickets the owner switched off.
const QString kRulesSeededKey = QStringLiteral("printer_rules_seeded");

// One registration made from a setting of the single-printer era.
struct LegacyPrinter {
    const char* setting;
    const char* label;
    const char* role;
    int is_default;
    int auto_print;
    int sort_order;
};

const LegacyPrinter kLegacyPrinters[] = {
    {"printer_name", "طابعة الإيصالات", "receipt", 1, 0, 0},
    {"printer_kitchen", "طابعة المطبخ", "kitchen", 0, 1, 1},
    {"printer_report", "طابعة التقارير", "report", 0, 0, 2},
};

// Categories of the products that the old per-product flag sent to the
// kitchen, each once, in the order their first flagged product was added.
// Deleted products no longer sell, so their flag does not route a category.
QStringList kitchen_flagged_categories(Conn& c) {
    QStringList categories;
    if (!c.has_column(QStringLiteral("products"), QStringLiteral("print_to_kitchen")))
        return categories;
    const Rows rows =
        c.query(QStringLiteral("SELECT category_uuid FROM products"
                               " WHERE print_to_kitchen = 1 AND COALESCE(is_deleted, 0) = 0"
                               "   AND category_uuid IS NOT NULL AND category_uuid <> ''"
                               " GROUP BY category_uuid ORDER BY MIN(rowid)"));
    for (const Row& row : rows) categories << row.text(0);
    return categories;
}

struct SeedRule {
    QString printer_uuid;
    QString label;
    QString layout;
    QString scope;
    bool show_prices = true;
    bool show_totals = true;
    bool auto_print = true;
    QStringList category_targets;
};

void insert_seed_rule(Conn& c, const SeedRule& rule, const QString& now) {
    const QString uuid = new_uuid();
    c.exec(QStringLiteral(
               "INSERT INTO printer_rules (uuid, printer_uuid, label, layout, trigger_on, scope,"
               " scope_mode, show_prices, show_totals, show_qty, copies, skip_if_empty,"
               " auto_print, is_active, sort_order, created_at, updated_at)"
               " VALUES (?, ?, ?, ?, 'sale', ?, 'include', ?, ?, 1, 1, 1, ?, 1, 0, ?, ?)"),
           {uuid, rule.printer_uuid, rule.label, rule.layout, rule.scope, rule.show_prices ? 1 : 0,
            rule.show_totals ? 1 : 0, rule.auto_print ? 1 : 0, now, now});
    for (const QString& category : rule.category_targets) {
        c.exec(
            QStringLiteral("INSERT INTO printer_rule_targets (uuid, rule_uuid, ref_type, ref_uuid,"
                           " created_at) VALUES (?, ?, 'category', ?, ?)"),
            {new_uuid(), uuid, category, now});
    }
}

// One rule for each active receipt and kitchen printer, in listing order.
// Returns how many rules were written.
int derive_rules_from_printers(Conn& c) {
    const Rows printers = c.query(
        QStringLiteral("SELECT uuid, label, role, auto_print FROM printers WHERE is_active = 1"
                       " ORDER BY sort_order, label, rowid"));
    const QString now = now_iso();
    bool categories_read = false;
    QStringList kitchen_categories;
    int written = 0;
    for (const Row& printer : printers) {
        const QString role = printer.text("role");
        SeedRule rule;
        rule.printer_uuid = printer.text("uuid");
        rule.label = printer.text("label");
        if (role == QLatin1String("kitchen")) {
            if (!categories_read) {
                kitchen_categories = kitchen_flagged_categories(c);
                categories_read = true;
            }
            rule.layout = QStringLiteral("prep");
            rule.show_prices = false;
            rule.show_totals = false;
            rule.auto_print = true;
            rule.scope =
                kitchen_categories.isEmpty() ? QStringLiteral("all") : QStringLiteral("categories");
            rule.category_targets = kitchen_categories;
        } else if (role == QLatin1String("receipt")) {
            rule.layout = QStringLiteral("receipt");
            rule.scope = QStringLiteral("all");
            rule.auto_print = printer.flag("auto_print");
        } else {
            continue;  // report and other printers print only when asked
        }
        insert_seed_rule(c, rule, now);
        ++written;
    }
    return written;
}

// The branch's floor (not deleted) named exactly `name`, else a new one placed
// after every floor the branch has had.
QString floor_for_area(Conn& c, const QString& branch_uuid, const QString& name,
                       const QString& now) {
    const QVariant existing =
        c.scalar(QStringLiteral("SELECT uuid FROM floors"
                                " WHERE branch_uuid = ? AND name = ? AND is_deleted = 0"
                                " ORDER BY sort_order, rowid LIMIT 1"),
                 {branch_uuid, name});
    if (existing.isValid() && !existing.toString().isEmpty()) return existing.toString();

    const qint64 last = c.scalar(QStringLiteral("SELECT COALESCE(MAX(sort_order), 0) FROM floors"
                                                " WHERE branch_uuid = ?"),
                                 {branch_uuid})
                            .toLongLong();
    const QString uuid = new_uuid();
    c.exec(QStringLiteral("INSERT INTO floors (uuid, branch_uuid, name, description, sort_order,"
                          " is_deleted, created_at, updated_at) VALUES (?, ?, ?, '', ?, 0, ?, ?)"),
           {uuid, branch_uuid, name, last + 1, now, now});
    return uuid;
}

// Earlier layouts kept a free-text area on each table. Every distinct area
// (trimmed, per branch) becomes a floor and its tables move onto it; spellings
// that differ stay different floors. Floors are made in the order their first
// table is listed.
void adopt_areas_as_floors(Conn& c) {
    const Rows tables =
        c.query(QStringLiteral("SELECT uuid, branch_uuid, area FROM dining_tables"
                               " WHERE is_deleted = 0 AND (floor_uuid IS NULL OR floor_uuid = '')"
                               "   AND area IS NOT NULL"
                               " ORDER BY branch_uuid, sort_order, rowid"));
    const QString now = now_iso();
    QHash<QString, QString> floor_of;  // branch + '\n' + area → floor uuid
    for (const Row& table : tables) {
        const QString area = table.text("area").trimmed();
        if (area.isEmpty()) continue;
        const QString branch = table.text("branch_uuid");
        const QString key = branch + QLatin1Char('\n') + area;
        auto found = floor_of.find(key);
        if (found == floor_of.end())
            found = floor_of.insert(key, floor_for_area(c, branch, area, now));
        c.exec(QStringLiteral(
                   "UPDATE dining_tables SET floor_uuid = ?, updated_at = ? WHERE uuid = ?"),
               {found.value(), now, table.text("uuid")});
    }
}

}  // namespace

// 4: one-tap product buttons on the till, per branch.
void migrate_add_shortcuts(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS product_shortcuts ("
                       " uuid TEXT PRIMARY KEY,"
                       " product_uuid TEXT REFERENCES products(uuid),"
                       " branch_uuid TEXT,"
                       " sort_order INTEGER DEFAULT 0,"
                       " color TEXT,"
                       " created_at TEXT);"
                       "CREATE INDEX IF NOT EXISTS idx_shortcuts_branch"
                       " ON product_shortcuts(branch_uuid, sort_order);"));
}

// 11: the printer registry. A shop from the single-printer era gets one
// registration per printer name it had configured, the first time the
// registry is empty; once a printer exists the old settings are only a copy.
void migrate_printers(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS printers ("
                       " uuid TEXT PRIMARY KEY,"
                       " label TEXT NOT NULL,"
                       " printer_name TEXT NOT NULL,"
                       " role TEXT NOT NULL DEFAULT 'other',"
                       " is_default INTEGER NOT NULL DEFAULT 0,"
                       " auto_print INTEGER NOT NULL DEFAULT 0,"
                       " is_active INTEGER NOT NULL DEFAULT 1,"
                       " sort_order INTEGER DEFAULT 0,"
                       " created_at TEXT,"
                       " updated_at TEXT)"));

    if (!_table_is_empty(c, QStringLiteral("printers"))) return;
    const QString now = now_iso();
    for (const LegacyPrinter& legacy : kLegacyPrinters) {
        const QString name = _get_setting(c, QString::fromLatin1(legacy.setting)).trimmed();
        if (name.isEmpty()) continue;
        c.exec(QStringLiteral("INSERT INTO printers (uuid, label, printer_name, role, is_default,"
                              " auto_print, is_active, sort_order, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"),
               {new_uuid(), QString::fromUtf8(legacy.label), name, QString::fromLatin1(legacy.role),
                legacy.is_default, legacy.auto_print, legacy.sort_order, now, now});
    }
}

// 13: routing rules. A shop that has never had a rule gets one per active
// receipt and kitchen printer, which prints what the single-printer era
// printed: the kitchen takes the categories of the products flagged for it.
// Until it has written a rule the derivation is tried again at every start,
// so printers registered before any rule exists get their rules at the next
// start; after that an empty rules table is the owner's doing and stays so.
void migrate_printer_rules(Conn& c) {
    c.exec_script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS printer_rules ("
        " uuid TEXT PRIMARY KEY,"
        " printer_uuid TEXT NOT NULL REFERENCES printers(uuid),"
        " label TEXT,"
        " layout TEXT NOT NULL DEFAULT 'receipt',"
        " trigger_on TEXT NOT NULL DEFAULT 'sale',"
        " scope TEXT NOT NULL DEFAULT 'all',"
        " scope_mode TEXT NOT NULL DEFAULT 'include',"
        " show_prices INTEGER NOT NULL DEFAULT 1,"
        " show_totals INTEGER NOT NULL DEFAULT 1,"
        " show_qty INTEGER NOT NULL DEFAULT 1,"
        " copies INTEGER NOT NULL DEFAULT 1,"
        " skip_if_empty INTEGER NOT NULL DEFAULT 1,"
        " auto_print INTEGER NOT NULL DEFAULT 1,"
        " is_active INTEGER NOT NULL DEFAULT 1,"
        " sort_order INTEGER DEFAULT 0,"
        " created_at TEXT,"
        " updated_at TEXT);"
        "CREATE TABLE IF NOT EXISTS printer_rule_targets ("
        " uuid TEXT PRIMARY KEY,"
        " rule_uuid TEXT NOT NULL REFERENCES printer_rules(uuid),"
        " ref_type TEXT NOT NULL,"
        " ref_uuid TEXT NOT NULL,"
        " created_at TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_rules_printer ON printer_rules(printer_uuid, is_active);"
        "CREATE INDEX IF NOT EXISTS idx_rule_targets ON printer_rule_targets(rule_uuid);"));

    const bool seeded_before = _has_setting(c, kRulesSeededKey);
    if (!_table_is_empty(c, QStringLiteral("printer_rules"))) {
        if (!seeded_before) _put_setting(c, kRulesSeededKey, QStringLiteral("1"));
        return;
    }
    if (seeded_before) return;  // the owner removed every rule; that choice stands
    if (derive_rules_from_printers(c) > 0) _put_setting(c, kRulesSeededKey, QStringLiteral("1"));
}

// 14: quantity tiers per product. The first copies of the table knew only
// percentages; fixed unit prices came later.
void migrate_quantity_discounts(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS quantity_discounts ("
                       " uuid TEXT PRIMARY KEY,"
                       " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
                       " min_qty REAL NOT NULL,"
                       " discount_type TEXT NOT NULL DEFAULT 'pct',"
                       " discount_pct REAL,"
                       " fixed_price REAL,"
                       " label TEXT,"
                       " is_active INTEGER NOT NULL DEFAULT 1,"
                       " created_at TEXT)"));
    c.add_column_if_missing(QStringLiteral("quantity_discounts"), QStringLiteral("discount_type"),
                            QStringLiteral("TEXT DEFAULT 'pct'"));
    c.add_column_if_missing(QStringLiteral("quantity_discounts"), QStringLiteral("fixed_price"),
                            QStringLiteral("REAL"));
    c.exec_script(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_qty_disc_product"
                       " ON quantity_discounts(product_uuid, min_qty);"));
}

// 16: a shop that was trading before business types existed is a general
// shop whose set-up is done; its capabilities stay exactly as they are.
// A fresh install is left unanswered for the first-run setup.
void migrate_business_profile(Conn& c) {
    const QString type_key = QStringLiteral("business_type");
    const QString applied_key = QStringLiteral("profile_applied");
    if (_has_setting(c, type_key) || !_has_a_shop(c)) return;
    _put_setting(c, type_key, QStringLiteral("general"));
    if (!_has_setting(c, applied_key)) _put_setting(c, applied_key, QStringLiteral("1"));
}

// 18: lots with their expiry dates, and which lots each sale line drew from.
void migrate_batches(Conn& c) {
    c.exec_script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS product_batches ("
        " uuid TEXT PRIMARY KEY,"
        " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
        " branch_uuid TEXT NOT NULL REFERENCES branches(uuid),"
        " batch_no TEXT DEFAULT '',"
        " expiry_date TEXT,"
        " production_date TEXT,"
        " quantity REAL NOT NULL DEFAULT 0,"
        " cost REAL NOT NULL DEFAULT 0,"
        " received_at TEXT,"
        " notes TEXT DEFAULT '',"
        " is_deleted INTEGER NOT NULL DEFAULT 0,"
        " created_at TEXT,"
        " updated_at TEXT);"
        "CREATE TABLE IF NOT EXISTS sale_item_batches ("
        " uuid TEXT PRIMARY KEY,"
        " sale_item_uuid TEXT NOT NULL REFERENCES sale_items(uuid),"
        " batch_uuid TEXT NOT NULL REFERENCES product_batches(uuid),"
        " quantity REAL NOT NULL DEFAULT 0,"
        " created_at TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_batches_fefo"
        " ON product_batches(product_uuid, branch_uuid, expiry_date);"
        "CREATE INDEX IF NOT EXISTS idx_batches_expiry ON product_batches(expiry_date);"
        "CREATE INDEX IF NOT EXISTS idx_sale_item_batches_item"
        " ON sale_item_batches(sale_item_uuid);"
        "CREATE INDEX IF NOT EXISTS idx_sale_item_batches_batch"
        " ON sale_item_batches(batch_uuid);"));
}

// 19: single units identified by their serial number, the sale lines that
// sold them, and the product's warranty length. A number may be reused only
// once the unit that carried it has been deleted.
void migrate_serials(Conn& c) {
    c.exec_script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS product_serials ("
        " uuid TEXT PRIMARY KEY,"
        " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
        " branch_uuid TEXT NOT NULL REFERENCES branches(uuid),"
        " serial TEXT NOT NULL,"
        " status TEXT NOT NULL DEFAULT 'in_stock',"
        " cost REAL NOT NULL DEFAULT 0,"
        " sold_at TEXT,"
        " warranty_until TEXT,"
        " notes TEXT DEFAULT '',"
        " is_deleted INTEGER NOT NULL DEFAULT 0,"
        " created_at TEXT,"
        " updated_at TEXT);"
        "CREATE TABLE IF NOT EXISTS sale_item_serials ("
        " uuid TEXT PRIMARY KEY,"
        " sale_item_uuid TEXT NOT NULL REFERENCES sale_items(uuid),"
        " serial_uuid TEXT NOT NULL REFERENCES product_serials(uuid),"
        " created_at TEXT);"
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_serials_unique"
        " ON product_serials(serial) WHERE is_deleted = 0;"
        "CREATE INDEX IF NOT EXISTS idx_serials_lookup ON product_serials(serial, status);"
        "CREATE INDEX IF NOT EXISTS idx_serials_product"
        " ON product_serials(product_uuid, branch_uuid, status);"
        "CREATE INDEX IF NOT EXISTS idx_sale_item_serials_item"
        " ON sale_item_serials(sale_item_uuid);"
        "CREATE INDEX IF NOT EXISTS idx_sale_item_serials_serial"
        " ON sale_item_serials(serial_uuid);"));
    c.add_column_if_missing(QStringLiteral("products"), QStringLiteral("warranty_months"),
                            QStringLiteral("INTEGER DEFAULT 0"));
}

// 20: devices left for repair and the parts and labour put on them. Labour
// is a product marked as a service, which has no stock.
void migrate_repairs(Conn& c) {
    c.add_column_if_missing(QStringLiteral("products"), QStringLiteral("is_service"),
                            QStringLiteral("INTEGER DEFAULT 0"));
    c.exec_script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS repair_jobs ("
        " uuid TEXT PRIMARY KEY,"
        " branch_uuid TEXT NOT NULL REFERENCES branches(uuid),"
        " job_number TEXT NOT NULL,"
        " customer_uuid TEXT REFERENCES customers(uuid),"
        " customer_name TEXT DEFAULT '',"
        " customer_phone TEXT DEFAULT '',"
        " device TEXT DEFAULT '',"
        " device_serial TEXT DEFAULT '',"
        " reported_fault TEXT DEFAULT '',"
        " accessories TEXT DEFAULT '',"
        " condition_notes TEXT DEFAULT '',"
        " status TEXT NOT NULL DEFAULT 'received',"
        " quoted_amount REAL NOT NULL DEFAULT 0,"
        " received_at TEXT,"
        " promised_at TEXT,"
        " delivered_at TEXT,"
        " sale_uuid TEXT REFERENCES sales(uuid),"
        " user_uuid TEXT,"
        " notes TEXT DEFAULT '',"
        " is_deleted INTEGER NOT NULL DEFAULT 0,"
        " created_at TEXT,"
        " updated_at TEXT);"
        "CREATE TABLE IF NOT EXISTS repair_job_items ("
        " uuid TEXT PRIMARY KEY,"
        " job_uuid TEXT NOT NULL REFERENCES repair_jobs(uuid),"
        " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
        " quantity REAL NOT NULL DEFAULT 1,"
        " unit_price REAL NOT NULL DEFAULT 0,"
        " created_at TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_repairs_status"
        " ON repair_jobs(branch_uuid, status, received_at);"
        "CREATE INDEX IF NOT EXISTS idx_repairs_number ON repair_jobs(job_number);"
        "CREATE INDEX IF NOT EXISTS idx_repairs_phone ON repair_jobs(customer_phone);"
        "CREATE INDEX IF NOT EXISTS idx_repairs_serial ON repair_jobs(device_serial);"
        "CREATE INDEX IF NOT EXISTS idx_repair_items_job ON repair_job_items(job_uuid);"));
}

// 21: the dining room's tables and the orders that stand on them. Floors and
// descriptions of tables, and the invoice of each order line, came later.
void migrate_tables(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS dining_tables ("
                       " uuid TEXT PRIMARY KEY,"
                       " branch_uuid TEXT NOT NULL REFERENCES branches(uuid),"
                       " name TEXT NOT NULL,"
                       " area TEXT DEFAULT '',"
                       " seats INTEGER NOT NULL DEFAULT 4,"
                       " sort_order INTEGER DEFAULT 0,"
                       " is_active INTEGER NOT NULL DEFAULT 1,"
                       " is_deleted INTEGER NOT NULL DEFAULT 0,"
                       " created_at TEXT,"
                       " updated_at TEXT);"
                       "CREATE TABLE IF NOT EXISTS open_orders ("
                       " uuid TEXT PRIMARY KEY,"
                       " branch_uuid TEXT NOT NULL REFERENCES branches(uuid),"
                       " table_uuid TEXT REFERENCES dining_tables(uuid),"
                       " order_number TEXT NOT NULL,"
                       " status TEXT NOT NULL DEFAULT 'open',"
                       " guests INTEGER NOT NULL DEFAULT 0,"
                       " customer_uuid TEXT REFERENCES customers(uuid),"
                       " opened_by TEXT,"
                       " opened_at TEXT,"
                       " closed_at TEXT,"
                       " sale_uuid TEXT REFERENCES sales(uuid),"
                       " notes TEXT DEFAULT '',"
                       " is_deleted INTEGER NOT NULL DEFAULT 0,"
                       " created_at TEXT,"
                       " updated_at TEXT);"
                       "CREATE TABLE IF NOT EXISTS open_order_items ("
                       " uuid TEXT PRIMARY KEY,"
                       " order_uuid TEXT NOT NULL REFERENCES open_orders(uuid),"
                       " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
                       " product_name TEXT DEFAULT '',"
                       " quantity REAL NOT NULL DEFAULT 1,"
                       " unit_price REAL NOT NULL DEFAULT 0,"
                       " notes TEXT DEFAULT '',"
                       " sent_at TEXT,"
                       " created_at TEXT);"
                       "CREATE INDEX IF NOT EXISTS idx_dining_tables_branch"
                       " ON dining_tables(branch_uuid, is_deleted, sort_order);"
                       "CREATE INDEX IF NOT EXISTS idx_open_orders_live"
                       " ON open_orders(branch_uuid, status, table_uuid);"
                       "CREATE INDEX IF NOT EXISTS idx_open_order_items_order"
                       " ON open_order_items(order_uuid);"));
}

// 22: what one portion of a dish is made of; an ingredient appears once per dish.
void migrate_recipes(Conn& c) {
    c.exec_script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS recipe_items ("
        " uuid TEXT PRIMARY KEY,"
        " product_uuid TEXT NOT NULL REFERENCES products(uuid),"
        " ingredient_uuid TEXT NOT NULL REFERENCES products(uuid),"
        " quantity REAL NOT NULL DEFAULT 1,"
        " notes TEXT DEFAULT '',"
        " created_at TEXT,"
        " updated_at TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_recipe_items_product ON recipe_items(product_uuid);"
        "CREATE INDEX IF NOT EXISTS idx_recipe_items_ingredient"
        " ON recipe_items(ingredient_uuid);"
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_recipe_items_unique"
        " ON recipe_items(product_uuid, ingredient_uuid);"));
}

// 25: floors and kitchens, and each table's floor and description.
//
// The typed areas of the earlier layout are turned into floors once, at the
// start that gives the tables their floor column. Doing it again at later
// starts would undo the owner's own arrangement: a table moved off its floor
// still carries its old area text (nothing clears it), so it would be put
// back, and an emptied and deleted floor would be made again.
void migrate_dining_layout(Conn& c) {
    c.exec_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS floors ("
                       " uuid TEXT PRIMARY KEY,"
                       " branch_uuid TEXT NOT NULL REFERENCES branches(uuid),"
                       " name TEXT NOT NULL,"
                       " description TEXT DEFAULT '',"
                       " sort_order INTEGER DEFAULT 0,"
                       " is_deleted INTEGER NOT NULL DEFAULT 0,"
                       " created_at TEXT,"
                       " updated_at TEXT);"
                       "CREATE TABLE IF NOT EXISTS kitchens ("
                       " uuid TEXT PRIMARY KEY,"
                       " branch_uuid TEXT NOT NULL REFERENCES branches(uuid),"
                       " name TEXT NOT NULL,"
                       " description TEXT DEFAULT '',"
                       " printer_uuid TEXT REFERENCES printers(uuid),"
                       " rule_uuid TEXT REFERENCES printer_rules(uuid),"
                       " sort_order INTEGER DEFAULT 0,"
                       " is_active INTEGER NOT NULL DEFAULT 1,"
                       " is_deleted INTEGER NOT NULL DEFAULT 0,"
                       " created_at TEXT,"
                       " updated_at TEXT)"));
    const bool floors_are_new = c.add_column_if_missing(
        QStringLiteral("dining_tables"), QStringLiteral("floor_uuid"), QStringLiteral("TEXT"));
    c.add_column_if_missing(QStringLiteral("dining_tables"), QStringLiteral("description"),
                            QStringLiteral("TEXT DEFAULT ''"));
    if (floors_are_new) adopt_areas_as_floors(c);
    c.exec_script(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_floors_branch"
        " ON floors(branch_uuid, is_deleted, sort_order);"
        "CREATE INDEX IF NOT EXISTS idx_kitchens_branch"
        " ON kitchens(branch_uuid, is_deleted, sort_order);"
        "CREATE INDEX IF NOT EXISTS idx_dining_tables_floor ON dining_tables(floor_uuid);"));
}

// 26: a line charged to a house account (or settled) keeps the invoice that
// took it; lines without one are still on the table.
void migrate_house_accounts(Conn& c) {
    c.add_column_if_missing(QStringLiteral("open_order_items"), QStringLiteral("sale_uuid"),
                            QStringLiteral("TEXT"));
    c.exec_script(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_open_order_items_open"
                       " ON open_order_items(order_uuid, sale_uuid);"));
}

// 27: the look of a database that has never chosen one. A shop that has
// been trading keeps the look its staff know; a new install starts on paper.
// Decided once: from then on the setting is the owner's.
void migrate_default_theme(Conn& c) {
    const QString key = QStringLiteral("theme");
    if (_has_setting(c, key)) return;
    _put_setting(c, key, _has_a_shop(c) ? QStringLiteral("light") : QStringLiteral("paper"));
}

}  // namespace db::schema
