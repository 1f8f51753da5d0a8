// The catalogue's search index and the indexes its lists are read through.
//
// A name search as the user types must not read every product: a shop may
// hold 300 000 of them, and folding every name on each keystroke costs a
// fifth of a second. So the folded name, Arabic name, barcode and SKU of
// every product are kept in an FTS5 table with the trigram tokenizer, which
// answers "contains this text" for texts of three characters or more from
// its index. Triggers on the products table keep it in step inside the
// transaction of every write, whichever service writes; they call the same
// fold() the searches use (registered on every connection by db.cpp).
//
// The index row of a product carries the product's rowid. The products table
// is never vacuumed in place, and VACUUM INTO and the online backup keep
// rowids, so the two stay paired in copies and restores too.
//
// A SQLite library without FTS5 or the trigram tokenizer (before 3.34) gets
// no index, and the searches keep scanning.
//
// Like every step of init_db this reads first and writes only what is
// missing (schema.h).

#include "core/db/schema.h"
#include "core/db/search_index.h"

#include <sqlite3.h>

namespace db {

bool search_index_supported() {
    return sqlite3_libversion_number() >= 3034000 && sqlite3_compileoption_used("ENABLE_FTS5") != 0;
}

bool index_serves(const QString& folded_key) {
    return folded_key.toUcs4().size() >= SEARCH_INDEX_MIN_CHARS;
}

QString search_phrase(const QString& folded_key) {
    QString quoted = folded_key;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool has_search_index(Conn& c) {
    return c
        .query_one(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                   {QString::fromLatin1(PRODUCT_SEARCH_TABLE)})
        .has_value();
}

namespace schema {

namespace {

bool schema_object_exists(Conn& c, const char* type, const char* name) {
    return c
        .query_one(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"),
                   {QString::fromLatin1(type), QString::fromLatin1(name)})
        .has_value();
}

// The folded columns of one products row, as the index holds them.
const char* const kFoldedValues = "fold(%1.name), fold(%1.name_ar), fold(%1.barcode), fold(%1.sku)";

QString folded(const char* row) {
    return QString::fromLatin1(kFoldedValues).arg(QLatin1String(row));
}

struct SearchTrigger {
    const char* name;
    QString body;
};

}  // namespace

// 29: the product search index with its triggers, and the listing indexes.
void migrate_product_search(Conn& c) {
    // The product lists are read a page at a time in name order, overall and
    // within a category; these indexes let a page stop after its rows
    // instead of sorting the whole catalogue.
    c.exec_script(QStringLiteral(R"sql(
        CREATE INDEX IF NOT EXISTS idx_products_name_order ON products(name_ar, name, uuid);
        CREATE INDEX IF NOT EXISTS idx_products_category_order
            ON products(category_uuid, name_ar, name, uuid);
    )sql"));

    if (!search_index_supported()) return;

    if (!has_search_index(c)) {
        // case_sensitive 1: the texts are folded by fold() already, and the
        // queries by text::fold, so the index must not fold them again its
        // own (slightly different) way. columnsize 0: no ranking is needed.
        c.exec_script(
            QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(name, name_ar, barcode, sku,"
                           " tokenize = 'trigram case_sensitive 1', columnsize = 0)")
                .arg(QLatin1String(PRODUCT_SEARCH_TABLE)));
        c.exec(QStringLiteral("INSERT INTO %1 (rowid, name, name_ar, barcode, sku)"
                              " SELECT p.rowid, %2 FROM products p")
                   .arg(QLatin1String(PRODUCT_SEARCH_TABLE), folded("p")));
    }

    const QString table = QString::fromLatin1(PRODUCT_SEARCH_TABLE);
    const QString insert_new = QStringLiteral(
                                   "INSERT INTO %1 (rowid, name, name_ar, barcode, sku)"
                                   " VALUES (NEW.rowid, %2);")
                                   .arg(table, folded("NEW"));
    const QString delete_old = QStringLiteral("DELETE FROM %1 WHERE rowid = OLD.rowid;").arg(table);
    const SearchTrigger triggers[] = {
        {"trg_product_search_insert",
         QStringLiteral("AFTER INSERT ON products FOR EACH ROW BEGIN ") + insert_new +
             QStringLiteral(" END")},
        {"trg_product_search_delete",
         QStringLiteral("AFTER DELETE ON products FOR EACH ROW BEGIN ") + delete_old +
             QStringLiteral(" END")},
        // Most product writes (stock flags, cost after receiving) touch none of
        // the searched columns; an unchanged name is not indexed again.
        {"trg_product_search_update",
         QStringLiteral("AFTER UPDATE OF name, name_ar, barcode, sku ON products FOR EACH ROW"
                        " WHEN OLD.name IS NOT NEW.name OR OLD.name_ar IS NOT NEW.name_ar"
                        " OR OLD.barcode IS NOT NEW.barcode OR OLD.sku IS NOT NEW.sku"
                        " OR OLD.rowid IS NOT NEW.rowid BEGIN ") +
             delete_old + QLatin1Char(' ') + insert_new + QStringLiteral(" END")},
    };
    for (const SearchTrigger& t : triggers) {
        if (schema_object_exists(c, "trigger", t.name)) continue;
        // Names and bodies come from the constants above, never from data.
        c.exec_script(QStringLiteral("CREATE TRIGGER %1 %2").arg(QLatin1String(t.name), t.body));
    }
}

}  // namespace schema
}  // namespace db
