// Packaging units of a product: the conversions between levels and prices,
// the units kept and replaced, a box's barcode that no other product, unit
// or variant may share, and the shop's catalogue of units of measure.

#include "modules/pos/pos_test_util.h"
#include "modules/units/unit_types.h"
#include "modules/units/units.h"
#include "modules/variants/variants.h"

namespace {

using namespace postest;

// Builds a ProductUnit from text, with the one name in both name fields and the count of this unit
// in the level above. The price is set only when own_price is given; the cases below expect a
// level with no price of its own to be priced from the base price times its pieces.
units::ProductUnit unit(int level, const char* in_parent, const char* name,
                        const char* own_price = nullptr) {
    units::ProductUnit u;
    u.level = level;
    u.name = u.name_ar = QString::fromUtf8(name);
    u.qty_in_parent = q(in_parent);
    if (own_price) u.price = m(own_price);
    return u;
}

// A piece, a box of 12 and a carton of 12 boxes (144 pieces).
const QList<units::ProductUnit> kPieceBoxCarton = {unit(1, "1", "قطعة"), unit(2, "12", "علبة"),
                                                   unit(3, "12", "كرتون")};

TEST(UnitConversions, LevelsQuantitiesAndPrices) {
    // The box has its own price of 10, but the carton above it is still base × 144 = 122.400 and
    // not 10 × 12 = 120. An own price therefore holds for its own level only and does not pass
    // upward.
    const QList<units::ProductUnit> box_priced = {unit(1, "1", "قطعة"), unit(2, "12", "علبة", "10"),
                                                  unit(3, "12", "كرتون")};
    // No level 2: the carton holds 4 pieces directly.
    const QList<units::ProductUnit> gap = {unit(1, "1", "قطعة"), unit(3, "4", "كرتون")};
    // One row per conversion: the unit list, the level asked for, a quantity in that level, the
    // same quantity in base pieces, and the price of one unit of that level.
    struct Case {
        const char* what;
        QList<units::ProductUnit> units;
        int level;
        const char* quantity;
        const char* in_base;     // unit_to_base_qty
        const char* unit_price;  // get_unit_price with a base price of 0.850
    };
    // Worked cases: two cartons are 2 × 12 × 12 = 288 pieces priced 0.850 × 144 = 122.400. With no
    // level 2, the carton's 4 holds directly, so 2 cartons are 8 pieces at 0.850 × 4 = 3.400. A
    // missing level or an empty list leaves the quantity unchanged at the base price. Half a box
    // is 6 pieces, but its price is still that of one whole box, 10.200.
    const Case cases[] = {
        {"a piece", kPieceBoxCarton, 1, "1", "1", "0.850"},
        {"a box, computed price", kPieceBoxCarton, 2, "1", "12", "10.200"},
        {"two cartons", kPieceBoxCarton, 3, "2", "288", "122.400"},
        {"a box with its own price", box_priced, 2, "3", "36", "10"},
        {"a carton over a priced box: base × 144", box_priced, 3, "1", "144", "122.400"},
        {"a level in between missing", gap, 3, "2", "8", "3.400"},
        {"a level the product lacks", kPieceBoxCarton, 4, "5", "5", "0.850"},
        {"a product without units", {}, 2, "3", "3", "0.850"},
        {"half a box", kPieceBoxCarton, 2, "0.5", "6", "10.200"},
    };
    // SCOPED_TRACE tags every failure with the case's description, so one loop can report which
    // row broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The overloads taking a unit list work without the database.
        EXPECT_EQ(units::unit_to_base_qty(c.units, c.level, q(c.quantity)), q(c.in_base));
        EXPECT_EQ(units::get_unit_price(c.units, c.level, m("0.850")), m(c.unit_price));
        // And back again.
        EXPECT_EQ(units::base_to_unit_qty(c.units, c.level, q(c.in_base)), q(c.quantity));
    }
    // Every level shows the whole stock in its own unit, not a remainder.
    const auto levels = units::stock_breakdown(kPieceBoxCarton, q("26"));
    // One entry per level, in level order: piece, box, carton.
    ASSERT_EQ(levels.size(), 3);
    EXPECT_EQ(levels[0].qty, q("26"));
    // 26 pieces ÷ 12 = 2.1666… and 26 ÷ 144 = 0.18055…, held as 2.1667 and 0.1806 at four
    // decimals.
    EXPECT_EQ(levels[1].qty, q("2.1667"));
    EXPECT_EQ(levels[2].qty, q("0.1806"));
    EXPECT_EQ(levels[1].unit, QStringLiteral("علبة"));
    // With no units at all, the breakdown still has one entry carrying the piece name and the
    // whole quantity.
    const auto none = units::stock_breakdown(QList<units::ProductUnit>{}, q("7"));
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].unit, QStringLiteral("قطعة"));
    EXPECT_EQ(none[0].qty, q("7"));
}

// A box whose own price does not divide by its pieces still costs exactly its
// price, alone or n at a time, on the cart, in the totals, held and resumed,
// and in the stored sale.
TEST(UnitMoney, ABoxCostsExactlyItsPriceWhateverTheCount) {
    // A product whose piece price, 0.850, times 12 gives 10.200, so a box priced at 10 differs
    // from the computed box price.
    Product juice;
    juice.uuid = QStringLiteral("juice");
    juice.price = m("0.850");
    // The box's own price, pieces per box, how many boxes are on the line, and the exact amount
    // expected.
    struct Case {
        const char* price;
        const char* in_base;
        const char* boxes;
        const char* amount;
    };
    // 10.005 × 3 = 30.015 exactly, whereas a per-piece price of 10.005 ÷ 12 = 0.83375 would drift
    // once multiplied back by 36. The last row's 1.0833 boxes is 13 ÷ 12 at four decimals, × 10 =
    // 10.833.
    const Case cases[] = {
        {"10", "12", "1", "10"},
        {"10", "12", "3", "30"},
        {"10.005", "12", "3", "30.015"},
        {"10.005", "144", "7", "70.035"},
        {"9.999", "7", "11", "109.989"},
        {"10.200", "12", "2", "20.400"},
        // 13 pieces of a box line: 13/12 of the box's price, rounded once.
        {"10", "12", "1.0833", "10.833"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " × " + c.boxes);
        // in_unit takes the product, the count of boxes, the pieces per box, and the box's price.
        const pos::CartLine line =
            pos::CartLine::in_unit(juice, q(c.boxes), q(c.in_base), m(c.price));
        // The line stores its quantity in base pieces, e.g. 3 boxes × 12 = 36.
        EXPECT_EQ(line.quantity, q(c.boxes) * q(c.in_base));
        // The subtotal is counted as boxes × box price, not pieces × a derived piece price.
        EXPECT_EQ(line.subtotal(), m(c.amount));
        // With default-constructed Money and Rate arguments, the total equals the line's subtotal.
        EXPECT_EQ(pos::compute_totals({line}, Money(), Rate()).total, m(c.amount));
    }
    // A price typed by the cashier is a price per piece from then on.
    pos::CartLine typed = pos::CartLine::in_unit(juice, q("3"), q("12"), m("10"));
    // Assigning unit_price turns off priced_by_unit, so the subtotal becomes 36 pieces × 0.8 =
    // 28.800.
    typed.unit_price = m("0.8");
    EXPECT_FALSE(typed.priced_by_unit());
    EXPECT_EQ(typed.subtotal(), m("28.800"));
}

// Each test starts as a manager on kMain with a stocked Juice product whose uuid is kept in juice.
class Units : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"), kMain);
        juice = stocked(QStringLiteral("Juice"), "300", "0.850", "0.5");
    }
    // A base piece, a box of 12 carrying the given barcode and price, and a carton of 12 boxes
    // with no price of its own. The barcode parameter lets the conflict test give the box another
    // product's, unit's or variant's code.
    static QList<units::UnitInput> boxed(const QString& box_code = QStringLiteral("BOX-12"),
                                         const char* box_price = "10") {
        return {{.name = QStringLiteral("قطعة"), .level = 1, .is_base = true},
                {.name = QStringLiteral("علبة"),
                 .level = 2,
                 .qty_in_parent = q("12"),
                 .barcode = box_code,
                 .price = m(box_price)},
                {.name = QStringLiteral("كرتون"), .level = 3, .qty_in_parent = q("12")}};
    }
    QString juice;
};

TEST_F(Units, SavingReplacesTheUnitsAndMarksTheProduct) {
    units::save_units(juice, boxed());
    // The second save changes only the box's price, to 9.5, so the test can tell which set is
    // kept.
    units::save_units(juice, boxed(QStringLiteral("BOX-12"), "9.5"));
    const auto list = units::get_units(juice);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].price, m("9.5"));
    // The first save's three rows are kept, flagged is_deleted, rather than removed, so exactly
    // three are counted.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM product_units WHERE product_uuid = ?"
                                   " AND is_deleted = 1"),
                    {juice}),
              3);
    // Column 1 is base_unit, which takes the base unit's name.
    EXPECT_EQ(
        one(QStringLiteral("SELECT has_units, base_unit FROM products WHERE uuid = ?"), {juice})
            .text(1),
        QStringLiteral("قطعة"));
    // An unknown uuid in the request does not disturb the known product's entry.
    EXPECT_EQ(units::get_units_map({juice, QStringLiteral("other")}).value(juice).size(), 3);
    // These overloads take a product uuid and read the saved units: 2 cartons = 288 pieces, and
    // the unpriced carton is 0.850 × 144.
    EXPECT_EQ(units::unit_to_base_qty(juice, 3, q("2")), q("288"));
    EXPECT_EQ(units::get_unit_price(juice, 3, m("0.850")), m("122.400"));

    // The padded code still finds the box, so the lookup ignores surrounding spaces.
    const auto box = units::get_unit_by_barcode(QStringLiteral(" BOX-12 "));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->level, 2);
    EXPECT_EQ(box->product_uuid, juice);

    // Deleting clears the list and the barcode lookup, and resets has_units to 0.
    units::delete_units(juice);
    EXPECT_TRUE(units::get_units(juice).isEmpty());
    EXPECT_FALSE(units::get_unit_by_barcode(QStringLiteral("BOX-12")));
    EXPECT_EQ(
        one(QStringLiteral("SELECT has_units FROM products WHERE uuid = ?"), {juice}).integer(0),
        0);
}

// Every case must throw AppError and leave the three units saved before it untouched.
TEST_F(Units, RefusedUnitSets) {
    using Units_ = QList<units::UnitInput>;
    // A valid level-1 unit used to build the bad sets around the one fault each case carries.
    const auto base = units::UnitInput{.name = QStringLiteral("قطعة"), .level = 1};
    struct Case {
        const char* what;
        Units_ list;
    };
    const Case cases[] = {
        {"none", {}},
        {"a level twice", {base, base}},
        {"a level of 0", {{.name = QStringLiteral("x"), .level = 0}}},
        {"an empty name", {base, {.name = QStringLiteral("  "), .level = 2}}},
        {"nothing in the parent",
         {base, {.name = QStringLiteral("b"), .level = 2, .qty_in_parent = Qty()}}},
        {"a negative price", {base, {.name = QStringLiteral("b"), .level = 2, .price = m("-1")}}},
        {"two units sharing a code",
         {{.name = QStringLiteral("a"), .level = 1, .barcode = QStringLiteral("X")},
          {.name = QStringLiteral("b"), .level = 2, .barcode = QStringLiteral("X")}}},
    };
    units::save_units(juice, boxed());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(units::save_units(juice, c.list), AppError);
        EXPECT_EQ(units::get_units(juice).size(), 3);  // what was there stays
    }
    // A cashier may neither save nor delete units.
    testsupport::login_as(QStringLiteral("cashier"), kMain);
    EXPECT_THROW(units::save_units(juice, boxed()), PermissionError);
    EXPECT_THROW(units::delete_units(juice), PermissionError);
}

// One code, one thing the till can read: a product, a packaging unit or a
// variant, whichever writes it second is refused.
TEST_F(Units, ABarcodeBelongsToOneProductUnitOrVariant) {
    // Three holders of codes: Soap's product code PROD-1, Juice's box code UNIT-1, and Shirt's
    // variant code VAR-1.
    inventory::NewProduct p;
    p.name = QStringLiteral("Soap");
    p.price = m("2");
    p.barcode = QStringLiteral("PROD-1");
    const QString soap = inventory::add_product(p);
    units::save_units(juice, boxed(QStringLiteral("UNIT-1")));
    const QString shirt = stocked(QStringLiteral("Shirt"), "0");
    const QString red = variants::add_variant(
        shirt,
        {.name_ar = QStringLiteral("أحمر"), .price = m("5"), .barcode = QStringLiteral("VAR-1")});

    // Most conflicts share this prefix followed by the code. A variant meeting a product's code
    // gets a different message.
    const QString used = QStringLiteral("الباركود مستخدم بالفعل: ");
    struct Case {
        const char* what;
        std::function<void()> write;
        QString message;
    };
    const Case cases[] = {
        {"a unit with a product's code",
         [&] { units::save_units(soap, boxed(QStringLiteral("PROD-1"))); }, used + "PROD-1"},
        {"a unit with a variant's code",
         [&] { units::save_units(soap, boxed(QStringLiteral("VAR-1"))); }, used + "VAR-1"},
        {"a unit with another product's unit code",
         [&] { units::save_units(soap, boxed(QStringLiteral("UNIT-1"))); }, used + "UNIT-1"},
        {"a variant with a product's code",
         [&] {
             variants::add_variant(shirt, {.name_ar = QStringLiteral("أزرق"),
                                           .price = m("5"),
                                           .barcode = QStringLiteral("PROD-1")});
         },
         QStringLiteral("الباركود مستخدم بمنتج آخر: PROD-1")},
        {"a variant with a unit's code",
         [&] {
             variants::add_variant(shirt, {.name_ar = QStringLiteral("أزرق"),
                                           .price = m("5"),
                                           .barcode = QStringLiteral("UNIT-1")});
         },
         used + "UNIT-1"},
        {"a variant edited to a product's code",
         [&] { variants::update_variant(red, {.barcode = QStringLiteral("PROD-1")}); },
         QStringLiteral("الباركود مستخدم بمنتج آخر: PROD-1")},
        {"a product with a unit's code",
         [&] {
             inventory::NewProduct other;
             other.name = QStringLiteral("Other");
             other.barcode = QStringLiteral("UNIT-1");
             inventory::add_product(other);
         },
         used + "UNIT-1"},
        {"a product edited to a variant's code",
         [&] { inventory::update_product(soap, {.barcode = QStringLiteral("VAR-1")}); },
         used + "VAR-1"},
    };
    // message_of runs the write and returns the message of the error it throws.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(message_of(c.write), c.message);
    }
    // Keeping one's own code is no conflict.
    units::save_units(juice, boxed(QStringLiteral("UNIT-1")));
    // The same holds for a variant keeping its own code.
    variants::update_variant(red, {.barcode = QStringLiteral("VAR-1")});
    // And for a product keeping its own code.
    inventory::update_product(soap, {.barcode = QStringLiteral("PROD-1")});
    // A deleted variant's code is free again.
    variants::delete_variant(red);
    // After the variant is deleted, Soap's box may take VAR-1, and a scan of it finds Soap.
    units::save_units(soap, boxed(QStringLiteral("VAR-1")));
    EXPECT_EQ(units::get_unit_by_barcode(QStringLiteral("VAR-1"))->product_uuid, soap);
}

// ---- the shop's units of measure ------------------------------------------------

QString unit_named(const char* name_ar) {
    // Looks up a seeded unit type by its Arabic name; it returns an empty QString when no type has
    // that name.
    for (const units::UnitType& u : units::list_unit_types())
        if (u.name_ar == QString::fromUtf8(name_ar)) return u.uuid;
    return {};
}

TEST_F(Units, ConvertingWithinAFamilyAndNotAcross) {
    const QString gram = unit_named("غرام");
    const QString kilo = unit_named("كيلوغرام");
    const QString pound = unit_named("رطل");
    const QString ounce = unit_named("أوقية");
    const QString millilitre = unit_named("مللي لتر");
    const QString gallon = unit_named("جالون");
    const QString metre = unit_named("متر");
    // Within one category, values convert through factors, e.g. 1000 g = 1 kg and 2.5 kg = 2500 g.
    EXPECT_EQ(units::convert(1000, gram, kilo), 1.0);
    EXPECT_EQ(units::convert(2.5, kilo, gram), 2500.0);
    EXPECT_EQ(units::convert(1, pound, ounce), 16.0);
    // 0.001 ÷ 3.78541 = 0.000264172…, rounded once to six decimals.
    EXPECT_EQ(units::convert(1, millilitre, gallon), 0.000264);
    // 1000 ml is one litre, 1 ÷ 3.78541 = 0.264172 gallons.
    EXPECT_EQ(units::convert(1000, millilitre, gallon), 0.264172);
    EXPECT_EQ(units::convert(7, metre, metre), 7.0);
    // Gram to metre crosses categories, and the message names both: weight and length.
    EXPECT_EQ(message_of([&] { units::convert(1, gram, metre); }),
              QStringLiteral("لا يمكن التحويل بين فئتين مختلفتين: weight ↔ length"));
    // An unknown uuid is refused.
    EXPECT_EQ(message_of([&] { units::convert(1, gram, QStringLiteral("nope")); }),
              QStringLiteral("وحدة غير موجودة"));
    // Across families the shop's own factor applies, else nothing changes.
    EXPECT_EQ(units::stock_deduction(3, gram, metre, 2.5), 7.5);
    EXPECT_EQ(units::stock_deduction(3, gram, metre), 3.0);
    EXPECT_EQ(units::stock_deduction(500, gram, kilo), 0.5);
}

TEST_F(Units, AddingChangingAndDeletingUnitTypes) {
    // A new base names itself; a unit added to a family without a base has none.
    const QString crate = units::add_unit_type(
        {.name_ar = QStringLiteral("صندوق"), .category = QStringLiteral("custom"), .factor = 24});
    // A unit added to the custom category while it has no base gets an empty base_unit_uuid.
    EXPECT_TRUE(units::get_unit_type(crate)->base_unit_uuid.isEmpty());
    // Marked as base, the bag points to itself, and display() puts the symbol in brackets after
    // the name.
    const QString bag = units::add_unit_type({.name_ar = QStringLiteral("كيس"),
                                              .category = QStringLiteral("custom"),
                                              .symbol = QStringLiteral("ك"),
                                              .is_base = true});
    const auto bag_unit = units::get_unit_type(bag);
    EXPECT_EQ(bag_unit->base_unit_uuid, bag);
    EXPECT_EQ(bag_unit->display(), QStringLiteral("كيس (ك)"));
    EXPECT_EQ(units::get_unit_type(crate)->sort_order, 1);  // after the seeded custom unit
    EXPECT_EQ(bag_unit->sort_order, 2);
    // A later unit of the family converts through its base.
    const QString sack = units::add_unit_type(
        {.name_ar = QStringLiteral("جوال"), .category = QStringLiteral("custom"), .factor = 4});
    EXPECT_EQ(units::get_unit_type(sack)->base_unit_uuid, bag);

    // The arguments are the Arabic name, symbol, English name and factor; the category is not
    // changed.
    units::update_unit_type(crate, QStringLiteral("صندوق كبير"), QStringLiteral("ص"),
                            QStringLiteral("Big crate"), 48);
    const auto changed = units::get_unit_type(crate);
    EXPECT_EQ(changed->name_en, QStringLiteral("Big crate"));
    EXPECT_EQ(changed->conversion_factor, 48.0);
    EXPECT_EQ(changed->category, QStringLiteral("custom"));

    // In use by a product: kept, with the count in the message.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE products SET sell_unit_uuid = ? WHERE uuid = ?"),
               {crate, juice});
    });
    EXPECT_EQ(message_of([&] { units::delete_unit_type(crate); }),
              QStringLiteral("هذه الوحدة مستخدمة في 1 منتج — لا يمكن حذفها"));
    // A base that others convert through is kept too.
    EXPECT_THROW(units::delete_unit_type(bag), AppError);
    // The sack has no dependants, so it can be deleted; afterwards get_unit_type finds nothing.
    units::delete_unit_type(sack);
    EXPECT_FALSE(units::get_unit_type(sack));
    EXPECT_EQ(units::convert(2, sack, bag), 8.0);  // a deleted unit still converts

    // The uuids' order in the list becomes their order within the category, so bag now lists
    // first.
    units::reorder_units({bag, crate});
    EXPECT_EQ(units::list_unit_types(QStringLiteral("custom")).first().uuid, bag);

    // A blank name, an unknown category and a factor of 0 are each refused.
    for (const auto& bad : std::initializer_list<units::NewUnitType>{
             {.name_ar = QStringLiteral(" ")},
             {.name_ar = QStringLiteral("x"), .category = QStringLiteral("colour")},
             {.name_ar = QStringLiteral("x"), .factor = 0}})
        EXPECT_THROW(units::add_unit_type(bad), AppError);

    // A cashier may neither add nor delete unit types.
    testsupport::login_as(QStringLiteral("cashier"), kMain);
    EXPECT_THROW(units::add_unit_type({.name_ar = QStringLiteral("x")}), PermissionError);
    EXPECT_THROW(units::delete_unit_type(crate), PermissionError);
}

}  // namespace
