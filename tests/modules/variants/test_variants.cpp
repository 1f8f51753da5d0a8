// Variants: their own stock beside the product's, moved by the one
// stock-change step; a variant line sold, returned, edited and voided moves
// only the variant's row; the size × colour grid.

#include "modules/pos/pos_test_util.h"
#include "modules/variants/till_variants.h"
#include "modules/variants/variant_grid.h"
#include "modules/variants/variants.h"

namespace {

using namespace postest;

// Sale tests on a Shirt stocked with 50, whose own cost later reads as 12, with variants built on
// it at a price of 35 unless told otherwise.
class Variants : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        // Without this hook, a sale would not reach the variants module for variant lines. The
        // previous hook is kept so TearDown can put it back for later tests.
        previous_deduct = pos::hooks::set_variant_deduct(&variants::deduct_stock_for_sale);
        testsupport::login_as(QStringLiteral("manager"), kMain);
        shirt = stocked(QStringLiteral("Shirt"), "50", "30", "12");
    }
    void TearDown() override {
        pos::hooks::set_variant_deduct(previous_deduct);
        SaleTest::TearDown();
    }
    // Adds a variant of Shirt with the given opening stock; it goes through add_variant, so it
    // needs a manager's login.
    QString variant(const char* name, const char* stock, const char* price = "35",
                    const char* cost = "0") {
        return variants::add_variant(shirt, {.name_ar = QString::fromUtf8(name),
                                             .price = m(price),
                                             .cost = m(cost),
                                             .initial_stock = q(stock)});
    }
    // An ordinary Shirt line at 35, tagged with the variant's uuid and display name, with the unit
    // name cleared.
    pos::CartLine variant_line(const QString& v, const char* quantity) const {
        const auto rec = variants::get_variant(v);
        pos::CartLine l = line(shirt, quantity, "35");
        l.variant_uuid = v;
        l.variant_name = rec->display_name();
        l.unit_name.clear();
        return l;
    }
    Qty variant_stock(const QString& v) const { return variants::get_variant_stock(v); }
    Qty shirt_stock() const { return inventory::get_stock(shirt); }
    // The variant's movements add up to its stock.
    Qty movements_sum(const QString& v) const {
        // Every movement row of the variant, summed, whatever its type.
        Qty sum;
        for (const db::Row& r : rows(QStringLiteral("SELECT quantity FROM stock_movements"
                                                    " WHERE variant_uuid = ?"),
                                     {v}))
            sum += rowread::qty(r, QStringLiteral("quantity"));
        return sum;
    }

    // The hook in force before SetUp, restored in TearDown.
    pos::hooks::VariantDeductFn previous_deduct;
    QString shirt;
};

TEST_F(Variants, AVariantKeepsItsOwnStockBesideTheProducts) {
    const QString red = variant("M / أحمر", "4");
    const QString blue = variant("M / أزرق", "0");
    EXPECT_EQ(variant_stock(red), q("4"));
    // A variant opened with 0 stock reads as an empty Qty.
    EXPECT_EQ(variant_stock(blue), Qty());
    // Opening stock on variants does not change the product's own stock.
    EXPECT_EQ(shirt_stock(), q("50"));
    // The opening stock is written as an adjustment movement with an opening-stock note.
    const db::Row opening = one(QStringLiteral("SELECT movement_type, notes, balance_after"
                                               " FROM stock_movements WHERE variant_uuid = ?"),
                                {red});
    EXPECT_EQ(opening.text(0), QStringLiteral("adjustment"));
    EXPECT_EQ(opening.text(1), QStringLiteral("مخزون ابتدائي"));
    EXPECT_EQ(
        one(QStringLiteral("SELECT has_variants FROM products WHERE uuid = ?"), {shirt}).integer(0),
        1);
    // The second variant added to the product gets sort_order 2.
    EXPECT_EQ(variants::get_variant(blue)->sort_order, 2);

    // Setting 9 over 4 and then taking 2 gives 7. The movements also sum to 7 (4 opening − 2), so
    // the set must have recorded +5.
    variants::set_variant_stock(red, q("9"));
    variants::adjust_variant_stock(red, q("-2"), QStringLiteral("breakage"));
    EXPECT_EQ(variant_stock(red), q("7"));
    EXPECT_EQ(movements_sum(red), q("7"));
    EXPECT_EQ(variants::variant_stock_map(shirt).value(red), q("7"));
    EXPECT_EQ(shirt_stock(), q("50"));
    // An unknown uuid is refused with the variant-not-found message.
    EXPECT_EQ(message_of([] { variants::set_variant_stock(QStringLiteral("nope"), q("1")); }),
              QStringLiteral("المتغيّر غير موجود"));

    // A stored alert of 0 reads as 5, like an empty one.
    variants::update_variant(red, {.low_stock_alert = 0});
    EXPECT_EQ(variants::get_variant(red)->low_stock_alert, 5);

    // A cashier may neither add variants nor set their stock.
    testsupport::login_as(QStringLiteral("cashier"), kMain);
    EXPECT_THROW(variant("L", "1"), PermissionError);
    EXPECT_THROW(variants::set_variant_stock(red, q("1")), PermissionError);
}

TEST_F(Variants, InactiveVariantsAreListedButNeverOfferedAtTheTill) {
    const QString red = variants::add_variant(
        shirt,
        {.name_ar = QStringLiteral("أحمر"), .price = m("35"), .barcode = QStringLiteral("RED")});
    // Deactivated, not deleted: the row stays listed for management.
    variants::update_variant(red, {.is_active = false});
    const auto till = variants::till_hook();
    const Product p = *inventory::get_product(shirt);
    // Neither the direct barcode lookup nor the till's hook finds an inactive variant.
    EXPECT_FALSE(variants::get_variant_by_barcode(QStringLiteral("RED")));
    EXPECT_FALSE(till->get_variant_by_barcode(QStringLiteral("RED")));
    EXPECT_TRUE(till->list_variants(p).isEmpty());
    EXPECT_TRUE(till->product_has_variants(p));  // the till then sells the product itself
    // Passing true to list_variants includes the inactive one.
    EXPECT_EQ(variants::list_variants(shirt, true).size(), 1);

    // Once active again, a scan returns the variant with its own name and price.
    variants::update_variant(red, {.is_active = true});
    const auto scanned = till->get_variant_by_barcode(QStringLiteral("RED"));
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->name, QStringLiteral("أحمر"));
    EXPECT_EQ(scanned->price, m("35"));
    // Deleting the only variant removes its barcode and makes product_has_variants false.
    variants::delete_variant(red);
    EXPECT_FALSE(till->get_variant_by_barcode(QStringLiteral("RED")));
    EXPECT_TRUE(variants::product_has_variants(shirt) == false);
}

// Sold, returned in part, edited and voided: every step moves the variant's
// row by exactly the line's quantity, and never the product's own row.
TEST_F(Variants, AVariantLineMovesOnlyTheVariantsStock) {
    // Red has its own cost of 20. Blue is added with cost 0 and is expected to take the product's
    // cost of 12.
    const QString red = variant("M / أحمر", "10", "35", "20");
    const QString blue = variant("M / أزرق", "10");
    // Red 4 and blue 1 come out of their own rows, 10 − 4 = 6 and 10 − 1 = 9. The plain Shirt line
    // of 2 takes the product to 48.
    const Sale sale =
        pos::create_sale({variant_line(red, "4"), variant_line(blue, "1"), line(shirt, "2", "30")},
                         {pay("cash", "500")});
    EXPECT_EQ(variant_stock(red), q("6"));
    EXPECT_EQ(variant_stock(blue), q("9"));
    EXPECT_EQ(shirt_stock(), q("48"));
    // The stored item name joins the product and variant names.
    EXPECT_EQ(sale.items[0].product_name, QStringLiteral("Shirt • M / أحمر"));
    EXPECT_EQ(sale.items[0].cost_price, m("20"));  // the variant's own cost
    EXPECT_EQ(sale.items[1].cost_price, m("12"));  // none of its own: the product's
    // The newest movement of red is a sale pointing at this sale's uuid.
    const db::Row sold = one(QStringLiteral("SELECT movement_type, reference_uuid FROM"
                                            " stock_movements WHERE variant_uuid = ?"
                                            " ORDER BY rowid DESC LIMIT 1"),
                             {red});
    EXPECT_EQ(sold.text(0), QStringLiteral("sale"));
    EXPECT_EQ(sold.text(1), sale.uuid);

    // Returning 1 red puts it back: 6 + 1 = 7.
    pos::create_return(sale.uuid, {{sale.items[0].uuid, q("1")}});
    EXPECT_EQ(variant_stock(red), q("7"));
    // Editing blue from 1 to 3 takes 2 more: 9 − 2 = 7.
    pos::edit_sale(sale.uuid, {{sale.items[1].uuid, q("3")}});
    EXPECT_EQ(variant_stock(blue), q("7"));
    // Voiding restores each variant to 10 and the product to 50, and every variant's movements
    // again sum to 10.
    pos::void_sale(sale.uuid);
    EXPECT_EQ(variant_stock(red), q("10"));
    EXPECT_EQ(variant_stock(blue), q("10"));
    EXPECT_EQ(shirt_stock(), q("50"));
    EXPECT_EQ(movements_sum(red), q("10"));
    EXPECT_EQ(movements_sum(blue), q("10"));
}

TEST_F(Variants, AShortVariantStopsTheWholeSale) {
    const QString red = variant("أحمر", "1");
    const qint64 before = sale_rows();
    EXPECT_EQ(message_of([&] {
                  // The plain Shirt line comes first and is valid, yet nothing is written.
                  pos::create_sale({line(shirt, "1", "30"), variant_line(red, "2")},
                                   {pay("cash", "100")});
              }),
              QStringLiteral("المخزون غير كافٍ لهذا المتغيّر. المتوفر: 1.0"));
    // No sale row, and neither stock moved, so the whole sale failed together.
    EXPECT_EQ(sale_rows(), before);
    EXPECT_EQ(shirt_stock(), q("50"));
    EXPECT_EQ(variant_stock(red), q("1"));

    // With allow_negative_stock on, the same shortfall sells and leaves red at 1 − 2 = −1.
    set_flag("allow_negative_stock", true);
    pos::create_sale({variant_line(red, "2")}, {pay("cash", "100")});
    EXPECT_EQ(variant_stock(red), q("-1"));

    // A variant deleted while it sat on a cart is not sold.
    const pos::CartLine stale = variant_line(red, "1");
    variants::delete_variant(red);
    EXPECT_EQ(message_of([&] { pos::create_sale({stale}, {pay("cash", "100")}); }),
              QStringLiteral("المتغيّر غير موجود"));
}

TEST_F(Variants, AHeldVariantLineComesBackAsTheSameVariant) {
    const QString red = variant("أحمر", "3");
    // Holding and then resuming must keep the variant's uuid and name on the line.
    const pos::ResumedCart back = pos::resume_held_sale(pos::hold_sale({variant_line(red, "2")}));
    ASSERT_EQ(back.lines.size(), 1);
    EXPECT_EQ(back.lines[0].variant_uuid, red);
    EXPECT_EQ(back.lines[0].variant_name, QStringLiteral("أحمر"));
    // The resumed line deducts from the variant, 3 − 2 = 1, not from the product.
    pos::create_sale(back.lines, {pay("cash", "100")});
    EXPECT_EQ(variant_stock(red), q("1"));
    EXPECT_EQ(shirt_stock(), q("50"));
}

// ---- the grid ----------------------------------------------------------------------

TEST(VariantGridShape, AxesAndCombinations) {
    using variants::grid::Cell;
    // Commas, the Arabic comma and runs of spaces all separate items; the parts are trimmed and
    // empty ones dropped.
    const QStringList sizes = variants::grid::split_axis(QStringLiteral(" S, M  L "));
    const QStringList colours = variants::grid::split_axis(QStringLiteral("أحمر، أزرق"));
    EXPECT_EQ(sizes, (QStringList{"S", "M", "L"}));
    EXPECT_EQ(colours, (QStringList{QStringLiteral("أحمر"), QStringLiteral("أزرق")}));
    // Cells run size by size, each size paired with every colour in the colours' order.
    const QList<Cell> cells = variants::grid::preview(sizes, colours);
    QStringList names;
    for (const Cell& c : cells) names << variants::grid::combination_name(c.first, c.second);
    EXPECT_EQ(names, (QStringList{QStringLiteral("S / أحمر"), QStringLiteral("S / أزرق"),
                                  QStringLiteral("M / أحمر"), QStringLiteral("M / أزرق"),
                                  QStringLiteral("L / أحمر"), QStringLiteral("L / أزرق")}));
    // With one axis empty, each cell holds an empty string on that side; a blank item is dropped,
    // and two empty axes give no cells.
    EXPECT_EQ(variants::grid::preview({}, {"40", "41"}),
              (QList<Cell>{{QString(), "40"}, {QString(), "41"}}));
    EXPECT_EQ(variants::grid::preview({" ", "S"}, {}), (QList<Cell>{{"S", QString()}}));
    EXPECT_TRUE(variants::grid::preview({}, {}).isEmpty());
    // Both parts are trimmed, and an empty part drops out with its separator.
    EXPECT_EQ(variants::grid::combination_name(QStringLiteral(" S "), QStringLiteral(" ")),
              QStringLiteral("S"));
}

TEST_F(Variants, TheGridCreatesThenTopsUp) {
    const QStringList sizes{"S", "M", "L"};
    const QStringList colours{QStringLiteral("أحمر"), QStringLiteral("أزرق")};
    // The arguments are the product, the axes, quantities per cell, the price (40), and no cost,
    // so the product's cost of 12 is used. Only S / red gets stock.
    const auto first = variants::grid::generate(
        shirt, sizes, colours, {{{"S", QStringLiteral("أحمر")}, q("2")}}, m("40"), std::nullopt);
    EXPECT_EQ(first.created, 6);
    EXPECT_EQ(first.topped_up, 0);
    const auto made = variants::list_variants(shirt);
    ASSERT_EQ(made.size(), 6);
    EXPECT_EQ(made[0].name, QStringLiteral("S / أحمر"));
    EXPECT_EQ(made[0].price, m("40"));
    EXPECT_EQ(made[0].cost, m("12"));  // the product's
    EXPECT_EQ(variant_stock(made[0].uuid), q("2"));
    EXPECT_EQ(variant_stock(made[1].uuid), Qty());

    // Again with 3 in every cell but one: six top-ups less the empty cell.
    QHash<variants::grid::Cell, Qty> threes;
    // Every cell gets 3 except L / blue, which is removed from the map.
    for (const auto& cell : variants::grid::preview(sizes, colours)) threes.insert(cell, q("3"));
    threes.remove({"L", QStringLiteral("أزرق")});
    // Nothing new is created; the five cells with a quantity are topped up, S / red to 2 + 3 = 5.
    // L / blue, last in preview order, stays empty.
    const auto again = variants::grid::generate(shirt, sizes, colours, threes);
    EXPECT_EQ(again.created, 0);
    EXPECT_EQ(again.topped_up, 5);
    EXPECT_EQ(variant_stock(made[0].uuid), q("5"));
    EXPECT_EQ(variant_stock(made[5].uuid), Qty());
    EXPECT_EQ(one(QStringLiteral("SELECT notes FROM stock_movements WHERE variant_uuid = ?"
                                 " ORDER BY rowid DESC LIMIT 1"),
                  {made[0].uuid})
                  .text(0),
              QStringLiteral("grid"));

    // With no sizes, each colour makes one variant named by the colour alone.
    const auto shoes = variants::grid::generate(shirt, {}, {"40", "41", "42"}, {});
    EXPECT_EQ(shoes.created, 3);
    EXPECT_EQ(variants::list_variants(shirt).last().name, QStringLiteral("42"));

    QStringList fifteen;
    QStringList fourteen;
    for (int i = 0; i < 15; ++i) fifteen << QString::number(i);
    for (int i = 0; i < 14; ++i) fourteen << QStringLiteral("c%1").arg(i);
    // 15 × 14 = 210 combinations are refused.
    EXPECT_THROW(variants::grid::generate(shirt, fifteen, fourteen, {}), AppError);
    // Two empty axes, and an unknown product, are each refused with their own message.
    EXPECT_EQ(message_of([&] { variants::grid::generate(shirt, {}, {}, {}); }),
              QStringLiteral("أدخل مقاسات أو ألوان على الأقل / Enter at least one row or column"));
    EXPECT_EQ(message_of([&] { variants::grid::generate(QStringLiteral("nope"), {"S"}, {}, {}); }),
              QStringLiteral("الصنف غير موجود / No such product"));
}

}  // namespace
