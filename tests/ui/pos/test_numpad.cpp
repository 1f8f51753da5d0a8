// The till's numeric pad, touched key by key: what the display shows and what
// the edited line (or the invoice discount) becomes.

#include "ui/pos/till_fixture.h"

#include <QDoubleSpinBox>

namespace {

using namespace tilltest;

// The display rules on their own, as one table.
TEST(NumPadKeys, DisplayAfterEachKey) {
    // One row of the table: the display before, the key pressed, and the display expected after
    // it.
    struct Case {
        const char* display;
        const char* key;
        const char* after;
    };
    // Traced rules. "00" on "0" stays "0" but turns "5" into "500". A digit replaces a lone "0". A
    // second "." is ignored. ⌫ on one character, or on an empty display, gives "0". "C" resets to
    // "0". An unknown key such as "x" changes nothing.
    const Case cases[] = {
        {"0", "00", "0"},  {"5", "00", "500"},  {"0", "7", "7"}, {"7", "3", "73"}, {"0", ".", "0."},
        {"0.", ".", "0."}, {"1.5", ".", "1.5"}, {"7", "⌫", "0"}, {"12", "⌫", "1"}, {"0", "⌫", "0"},
        {"123", "C", "0"}, {"0.", "5", "0.5"},  {"", "⌫", "0"},  {"9", "x", "9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numpad_key(QString::fromUtf8(c.display), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.after))
            << c.display << " + " << c.key;
}

// Uses the till fixture so each case runs against a real POSScreen and cart.
class NumPadTest : public TillTest {};

// Each case: a cart of lines at the given prices (each quantity 1, the last
// one the target unless `no_target`), a mode, the pad buttons touched, then
// the display and the target line (or, without one, the discount and total).
TEST_F(NumPadTest, KeySequencesOnTheCart) {
    // One cart scenario. With no_target the cart has no checked line, so target is -1. quantity
    // and price are left empty when no line is checked. total is left null when the total label is
    // not checked.
    struct Case {
        const char* name;
        std::vector<const char*> prices;
        bool no_target;
        QString mode;
        std::vector<QString> keys;  // pad keys, "−", "+", "▲", "▼"
        const char* display;
        const char* quantity;  // of the target line, "" when none is checked
        const char* price;
        int target;                  // expected target index
        const char* discount = "0";  // the invoice discount box afterwards
        const char* total = nullptr;
    };
    // Short names for the three mode keys, used by every case below.
    const QString Q = NumPad::QTY, P = NumPad::PRICE, D = NumPad::DISC;
    // Worked examples. 2000000 typed as a quantity stays on the display but the line keeps 1.
    // After ✓ on 1.5, "+" gives 2.5, shown as "2.500", while "−" would reach 0.5, below 1, so
    // nothing changes. Discount 20 on a subtotal of 5 + 10 = 15 stores 20.000 but the total shows
    // 0.000. Discount 3 leaves 15 − 3 = 12.000.
    const std::vector<Case> cases = {
        {"a quantity typed and applied", {"2"}, false, Q, {"C", "3", "✓"}, "3", "3", "2.000", 0},
        {"a quantity beyond any sale stays out",
         {"2"},
         false,
         Q,
         {"C", "2", "0", "0", "0", "0", "0", "0", "✓"},
         "2000000",
         "1",
         "2.000",
         0},
        {"quantity 0 is not applied", {"2"}, false, Q, {"C", "0", "✓"}, "0", "1", "2.000", 0},
        {"− on quantity 1 does nothing", {"2"}, false, Q, {"−"}, "1", "1", "2.000", 0},
        {"+ on 1.5 gives 2.5",
         {"2"},
         false,
         Q,
         {"C", "1", ".", "5", "✓", "+"},
         "2.500",
         "2.5",
         "2.000",
         0},
        {"− on 1.5 would go below 1",
         {"2"},
         false,
         Q,
         {"C", "1", ".", "5", "✓", "−"},
         "1.500",
         "1.5",
         "2.000",
         0},
        {"a price typed", {"2"}, false, P, {"C", "2", ".", "5", "✓"}, "2.500", "1", "2.500", 0},
        {"price 0 is allowed", {"2"}, false, P, {"C", "0", "✓"}, "0.000", "1", "0.000", 0},
        {"price − would go negative",
         {"2"},
         false,
         P,
         {"C", "0", ".", "5", "✓", "−"},
         "0.500",
         "1",
         "0.500",
         0},
        {"price + 1", {"2"}, false, P, {"+"}, "3.000", "1", "3.000", 0},
        {"▲ moves to the line above", {"1", "2", "3"}, false, Q, {"▲", "▲"}, "1", "1", "1.000", 0},
        {"▲ stays on the first line", {"1", "2"}, false, Q, {"▲", "▲", "▲"}, "1", "1", "1.000", 0},
        {"▼ without a target picks the first line",
         {"1", "2"},
         true,
         Q,
         {"▼"},
         "1",
         "1",
         "1.000",
         0},
        {"▲ without a target picks the last line",
         {"1", "2"},
         true,
         Q,
         {"▲"},
         "1",
         "1",
         "2.000",
         1},
        {"▼ stays on the last line", {"1", "2"}, false, Q, {"▼"}, "1", "1", "2.000", 1},
        {"± without a target steps the display", {}, true, Q, {"+", "+", "−"}, "1", "", "", -1},
        {"the display never goes below 0", {}, true, Q, {"−"}, "0", "", "", -1},
        {"the display steps a fraction",
         {},
         true,
         Q,
         {"1", ".", "2", "5", "+"},
         "2.250",
         "",
         "",
         -1},
        {"discount 20 on a subtotal of 15",
         {"5", "10"},
         false,
         D,
         {"2", "0", "✓"},
         "0",
         "",
         "",
         1,
         "20.000",
         "0.000"},
        {"discount mode leaves the lines alone",
         {"5", "10"},
         false,
         D,
         {"3", "✓", "+"},
         "1",
         "1",
         "10.000",
         1,
         "3.000",
         "12.000"},
        {"▲ ▼ do nothing in discount mode", {"5", "10"}, false, D, {"▲"}, "0", "", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous till so till() builds a fresh one with an empty cart for each case.
        screen.reset();
        int n = 0;
        std::vector<Product> products;
        // Each product name includes the case name, so products from earlier cases never clash.
        for (const char* price : c.prices)
            products.push_back(make_product(
                {.name = QStringLiteral("P%1 %2").arg(++n).arg(QString::fromUtf8(c.name)),
                 .price = price}));
        POSScreen& s = till();
        for (const Product& p : products) s.add_to_cart(p);
        // Clears the target that adding to the cart sets, for cases that run without one.
        if (c.no_target) s.set_target(-1);
        // The mode is chosen before any key, since the keys act on the current mode.
        QTest::mouseClick(s.numpad()->mode_button(c.mode), Qt::LeftButton);
        for (const QString& key : c.keys) {
            NumPad* pad = s.numpad();
            // The symbols map to their own buttons; any other key is looked up by its label.
            QPushButton* b = key == u"−"   ? pad->minus_button()
                             : key == u"+" ? pad->plus_button()
                             : key == u"▲" ? pad->up_button()
                             : key == u"▼" ? pad->down_button()
                                           : pad->key_button(key);
            // An ASSERT in the test body ends the whole test, so one missing key skips all the
            // cases after it.
            ASSERT_NE(b, nullptr) << key.toStdString();
            QTest::mouseClick(b, Qt::LeftButton);
        }
        EXPECT_EQ(s.numpad()->display().toStdString(), c.display);
        EXPECT_EQ(s.target(), c.target);
        // An empty quantity string means no line is checked in this case.
        if (*c.quantity) {
            ASSERT_GE(s.target(), 0);
            const pos::CartLine& line = s.cart().at(s.target());
            EXPECT_EQ(line.quantity, q(c.quantity));
            EXPECT_EQ(line.unit_price.text(3).toStdString(), c.price);
            // The cart row shows the same figures.
            EXPECT_EQ(s.cart_table()->item(s.target(), 2)->text().toStdString(), c.price);
        }
        EXPECT_EQ(s.discount(), m(c.discount));
        if (c.total) {
            // Only the start of the label is compared, so any text after the figure does not
            // matter.
            EXPECT_TRUE(s.total_label()->text().startsWith(QString::fromLatin1(c.total)))
                << s.total_label()->text().toStdString();
        }
    }
}

// The label between ▲ and ▼ names the line and the mode; the discount mode
// says it works on the whole invoice.
TEST_F(NumPadTest, TargetLabelFollowsModeAndLine) {
    const Product tea = make_product({.name = QStringLiteral("شاي"), .price = "2.5"});
    POSScreen& s = till();
    // With an empty cart the label asks the user to pick a line from the invoice.
    EXPECT_EQ(s.numpad()->target_label()->text(), i18n::tr("pos.pick_from_invoice"));
    // Adding the product makes its line the target, so the label names the line and the quantity
    // mode.
    s.add_to_cart(tea);
    const QString editing_qty =
        QStringLiteral("✏️  ") + i18n::tr("pos.editing", {{"mode", i18n::tr("pos.qty_mode")},
                                                              {"name", QStringLiteral("شاي")}});
    EXPECT_EQ(s.numpad()->target_label()->text(), editing_qty);
    EXPECT_EQ(s.numpad()->display(), QStringLiteral("1"));

    QTest::mouseClick(s.numpad()->mode_button(NumPad::PRICE), Qt::LeftButton);
    EXPECT_TRUE(s.numpad()->target_label()->text().contains(i18n::tr("pos.price_mode")));
    // Price mode shows the line's price to 3 decimals: 2.5 becomes "2.500".
    EXPECT_EQ(s.numpad()->display(), QStringLiteral("2.500"));
    EXPECT_TRUE(s.numpad()->mode_button(NumPad::PRICE)->isChecked());
    EXPECT_FALSE(s.numpad()->mode_button(NumPad::QTY)->isChecked());

    QTest::mouseClick(s.numpad()->mode_button(NumPad::DISC), Qt::LeftButton);
    EXPECT_EQ(s.numpad()->target_label()->text(), i18n::tr("pos.discount_whole_invoice"));
    // Discount mode shows the invoice discount, still 0 here, not a line value.
    EXPECT_EQ(s.numpad()->display(), QStringLiteral("0"));

    // Back in quantity mode a click on the row makes it the target again.
    QTest::mouseClick(s.numpad()->mode_button(NumPad::QTY), Qt::LeftButton);
    // The target is cleared after returning to quantity mode, so the row click below is the only
    // thing that can set it.
    s.set_target(-1);
    EXPECT_EQ(s.numpad()->target_label()->text(), i18n::tr("pos.pick_from_invoice"));
    SmartTable* t = s.cart_table();
    // Clicks the middle of row 0, column 1, in viewport coordinates, as a user would touch the
    // row.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(0, 1)).center());
    EXPECT_EQ(s.target(), 0);
    EXPECT_EQ(s.numpad()->target_label()->text(), editing_qty);
}

}  // namespace
