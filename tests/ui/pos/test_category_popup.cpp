// The till's product picker: categories with their counts, a category's
// products one page at a time, searching, tiles that cannot be sold, and the
// pinned picker that stays open.

#include "ui/pos/till_fixture.h"

#include "modules/inventory/categories.h"
#include "ui/pos/category_popup.h"

namespace {

using namespace tilltest;

// Fixture for the product picker tests. tile_text joins a tile's non-empty label texts with '|',
// in the order findChildren returns them. Empty labels are skipped, so they never add a doubled
// '|'.
class ProductPicker : public TillTest {
protected:
    static QString tile_text(QPushButton* tile) {
        QStringList parts;
        for (QLabel* l : tile->findChildren<QLabel*>())
            if (!l->text().isEmpty()) parts << l->text();
        return parts.join(u'|');
    }
};

TEST_F(ProductPicker, CategoriesThenOnePageAtATime) {
    const QString drinks = inventory::add_category(
        QStringLiteral("Drinks"), QStringLiteral("مشروبات ساخنة"), QStringLiteral("#10B981"));
    const QString cleaning =
        inventory::add_category(QStringLiteral("Cleaning"), QStringLiteral("منظفات"));
    // PAGE_SIZE + 5 drinks means the category needs exactly one extra page after the first.
    const int many = CategoryProductPopup::PAGE_SIZE + 5;
    // Names and barcodes are zero-padded. For example i = 7 gives "Drink 007" and barcode "50007",
    // which the search further down finds.
    for (int i = 0; i < many; ++i)
        make_product({.name = QStringLiteral("Drink %1").arg(i, 3, 10, QLatin1Char('0')),
                      .barcode = QStringLiteral("5%1").arg(i, 4, 10, QLatin1Char('0')),
                      .category_uuid = drinks});
    make_product({.name = QStringLiteral("Soap"), .category_uuid = cleaning});
    // A product with no category counts only toward "All products".
    make_product({.name = QStringLiteral("Loose item")});
    const Product hidden =
        make_product({.name = QStringLiteral("Retired"), .category_uuid = cleaning});
    // The retired product is made inactive, so no count includes it. "All products" is many + 2
    // (the drinks, Soap and Loose item), and Cleaning shows 1.
    inventory::update_product(hidden.uuid, {.is_active = false});

    std::vector<Product> added;
    // Every product the picker adds is recorded here for the checks at the end.
    CategoryProductPopup popup(nullptr, [&](const Product& p) { added.push_back(p); });
    // "All products" first, then each category with its icon and count.
    ASSERT_EQ(popup.tiles().size(), 3);
    EXPECT_EQ(tile_text(popup.tiles()[0]), QStringLiteral("🛍️|") +
                                               i18n::tr("pos.all_products") + u'|' +
                                               i18n::tr("pos.n_products", {{"n", many + 2}}));
    EXPECT_EQ(tile_text(popup.tiles()[1]), QStringLiteral("🧃|مشروبات ساخنة|") +
                                               i18n::tr("pos.n_products", {{"n", many}}));
    EXPECT_EQ(tile_text(popup.tiles()[2]),
              QStringLiteral("📦|منظفات|") + i18n::tr("pos.n_products", {{"n", 1}}));

    // Opening a category shows only its first page, with the more button visible.
    popup.tiles()[1]->click();
    EXPECT_EQ(popup.tiles().size(), CategoryProductPopup::PAGE_SIZE);
    EXPECT_FALSE(popup.more_button()->isHidden());
    // One click loads the remaining 5 tiles, giving many in all, and hides the button.
    popup.more_button()->click();
    EXPECT_EQ(popup.tiles().size(), many);
    EXPECT_TRUE(popup.more_button()->isHidden());
    EXPECT_TRUE(tile_text(popup.tiles()[0]).contains(QStringLiteral("Drink 000")));
    // A tile shows its stock after 📦; products made here without a stock show 100.
    EXPECT_TRUE(tile_text(popup.tiles()[0]).contains(QStringLiteral("📦 100")));

    // A search looks through every category: by barcode or name.
    popup.search(QStringLiteral("50007"));
    ASSERT_EQ(popup.tiles().size(), 1);
    EXPECT_TRUE(tile_text(popup.tiles()[0]).contains(QStringLiteral("Drink 007")));
    // Lower-case "soap" finds "Soap", so name matching ignores case.
    popup.search(QStringLiteral("soap"));
    ASSERT_EQ(popup.tiles().size(), 1);
    popup.search(QStringLiteral("nothing like this"));
    EXPECT_TRUE(popup.tiles().isEmpty());
    EXPECT_EQ(popup.empty_label()->text(), i18n::tr("pos.no_results"));
    EXPECT_FALSE(popup.empty_label()->isHidden());
    // An empty search goes back to the open category.
    popup.search(QString());
    // Clearing the search shows only the first page again, not the fuller list loaded with "more".
    EXPECT_EQ(popup.tiles().size(), CategoryProductPopup::PAGE_SIZE);

    // Tiles run in name order from Drink 000, so index 3 is Drink 003.
    popup.tiles()[3]->click();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].name, QStringLiteral("Drink 003"));
    EXPECT_EQ(popup.result(), QDialog::Accepted);  // not pinned: it closes
}

// A tile with zero stock is marked unavailable and ignores clicks. The pinned picker stays open,
// counts what it added and keeps the search text selected. Once allow_negative_stock is 1, the
// empty product can be added.
TEST_F(ProductPicker, UnavailableTilesAndThePinnedPicker) {
    make_product({.name = QStringLiteral("Empty shelf"), .stock = "0"});
    make_product({.name = QStringLiteral("Full shelf"), .stock = "3"});
    int added = 0;
    {
        CategoryProductPopup popup(
            nullptr, [&](const Product&) { ++added; }, QStringLiteral("shelf"));
        ASSERT_EQ(popup.tiles().size(), 2);
        QPushButton* empty = popup.tiles()[0];
        EXPECT_TRUE(empty->property("unavailable").toBool());
        EXPECT_TRUE(tile_text(empty).contains(QStringLiteral("📦 0")));
        empty->click();
        EXPECT_EQ(added, 0);

        popup.pin_button()->click();
        EXPECT_EQ(popup.pin_button()->text(), i18n::tr("pos.pinned"));
        EXPECT_EQ(popup.status_label()->text(), i18n::tr("pos.window_pinned"));
        popup.tiles()[1]->click();
        // Two clicks add the product twice; the pinned picker has no limit of one.
        popup.tiles()[1]->click();
        EXPECT_EQ(added, 2);
        EXPECT_NE(popup.result(), QDialog::Accepted);  // pinned: it stays open
        EXPECT_EQ(popup.status_label()->text(),
                  QStringLiteral("✅  ") + i18n::tr("pos.added_n", {{"n", 2}}));
        // The search text is selected again after each add, ready to be typed over.
        EXPECT_EQ(popup.search_field()->selectedText(), QStringLiteral("shelf"));
    }
    save_setting(QStringLiteral("allow_negative_stock"), QStringLiteral("1"));
    CategoryProductPopup popup(
        nullptr, [&](const Product&) { ++added; }, QStringLiteral("empty"));
    ASSERT_EQ(popup.tiles().size(), 1);
    popup.tiles()[0]->click();
    EXPECT_EQ(added, 3);
}

}  // namespace
