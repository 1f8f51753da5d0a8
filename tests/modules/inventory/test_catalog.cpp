// Categories, suppliers and products: what is stored, what the lookups and
// the search find, refusals that leave the catalogue as it was, the audit
// trail of changes and the products near expiry.

#include "core/errors.h"
#include "core/session/session.h"
#include "modules/inventory/inventory_test_util.h"

#include <QSet>

namespace {

using namespace invtest;
using testsupport::PinnedClock;

class Catalog : public InventoryTest {
protected:
    // Product names in list order, for comparing listings.
    static QStringList names(const QList<Product>& list) {
        QStringList out;
        for (const Product& p : list) out << p.name;
        return out;
    }
    // Reads the raw row, soft-deleted or not; the result is dereferenced without a check, so the
    // uuid must exist.
    static db::Row product_row(const QString& uuid) {
        return *db::get_connection().query_one(
            QStringLiteral("SELECT * FROM products WHERE uuid = ?"), {uuid});
    }
    // Minimal product at price 1; an empty barcode or SKU means none is given.
    static QString add(const QString& name, const QString& barcode = QString(),
                       const QString& sku = QString()) {
        inventory::NewProduct p;
        p.name = name;
        p.price = Money::whole(1);
        p.barcode = barcode;
        p.sku = sku;
        return inventory::add_product(p);
    }
    // Product audit rows with the given action, oldest first.
    static db::Rows audit_entries(const char* action) {
        return rows(QStringLiteral("SELECT * FROM audit_logs WHERE action = ? AND table_name ="
                                   " 'products' ORDER BY rowid"),
                    {QString::fromLatin1(action)});
    }
};

// ---- categories and suppliers ------------------------------------------------

TEST_F(Catalog, CategoriesDefaultTheirArabicNameAndColourAndSortByArabicName) {
    // Tea and Bread give no colour, and Bread gives no Arabic name; the listing shows defaults in
    // their place, with name_ar falling back to the name and the colour to #4F7EFF.
    const QString tea = inventory::add_category(QStringLiteral("Tea"), QStringLiteral("شاي"));
    inventory::add_category(QStringLiteral("Bread"));
    inventory::add_category(QStringLiteral("Apples"), QStringLiteral("تفاح"),
                            QStringLiteral("#abc"));
    const auto list = inventory::list_categories();
    ASSERT_EQ(list.size(), 3);
    // Code-point order of the Arabic names: "Bread" (Latin) sorts first.
    EXPECT_EQ(list[0].name_ar, QStringLiteral("Bread"));
    EXPECT_EQ(list[1].name_ar, QStringLiteral("تفاح"));
    EXPECT_EQ(list[2].uuid, tea);
    EXPECT_EQ(list[2].color, QStringLiteral("#4F7EFF"));
    EXPECT_EQ(list[1].color, QStringLiteral("#abc"));

    // A colour string that is not a plain colour value is refused, and so is a blank name; the
    // count afterwards shows neither was written.
    EXPECT_THROW(inventory::add_category(QStringLiteral("X"), QString(),
                                         QStringLiteral("red; background: url(x)")),
                 AppError);
    EXPECT_THROW(inventory::add_category(QStringLiteral("  ")), AppError);
    EXPECT_EQ(inventory::list_categories().size(), 3);
}

TEST_F(Catalog, UpdatingACategoryKeepsWhatTheCallerLeavesOut) {
    const QString c = inventory::add_category(QStringLiteral("Tea"), QStringLiteral("شاي"),
                                              QStringLiteral("#112233"));
    // Only name is set, so the Arabic name and colour that were left out must survive.
    inventory::update_category(c, {.name = QStringLiteral("Green tea")});
    auto cat = inventory::list_categories().at(0);
    EXPECT_EQ(cat.name, QStringLiteral("Green tea"));
    EXPECT_EQ(cat.name_ar, QStringLiteral("شاي"));
    EXPECT_EQ(cat.color, QStringLiteral("#112233"));

    // Explicitly empty is not the same as left out: the empty Arabic name falls back to the name,
    // and the empty colour reads back as the default.
    inventory::update_category(
        c, {.name = QStringLiteral("Tea"), .name_ar = QString(), .color = QString()});
    cat = inventory::list_categories().at(0);
    EXPECT_EQ(cat.name_ar, QStringLiteral("Tea"));
    EXPECT_EQ(cat.color, QStringLiteral("#4F7EFF"));  // stored empty, read as the default

    // An unknown uuid raises an error instead of doing nothing.
    EXPECT_THROW(inventory::update_category(db::new_uuid(), {.name = QStringLiteral("x")}),
                 AppError);
}

TEST_F(Catalog, DeletingACategoryDetachesItsProductsAndKeepsThemListed) {
    const QString cat = inventory::add_category(QStringLiteral("Drinks"));
    inventory::NewProduct p{.name = QStringLiteral("Cola"), .price = Money::whole(1)};
    p.category_uuid = cat;
    const QString cola = inventory::add_product(p);
    p.name = QStringLiteral("Old cola");
    const QString old = inventory::add_product(p);
    // A soft-deleted product is included, so deleting the category must clear category_uuid on
    // deleted rows as well.
    inventory::delete_product(old);

    inventory::delete_category(cat);
    EXPECT_TRUE(inventory::list_categories().isEmpty());
    EXPECT_TRUE(product_row(cola).is_null(QStringLiteral("category_uuid")));
    EXPECT_TRUE(product_row(old).is_null(QStringLiteral("category_uuid")));
    const auto listed = inventory::list_products();
    ASSERT_EQ(names(listed), QStringList{QStringLiteral("Cola")});
    EXPECT_EQ(listed[0].category_name, QString());
    // count returns the selected value, so 1 here is the is_deleted flag: the category row is kept
    // and marked, not removed.
    EXPECT_EQ(count(QStringLiteral("SELECT is_deleted FROM categories WHERE uuid = ?"), {cat}), 1);
}

TEST_F(Catalog, TheProfileSeedingHookReadsAndAddsCategories) {
    // The hook exposes add and list as callables; listed entries are (name, Arabic name) pairs.
    const auto hook = inventory::category_seed_hook();
    hook.add_category(QStringLiteral("Drinks"), QStringLiteral("مشروبات"));
    const auto listed = hook.list_categories();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].first, QStringLiteral("Drinks"));
    EXPECT_EQ(listed[0].second, QStringLiteral("مشروبات"));
}

TEST_F(Catalog, SuppliersAreListedByNameWithEmptyContactsStoredAsNothing) {
    // Zeta is added first but listed second, so the order is by name, not by insertion; neither
    // supplier gives an email, so both rows hold NULL there.
    inventory::add_supplier({.name = QStringLiteral("Zeta"), .phone = QStringLiteral("0911")});
    const QString a = inventory::add_supplier({.name = QStringLiteral("Alpha")});
    const auto list = inventory::list_suppliers();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].uuid, a);
    EXPECT_EQ(list[1].phone, QStringLiteral("0911"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM suppliers WHERE email IS NULL")), 2);
    EXPECT_THROW(inventory::add_supplier({.name = QString()}), AppError);
}

// ---- adding products ------------------------------------------------------------

TEST_F(Catalog, AProductIsStoredWithEveryColumnAndItsDefaults) {
    // Every optional field is set, so one row read checks that each column is stored as given or
    // normalised.
    const QString sup = inventory::add_supplier({.name = QStringLiteral("Supplier")});
    inventory::NewProduct p;
    p.name = QStringLiteral("Milk");
    p.price = m("1.25");
    p.cost = m("0.8");
    p.barcode = QStringLiteral(" 6291000000001 ");
    p.sku = QStringLiteral("MLK-1");
    p.supplier_uuid = sup;
    p.low_stock_alert = 12;
    p.tax_rate = Rate::whole(5);
    p.print_to_kitchen = true;
    p.production_date = QStringLiteral("2026-01-01");
    p.expiry_date = QStringLiteral("2026-03-01");
    p.track_expiry = true;
    p.is_service = true;
    const db::Row r = product_row(inventory::add_product(p));
    EXPECT_EQ(r.text(QStringLiteral("name_ar")), QStringLiteral("Milk"));  // Arabic name defaults
    // The barcode was given with spaces around it and is stored trimmed.
    EXPECT_EQ(r.text(QStringLiteral("barcode")), QStringLiteral("6291000000001"));
    EXPECT_EQ(r.real(QStringLiteral("price")), 1.25);
    EXPECT_EQ(r.real(QStringLiteral("cost")), 0.8);
    EXPECT_EQ(r.real(QStringLiteral("tax_rate")), 5.0);
    EXPECT_EQ(r.text(QStringLiteral("supplier_uuid")), sup);
    EXPECT_EQ(r.integer(QStringLiteral("low_stock_alert")), 12);
    EXPECT_EQ(r.integer(QStringLiteral("print_to_kitchen")), 1);
    EXPECT_EQ(r.integer(QStringLiteral("track_expiry")), 1);
    EXPECT_EQ(r.integer(QStringLiteral("is_service")), 1);
    EXPECT_EQ(r.integer(QStringLiteral("is_active")), 1);
    // base_unit was not set, so this is the service's default unit.
    EXPECT_EQ(r.text(QStringLiteral("base_unit")), QStringLiteral("قطعة"));
    EXPECT_EQ(r.text(QStringLiteral("expiry_date")), QStringLiteral("2026-03-01"));
    EXPECT_TRUE(r.is_null(QStringLiteral("category_uuid")));

    // Only the Arabic name given: it is the name too.
    inventory::NewProduct ar{.name = QString(), .price = Money::whole(1)};
    ar.name_ar = QStringLiteral("خبز");
    const db::Row r2 = product_row(inventory::add_product(ar));
    EXPECT_EQ(r2.text(QStringLiteral("name")), QStringLiteral("خبز"));
    EXPECT_TRUE(r2.is_null(QStringLiteral("barcode")));  // empty codes are stored as nothing
    EXPECT_TRUE(r2.is_null(QStringLiteral("sku")));
}

TEST_F(Catalog, TakenCodesAndBadReferencesAreRefusedAndNothingIsWritten) {
    add(QStringLiteral("Tea"), QStringLiteral("111"), QStringLiteral("T-1"));
    const QString gone = add(QStringLiteral("Gone"), QStringLiteral("222"), QStringLiteral("G-1"));
    inventory::delete_product(gone);

    // Each case holds a label, the product to try, and the exact message when one is required.
    struct Refusal {
        const char* name;
        inventory::NewProduct product;
        QString message;  // empty: only a clear AppError is required
    };
    // Starts from a valid product with an opening stock of 4, so a refusal must also stop the
    // opening movement and the inventory row.
    const auto with = [](auto edit) {
        inventory::NewProduct p{.name = QStringLiteral("New"), .price = Money::whole(1)};
        p.opening_stock = Qty::whole(4);
        edit(p);
        return p;
    };
    // Codes of soft-deleted products stay taken, so 222 and G-1 are refused like active codes;
    // 2026-02-30 is not a real calendar date.
    const std::vector<Refusal> cases = {
        {"barcode of an active product", with([](auto& p) { p.barcode = QStringLiteral("111"); }),
         QStringLiteral("الباركود مستخدم بالفعل: 111")},
        {"sku of an active product", with([](auto& p) { p.sku = QStringLiteral("T-1"); }),
         QStringLiteral("الـ SKU مستخدم بالفعل: T-1")},
        {"barcode kept by a deleted product",
         with([](auto& p) { p.barcode = QStringLiteral("222"); }), QString()},
        {"sku kept by a deleted product", with([](auto& p) { p.sku = QStringLiteral("G-1"); }),
         QString()},
        {"unknown category", with([](auto& p) { p.category_uuid = db::new_uuid(); }),
         QStringLiteral("الفئة غير موجودة / The category does not exist")},
        {"unknown supplier", with([](auto& p) { p.supplier_uuid = db::new_uuid(); }),
         QStringLiteral("المورد غير موجود / The supplier does not exist")},
        {"unreadable expiry date",
         with([](auto& p) { p.expiry_date = QStringLiteral("2026-02-30"); }), QString()},
        {"no name at all", with([](auto& p) { p.name.clear(); }), QString()},
    };
    // After each refusal the table still holds only the two products added above, one of them
    // deleted, and no stock, so nothing from the failed call is left behind.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            inventory::add_product(c.product);
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM products")), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM stock_movements")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM inventory")), 0);
    }
}

TEST_F(Catalog, OpeningStockIsOneMovementAtTheUsersBranchOrTheMainBranch) {
    const QString zero = product(QStringLiteral("None"), "0");
    // An opening stock of zero writes no inventory row at all.
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM inventory WHERE product_uuid = ?"), {zero}), 0);

    // 7.5 with nobody logged in goes to the main branch as a single adjustment whose balance_after
    // is 7.5.
    const QString at_main = product(QStringLiteral("Main"), "7.5");
    const db::Rows main_moves = movements(at_main, kMain);
    ASSERT_EQ(main_moves.size(), 1u);
    EXPECT_EQ(main_moves[0].text(QStringLiteral("movement_type")), QStringLiteral("adjustment"));
    EXPECT_EQ(main_moves[0].text(QStringLiteral("notes")), QStringLiteral("مخزون ابتدائي"));
    EXPECT_EQ(main_moves[0].real(QStringLiteral("balance_after")), 7.5);

    const QString branch = add_branch(QStringLiteral("B2"));
    // Once a cashier of the second branch is logged in, opening stock goes to that branch, main
    // stays at zero, and the movement records the user.
    const User u = testsupport::login_as(QStringLiteral("cashier"), branch);
    const QString at_branch = product(QStringLiteral("Branch"), "3");
    EXPECT_EQ(inventory::get_stock(at_branch, branch), Qty::whole(3));
    EXPECT_EQ(inventory::get_stock(at_branch, kMain), Qty());
    EXPECT_EQ(movements(at_branch, branch).at(0).text(QStringLiteral("user_uuid")), u.uuid);
}

TEST_F(Catalog, AProductSavedWithoutABarcodeCanGetAnInStoreCode) {
    // Twenty generated codes must all differ, and each must be 13 digits starting with 200, with a
    // last digit equal to the check digit of the first 12.
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        inventory::NewProduct p{.name = QStringLiteral("P%1").arg(i), .price = Money::whole(1)};
        p.generate_barcode = true;
        const QString code = product_row(inventory::add_product(p)).text(QStringLiteral("barcode"));
        ASSERT_EQ(code.size(), 13);
        EXPECT_TRUE(code.startsWith(QStringLiteral("200")));
        EXPECT_EQ(code.back().digitValue(), inventory::ean13_check_digit(code.left(12)));
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 20);
    // A given barcode is kept; without the flag an empty one stays empty.
    inventory::NewProduct given{.name = QStringLiteral("Given"), .price = Money::whole(1)};
    given.barcode = QStringLiteral("4006381333931");
    given.generate_barcode = true;
    EXPECT_EQ(product_row(inventory::add_product(given)).text(QStringLiteral("barcode")),
              QStringLiteral("4006381333931"));
    // The helper applied to the first 12 digits of the given code returns 1, its actual last
    // digit.
    EXPECT_EQ(inventory::ean13_check_digit(QStringLiteral("400638133393")), 1);
}

// ---- lookups and search -----------------------------------------------------------

TEST_F(Catalog, LookupsFindInactiveProductsButListsHideThem) {
    // Deactivating hides the product from listings unless include_inactive is set, while lookups
    // by barcode, SKU and uuid still return it.
    const QString tea = add(QStringLiteral("Tea"), QStringLiteral("111"), QStringLiteral("T-1"));
    inventory::update_product(tea, {.is_active = false});
    ASSERT_TRUE(inventory::get_product_by_barcode(QStringLiteral("111")));
    EXPECT_EQ(inventory::get_product_by_barcode(QStringLiteral("111"))->uuid, tea);
    EXPECT_TRUE(inventory::get_product(tea));
    EXPECT_TRUE(inventory::list_products().isEmpty());
    EXPECT_EQ(inventory::list_products({.include_inactive = true}).size(), 1);

    const QString cat =
        inventory::add_category(QStringLiteral("Drinks"), QStringLiteral("مشروبات"));
    inventory::update_product(tea, {.category_uuid = cat});
    // get_product reports the category's Arabic name, while the SKU lookup comes back with an
    // empty category_name.
    EXPECT_EQ(inventory::get_product(tea)->category_name, QStringLiteral("مشروبات"));
    EXPECT_EQ(inventory::get_product_by_sku(QStringLiteral("T-1"))->category_name, QString());

    // After soft deletion no lookup returns the product, and an empty barcode never matches.
    inventory::delete_product(tea);
    EXPECT_FALSE(inventory::get_product_by_barcode(QStringLiteral("111")));
    EXPECT_FALSE(inventory::get_product_by_sku(QStringLiteral("T-1")));
    EXPECT_FALSE(inventory::get_product(tea));
    EXPECT_FALSE(inventory::get_product_by_barcode(QString()));
}

TEST_F(Catalog, SearchFoldsNamesAndTakesPatternCharactersLiterally) {
    const QString drinks = inventory::add_category(QStringLiteral("Drinks"));
    inventory::NewProduct p{.name = QStringLiteral("Green TEA"), .price = Money::whole(1)};
    p.name_ar = QStringLiteral("شاي أخضر");
    p.category_uuid = drinks;
    p.barcode = QStringLiteral("6290001");
    inventory::add_product(p);
    add(QStringLiteral("Ahmad dates"), QString(), QStringLiteral("SKU_9"));
    inventory::NewProduct ar{.name = QStringLiteral("Pastry"), .price = Money::whole(1)};
    ar.name_ar = QStringLiteral("مُعَجَّنَات الأميرة");
    inventory::add_product(ar);
    add(QStringLiteral("Discount 50%"));
    add(QStringLiteral("Discount 500"));

    struct Search {
        const char* query;
        QStringList found;
    };
    // Queries are trimmed and case-folded, and barcodes and SKUs match by substring. KU9 finds
    // nothing because the underscore in SKU_9 is matched literally, and the empty query lists all
    // five products.
    const std::vector<Search> cases = {
        {"tea", {QStringLiteral("Green TEA")}},
        {"  GREEN ", {QStringLiteral("Green TEA")}},
        {"اخضر", {QStringLiteral("Green TEA")}},         // أ typed as ا
        {"معجنات الاميره", {QStringLiteral("Pastry")}},  // marks and ة folded away
        {"9000", {QStringLiteral("Green TEA")}},         // part of the barcode
        {"sku_", {QStringLiteral("Ahmad dates")}},       // "_" is not a wildcard
        {"KU9", {}},
        {"50%", {QStringLiteral("Discount 50%")}},  // "%" is not a wildcard
        {"",
         {QStringLiteral("Ahmad dates"), QStringLiteral("Discount 50%"),
          QStringLiteral("Discount 500"), QStringLiteral("Green TEA"), QStringLiteral("Pastry")}},
    };
    for (const Search& s : cases) {
        SCOPED_TRACE(s.query);
        QStringList found = names(inventory::list_products({.query = QString::fromUtf8(s.query)}));
        // Sorted, because the listing order is not what these cases test.
        found.sort();
        EXPECT_EQ(found, s.found);
    }
    // Query and category combine: "a" alone matches several names, but only Green TEA is in
    // Drinks.
    EXPECT_EQ(
        names(inventory::list_products({.query = QStringLiteral("a"), .category_uuid = drinks})),
        QStringList{QStringLiteral("Green TEA")});
}

// ---- changing and deleting ------------------------------------------------------------

TEST_F(Catalog, UpdatingKeepsWhatTheCallerLeavesOut) {
    // Every field that an update could reset is first given a non-default value.
    inventory::NewProduct p{.name = QStringLiteral("Tea"), .price = Money::whole(2)};
    p.low_stock_alert = 9;
    p.print_to_kitchen = true;
    p.expiry_date = QStringLiteral("2026-05-01");
    p.track_expiry = true;
    p.base_unit = QStringLiteral("كيس");
    const QString tea = inventory::add_product(p);
    // Deactivated first, so the next update can show that it does not turn the product back on.
    inventory::update_product(tea, {.is_active = false});

    // Only name and price are given; every other column must read back unchanged, and the row is
    // marked pending for sync.
    inventory::update_product(tea, {.name = QStringLiteral("Black tea"), .price = m("2.5")});
    const db::Row r = product_row(tea);
    EXPECT_EQ(r.text(QStringLiteral("name")), QStringLiteral("Black tea"));
    EXPECT_EQ(r.text(QStringLiteral("name_ar")), QStringLiteral("Tea"));
    EXPECT_EQ(r.real(QStringLiteral("price")), 2.5);
    EXPECT_EQ(r.integer(QStringLiteral("is_active")), 0);  // not reactivated
    EXPECT_EQ(r.integer(QStringLiteral("low_stock_alert")), 9);
    EXPECT_EQ(r.integer(QStringLiteral("print_to_kitchen")), 1);
    EXPECT_EQ(r.text(QStringLiteral("expiry_date")), QStringLiteral("2026-05-01"));
    EXPECT_EQ(r.integer(QStringLiteral("track_expiry")), 1);
    EXPECT_EQ(r.text(QStringLiteral("base_unit")), QStringLiteral("كيس"));
    EXPECT_EQ(r.text(QStringLiteral("sync_status")), QStringLiteral("pending"));

    // An explicitly empty Arabic name takes the name; an empty barcode clears it.
    inventory::update_product(
        tea, {.name_ar = QString(), .barcode = QString(), .expiry_date = QString()});
    const db::Row r2 = product_row(tea);
    EXPECT_EQ(r2.text(QStringLiteral("name_ar")), QStringLiteral("Black tea"));
    EXPECT_TRUE(r2.is_null(QStringLiteral("barcode")));
    EXPECT_TRUE(r2.is_null(QStringLiteral("expiry_date")));
}

TEST_F(Catalog, UpdatingToATakenCodeIsRefusedAndChangesNothing) {
    add(QStringLiteral("Tea"), QStringLiteral("111"), QStringLiteral("T-1"));
    const QString gone = add(QStringLiteral("Gone"), QStringLiteral("222"));
    inventory::delete_product(gone);
    const QString coffee = add(QStringLiteral("Coffee"), QStringLiteral("333"));
    // The rename and the taken barcode arrive in one call, so refusing the barcode must keep the
    // rename out as well.
    try {
        inventory::update_product(
            coffee, {.name = QStringLiteral("Renamed"), .barcode = QStringLiteral("111")});
        ADD_FAILURE() << "accepted";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("الباركود مستخدم بالفعل: 111"));
    }
    // A deleted product's barcode, a taken SKU and an unknown category are each refused, and so is
    // any update to a deleted product.
    EXPECT_THROW(inventory::update_product(coffee, {.barcode = QStringLiteral("222")}), AppError);
    EXPECT_THROW(inventory::update_product(coffee, {.sku = QStringLiteral("T-1")}), AppError);
    EXPECT_THROW(inventory::update_product(coffee, {.category_uuid = db::new_uuid()}), AppError);
    EXPECT_THROW(inventory::update_product(gone, {.price = Money::whole(1)}), AppError);
    // No field changed, and none of the refused calls wrote an update audit entry.
    const db::Row r = product_row(coffee);
    EXPECT_EQ(r.text(QStringLiteral("name")), QStringLiteral("Coffee"));
    EXPECT_EQ(r.text(QStringLiteral("barcode")), QStringLiteral("333"));
    EXPECT_TRUE(audit_entries("update").empty());
}

TEST_F(Catalog, ChangesOfPriceNameAndCostAreAudited) {
    inventory::NewProduct p{.name = QStringLiteral("Tea"), .price = Money::whole(2)};
    p.cost = Money::whole(1);
    const QString tea = inventory::add_product(p);

    // A change of 0.0001 is no change; nothing else moved either.
    inventory::update_product(tea, {.price = m("2.0001"), .cost = m("1.0001")});
    EXPECT_TRUE(audit_entries("update").empty());

    // Two entries follow. The first carries the old price 2.0001, so the tiny change was saved
    // even though it was not audited. The second shows the stored cost 1.0001 as 1.000, so the
    // description rounds to three decimals.
    inventory::update_product(
        tea, {.price = m("2.5"), .cost = m("1.25"), .name_ar = QStringLiteral("شاي")});
    const db::Rows entries = audit_entries("update");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].text(QStringLiteral("description")).contains(QStringLiteral("شاي")));
    EXPECT_TRUE(entries[0].text(QStringLiteral("old_values")).contains(QStringLiteral("2.0001")));
    EXPECT_EQ(entries[1].text(QStringLiteral("description")),
              QStringLiteral("تعديل منتج 'شاي': الاسم: Tea ← شاي | التكلفة: 1.000 ← 1.250"));
}

// Deletion only sets is_deleted; the barcode and the stock of 4 stay. Deleting again, or deleting
// an unknown uuid, fails without writing a second audit entry.
TEST_F(Catalog, DeletingIsSoftKeepsTheCodesAndIsAudited) {
    const QString tea = add(QStringLiteral("Tea"), QStringLiteral("111"));
    inventory::adjust_stock(tea, Qty::whole(4));
    inventory::delete_product(tea);
    const db::Row r = product_row(tea);
    EXPECT_EQ(r.integer(QStringLiteral("is_deleted")), 1);
    EXPECT_EQ(r.text(QStringLiteral("barcode")), QStringLiteral("111"));
    EXPECT_EQ(inventory::get_stock(tea), Qty::whole(4));
    const db::Rows entries = audit_entries("delete");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text(QStringLiteral("description")), QStringLiteral("حذف منتج: Tea"));

    EXPECT_THROW(inventory::delete_product(tea), AppError);  // already gone
    EXPECT_THROW(inventory::delete_product(db::new_uuid()), AppError);
    EXPECT_EQ(audit_entries("delete").size(), 1u);
}

// ---- expiry ------------------------------------------------------------------

TEST_F(Catalog, ExpiringProductsCountTheDaysToMidnightAndIncludeExpiredOnes) {
    PinnedClock clock(QStringLiteral("2026-03-10T09:30:00"));  // TZ=UTC in the tests
    const auto with_expiry = [](const char* name, const char* date) {
        inventory::NewProduct p{.name = QString::fromLatin1(name), .price = Money::whole(1)};
        p.expiry_date = QString::fromLatin1(date);
        const QString uuid = inventory::add_product(p);
        return uuid;
    };
    with_expiry("past", "2026-01-01");
    with_expiry("today", "2026-03-10");
    with_expiry("tomorrow", "2026-03-11");
    with_expiry("in 30 days", "2026-04-09");
    with_expiry("in 31 days", "2026-04-10");
    with_expiry("none", "");
    const QString inactive = with_expiry("inactive", "2026-03-12");
    inventory::update_product(inactive, {.is_active = false});

    // At 09:30 on 10 March with a 30-day window, days run to midnight: today gives -1 and counts
    // as expired, tomorrow gives 0, and 9 April gives 29. 10 April is outside, the undated product
    // is left out, the inactive one is kept, and the order is by date.
    const auto list = inventory::get_expiring_products(30);
    QStringList order;
    for (const QVariantMap& m : list) order << m.value(QStringLiteral("name")).toString();
    EXPECT_EQ(order, (QStringList{"past", "today", "tomorrow", "inactive", "in 30 days"}));
    EXPECT_TRUE(list[0].value(QStringLiteral("is_expired")).toBool());
    EXPECT_TRUE(list[1].value(QStringLiteral("is_expired")).toBool());
    EXPECT_EQ(list[1].value(QStringLiteral("days_left")).toInt(), -1);
    EXPECT_FALSE(list[2].value(QStringLiteral("is_expired")).toBool());
    EXPECT_EQ(list[2].value(QStringLiteral("days_left")).toInt(), 0);
    EXPECT_EQ(list[4].value(QStringLiteral("days_left")).toInt(), 29);
    // With its default window the count reaches six, so the default also takes in the product 31
    // days out.
    EXPECT_EQ(inventory::count_expiring_products(30), 5);
    EXPECT_EQ(inventory::count_expiring_products(), 6);
}

}  // namespace
