// Recipes: a dish sold deducts its ingredients instead of itself, a return
// gives back what the sale took (not today's recipe), recipes that would make
// a dish part of itself or nest too deep are refused when saved, and the cost
// of a portion.

#include "modules/batches/stock_features.h"
#include "modules/pos/test_returns_util.h"

namespace {

using namespace rettest;

class Recipes : public ReturnsTest {
protected:
    // The three strings after the name are the opening stock, the selling price and the cost; the
    // portion costs below use the bread and chicken costs.
    void SetUp() override {
        ReturnsTest::SetUp();
        set_flag("cap_recipes", true);
        sandwich = stocked(QStringLiteral("Sandwich"), "5", "15", "0");
        bread = stocked(QStringLiteral("Bread"), "100", "1", "0.25");
        chicken = stocked(QStringLiteral("Chicken"), "10", "30", "12");
    }
    // Joins the number of recipe lines and their total quantity into one text, so any added,
    // removed or changed line changes it.
    static QString recipe_rows() {
        return one(QStringLiteral("SELECT count(*) || ':' || total(quantity) FROM recipe_items"))
            .text(0);
    }

    featuretest::InstalledStockFeatures features;
    QString sandwich;
    QString bread;
    QString chicken;
};

TEST_F(Recipes, SellingDishesDeductsEachIngredientAndReturnsGiveThemBack) {
    // One sandwich takes 2 bread and 0.15 chicken, so selling 2 takes 4 bread (100 to 96) and 0.3
    // chicken (10 to 9.7).
    recipes::add_ingredient(sandwich, bread, q("2"));
    recipes::add_ingredient(sandwich, chicken, q("0.15"));
    EXPECT_TRUE(recipes::has_recipe(sandwich));

    const Sale s = sell({line(sandwich, "2", "15")});
    EXPECT_EQ(inventory::get_stock(bread), q("96"));
    EXPECT_EQ(inventory::get_stock(chicken), q("9.7"));
    EXPECT_EQ(inventory::get_stock(sandwich), q("5"));  // the dish itself never moves

    // Returning 1 of the 2 gives back 2 bread and 0.15 chicken.
    give_back(s, 0, "1");
    EXPECT_EQ(inventory::get_stock(bread), q("98"));
    EXPECT_EQ(inventory::get_stock(chicken), q("9.85"));
    // Voiding the sale then gives back only the unit that is still sold, which brings both
    // ingredients back to their opening stock.
    pos::void_sale(s.uuid);
    EXPECT_EQ(inventory::get_stock(bread), q("100"));
    EXPECT_EQ(inventory::get_stock(chicken), q("10"));
    EXPECT_EQ(inventory::get_stock(sandwich), q("5"));
}

TEST_F(Recipes, AReturnGivesBackWhatTheSaleTookWhateverTheRecipeSaysNow) {
    recipes::add_ingredient(sandwich, bread, q("2"));
    recipes::add_ingredient(sandwich, chicken, q("0.15"));
    // Selling 3 takes 6 bread and 0.45 chicken.
    const Sale s = sell({line(sandwich, "3", "15")});

    // The kitchen changes the recipe after the sale.
    recipes::add_ingredient(sandwich, bread, q("3"));
    const auto lines = recipes::ingredients(sandwich);
    // The recipe has two lines at this point, so the chicken line is whichever of the two holds
    // the chicken uuid.
    recipes::remove_ingredient(lines[lines[0].ingredient_uuid == chicken ? 0 : 1].uuid);
    const QString cheese = stocked(QStringLiteral("Cheese"), "10");
    recipes::add_ingredient(sandwich, cheese, q("1"));

    // The return gives back the 6 bread and 0.45 chicken the sale took, and no cheese, although
    // the recipe now lists it.
    give_back(s, 0, "3");
    EXPECT_EQ(inventory::get_stock(bread), q("100"));
    EXPECT_EQ(inventory::get_stock(chicken), q("10"));
    EXPECT_EQ(inventory::get_stock(cheese), q("10"));
    EXPECT_EQ(inventory::get_stock(sandwich), q("5"));

    // The next sale follows today's recipe.
    sell({line(sandwich, "1", "15")});
    EXPECT_EQ(inventory::get_stock(bread), q("97"));
    EXPECT_EQ(inventory::get_stock(cheese), q("9"));
    EXPECT_EQ(inventory::get_stock(chicken), q("10"));
}

// The sale's movements are cut into lines without trusting today's recipe:
// a recipe that gained or lost an ingredient since, with a plain line of one
// of its ingredients sold after the dish, still gives each line back its own.
TEST_F(Recipes, AReturnAfterTheRecipeGrewOrShrankGivesEachLineBackItsOwn) {
    for (const bool grows : {true, false}) {
        SCOPED_TRACE(grows ? "grew" : "shrank");
        const QString dish = stocked(QStringLiteral("Wrap"), "5", "12", "0");
        const QString flour = stocked(QStringLiteral("Flour"), "50", "1", "0.2");
        const QString oil = stocked(QStringLiteral("Oil"), "20", "3", "1");
        recipes::add_ingredient(dish, flour, q("2"));
        recipes::add_ingredient(dish, oil, q("0.5"));
        // Two wraps take 4 flour and 1 oil, and the plain oil line takes 1 more oil, so oil falls
        // from 20 to 18.
        const Sale s = sell({line(dish, "2", "12"), line(oil, "1", "3")});
        EXPECT_EQ(inventory::get_stock(flour), q("46"));
        EXPECT_EQ(inventory::get_stock(oil), q("18"));

        if (grows) {
            recipes::add_ingredient(dish, stocked(QStringLiteral("Salt"), "9"), q("1"));
        } else {
            for (const auto& ing : recipes::ingredients(dish))
                if (ing.ingredient_uuid == oil) recipes::remove_ingredient(ing.uuid);
        }

        give_back(s, 1, "1");  // the plain line: one oil, nothing of the dish's
        EXPECT_EQ(inventory::get_stock(oil), q("19"));
        EXPECT_EQ(inventory::get_stock(flour), q("46"));
        // Returning both wraps gives back 4 flour and 1 oil, whichever way the recipe changed
        // after the sale.
        give_back(s, 0, "2");
        EXPECT_EQ(inventory::get_stock(flour), q("50"));
        EXPECT_EQ(inventory::get_stock(oil), q("20"));
        EXPECT_EQ(inventory::get_stock(dish), q("5"));
    }
}

TEST_F(Recipes, ADishOfDishesDeductsWhatIsStockedAndCostsItsIngredients) {
    // The sauce holds no stock and has a cost of 99, which its recipe cost of 0.5 × 4 = 2 takes
    // the place of.
    const QString sauce = stocked(QStringLiteral("Sauce"), "0", "5", "99");
    const QString oil = stocked(QStringLiteral("Oil"), "10", "5", "4");
    recipes::add_ingredient(sauce, oil, q("0.5"));
    recipes::add_ingredient(sandwich, bread, q("2"));
    recipes::add_ingredient(sandwich, chicken, q("0.15"));
    // A dish that is already an ingredient may get a recipe, and the reverse.
    recipes::add_ingredient(sandwich, sauce, q("0.1"));

    // 2 × 0.25 + 0.15 × 12 + 0.1 × (0.5 × 4): the sauce counts by its recipe.
    EXPECT_EQ(recipes::recipe_cost(sauce), m("2"));
    EXPECT_EQ(recipes::recipe_cost(sandwich), m("2.5"));
    // A product with no recipe has a zero recipe cost, not its own cost of 0.25.
    EXPECT_EQ(recipes::recipe_cost(bread), Money());
    const auto lines = recipes::ingredients(sandwich);
    ASSERT_EQ(lines.size(), 3);
    for (const auto& l : lines) {
        if (l.ingredient_uuid == sauce) {
            // The sauce line shows the cost of one whole sauce (2), not the 0.2 that its 0.1 share
            // adds to the sandwich.
            EXPECT_EQ(l.cost, m("2"));
        }
    }
    ASSERT_EQ(recipes::used_in(sauce).size(), 1);
    EXPECT_EQ(recipes::used_in(sauce)[0].name, QStringLiteral("Sandwich"));

    // Four sandwiches need 0.4 sauce, which is taken as 0.2 oil; the sauce's own stock does not
    // move.
    const Sale s = sell({line(sandwich, "4", "15")});
    EXPECT_EQ(inventory::get_stock(oil), q("9.8"));
    EXPECT_EQ(inventory::get_stock(sauce), Qty());
    give_back(s, 0, "4");
    EXPECT_EQ(inventory::get_stock(oil), q("10"));
}

TEST_F(Recipes, RecipesThatWouldMakeADishPartOfItselfOrNestTooDeepAreRefused) {
    // A chain dish0 ← dish1 ← … as deep as the stock walk goes.
    QStringList chain{bread};
    // chain[0] is the bread, and each level is made of one unit of the level below it, up to the
    // deepest nesting allowed.
    for (int i = 1; i <= inventory::hooks::MAX_RECIPE_DEPTH; ++i) {
        chain << stocked(QStringLiteral("Level %1").arg(i), "0");
        recipes::add_ingredient(chain[i], chain[i - 1], q("1"));
    }
    recipes::add_ingredient(sandwich, chicken, q("1"));
    const QString before = recipe_rows();

    struct Refusal {
        const char* name;
        QString dish;
        QString ingredient;
        const char* quantity;
        QString message;
    };
    // For the cycles: chain[2] already contains chain[1], and chain.last() contains every level
    // below it, so either one as an ingredient of chain[1] would make chain[1] part of itself.
    const std::vector<Refusal> cases = {
        {"itself", sandwich, sandwich, "1",
         QStringLiteral("الصنف لا يمكن أن يكون مكوّناً لنفسه / A product cannot be an ingredient"
                        " of itself")},
        {"no quantity", sandwich, bread, "0",
         QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero")},
        {"a two-dish cycle", chain[1], chain[2], "1",
         QStringLiteral("هذا المكوّن مصنوع من الطبق نفسه / That ingredient is itself made with"
                        " this dish")},
        {"a long cycle", chain[1], chain.last(), "1",
         QStringLiteral("هذا المكوّن مصنوع من الطبق نفسه / That ingredient is itself made with"
                        " this dish")},
        {"one level too deep above", stocked(QStringLiteral("Top"), "0"), chain.last(), "1",
         QStringLiteral("لا تتداخل الوصفات بأكثر من 4 مستويات / Recipes cannot be nested more"
                        " than 4 levels deep")},
        {"one level too deep below", chain[1], sandwich, "1",
         QStringLiteral("لا تتداخل الوصفات بأكثر من 4 مستويات / Recipes cannot be nested more"
                        " than 4 levels deep")},
        {"an unknown ingredient", sandwich, db::new_uuid(), "1",
         QStringLiteral("الصنف غير موجود / The product does not exist")},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(message_of([&] { recipes::add_ingredient(r.dish, r.ingredient, q(r.quantity)); }),
                  r.message);
        // Each refused call must leave the number and total quantity of recipe lines unchanged.
        EXPECT_EQ(recipe_rows(), before);
    }

    // The deepest chain allowed sells down to its stocked end.
    sell({line(chain.last(), "2", "10")});
    EXPECT_EQ(inventory::get_stock(bread), q("98"));

    // A cashier can neither add an ingredient nor clear a recipe.
    as(cashier);
    EXPECT_THROW(recipes::add_ingredient(sandwich, bread, q("1")), PermissionError);
    EXPECT_THROW(recipes::clear_recipe(sandwich), PermissionError);
}

TEST_F(Recipes, AClearedRecipeOrRecipesSwitchedOffSellTheDishItself) {
    recipes::add_ingredient(sandwich, bread, q("2"));
    // With recipes switched off the recipe stays stored, yet the dish sells from its own stock and
    // expand gives nothing.
    set_flag("cap_recipes", false);
    sell({line(sandwich, "1", "15")});
    EXPECT_EQ(inventory::get_stock(sandwich), q("4"));
    EXPECT_EQ(inventory::get_stock(bread), q("100"));
    EXPECT_TRUE(recipes::expand(sandwich, q("1")).isEmpty());

    set_flag("cap_recipes", true);
    // Clearing the recipe makes the dish a plain product again, even with recipes switched on.
    recipes::clear_recipe(sandwich);
    EXPECT_FALSE(recipes::has_recipe(sandwich));
    sell({line(sandwich, "1", "15")});
    EXPECT_EQ(inventory::get_stock(sandwich), q("3"));
    EXPECT_EQ(inventory::get_stock(bread), q("100"));
}

}  // namespace
