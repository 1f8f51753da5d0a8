// The recipe editor driven like a person would: an ingredient found by typing
// and added with its quantity, the portion cost, a refused cycle shown in a
// warning, removing a line and clearing the recipe after a confirmation.

#include "ui/batches/feature_ui.h"

#include "ui/recipes/recipe_tab.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace featureui;

class RecipeScreens : public FeatureScreenTest {
protected:
    // Three products exist before each test: Sandwich is the dish being edited, and Bread (barcode
    // 7001, cost 0.25) and Chicken (cost 12) are the ingredients the first test expects to find
    // and add.
    void SetUp() override {
        FeatureScreenTest::SetUp();
        sandwich = make_product(QStringLiteral("Sandwich"));
        bread = make_product(QStringLiteral("Bread"), "100", "0.25", QStringLiteral("7001"));
        chicken = make_product(QStringLiteral("Chicken"), "10", "12");
    }
    // Clearing first keeps an earlier query from being prefixed to the new text, and the Return
    // key is what makes the test expect the search to have run and the ingredient box to be
    // refilled.
    static void find(RecipeTab& tab, const char* text) {
        tab.search_edit()->clear();
        QTest::keyClicks(tab.search_edit(), QString::fromLatin1(text));
        QTest::keyClick(tab.search_edit(), Qt::Key_Return);
    }
    static QStringList choices(const RecipeTab& tab) {
        QStringList out;
        for (int i = 0; i < tab.ingredient_box()->count(); ++i)
            out << tab.ingredient_box()->itemText(i);
        return out;
    }
    // These hold what make_product returned, which the recipes calls and the dialogs then take as
    // the product.
    QString sandwich;
    QString bread;
    QString chicken;
};

TEST_F(RecipeScreens, IngredientsAreFoundAddedCostedRemovedAndCleared) {
    RecipeDialog dialog(nullptr, sandwich);
    RecipeTab& tab = *dialog.tab();
    EXPECT_TRUE(tab.notice_label()->text().endsWith(i18n::tr(QStringLiteral("recipe.notice_off"))));
    EXPECT_EQ(tab.ingredient_box()->count(), 0);  // nothing until something is typed

    // Nothing found, nothing added.
    find(tab, "zzz");
    // With no match the box is empty, so clicking Add must leave the sandwich without any recipe.
    QTest::mouseClick(tab.add_button(), Qt::LeftButton);
    EXPECT_FALSE(recipes::has_recipe(sandwich));

    find(tab, "7001");  // by barcode
    EXPECT_EQ(choices(tab), QStringList{"Bread"});
    tab.quantity_box()->setValue(2);
    // The spaces around the note are there to show that the table row trims them.
    QTest::keyClicks(tab.notes_edit(), QStringLiteral(" toasted "));
    QTest::mouseClick(tab.add_button(), Qt::LeftButton);
    find(tab, "ch");
    EXPECT_EQ(choices(tab), QStringList{"Chicken"});  // neither the dish nor what it holds
    tab.quantity_box()->setValue(0.15);
    QTest::mouseClick(tab.add_button(), Qt::LeftButton);

    EXPECT_TRUE(shown("alert").isEmpty());
    EXPECT_TRUE(tab.notice_label()->text().endsWith(i18n::tr(QStringLiteral("recipe.notice_on"))));
    // Each row is joined with bars as name, quantity, unit cost and line cost: 2 × 0.25 = 0.5 and
    // 0.15 × 12 = 1.8.
    EXPECT_EQ(table_rows(tab.table()),
              (QStringList{"Bread  (toasted)|2|0.25|0.5", "Chicken|0.15|12|1.8"}));
    // The portion cost is the sum of the line costs, 0.5 + 1.8 = 2.3.
    EXPECT_EQ(tab.cost_label()->text(),
              i18n::tr(QStringLiteral("recipe.cost_per_portion"), {{"cost", "2.3"}}));
    // After a line is added, the quantity goes back to 1 and the note field is emptied.
    EXPECT_EQ(tab.quantity_box()->value(), 1);
    EXPECT_TRUE(tab.notes_edit()->text().isEmpty());

    // Removing needs a row; clearing needs a yes.
    QTest::mouseClick(tab.remove_button(), Qt::LeftButton);
    EXPECT_EQ(shown("info"), QStringList{i18n::tr(QStringLiteral("recipe.pick"))});
    // Row 1 is Chicken, so Bread is the one ingredient left.
    tab.table()->selectRow(1);
    QTest::mouseClick(tab.remove_button(), Qt::LeftButton);
    EXPECT_EQ(recipes::ingredients(sandwich).size(), 1);
    // A declined confirmation must leave the recipe as it is.
    boxes.answer_no();
    QTest::mouseClick(tab.clear_button(), Qt::LeftButton);
    EXPECT_TRUE(recipes::has_recipe(sandwich));
    boxes.answer_yes();
    QTest::mouseClick(tab.clear_button(), Qt::LeftButton);
    EXPECT_FALSE(recipes::has_recipe(sandwich));
    EXPECT_EQ(tab.table()->rowCount(), 0);
}

TEST_F(RecipeScreens, ARecipeThatWouldContainItsOwnDishIsRefusedInAWarning) {
    // Sandwich already holds Bread, so adding Sandwich to Bread's recipe would make a cycle.
    recipes::add_ingredient(sandwich, bread, q("2"));
    RecipeTab tab(bread);
    find(tab, "sand");
    ASSERT_EQ(choices(tab), QStringList{"Sandwich"});
    QTest::mouseClick(tab.add_button(), Qt::LeftButton);
    // Exactly one alert must appear, under the recipe title, and nothing may be saved for Bread.
    ASSERT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
    EXPECT_EQ(boxes.shown(QStringLiteral("alert"))[0].title,
              i18n::tr(QStringLiteral("recipe.title")));
    EXPECT_EQ(shown("alert")[0],
              QStringLiteral("هذا المكوّن مصنوع من الطبق نفسه / That ingredient is itself made with"
                             " this dish"));
    EXPECT_FALSE(recipes::has_recipe(bread));
}

TEST_F(RecipeScreens, PicturesInArabicAndEnglish) {
    const QString shawarma = make_product(QStringLiteral("شاورما دجاج عربي"));
    const struct {
        const char* name;
        const char* cost;
        const char* quantity;
    } lines[] = {{"خبز صاج", "0.35", "1"},
                 {"دجاج متبل", "14", "0.18"},
                 {"ثومية", "6", "0.04"},
                 {"مخلل خيار", "3.5", "0.03"}};
    // Each line is added directly through recipes with its own new product, so the dialog opens
    // already filled with four rows.
    for (const auto& l : lines)
        recipes::add_ingredient(shawarma, make_product(QString::fromUtf8(l.name), "50", l.cost),
                                q(l.quantity));
    Camera camera;
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        Camera::language(lang);
        RecipeDialog dialog(nullptr, shawarma);
        // Typed text reaches the field as keys only in ASCII; the search is the same.
        dialog.tab()->search_edit()->setText(QStringLiteral("خ"));
        dialog.tab()->search_ingredients();
        // The picture name ends with the language code, so the two pictures are kept apart, and
        // the fixed size keeps both the same size.
        camera.take(dialog, QStringLiteral("recipe_dialog_") + QLatin1String(lang),
                    QSize(760, 560));
    }
}

}  // namespace
