// Scale stickers at the till: two stickers of one product make one line, a
// price sticker's line comes to the amount printed on it, an unknown item and
// a product not sold by weight are refused, and an in-store code that looks
// like a sticker is sold as the product that holds it.

#include "ui/pos/till_fixture.h"

#include "modules/scale/scale.h"

namespace {

using namespace tilltest;

QString ean(const QString& first12) {
    return first12 + QString::number(inventory::ean13_check_digit(first12));
}

class TillScale : public TillTest {
protected:
    void SetUp() override {
        TillTest::SetUp();
        previous = scale::install_till_hook();
        save_setting(QStringLiteral("cap_weight"), QStringLiteral("1"));
        cheese = make_product(
            {.name = QStringLiteral("جبن"), .barcode = QStringLiteral("12345"), .price = "12"});
        scale::set_weighed(cheese.uuid, true);
    }
    void TearDown() override {
        pos::till::set_scale_hook(previous);
        TillTest::TearDown();
    }
    std::shared_ptr<const pos::till::ScaleHook> previous;
    Product cheese;
};

TEST_F(TillScale, TwoStickersMakeOneLine) {
    scan(ean(QStringLiteral("201234500450")));
    scan(ean(QStringLiteral("201234500730")));
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("جبن|1.180 ") + i18n::tr("weight.kg") +
                                       QStringLiteral("|12.000|14.160")});
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(TillScale, APriceStickerComesToItsAmount) {
    save_setting(QStringLiteral("scale_mode"), QStringLiteral("price"));
    // 10.000 at 12.000 a kilogram is 0.8333 kg: sold as 0.834 kg, 10.000.
    scan(ean(QStringLiteral("201234510000")));
    ASSERT_EQ(till().cart().size(), 1);
    EXPECT_EQ(till().cart()[0].quantity, q("0.834"));
    EXPECT_EQ(till().cart()[0].subtotal(), m("10"));
    // A second sticker of 6.000 adds 0.5 kg exactly; the line is 16.000.
    scan(ean(QStringLiteral("201234506000")));
    ASSERT_EQ(till().cart().size(), 1);
    EXPECT_EQ(till().cart()[0].quantity, q("1.334"));
    EXPECT_EQ(till().cart()[0].subtotal(), m("16"));
}

TEST_F(TillScale, RefusedStickers) {
    make_product(
        {.name = QStringLiteral("علبة"), .barcode = QStringLiteral("55555"), .price = "3"});
    scan(ean(QStringLiteral("209999900500")));
    scan(ean(QStringLiteral("205555500500")));
    EXPECT_EQ(alerts(), (QStringList{i18n::tr("weight.unknown_item", {{"code", "99999"}}),
                                     i18n::tr("weight.not_weighed", {{"name", "علبة"}})}));
    EXPECT_TRUE(till().cart().isEmpty());
}

TEST_F(TillScale, AnInStoreCodeIsSoldAsItsProduct) {
    const QString code = ean(QStringLiteral("200123450500"));
    make_product({.name = QStringLiteral("معلبات"), .barcode = code, .price = "4"});
    scan(code);
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("معلبات|1|4.000|4.000")});
    EXPECT_TRUE(alerts().isEmpty());
}

}  // namespace
