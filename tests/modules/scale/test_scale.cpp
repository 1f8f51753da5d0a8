// Scale stickers read at the till: prefixes, digit counts, divisors, weight
// and price labels, and what the line then holds (kilograms to 3 decimals and
// an amount equal to a price label's).

#include "modules/pos/pos_test_util.h"
#include "modules/scale/scale.h"

namespace {

using namespace postest;

// 12 digits with their check digit appended.
QString ean(const QString& first12) {
    // Appends the computed check digit, so a case built from 12 digits always passes the check and
    // only hand-typed codes can carry a wrong one.
    return first12 + QString::number(inventory::ean13_check_digit(first12));
}

// The barcode is stored as given and is the item code a sticker must reach through find_product,
// so "123" is expected to be found from the sticker item "00123".
void weighed_product(const QString& barcode, const char* price, bool weighed = true) {
    inventory::NewProduct p;
    p.name = QStringLiteral("item ") + barcode;
    p.barcode = barcode;
    p.price = m(price);
    const QString uuid = inventory::add_product(p);
    // set_weighed needs the uuid add_product returned; with weighed false the product stays a
    // plain item, which the "not sold by weight" case relies on.
    if (weighed) scale::set_weighed(uuid, true);
}

class ScaleLabels : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        // Weighing is on for every test of this fixture; setting cap_weight to "0" makes
        // scale::enabled and is_weighed false, as WeighedSellingOffWeighsNothing shows.
        save_setting(QStringLiteral("cap_weight"), QStringLiteral("1"));
    }
    void settings(const char* prefixes, const char* mode, const char* item_digits,
                  const char* divisor) {
        save_setting(QStringLiteral("scale_prefix"), QString::fromUtf8(prefixes));
        save_setting(QStringLiteral("scale_mode"), QString::fromLatin1(mode));
        save_setting(QStringLiteral("scale_item_digits"), QString::fromLatin1(item_digits));
        // Value digits stay at 5, so a layout fits only when prefix length plus item digits plus 5
        // is 12, e.g. 2 + 5 + 5, with the check digit as the 13th.
        save_setting(QStringLiteral("scale_value_digits"), QStringLiteral("5"));
        save_setting(QStringLiteral("scale_value_divisor"), QString::fromLatin1(divisor));
    }
};

TEST(ScaleCheckDigit, KnownCodes) {
    // The second code is the default sticker's first 12 digits, which is why "2012345014008" is
    // valid and the same code ending in 9 is not.
    EXPECT_EQ(inventory::ean13_check_digit(QStringLiteral("200000000001")), 5);
    EXPECT_EQ(inventory::ean13_check_digit(QStringLiteral("201234501400")), 8);
}

TEST_F(ScaleLabels, ReadAndSoldAsTheLabelSays) {
    weighed_product(QStringLiteral("12345"), "2.5");       // 2.500 a kilogram
    weighed_product(QStringLiteral("123"), "12");          // found from item 00123
    weighed_product(QStringLiteral("777"), "3");           // price labels that do not divide
    weighed_product(QStringLiteral("55555"), "4", false);  // not sold by weight
    weighed_product(QStringLiteral("66666"), "0");         // no price

    struct Case {
        const char* what;
        const char* prefixes;
        const char* mode;
        const char* item_digits;
        const char* divisor;
        QString code;
        // expected; item nullptr: not a label
        const char* item = nullptr;
        const char* value = nullptr;      // kilograms, or the amount of a price label
        bool found = true;                // a product has the item code
        bool weighed = true;              // it is sold by weight
        const char* kilograms = nullptr;  // the line's quantity, 3 decimals
        const char* subtotal = nullptr;   // the line's amount
        const char* error = nullptr;
    };
    // Default layout traced: "2012345014008" splits into prefix "20", item "12345", value "01400"
    // and check digit 8; 1400 / 1000 = 1.4 kg at 2.5 gives 3.500.
    const Case cases[] = {
        {"the default layout", "20", "weight", "5", "1000", QStringLiteral("2012345014008"),
         "12345", "1.4", true, true, "1.400", "3.500"},
        {"second prefix of a list", "20,21", "weight", "5", "1000",
         ean(QStringLiteral("210012300750")), "00123", "0.75", true, true, "0.750", "9.000"},
        {"Arabic comma and Arabic-Indic digits", "٢٠،٢١", "weight", "5", "1000",
         ean(QStringLiteral("211234500250")), "12345", "0.25", true, true, "0.250", "0.625"},
        {"a code typed in Arabic-Indic digits", "20", "weight", "5", "1000",
         QStringLiteral("٢٠١٢٣٤٥٠١٤٠٠٨"), "12345", "1.4", true, true, "1.400", "3.500"},
        {"divisor 100", "20", "weight", "5", "100", ean(QStringLiteral("201234500140")), "12345",
         "1.4", true, true, "1.400", "3.500"},
        {"price label, divisor 100", "20", "price", "5", "100", ean(QStringLiteral("201234500350")),
         "12345", "3.5", true, true, "1.400", "3.500"},
        {"price label that does not divide: a gram more, amount kept", "20", "price", "5", "1000",
         ean(QStringLiteral("200077701000")), "00777", "1", true, true, "0.334", "1.000"},
        {"a divisor of 0 counts as 1", "20", "weight", "5", "0",
         ean(QStringLiteral("201234500002")), "12345", "2", true, true, "2.000", "5.000"},
        {"an unreadable divisor takes 1000", "20", "weight", "5", "abc",
         QStringLiteral("2012345014008"), "12345", "1.4", true, true, "1.400", "3.500"},
        {"an item code with no product", "20", "weight", "5", "1000",
         ean(QStringLiteral("209999901000")), "99999", "1", false},
        {"a product not sold by weight", "20", "weight", "5", "1000",
         ean(QStringLiteral("205555501000")), "55555", "1", true, false},
        {"price label of a product priced 0", "20", "price", "5", "1000",
         ean(QStringLiteral("206666601000")), "66666", "1", true, true, nullptr, nullptr,
         "الصنف بسعر صفر فلا يمكن حساب الوزن / this product has no price, so a price label"
         " cannot become a weight"},
        {"a wrong check digit", "20", "weight", "5", "1000", QStringLiteral("2012345014009")},
        {"twelve digits", "20", "weight", "5", "1000", QStringLiteral("201234501400")},
        {"a letter", "20", "weight", "5", "1000", QStringLiteral("20123450140A8")},
        {"another prefix", "21", "weight", "5", "1000", QStringLiteral("2012345014008")},
        {"the only prefix is not digits", "2x", "weight", "5", "1000",
         QStringLiteral("2012345014008")},
        {"2 + 6 + 5 digits is not 12", "20", "weight", "6", "1000",
         QStringLiteral("2012345014008")},
        {"a value of 0", "20", "weight", "5", "1000", ean(QStringLiteral("201234500000"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings are rewritten before each parse, so every case reads under its own layout while
        // the products added above are shared.
        settings(c.prefixes, c.mode, c.item_digits, c.divisor);
        const auto label = scale::parse_scale_barcode(c.code);
        if (!c.item) {
            EXPECT_FALSE(label.has_value());
            continue;
        }
        ASSERT_TRUE(label.has_value());
        EXPECT_EQ(label->item_code, QString::fromLatin1(c.item));
        EXPECT_EQ(label->price_mode, QByteArray(c.mode) == "price");
        // A price label carries an amount and a weight label a weight; taking the amount's units
        // as a Qty lets one value string serve both, e.g. "3.5" from 00350 / 100.
        EXPECT_EQ(label->price_mode ? Qty::from_units(label->amount.units()) : label->weight,
                  q(c.value));
        const auto product = scale::find_product(label->item_code);
        // A mismatch ends the whole test, not just this case, since ASSERT returns from the test
        // body.
        ASSERT_EQ(product.has_value(), c.found);
        if (!product) continue;
        EXPECT_EQ(scale::is_weighed(*product), c.weighed);
        if (!c.weighed) continue;  // the till refuses it
        // Only the product priced 0 reaches this branch: a price label's amount cannot become a
        // weight at price 0, so quantity_for throws.
        if (c.error) {
            EXPECT_EQ(message_of([&] { scale::quantity_for(*label, product->price); }),
                      QString::fromUtf8(c.error));
            continue;
        }
        const Qty kg = scale::quantity_for(*label, product->price);
        EXPECT_EQ(scale::format_quantity(kg, true), QString::fromLatin1(c.kilograms));
        // For the label that does not divide, amount 1 at price 3 gives 0.333… kg, carried up to
        // 0.334; 0.334 × 3 would be 1.002, yet the subtotal is expected at the label's 1.000, with
        // this discount on the line.
        const pos::CartLine line = pos::CartLine::of(
            *product, kg, product->price, scale::price_label_discount(*label, product->price, kg));
        EXPECT_NO_THROW(pos::check_line(line));
        EXPECT_EQ(line.subtotal(), m(c.subtotal));
    }
}

// The product keeps sell_by_weight true; only cap_weight changes, and both the module and the till
// hook must then treat it as not weighed.
TEST_F(ScaleLabels, WeighedSellingOffWeighsNothing) {
    weighed_product(QStringLiteral("12345"), "2.5");
    const auto product = scale::find_product(QStringLiteral("12345"));
    ASSERT_TRUE(product);
    EXPECT_TRUE(product->sell_by_weight);
    save_setting(QStringLiteral("cap_weight"), QStringLiteral("0"));
    EXPECT_FALSE(scale::enabled());
    EXPECT_FALSE(scale::is_weighed(*product));
    EXPECT_FALSE(scale::till_hook()->is_weighed(*product));
}

TEST_F(ScaleLabels, AnInStoreCodeIsReadAsItselfNotAsASticker) {
    // "200…" codes begin with the default scale prefix "20".
    weighed_product(QStringLiteral("12345"), "2.5");
    inventory::NewProduct p;
    p.name = QStringLiteral("boxed");
    p.price = m("5");
    p.barcode = ean(QStringLiteral("200123450140"));
    inventory::add_product(p);
    // By layout alone the code splits as prefix "20", item "01234", value "50140".
    ASSERT_TRUE(scale::parse_scale_barcode(p.barcode));  // the layout alone says sticker
    const auto hook = scale::till_hook();
    EXPECT_FALSE(hook->parse_scale_barcode(p.barcode));  // but a product holds the code
    // No product holds this code as its barcode, so the hook reads it as a sticker.
    EXPECT_TRUE(hook->parse_scale_barcode(QStringLiteral("2012345014008")));
}

TEST_F(ScaleLabels, SetWeighedRefusesAnUnknownProduct) {
    EXPECT_EQ(message_of([] { scale::set_weighed(QStringLiteral("nope"), true); }),
              QStringLiteral("الصنف غير موجود / The product does not exist"));
}

TEST(ScaleQuantityText, Forms) {
    // With true the quantity gets 3 decimals; with false trailing zeros go, so 3 gives "3" and
    // 1.25 keeps two.
    EXPECT_EQ(scale::format_quantity(q("1.4"), true), QStringLiteral("1.400"));
    EXPECT_EQ(scale::format_quantity(q("3"), false), QStringLiteral("3"));
    EXPECT_EQ(scale::format_quantity(q("1.25"), false), QStringLiteral("1.25"));
}

}  // namespace
