// The quantity-tier editor driven with clicks: adding percentage and fixed
// tiers (the form then moves up a tier), the preview, the list, deleting
// after the question; and the tiers at work on the till, a merged scan
// crossing a tier.

#include "ui/pos/till_fixture.h"

#include "modules/discounts/discounts.h"
#include "ui/discounts/discount_rules_dialog.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

using namespace tilltest;

class DiscountRulesScreen : public TillTest {};

// A new dialog shows a single placeholder row and proposes a 10% tier from 6 pieces.
TEST_F(DiscountRulesScreen, AddTiersAndDeleteOne) {
    const Product tea = make_product({.name = QStringLiteral("شاي"), .price = "2.5"});
    DiscountRulesDialog d(nullptr, tea.uuid, tea.display_name(), tea.price);
    EXPECT_EQ(d.table()->rowCount(), 1);
    EXPECT_EQ(d.table()->item(0, 0)->text(), i18n::tr("drule.none"));
    EXPECT_EQ(d.preview()->text(), i18n::tr("drule.preview_pct", {{"q", "6"}, {"pct", "10.0"}}));

    d.description()->setText(QStringLiteral("نصف دزينة"));
    QTest::mouseClick(d.add_button(), Qt::LeftButton);
    // The form moves on: twice the quantity, 5 points more, no description.
    EXPECT_EQ(d.min_qty()->value(), 12);
    EXPECT_DOUBLE_EQ(d.percentage()->value(), 15);
    EXPECT_TRUE(d.description()->text().isEmpty());

    d.fixed_choice()->click();
    // The fixed-price preview shows three decimals and the currency for the 12-piece tier.
    d.fixed_price()->setValue(1.75);
    EXPECT_EQ(d.preview()->text(),
              i18n::tr("drule.preview_fixed",
                       {{"q", "12"}, {"v", "1.750"}, {"cur", i18n::tr("common.currency")}}));
    QTest::mouseClick(d.add_button(), Qt::LeftButton);
    EXPECT_EQ(d.min_qty()->value(), 24);

    ASSERT_EQ(d.table()->rowCount(), 2);
    EXPECT_EQ(d.table()->item(0, 0)->text(), QStringLiteral("6+"));
    EXPECT_EQ(d.table()->item(0, 2)->text(), QStringLiteral("10.0%"));
    EXPECT_EQ(d.table()->item(0, 3)->text(), QStringLiteral("نصف دزينة"));
    EXPECT_EQ(d.table()->item(1, 2)->text(),
              QStringLiteral("1.750 ") + i18n::tr("common.currency"));
    EXPECT_EQ(d.table()->item(1, 3)->text(), QStringLiteral("—"));
    // At 12 pieces the fixed 1.75 tier applies, not the 10% tier from 6, which would give 2.5 ×
    // 0.9 = 2.25.
    const auto applied = discounts::apply_discount(tea.price, tea.uuid, Qty::whole(12));
    EXPECT_EQ(applied.price, m("1.75"));

    // Column 4 of each rule row holds that rule's delete button.
    auto* del = qobject_cast<QPushButton*>(d.table()->cellWidget(0, 4));
    ASSERT_NE(del, nullptr);
    // Answering no keeps both rules. Answering yes deletes the 6+ tier, leaving 12+ as the only
    // row.
    boxes.answer_no();
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(discounts::get_rules(tea.uuid).size(), 2);
    boxes.answer_yes();
    // The button is fetched again from the table rather than reusing del.
    QTest::mouseClick(qobject_cast<QPushButton*>(d.table()->cellWidget(0, 4)), Qt::LeftButton);
    EXPECT_EQ(discounts::get_rules(tea.uuid).size(), 1);
    EXPECT_EQ(d.table()->rowCount(), 1);
    EXPECT_EQ(d.table()->item(0, 0)->text(), QStringLiteral("12+"));
}

TEST_F(DiscountRulesScreen, AFailureIsShownAndTheFormStays) {
    const Product tea = make_product({.name = QStringLiteral("شاي")});
    DiscountRulesDialog d(nullptr, tea.uuid, tea.display_name(), tea.price);
    // The product is deleted after the dialog opened, so adding a tier fails and its message is
    // shown as an alert.
    inventory::delete_product(tea.uuid);
    QTest::mouseClick(d.add_button(), Qt::LeftButton);
    EXPECT_EQ(alerts(),
              QStringList{QStringLiteral("الصنف غير موجود / The product does not exist")});
    // Nothing was added, so the form keeps 6 instead of moving up to 12.
    EXPECT_EQ(d.min_qty()->value(), 6);
}

TEST_F(DiscountRulesScreen, TheTillRepricesWhenAMergedScanCrossesATier) {
    // The till hook is installed for this test only; the hook it replaced is put back at the end.
    const auto previous = discounts::install_till_hook();
    const Product tea = make_product(
        {.name = QStringLiteral("شاي"), .barcode = QStringLiteral("777"), .price = "2.5"});
    discounts::add_rule(tea.uuid, Qty::whole(3), {.percentage = Rate::whole(20)});
    scan(QStringLiteral("777"));
    scan(QStringLiteral("777"));
    // Two scans merge into one row of 2 at the plain 2.500, total 5.000. The third scan reaches
    // the 3-piece tier and the whole row is repriced at 2.5 × 0.8 = 2.000, total 6.000.
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("شاي|2|2.500|5.000")});
    scan(QStringLiteral("777"));
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("شاي|3|2.000 (-20%)|6.000")});
    pos::till::set_quantity_discount_hook(previous);
}

}  // namespace
