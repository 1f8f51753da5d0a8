// Selling by the box: the sale stores the line in pieces at the box's exact
// amount, a held cart gives the same amount back, and the receipt reads the
// line in boxes at the box's price.

#include "modules/pos/pos_test_util.h"
#include "modules/pos/sale_queries.h"
#include "utils/printing/receipt_image.h"

namespace {

using namespace postest;

class BoxSales : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        testsupport::login_as(QStringLiteral("cashier"), kMain);
        juice = stocked(QStringLiteral("عصير"), "100", "0.850", "0.5");
    }
    pos::CartLine boxes(const char* count, const char* price) const {
        pos::CartLine l =
            pos::CartLine::in_unit(*inventory::get_product(juice), q(count), q("12"), m(price));
        l.unit_level = 2;
        l.unit_name = QStringLiteral("علبة");
        return l;
    }
    QString juice;
};

TEST_F(BoxSales, TheSaleAndTheReceiptCountBoxesAtTheBoxPrice) {
    const Sale sale =
        pos::create_sale({boxes("3", "10.005"), line(juice, "2", "0.850")}, {pay("cash", "40")});
    EXPECT_EQ(sale.subtotal, m("31.715"));            // 3 × 10.005 + 2 × 0.850
    EXPECT_EQ(inventory::get_stock(juice), q("62"));  // 36 + 2 pieces out
    const db::Row stored =
        one(QStringLiteral("SELECT quantity, subtotal, qty_in_base, unit FROM sale_items"
                           " WHERE sale_uuid = ? ORDER BY rowid LIMIT 1"),
            {sale.uuid});
    EXPECT_EQ(rowread::qty(stored, QStringLiteral("quantity")), q("36"));
    EXPECT_EQ(rowread::money(stored, QStringLiteral("subtotal")), m("30.015"));
    EXPECT_EQ(rowread::qty(stored, QStringLiteral("qty_in_base")), q("12"));

    // Read back as a reprint would: the box line in boxes, the piece line as sold.
    const Sale again = *pos::get_sale(sale.uuid);
    const QString text = receipt::build_receipt_text(again, {}, {}, QStringLiteral("-"), 60);
    EXPECT_TRUE(text.contains(QStringLiteral("  [علبة × 12]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3 x 10.005 = 30.015"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("36 "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2 x 0.85 = 1.7"))) << text.toStdString();
}

TEST_F(BoxSales, AHeldBoxLineComesBackAtTheSameAmount) {
    pos::CartLine box = boxes("7", "10.005");
    box.cart_key = juice + QStringLiteral("_2");
    const Money before = pos::compute_totals({box}, Money(), Rate()).total;
    EXPECT_EQ(before, m("70.035"));
    const QString held = pos::hold_sale({box});
    const pos::ResumedCart back = pos::resume_held_sale(held);
    ASSERT_EQ(back.lines.size(), 1);
    EXPECT_TRUE(back.lines[0].priced_by_unit());
    EXPECT_EQ(back.lines[0].unit_level, 2);
    EXPECT_EQ(back.lines[0].unit_name, QStringLiteral("علبة"));
    EXPECT_EQ(back.lines[0].subtotal(), before);
}

}  // namespace
