// Importing and exporting the catalogue: the round trip, the mapping guess,
// row errors that leave nothing half-written, updates by barcode, stock set
// by one adjustment, cancelling, and who may do it.

#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "modules/inventory/inventory.h"
#include "modules/spreadsheet/catalogue_export.h"
#include "modules/spreadsheet/catalogue_import.h"
#include "modules/spreadsheet/xlsx_writer.h"
#include "support/people.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using spreadsheet::ColumnMapping;
using spreadsheet::ImportReport;

// The branch whose stock these tests read and set, and the one each login uses.
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

// Both parse helpers call value() at once, so they only take literal text known to parse, such as
// m("1.125").
Money m(const char* t) { return Money::parse(QString::fromLatin1(t)).value(); }
Qty q(const char* t) { return Qty::parse(QString::fromLatin1(t)).value(); }

// A sheet of these rows (first row the headers); a double is a number cell,
// anything else a text cell, a null QVariant an empty cell.
void write_rows(const QString& path, const QList<QVariantList>& rows) {
    // Rows and columns are 0-based, so rows[0] becomes sheet row 1, the header row.
    spreadsheet::XlsxWriter out(path, QStringLiteral("Sheet1"));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            // Ints go in as numbers like doubles; a string such as "1,250.5" stays a text cell,
            // and a null QVariant writes no cell at all.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                out.write_number(r, c, v.toDouble());
            else if (!v.isNull())
                out.write_text(r, c, v.toString());
        }
    out.close();
}

// Runs a one-value query on the current connection and reads it as a count; params bind in order
// to the ? marks.
qint64 count(const char* sql, const QVariantList& params = {}) {
    return db::get_connection().scalar(QString::fromUtf8(sql), params).toLongLong();
}

class CatalogueSheetTest : public testsupport::PeopleTest {
protected:
    // Import and export both refuse a cashier, so every test starts as manager on the main branch.
    void SetUp() override {
        PeopleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"), kMain);
    }
    // Each test gets its own temporary folder, removed with the fixture, so files of the same name
    // in two tests never meet.
    QTemporaryDir dir;
    QString file(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

    // Keys are field keys and values the header text in the sheet; the "Name" column fills
    // name_ar, and the English name stays unmapped.
    static ColumnMapping basic() {
        return {{QStringLiteral("name_ar"), QStringLiteral("Name")},
                {QStringLiteral("price"), QStringLiteral("Price")},
                {QStringLiteral("barcode"), QStringLiteral("Barcode")}};
    }
};

// Pairs heads[i] with IMPORTABLE_FIELDS[i] by position, so the round-trip tests hold only while
// these ten headers are the ones export_products writes, in the same order as the first ten
// entries of the field table.
ColumnMapping export_mapping() {
    const char* heads[] = {"اسم المنتج", "الاسم (إنجليزي)", "الباركود",    "رمز المنتج",
                           "الفئة",      "سعر البيع",       "سعر التكلفة", "الكمية بالمخزون",
                           "حد التنبيه", "وحدة البيع"};
    ColumnMapping out;
    for (int i = 0; i < 10; ++i)
        out.insert(QString::fromLatin1(spreadsheet::IMPORTABLE_FIELDS[i].key),
                   QString::fromUtf8(heads[i]));
    return out;
}

// The fields compared across a round trip. There is no uuid, timestamp or active flag, so products
// from two shops compare equal when their data does.
struct Seen {
    QString name, name_ar, barcode, sku, category, unit;
    Money price, cost;
    Qty stock;
    int alert;
    bool operator==(const Seen&) const = default;
};

QList<Seen> catalogue() {
    // Stock comes from the main branch only; value() gives a default Qty for a product with no
    // entry.
    const auto stock = inventory::get_stock_map(kMain);
    QList<Seen> out;
    // include_inactive keeps the deactivated product from seed_catalogue in the comparison.
    for (const Product& p : inventory::list_products({.include_inactive = true}))
        out << Seen{p.name,
                    p.name_ar,
                    p.barcode,
                    p.sku,
                    p.category_name,
                    p.base_unit,
                    p.price,
                    p.cost,
                    stock.value(p.uuid),
                    p.low_stock_alert};
    return out;
}

// Three products that test the round trip: one with fractional cost and stock, a category and its
// own unit; one with a leading-zero barcode and no category; and one made inactive.
void seed_catalogue() {
    const QString drinks =
        inventory::add_category(QStringLiteral("Drinks"), QStringLiteral("مشروبات"));
    inventory::add_product({.name = QStringLiteral("Green tea"),
                            .price = m("2.3"),
                            .cost = m("1.125"),
                            .name_ar = QStringLiteral("شاي أخضر"),
                            .barcode = QStringLiteral("6281000000016"),
                            .sku = QStringLiteral("TEA-1"),
                            .category_uuid = drinks,
                            .opening_stock = q("7.5"),
                            .low_stock_alert = 3,
                            .base_unit = QStringLiteral("علبة")});
    inventory::add_product({.name = QStringLiteral("Rice"),
                            .price = m("1250.5"),
                            .name_ar = QStringLiteral("أرز"),
                            .barcode = QStringLiteral("0012345"),  // a leading zero kept
                            .low_stock_alert = 0});
    const QString off = inventory::add_product(
        {.name = QStringLiteral("Old soap"), .price = m("0.75"), .barcode = QStringLiteral("99")});
    inventory::update_product(off, {.is_active = false});
}

TEST_F(CatalogueSheetTest, ExportedFileImportsIntoAnotherShopWithEveryFieldEqual) {
    seed_catalogue();
    const QList<Seen> before = catalogue();
    const QString path = file("catalogue.xlsx");
    // Three rows, so the inactive product is exported as well.
    EXPECT_EQ(spreadsheet::export_products(path), 3);

    const auto preview = spreadsheet::read_excel_preview(path);
    EXPECT_EQ(preview.sheet_names, QStringList{QStringLiteral("المنتجات")});
    EXPECT_EQ(preview.total_rows, 3);

    // The import below runs inside `other`, with the manager logged in again, so every row is
    // created rather than updated.
    testsupport::TempShop other;
    testsupport::login_as(QStringLiteral("manager"), kMain);
    const ImportReport r = spreadsheet::import_products(path, export_mapping());
    EXPECT_EQ(r.created, 3);
    EXPECT_EQ(r.errors, 0);
    QList<Seen> after = catalogue();
    // The import makes active products; the rest must match field for field.
    EXPECT_EQ(after, before);
    // The one category is made once by the import, not once per row.
    EXPECT_EQ(count("SELECT count(*) FROM categories WHERE is_deleted = 0"), 1);
}

TEST_F(CatalogueSheetTest, ReimportingTheExportChangesNothing) {
    seed_catalogue();
    const QString path = file("catalogue.xlsx");
    spreadsheet::export_products(path);
    const qint64 movements = count("SELECT count(*) FROM stock_movements");
    const qint64 audits = count("SELECT count(*) FROM audit_logs");
    // The updated_at and sync_status of every product, joined into one string that changes if any
    // product row is written.
    const QString stamps =
        db::get_connection()
            .scalar(QStringLiteral("SELECT group_concat(updated_at || sync_status) FROM products"))
            .toString();

    const ImportReport r = spreadsheet::import_products(path, export_mapping());
    EXPECT_EQ(r.updated, 3);
    // Each row matches by barcode and carries the stored values, so nothing is written: no stock
    // movement, no audit entry, no new timestamp or sync status.
    EXPECT_EQ(r.created + r.errors + r.skipped, 0);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), movements);
    EXPECT_EQ(count("SELECT count(*) FROM audit_logs"), audits);
    EXPECT_EQ(
        db::get_connection()
            .scalar(QStringLiteral("SELECT group_concat(updated_at || sync_status) FROM products"))
            .toString(),
        stamps);
}

TEST_F(CatalogueSheetTest, TemplateHasTheStarredHeadersAndItsExampleImports) {
    // Neither folder below the temp dir exists yet, so export_template has to create them.
    const QString path = file("sub/dir/template.xlsx");  // folders are created
    spreadsheet::export_template(path);
    const auto p = spreadsheet::read_excel_preview(path);
    EXPECT_EQ(p.sheet_names, QStringList{QStringLiteral("قالب الاستيراد")});
    EXPECT_EQ(p.headers.first(), QStringLiteral("اسم المنتج*"));
    EXPECT_EQ(p.headers.at(5), QStringLiteral("سعر البيع*"));
    ASSERT_EQ(p.total_rows, 2);  // the example and the note on required fields
    // The example barcode comes back as the full digit string, not rounded or in exponent form.
    EXPECT_EQ(p.preview_rows[0][2], QStringLiteral("4256843006109"));
    EXPECT_EQ(p.preview_rows[1][0], QStringLiteral("* حقول إلزامية"));
}

TEST_F(CatalogueSheetTest, MappingGuessFindsColumnsInAnyOrderAndNaming) {
    const struct {
        QStringList headers;
        ColumnMapping expected;
    } cases[] = {
        {{"SKU code", "Selling Price", "Product Name", "Qty on hand", "Group", "Barcode",
          "Unit cost", "Min alert", "Unit", "English"},
         {{"sku", "SKU code"},
          {"price", "Selling Price"},
          {"name_ar", "Product Name"},
          {"stock", "Qty on hand"},
          {"category", "Group"},
          {"barcode", "Barcode"},
          {"cost", "Unit cost"},
          {"low_stock_alert", "Min alert"},
          {"base_unit", "Unit"},
          {"name_en", "English"}}},
        // "Barcode" holds "code" too: it stays the barcode, SKU takes the next.
        {{"name", "barcode", "sku", "price"},
         {{"name_ar", "name"}, {"barcode", "barcode"}, {"sku", "sku"}, {"price", "price"}}},
        {{"foo", "bar"}, {}},
    };
    // The last case, {"foo","bar"}, expects an empty mapping: no header is claimed when none
    // resembles a field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers.join(QLatin1Char(',')).toStdString());
        ColumnMapping got = spreadsheet::guess_mapping(c.headers);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(CatalogueSheetTest, RowsAreCreatedSkippedOrRefusedEachOnItsOwn) {
    // "Held" owns barcode 111 and SKU S-1, which rows 6 and 7 then collide with.
    inventory::add_product({.name = QStringLiteral("Held"),
                            .price = m("1"),
                            .barcode = QStringLiteral("111"),
                            .sku = QStringLiteral("S-1")});
    const QString path = file("rows.xlsx");
    const QVariant none;
    write_rows(path, {{"Name", "Price", "Barcode", "SKU", "Category", "Stock", "Cost"},
                      {"Tea", "1,250.5", "201", none, "Hot", 4.0, none},      // 2 created
                      {none, 3.0, "202", none, none, none, none},             // 3 skipped
                      {"Bad price", "abc", "203", none, "Cold", none, none},  // 4 error
                      {"No price", none, "204", none, none, none, none},      // 5 error
                      {"Same code", 2.0, "111", none, "Cold", 9.0, none},  // 6 error (update off)
                      {"Same sku", 2.0, "205", "S-1", "Brand new", 3.0, none},  // 7 error
                      {"Bad cost", 2.0, "206", none, "Brand new", 3.0, "x"},    // 8 error
                      {"Coffee", 3.0, none, none, "hot", none, none},  // 9 created, same category
                      {"Negative", -1.0, "207", none, none, none, none}});  // 10 error
    ColumnMapping map = basic();
    map.insert(QStringLiteral("sku"), QStringLiteral("SKU"));
    map.insert(QStringLiteral("category"), QStringLiteral("Category"));
    map.insert(QStringLiteral("stock"), QStringLiteral("Stock"));
    map.insert(QStringLiteral("cost"), QStringLiteral("Cost"));
    // update_existing false turns a matching barcode into an error rather than an update, which
    // row 6 checks.
    const ImportReport r = spreadsheet::import_products(path, map, {.update_existing = false});

    // The header is not counted, so ten sheet rows give nine data rows; row_number keeps the
    // sheet's numbering, so the first data row is 2.
    EXPECT_EQ(r.total_rows, 9);
    EXPECT_EQ(r.created, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.errors, 6);
    ASSERT_EQ(r.details.size(), 9);
    QStringList statuses;
    for (const auto& d : r.details)
        statuses << QStringLiteral("%1:%2").arg(d.row_number).arg(d.status);
    EXPECT_EQ(statuses.join(QLatin1Char(' ')),
              QStringLiteral("2:created 3:skipped 4:error 5:error 6:error 7:error 8:error 9:created"
                             " 10:error"));
    // details follow sheet order, so index 1 is row 3, index 2 is row 4, index 4 is row 6 and
    // index 5 is row 7.
    EXPECT_EQ(r.details[1].message, QStringLiteral("اسم المنتج فارغ — تم التجاهل"));
    EXPECT_EQ(r.details[2].message, QStringLiteral("سعر البيع غير صالح أو فارغ"));
    EXPECT_EQ(r.details[4].message, QStringLiteral("الباركود مستخدم بالفعل: 111"));
    EXPECT_EQ(r.details[5].message, QStringLiteral("الـ SKU مستخدم بالفعل: S-1"));

    const auto tea = inventory::get_product_by_barcode(QStringLiteral("201"));
    ASSERT_TRUE(tea);
    // The text cell "1,250.5" was read as 1250.5, the comma taken as a thousands separator.
    EXPECT_EQ(tea->price, m("1250.5"));
    EXPECT_EQ(tea->name, QStringLiteral("Tea"));
    // No alert column was mapped, and the product got 5.
    EXPECT_EQ(tea->low_stock_alert, 5);
    EXPECT_EQ(inventory::get_stock(tea->uuid, kMain), q("4"));
    // "Hot" and "hot" are one category; "Cold" and "Brand new" belonged to
    // refused rows only and were not left behind.
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 1);
    // The refused rows wrote no product and no stock.
    EXPECT_EQ(count("SELECT count(*) FROM products"), 3);
    // Only Tea's stock of 4 made a movement: Held was added without opening stock, Coffee's stock
    // cell was empty, and the refused rows wrote nothing.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 1);
    // Row 6's stock of 9 never reached Held, whose stock stays at the default zero.
    EXPECT_EQ(inventory::get_stock(inventory::get_product_by_barcode(QStringLiteral("111"))->uuid),
              Qty());
}

TEST_F(CatalogueSheetTest, AMatchedBarcodeUpdatesOnlyTheMappedColumnsAndSetsStock) {
    const QString cat = inventory::add_category(QStringLiteral("Drinks"));
    const QString uuid = inventory::add_product({.name = QStringLiteral("Tea"),
                                                 .price = m("2"),
                                                 .cost = m("1.5"),
                                                 .barcode = QStringLiteral("501"),
                                                 .sku = QStringLiteral("T1"),
                                                 .category_uuid = cat,
                                                 .opening_stock = q("10"),
                                                 .low_stock_alert = 8});
    const QString path = file("update.xlsx");
    write_rows(path, {{"Name", "Price", "Barcode"}, {"شاي", 2.5, "501"}});
    // basic() maps only name_ar, price and barcode, so every other stored field must come through
    // unchanged.
    ImportReport r = spreadsheet::import_products(path, basic());
    ASSERT_EQ(r.updated, 1);
    auto p = inventory::get_product(uuid);
    EXPECT_EQ(p->name_ar, QStringLiteral("شاي"));
    EXPECT_EQ(p->name, QStringLiteral("Tea"));  // the English column was not mapped
    EXPECT_EQ(p->price, m("2.5"));
    EXPECT_EQ(p->cost, m("1.5"));
    EXPECT_EQ(p->sku, QStringLiteral("T1"));
    EXPECT_EQ(p->category_uuid, cat);
    EXPECT_EQ(p->low_stock_alert, 8);
    EXPECT_EQ(inventory::get_stock(uuid, kMain), q("10"));
    // The price change from 2 to 2.5 was logged once.
    EXPECT_EQ(count("SELECT count(*) FROM audit_logs WHERE description LIKE 'تغيير سعر%'"), 1);

    // Stock mapped: one adjustment of the difference; an empty stock cell
    // leaves it, and an empty mapped SKU cell clears the SKU.
    write_rows(path, {{"Name", "Price", "Barcode", "Stock", "SKU"},
                      {"شاي", 2.5, "501", 12.25, QVariant()}});
    ColumnMapping map = basic();
    map.insert(QStringLiteral("stock"), QStringLiteral("Stock"));
    map.insert(QStringLiteral("sku"), QStringLiteral("SKU"));
    // Stock was 10 and the cell says 12.25, so the import writes a single adjustment of 12.25 − 10
    // = 2.25.
    r = spreadsheet::import_products(path, map);
    EXPECT_EQ(inventory::get_stock(uuid, kMain), q("12.25"));
    EXPECT_EQ(inventory::get_product(uuid)->sku, QString());
    const auto moves = db::get_connection().query(
        QStringLiteral("SELECT quantity, notes FROM stock_movements WHERE product_uuid = ?"
                       " ORDER BY rowid"),
        {uuid});
    // The opening stock of 10, then that adjustment.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_DOUBLE_EQ(moves[1].real(0), 2.25);
    EXPECT_EQ(moves[1].text(1), QStringLiteral("تحديث من استيراد Excel"));
}

TEST_F(CatalogueSheetTest, FileLevelRefusalsComeBeforeAnyRow) {
    const QString path = file("refused.xlsx");
    // The third header cell is left empty on purpose; row 2's "x" sits under it.
    write_rows(path, {{"Name", "Price", QVariant(), "Barcode"}, {"Tea", 2.0, "x", "9"}});
    // Returns the AppError message from the import, or an empty string if it ran without throwing.
    const auto refused = [&](const ColumnMapping& map) -> QString {
        try {
            spreadsheet::import_products(path, map);
        } catch (const AppError& e) {
            return e.message();
        }
        return QString();
    };
    // Price is unmapped, so the whole import is refused before any row is read.
    EXPECT_EQ(refused({{QStringLiteral("name_ar"), QStringLiteral("Name")}}),
              QStringLiteral("يجب ربط حقل 'اسم المنتج' وحقل 'سعر البيع' على الأقل قبل الاستيراد"));
    ColumnMapping unknown = basic();
    unknown.insert(QStringLiteral("cost"), QStringLiteral("Cost"));
    // A mapped header that is absent from the file is refused by its name.
    EXPECT_EQ(refused(unknown), QStringLiteral("العمود 'Cost' غير موجود في الملف"));
    EXPECT_EQ(count("SELECT count(*) FROM products"), 0);

    // The empty third header is offered as "عمود 3" and imports under that name.
    EXPECT_EQ(spreadsheet::read_excel_preview(path).headers.at(2), QStringLiteral("عمود 3"));
    ColumnMapping third = basic();
    third.insert(QStringLiteral("sku"), QStringLiteral("عمود 3"));
    // Mapped through the generated header name, the row imports with "x" as its SKU.
    EXPECT_EQ(spreadsheet::import_products(path, third).created, 1);
    EXPECT_EQ(inventory::get_product_by_sku(QStringLiteral("x"))->name_ar, QStringLiteral("Tea"));

    testsupport::login_as(QStringLiteral("cashier"), kMain);
    // Both import and export check the role, so a cashier gets PermissionError from each.
    EXPECT_THROW(spreadsheet::import_products(path, basic()), PermissionError);
    EXPECT_THROW(spreadsheet::export_products(file("x.xlsx")), PermissionError);
}

TEST_F(CatalogueSheetTest, CancellingKeepsTheCommittedBatchesAndSaysSo) {
    const QString path = file("many.xlsx");
    QList<QVariantList> rows{{"Name", "Price", "Barcode"}};
    // Ten rows with barcodes B0 to B9, which batch_size 4 splits into batches of 4, 4 and 2.
    for (int i = 0; i < 10; ++i)
        rows << QVariantList{QStringLiteral("P%1").arg(i), 1.0, QStringLiteral("B%1").arg(i)};
    write_rows(path, rows);
    std::atomic_bool cancel{false};
    QList<qint64> seen;
    const ImportReport r = spreadsheet::import_products(
        path, basic(),
        {.batch_size = 4,
         .progress =
             [&](qint64 done, qint64) {
                 // progress gets 0 before the first batch and 4 after it; cancel is set at 4, so
                 // the second batch never starts.
                 seen << done;
                 if (done >= 4) cancel = true;  // the user presses cancel after the first batch
             },
         .cancel = &cancel});
    // The first batch stays committed with four products and four details, while total_rows still
    // counts all ten data rows.
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.total_rows, 10);
    EXPECT_EQ(r.created, 4);
    EXPECT_EQ(r.details.size(), 4);
    EXPECT_EQ(count("SELECT count(*) FROM products"), 4);
    EXPECT_EQ(seen, (QList<qint64>{0, 4}));
}

TEST_F(CatalogueSheetTest, ACancelledExportLeavesTheEarlierFileAlone) {
    seed_catalogue();
    const QString path = file("catalogue.xlsx");
    // An earlier file at the same path, holding one header.
    write_rows(path, {{"earlier"}});
    // Set before the export starts, so it stops at once.
    std::atomic_bool cancel{true};
    EXPECT_FALSE(spreadsheet::export_products(path, {.cancel = &cancel}).has_value());
    EXPECT_EQ(spreadsheet::read_excel_preview(path).headers,
              QStringList{QStringLiteral("earlier")});
    // Hidden files are listed too, so a leftover temporary file would show; only the earlier file
    // remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
