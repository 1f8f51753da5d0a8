// The one totals arithmetic (subtotal, discount, tax, total, change), and the
// sale storing exactly what it computes.

#include "modules/pos/pos_test_util.h"

#include "utils/printing/receipt_image.h"

#include <QRegularExpression>

namespace {

using namespace postest;

// One cart line written as text, parsed later by cart_of; a line with no discount given gets "0",
// so most cases list only quantity and price.
struct Line {
    const char* quantity;
    const char* price;
    const char* discount = "0";
};

// One totals case: the inputs (lines, invoice discount, tax rate as a percent, payments as method
// and amount) followed by the figures compute_totals must return, all as decimal text parsed with
// m().
struct Case {
    const char* name;
    std::vector<Line> lines;
    const char* discount;
    const char* tax_rate;
    std::vector<std::pair<const char*, const char*>> payments;
    const char* subtotal;
    const char* applied;  // the discount applied
    const char* tax;
    const char* total;
    const char* change;
};

// Builds the cart compute_totals takes, one CartLine per Line in the same order, using q() and m()
// for the text. Fields it does not set keep their defaults, which the refusal cases overwrite
// through their tweak.
QList<pos::CartLine> cart_of(const std::vector<Line>& lines) {
    QList<pos::CartLine> cart;
    for (const Line& l : lines) {
        pos::CartLine line;
        line.quantity = q(l.quantity);
        line.unit_price = m(l.price);
        line.discount = m(l.discount);
        cart.append(line);
    }
    return cart;
}

// Every figure is kept at the currency's 3 decimals, each rounded once: the
// ties below are ties of the 3rd decimal (a 4th decimal is never kept).
TEST(SaleTotals, EdgeCases) {
    // Worked example for the first case: 2 × 1.250 + 1 × 3.000 = 5.5 subtotal, less 0.5 discount
    // leaves 5.0, 10% tax is 0.5, total 5.5, and 10 cash gives 4.5 change. In the thirds case 1.5
    // × 0.333 = 0.4995 ties to 0.500, 3 × 1.005 = 3.015, 0.333 × 2.675 = 0.890775 rounds to 0.891,
    // giving 4.406.
    const std::vector<Case> cases = {
        {"two lines, discount and tax",
         {{"2", "1.250"}, {"1", "3.000"}},
         "0.5",
         "10",
         {{"cash", "10"}},
         "5.5",
         "0.5",
         "0.5",
         "5.5",
         "4.5"},
        {"discount above the subtotal: only the subtotal is applied, no tax, total 0",
         {{"1", "3"}},
         "5",
         "10",
         {{"cash", "1"}},
         "3",
         "3",
         "0",
         "0",
         "1"},
        {"tax half way rounds to the even digit (down)",
         {{"1", "0.025"}},
         "0",
         "10",
         {},
         "0.025",
         "0",
         "0.002",
         "0.027",
         "0"},
        {"tax half way rounds to the even digit (up)",
         {{"1", "0.035"}},
         "0",
         "10",
         {},
         "0.035",
         "0",
         "0.004",
         "0.039",
         "0"},
        {"line subtotal half way rounds to even",
         {{"1.5", "0.001"}, {"0.5", "0.001"}},
         "0",
         "0",
         {},
         "0.002",
         "0",
         "0",
         "0.002",
         "0"},
        {"each line is rounded before the sum",
         {{"1.5", "0.333"}, {"3", "1.005"}, {"0.333", "2.675"}},
         "0",
         "10",
         {},
         "4.406",
         "0",
         "0.441",
         "4.847",
         "0"},
        {"line discount inside the line subtotal",
         {{"2", "1.250", "0.5"}},
         "0",
         "0",
         {{"card", "2"}},
         "2",
         "0",
         "0",
         "2",
         "0"},
        {"a discount typed with a 4th decimal is applied at 3",
         {{"1", "10"}},
         "1.2345",
         "0",
         {},
         "10",
         "1.234",
         "0",
         "8.766",
         "0"},
        {"weighed quantity", {{"0.735", "12.5"}}, "0", "0", {}, "9.188", "0", "0", "9.188", "0"},
        {"underpaid: no change",
         {{"1", "10"}},
         "0",
         "0",
         {{"card", "4"}},
         "10",
         "0",
         "0",
         "10",
         "0"},
        {"change comes out of the cash of a split",
         {{"4", "25"}},
         "0",
         "0",
         {{"card", "40"}, {"cash", "70"}},
         "100",
         "0",
         "0",
         "100",
         "10"},
    };
    // SCOPED_TRACE puts the case name on any failure, so one broken case names itself inside the
    // loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<PaymentLine> payments;
        for (const auto& [method, amount] : c.payments) payments.append(pay(method, amount));
        // Rate::parse takes the percent text and value() unwraps it; every tax rate in these cases
        // parses.
        const pos::Totals t =
            pos::compute_totals(cart_of(c.lines), m(c.discount),
                                Rate::parse(QString::fromLatin1(c.tax_rate)).value(), payments);
        EXPECT_EQ(t.subtotal, m(c.subtotal));
        EXPECT_EQ(t.discount, m(c.applied));
        EXPECT_EQ(t.tax, m(c.tax));
        EXPECT_EQ(t.total, m(c.total));
        EXPECT_EQ(t.change, m(c.change));
        // Whatever the rounding, the four figures must stay consistent: subtotal less the applied
        // discount plus tax is exactly the total. In the capped case that is 3 − 3 + 0 = 0.
        EXPECT_EQ(t.subtotal - t.discount + t.tax, t.total);
    }
}

// Each bad line or rate must make compute_totals throw with the exact bilingual message;
// message_of returns the text of what the call threw.
TEST(SaleTotals, LinesAndRatesThatCannotBeSoldAreRefused) {
    const QString too_large =
        QStringLiteral("المبلغ أكبر مما يمكن حسابه / The amount is too large to be handled");
    // The line and rate to try and the expected message. tweak, when set, breaks a CartLine field
    // that cart_of leaves at its default.
    struct Refusal {
        const char* name;
        Line line;
        const char* tax_rate;
        QString message;
        std::function<void(pos::CartLine&)> tweak = {};
    };
    const std::vector<Refusal> cases = {
        {"line discount above its line",
         {"1", "10", "15"},
         "0",
         QStringLiteral("خصم السطر أكبر من قيمته / A line discount cannot exceed the line amount")},
        {"negative line discount: a hidden surcharge",
         {"1", "10", "-5"},
         "0",
         QStringLiteral("خصم السطر لا يكون سالباً / A line discount cannot be negative")},
        {"negative unit price",
         {"1", "-3"},
         "0",
         QStringLiteral("سعر الوحدة لا يكون سالباً / A unit price cannot be negative")},
        {"negative tax rate",
         {"1", "10"},
         "-50",
         QStringLiteral("نسبة الضريبة لا تكون سالبة / A tax rate cannot be negative")},
        {"no quantity",
         {"0", "10"},
         "0",
         QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero")},
        {"a quantity no line holds",
         {"1000000.0001", "1"},
         "0",
         QStringLiteral("الكمية أكبر من 1000000 / A line cannot hold more than 1000000")},
        {"no base units in the unit",
         {"1", "10"},
         "0",
         QStringLiteral("عدد الوحدات الأساسية في الوحدة غير صالح / The base units per unit are not"
                        " valid"),
         [](pos::CartLine& l) { l.qty_in_base = Qty(); }},
        {"unit level below the base",
         {"1", "10"},
         "0",
         QStringLiteral("مستوى الوحدة غير صالح / The unit level is not valid"),
         [](pos::CartLine& l) { l.unit_level = 0; }},
        {"a line worth more than can be counted", {"1001", "922337203685"}, "0", too_large},
        {"a tax beyond what can be counted", {"900000", "1000000000"}, "1000000", too_large},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        QList<pos::CartLine> cart = cart_of({r.line});
        // Only the two unit cases set a tweak: one clears qty_in_base, the other sets unit_level
        // to 0.
        if (r.tweak) r.tweak(cart[0]);
        EXPECT_EQ(message_of([&] {
                      pos::compute_totals(cart, Money(),
                                          Rate::parse(QString::fromLatin1(r.tax_rate)).value());
                  }),
                  r.message);
    }
    // A line given away whole is a sale of nothing, not a refusal.
    EXPECT_EQ(pos::compute_totals(cart_of({{"2", "5", "10"}}), Money(), Rate()).total, Money());
}

// Fixture for sales made through create_sale, with the stored rows and the sale event read back
// after each sale.
class SaleTotalsStored : public SaleTest {};

TEST_F(SaleTotalsStored, TheSaleStoresWhatTheTotalsComputeAndTheCashAsTendered) {
    const QString a = stocked(QStringLiteral("A"), "10");
    const QString b = stocked(QStringLiteral("B"), "10");
    // The inputs of the first totals case, so the stored sale must hold the same 5.5, 0.5, 5.5 and
    // 4.5.
    const Sale s =
        pos::create_sale({line(a, "2", "1.250"), line(b, "1", "3.000")}, {pay("cash", "10")},
                         {.discount_amount = m("0.5"), .tax_rate = Rate::whole(10)});
    EXPECT_EQ(s.subtotal, m("5.5"));
    EXPECT_EQ(s.tax_amount, m("0.5"));
    EXPECT_EQ(s.total_amount, m("5.5"));
    EXPECT_EQ(s.change_amount, m("4.5"));
    // The sales row keeps the figures as reals, so they are compared as doubles rather than as
    // Money.
    const db::Row row = one(QStringLiteral("SELECT * FROM sales WHERE uuid = ?"), {s.uuid});
    EXPECT_EQ(row.real(QStringLiteral("subtotal")), 5.5);
    EXPECT_EQ(row.real(QStringLiteral("discount_amount")), 0.5);
    EXPECT_EQ(row.real(QStringLiteral("tax_amount")), 0.5);
    EXPECT_EQ(row.real(QStringLiteral("total_amount")), 5.5);
    // The payment row keeps the 10 handed over, not the 5.5 owed; the change is not taken off it.
    EXPECT_EQ(money_at(QStringLiteral("SELECT amount FROM payments WHERE sale_uuid = ?"), {s.uuid}),
              m("10"));
    // Exactly one sale event is heard, and it carries the change that the payment row does not.
    ASSERT_EQ(sales_heard().events.size(), 1);
    EXPECT_EQ(sales_heard().events[0].data.value(QStringLiteral("change_amount")).toDouble(), 4.5);
}

// The sale as stored, read back from its rows.
Sale stored_sale(const QString& uuid) {
    // Reads the sale from its own rows and not from what create_sale returned, so the checks see
    // what was written. ORDER BY rowid gives items and payments in the order they were inserted.
    Sale s = Sale::from_row(one(QStringLiteral("SELECT * FROM sales WHERE uuid = ?"), {uuid}));
    for (const db::Row& r : rows(
             QStringLiteral("SELECT * FROM sale_items WHERE sale_uuid = ? ORDER BY rowid"), {uuid}))
        s.items.append(SaleItem::from_row(r));
    for (const db::Row& r :
         rows(QStringLiteral(
                  "SELECT method, amount FROM payments WHERE sale_uuid = ? ORDER BY rowid"),
              {uuid}))
        s.payments.append({r.text(0), Money::from_double(r.real(1))});
    return s;
}

// The figures a plain-text receipt prints, read back from its text.
struct Printed {
    QList<Money> lines;
    Money subtotal;
    Money discount;
    Money tax;
    Money total;
};

// Scans the receipt line by line. A line ending in " = amount" is an item; the subtotal, discount
// and tax lines are matched by their labels; the total is the amount right after the total label.
// Anything else is ignored.
Printed read_receipt(const QString& text) {
    // Throws on text Money::parse cannot read, so a change in the receipt's format fails loudly
    // instead of counting as zero.
    const auto amount = [](const QString& s) {
        const auto v = Money::parse(s);
        if (!v) throw std::runtime_error("unreadable amount: " + s.toStdString());
        return *v;
    };
    // Static so each regex is compiled once across all calls.
    static const QRegularExpression line_end(QStringLiteral(" = (\\S+)$"));
    static const QRegularExpression total_line(QStringLiteral("^الإجمالي: (\\S+) "));
    Printed p;
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        if (const auto hit = line_end.match(l); hit.hasMatch())
            p.lines.append(amount(hit.captured(1)));
        else if (l.startsWith(QStringLiteral("المجموع الفرعي: ")))
            p.subtotal = amount(l.section(QLatin1Char(' '), -1));
        else if (l.startsWith(QStringLiteral("الخصم: -")))
            p.discount = amount(l.section(QLatin1Char('-'), -1));
        else if (l.startsWith(QStringLiteral("الضريبة: ")))
            p.tax = amount(l.section(QLatin1Char(' '), -1));
        else if (const auto t = total_line.match(l); t.hasMatch())
            p.total = amount(t.captured(1));
    }
    return p;
}

// True when the lowest digit of the raw units is zero, meaning nothing below the 3rd decimal is
// held.
bool at_three_decimals(Money m) { return m.units() % 10 == 0; }

TEST_F(SaleTotalsStored, StoredAndPrintedFiguresAddUpForAwkwardCarts) {
    // A 15% coupon used by the last case. 3 × 3.333 + 0.011 = 10.010; 15% of that is 1.5015, which
    // ties to 1.502; 10.010 − 1.502 = 8.508; 5% tax on it is 0.4254, which rounds to 0.425; the
    // total is 8.933.
    crm::add_coupon({.code = QStringLiteral("P15"),
                     .discount_type = QStringLiteral("percent"),
                     .discount_value = m("15")});
    struct Sold {
        const char* quantity;
        const char* price;
        const char* discount = "0";
    };
    struct Case {
        const char* name;
        std::vector<Sold> lines;
        const char* discount;
        const char* tax_rate;
        const char* coupon;
        const char* subtotal;  // the figures the receipt must show
        const char* total;
    };
    // In the line-discount case the invoice discount of 1.1115 is applied as 1.112. The 11.726
    // left after it becomes 10.614, and 16% tax on that is 1.69824, which rounds to 1.698, for a
    // total of 12.312.
    const std::vector<Case> cases = {
        {"thirds and a tie",
         {{"1.5", "0.333"}, {"3", "1.005"}, {"0.333", "2.675"}},
         "0",
         "0",
         "",
         "4.406",
         "4.406"},
        {"the same taxed",
         {{"1.5", "0.333"}, {"3", "1.005"}, {"0.333", "2.675"}},
         "0",
         "10",
         "",
         "4.406",
         "4.847"},
        {"line and invoice discounts with tax",
         {{"3", "0.335", "0.0005"}, {"7", "1.4285", "0.25"}, {"0.125", "7.777"}},
         "1.1115",
         "16",
         "",
         "11.726",
         "12.312"},
        {"weighed goods at an odd tax",
         {{"0.735", "12.499"}, {"1.333", "0.999"}},
         "0",
         "14.5",
         "",
         "10.519",
         "12.044"},
        {"a discount above the goods", {{"1", "2.5"}}, "5", "10", "", "2.5", "0"},
        {"a percentage coupon on an odd subtotal",
         {{"3", "3.333"}, {"1", "0.011"}},
         "0",
         "5",
         "P15",
         "10.01",
         "8.933"},
    };
    QList<QString> products;
    // Three products, because no case has more than three lines. Line i of a case always sells
    // products[i].
    for (int i = 0; i < 3; ++i) products << stocked(QStringLiteral("P%1").arg(i), "1000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<pos::CartLine> cart;
        for (size_t i = 0; i < c.lines.size(); ++i)
            cart.append(
                line(products[int(i)], c.lines[i].quantity, c.lines[i].price, c.lines[i].discount));
        const Sale sold =
            pos::create_sale(cart, {pay("cash", "1000")},
                             {.discount_amount = m(c.discount),
                              .tax_rate = Rate::parse(QString::fromLatin1(c.tax_rate)).value(),
                              .coupon_code = QString::fromLatin1(c.coupon)});

        const Sale s = stored_sale(sold.uuid);
        Money lines;
        for (const SaleItem& item : s.items) {
            // Each stored line subtotal is already at 3 decimals, and the lines add up to the
            // stored sale subtotal exactly.
            EXPECT_TRUE(at_three_decimals(item.subtotal)) << item.subtotal.text().toStdString();
            lines += item.subtotal;
        }
        EXPECT_EQ(lines, s.subtotal);
        EXPECT_EQ(s.subtotal - s.discount_amount + s.tax_amount, s.total_amount);
        // Even when the discount typed is above the goods (5 against 2.5), the stored discount is
        // capped at the subtotal.
        EXPECT_LE(s.discount_amount, s.subtotal);
        for (const Money figure : {s.subtotal, s.discount_amount, s.tax_amount, s.total_amount})
            EXPECT_TRUE(at_three_decimals(figure)) << figure.text().toStdString();
        EXPECT_EQ(s.subtotal, m(c.subtotal));
        EXPECT_EQ(s.total_amount, m(c.total));
        // The event books what was stored.
        const QVariantMap e = sales_heard().events.last().data;
        EXPECT_EQ(Money::from_double(e.value(QStringLiteral("discount_amount")).toDouble()),
                  s.discount_amount);
        EXPECT_EQ(Money::from_double(e.value(QStringLiteral("total_amount")).toDouble()),
                  s.total_amount);

        // The printed receipt must agree with the stored sale: one amount per cart line, the lines
        // adding up to the printed subtotal, and the same subtotal, discount, tax and total
        // arithmetic.
        const Printed p = read_receipt(receipt::build_receipt_text(
            s, QHash<QString, QStringList>{}, receipt::StoreInfo{}, QStringLiteral("thanks")));
        ASSERT_EQ(p.lines.size(), qsizetype(c.lines.size()));
        Money printed_lines;
        for (const Money l : p.lines) printed_lines += l;
        EXPECT_EQ(printed_lines, p.subtotal);
        EXPECT_EQ(p.subtotal, m(c.subtotal));
        EXPECT_EQ(p.subtotal - p.discount + p.tax, p.total);
        EXPECT_EQ(p.total, m(c.total));
    }
}

}  // namespace
