// Quantity tiers: which tier a quantity reaches, the price it gives, the
// checks on a new or changed tier, and the listing of every tier.

#include "modules/discounts/discounts.h"
#include "modules/pos/pos_test_util.h"

namespace {

using namespace postest;
using discounts::FIXED;
using discounts::PCT;

// Parses a decimal literal into a Rate and takes the value without checking, so every literal
// given here must be one that Rate::parse accepts.
Rate r(const char* text) { return Rate::parse(QString::fromLatin1(text)).value(); }

class QuantityDiscounts : public testsupport::PeopleTest {};

TEST_F(QuantityDiscounts, TiersAsTheCartGrows) {
    const QString tea = stocked(QStringLiteral("tea"), "100", "2.5");
    // The tier at 12 is added before the tier at 6, so the expected results below cannot come from
    // insertion order.
    discounts::add_rule(tea, q("12"), {.percentage = r("20")});
    discounts::add_rule(tea, q("6"),
                        {.percentage = r("10"), .label = QStringLiteral("half dozen")});
    const QString juice = stocked(QStringLiteral("juice"), "100", "1");
    // Juice gets fixed-price tiers instead of percentages, so the table can check the percentage
    // the code derives from a fixed price.
    discounts::add_rule(juice, q("3"), {.type = FIXED, .fixed_price = m("0.75")});
    // A fixed price above the price: buying more must never cost more a piece.
    discounts::add_rule(juice, q("10"), {.type = FIXED, .fixed_price = m("1.2")});

    // One row per quantity: price and pct are the expected unit price and percentage, and display
    // is the chosen tier's display text.
    struct Case {
        const char* what;
        QString product;
        const char* unit_price;
        const char* quantity;
        const char* price;  // expected
        const char* pct;
        QString display;  // "" for no tier
    };
    // Worked values: 2.5 less 10% is 2.25, and 1.111 less 10% is 0.9999, rounded to 1.000. A fixed
    // 0.75 against 1 is 25%; against 0.9 it is 0.15 / 0.9 = 16.67%, shown as 16.7. At quantity 10
    // the 10 tier is reached, but its 1.2 is above the price 1, so the price stays 1 with no tier;
    // the 0.75 tier at 3 is not used in its place. The quantity 11.5 shows that fractional
    // quantities are compared against the minimums as they are.
    const Case cases[] = {
        {"below the first tier", tea, "2.5", "5", "2.5", "0", {}},
        {"first tier, with its label", tea, "2.5", "6", "2.25", "10",
         QStringLiteral("half dozen  ←  خصم 10.0%")},
        {"still the first tier", tea, "2.5", "11.5", "2.25", "10",
         QStringLiteral("half dozen  ←  خصم 10.0%")},
        {"the highest tier reached wins", tea, "2.5", "12", "2", "20",
         QStringLiteral("شراء 12+  ←  خصم 20.0%")},
        {"well past it", tea, "2.5", "500", "2", "20", QStringLiteral("شراء 12+  ←  خصم 20.0%")},
        {"rounded to 3 decimals", tea, "1.111", "6", "1", "10",
         QStringLiteral("half dozen  ←  خصم 10.0%")},
        {"a fixed price", juice, "1", "3", "0.75", "25",
         QStringLiteral("شراء 3+  ←  سعر ثابت 0.750 د.ل")},
        {"a fixed price from a price of 0.9", juice, "0.9", "4", "0.75", "16.7",
         QStringLiteral("شراء 3+  ←  سعر ثابت 0.750 د.ل")},
        {"a fixed price above the price is no discount", juice, "1", "10", "1", "0", {}},
        {"a line priced 0 stays 0", juice, "0", "3", "0", "0", {}},
    };
    // Each case is run twice, once through apply_discount directly and once through the till hook,
    // and both must agree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = discounts::apply_discount(m(c.unit_price), c.product, q(c.quantity));
        EXPECT_EQ(d.price, m(c.price));
        EXPECT_EQ(d.percentage, r(c.pct));
        // A missing tier compares as an empty display string, which matches the {} in the table.
        EXPECT_EQ(d.rule ? d.rule->display() : QString(), c.display);
        // What the till is told is the same.
        const auto p = inventory::get_product(c.product);
        // The hook takes the product record rather than its id, so the product is looked up first;
        // the test assumes get_product finds it.
        const auto t = discounts::till_hook()->apply_discount(m(c.unit_price), *p, q(c.quantity));
        EXPECT_EQ(t.unit_price, d.price);
        // The till is given the tier as its display text, not the rule itself.
        EXPECT_EQ(t.rule, c.display);
    }
}

// Worked: 4 at 2.5 is 10 with no tier. After 3 more the line holds 7, reaches the tier at 6 and
// becomes 7 × 2.25 = 15.75.
TEST_F(QuantityDiscounts, TwoScansCrossingATierReprice) {
    // 4 + 3 of one product merge into a line of 7, past the tier at 6.
    const QString tea = stocked(QStringLiteral("tea"), "100", "2.5");
    discounts::add_rule(tea, q("6"), {.percentage = r("10")});
    const auto product = inventory::get_product(tea);
    const auto hook = discounts::till_hook();
    // The line keeps base_unit_price apart from unit_price, so each repricing below can start from
    // the price before any tier.
    pos::CartLine line = pos::CartLine::of(*product, q("4"), product->price);
    auto d = hook->apply_discount(line.base_unit_price, *product, line.quantity);
    line.unit_price = d.unit_price;
    EXPECT_EQ(line.subtotal(), m("10"));
    // Adding quantity alone leaves unit_price at its old value; the line is repriced only by
    // calling the hook again.
    line.quantity += q("3");
    // Repricing is computed from base_unit_price: 2.5 less 10% gives the 2.25 checked below.
    d = hook->apply_discount(line.base_unit_price, *product, line.quantity);
    line.unit_price = d.unit_price;
    EXPECT_EQ(line.unit_price, m("2.25"));
    EXPECT_EQ(line.subtotal(), m("15.75"));
}

// Each case is tried both as a new tier and as an edit of an existing one, with the same expected
// message.
TEST_F(QuantityDiscounts, ChecksOnNewAndChangedTiers) {
    const QString tea = stocked(QStringLiteral("tea"), "1");
    const QString min_msg = QStringLiteral("الكمية الأدنى يجب أن تكون أكبر من صفر");
    const QString pct_msg = QStringLiteral("نسبة الخصم يجب أن تكون بين 0 و 100");
    const QString fixed_msg = QStringLiteral("السعر الثابت يجب أن يكون أكبر من صفر");
    struct Case {
        const char* what;
        const char* min;
        discounts::RuleValues values;
        // An empty error means the values must be accepted; message_of then reports "(no error)".
        QString error;  // "" accepted
    };
    // The bad-minimum row also has a bad percentage, and the minimum message wins, so the minimum
    // is checked first. Percentage 0 and 150 fail while 100 passes, so 0 is excluded and 100 is
    // included. The fixed-price row leaves percentage at its default, which shows a FIXED tier's
    // percentage is not checked.
    const Case cases[] = {
        {"minimum 0", "0", {.percentage = r("10")}, min_msg},
        {"minimum 0 before a bad percentage", "-1", {.percentage = r("150")}, min_msg},
        {"percentage 0", "6", {.percentage = r("0")}, pct_msg},
        {"percentage 150", "6", {.percentage = r("150")}, pct_msg},
        {"percentage 100", "6", {.percentage = r("100")}, {}},
        {"fixed price 0", "6", {.type = FIXED, .fixed_price = m("0")}, fixed_msg},
        {"fixed tier ignores its percentage", "6", {.type = FIXED, .fixed_price = m("1")}, {}},
        {"an unknown type",
         "6",
         {.percentage = r("5"), .type = QStringLiteral("bogo")},
         QStringLiteral("نوع الخصم غير معروف / Unknown discount type")},
    };
    // Every update case edits this tier; accepted cases rewrite it, and accepted add cases put
    // further tiers on tea.
    const QString existing = discounts::add_rule(tea, q("1"), {.percentage = r("5")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // message_of gives the thrown message, or "(no error)" when the call returns normally, as
        // the expected values show.
        EXPECT_EQ(message_of([&] { discounts::add_rule(tea, q(c.min), c.values); }),
                  c.error.isEmpty() ? QStringLiteral("(no error)") : c.error);
        EXPECT_EQ(message_of([&] { discounts::update_rule(existing, q(c.min), c.values); }),
                  c.error.isEmpty() ? QStringLiteral("(no error)") : c.error);
    }
    // add_rule takes a product id, and an unknown one is refused.
    EXPECT_EQ(message_of([] {
                  discounts::add_rule(QStringLiteral("nope"), Qty::whole(2),
                                      {.percentage = Rate::whole(5)});
              }),
              QStringLiteral("الصنف غير موجود / The product does not exist"));
    // update_rule takes a tier id, not a product id, so the same unknown string gives a different
    // message.
    EXPECT_EQ(message_of([] {
                  discounts::update_rule(QStringLiteral("nope"), Qty::whole(2),
                                         {.percentage = Rate::whole(5)});
              }),
              QStringLiteral("الخصم غير موجود / The discount tier does not exist"));
}

TEST_F(QuantityDiscounts, ListingAndDeleting) {
    const QString b = stocked(QStringLiteral("b"), "1");
    const QString a = stocked(QStringLiteral("a"), "1");
    const QString gone = stocked(QStringLiteral("gone"), "1");
    const QString b12 = discounts::add_rule(b, q("12"), {.percentage = r("20")});
    discounts::add_rule(b, q("6"), {.percentage = r("10")});
    // A second tier with the same minimum of 6 is accepted.
    discounts::add_rule(b, q("6"), {.type = FIXED, .fixed_price = m("1")});  // same minimum
    discounts::add_rule(a, q("2"), {.percentage = r("5")});
    discounts::add_rule(gone, q("2"), {.percentage = r("5")});
    // Deleting the product drops its tiers from the listing below.
    inventory::delete_product(gone);

    QStringList seen;
    // Rows come back ordered by product name and then by minimum: a comes before b although b was
    // stocked first, and b:12 follows both b:6 rows.
    for (const QVariantMap& row : discounts::list_all_rules())
        seen << row.value("name_ar").toString() + u':' + row.value("min_qty").toString();
    EXPECT_EQ(seen, (QStringList{"a:2", "b:6", "b:6", "b:12"}));

    discounts::delete_rule(b12);
    // Deleting the 12 tier leaves the two tiers at 6.
    EXPECT_EQ(discounts::get_rules(b).size(), 2);
    // At 50 the highest remaining minimum, 6, applies; the test does not check which of the two
    // tiers at 6 is returned.
    EXPECT_EQ(discounts::get_applicable_discount(b, q("50"))->min_qty, q("6"));
    // Below every minimum no tier is returned.
    EXPECT_FALSE(discounts::get_applicable_discount(b, q("5")));
}

}  // namespace
