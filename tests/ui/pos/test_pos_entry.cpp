// Putting products on the till's cart: the order in which a code is read,
// merging repeated additions, the stock check, and what a scanner typing at
// full speed leaves behind wherever the focus is.

#include "ui/pos/till_fixture.h"

#include "core/errors.h"
#include "modules/pos/till_hooks.h"
#include "ui/login/modal.h"
#include "ui/pos/category_popup.h"
#include "ui/pos/unit_picker_dialog.h"

#include <QDoubleSpinBox>

namespace {

using namespace tilltest;

// The shared till fixture with nothing added; scan, alerts and the other helpers come from
// TillTest.
class TillEntry : public TillTest {};

TEST_F(TillEntry, RepeatedScansMergeIntoOneLine) {
    make_product({.name = QStringLiteral("شاي"),
                  .barcode = QStringLiteral("6211000000017"),
                  .price = "2.5"});
    make_product(
        {.name = QStringLiteral("سكر"), .barcode = QStringLiteral("6211000000024"), .price = "4"});
    // The scans are tea, sugar, tea, tea. The repeats merge into the first line, giving 3 × 2.500
    // = 7.500 and 1 × 4.000, a subtotal of 11.500.
    for (const char* code : {"6211000000017", "6211000000024", "6211000000017", "6211000000017"})
        scan(QString::fromLatin1(code));
    // Each row reads name|quantity|unit price|line total, with money shown to three decimals.
    EXPECT_EQ(cart_rows(), (QStringList{QStringLiteral("شاي|3|2.500|7.500"),
                                        QStringLiteral("سكر|1|4.000|4.000")}));
    EXPECT_TRUE(till().code_field()->text().isEmpty());
    // The merged line is the one being edited, and its row is selected.
    EXPECT_EQ(till().target(), 0);
    EXPECT_EQ(till().cart_table()->currentRow(), 0);
    EXPECT_TRUE(till().subtotal_label()->text().startsWith(u"11.500"));
    EXPECT_TRUE(alerts().isEmpty()) << alerts().join(u'|').toStdString();
}

TEST_F(TillEntry, CodesThatAreNotBarcodes) {
    make_product({.name = QStringLiteral("Green tea"), .barcode = QStringLiteral("111")});
    make_product({.name = QStringLiteral("Black coffee"), .barcode = QStringLiteral("222")});
    make_product({.name = QStringLiteral("Coffee beans"), .barcode = QStringLiteral("333")});

    // Nothing matches: the alert names the code and the field keeps it.
    scan(QStringLiteral("zzz"));
    EXPECT_EQ(alerts(), QStringList{i18n::tr("pos.not_found_code", {{"code", "zzz"}})});
    EXPECT_EQ(till().code_field()->text(), QStringLiteral("zzz"));
    EXPECT_TRUE(till().cart().isEmpty());

    // One product by name: added.
    till().code_field()->clear();
    // The code field still holds the failed code, so it was cleared above. "green" matches only
    // Green tea by name, so that product goes straight into the cart.
    scan(QStringLiteral("green"));
    ASSERT_EQ(till().cart().size(), 1);
    EXPECT_EQ(till().cart().first().product.name, QStringLiteral("Green tea"));

    // Several: the picker opens already searched.
    QString searched;
    int tiles = 0;
    // The handler records what the popup opened with and then rejects it, so nothing more is
    // added.
    modal::when_shown<CategoryProductPopup>([&](CategoryProductPopup* p) {
        searched = p->search_field()->text();
        tiles = static_cast<int>(p->tiles().size());
        p->reject();
    });
    // "coffee" matches Black coffee and Coffee beans, hence two tiles, and the cart stays at one
    // line.
    scan(QStringLiteral("coffee"));
    EXPECT_EQ(searched, QStringLiteral("coffee"));
    EXPECT_EQ(tiles, 2);
    EXPECT_EQ(till().cart().size(), 1);
}

TEST_F(TillEntry, OutOfStockIsRefusedUnlessNegativeStockIsAllowed) {
    make_product(
        {.name = QStringLiteral("Empty shelf"), .barcode = QStringLiteral("900"), .stock = "0"});
    make_product({.name = QStringLiteral("Gift wrapping"),
                  .barcode = QStringLiteral("901"),
                  .stock = "0",
                  .is_service = true});

    // A product that is not a service and has stock 0 is refused, with an alert naming it.
    scan(QStringLiteral("900"));
    EXPECT_EQ(alerts(),
              QStringList{i18n::tr("pos.out_of_stock") + QStringLiteral(": Empty shelf")});
    EXPECT_TRUE(till().cart().isEmpty());

    // A service has no shelf stock; the sale does not count it either.
    scan(QStringLiteral("901"));
    ASSERT_EQ(till().cart().size(), 1);
    // The alert count staying at 1 shows that the service raised no alert.
    EXPECT_EQ(alerts().size(), 1);

    // Once negative stock is allowed, the same empty product goes in without a new alert.
    save_setting(QStringLiteral("allow_negative_stock"), QStringLiteral("1"));
    scan(QStringLiteral("900"));
    EXPECT_EQ(till().cart().size(), 2);
    EXPECT_EQ(alerts().size(), 1);
}

TEST_F(TillEntry, APriceTypedOnTheLineSurvivesTheNextScan) {
    make_product({.name = QStringLiteral("Bread"), .barcode = QStringLiteral("500"), .price = "1"});
    scan(QStringLiteral("500"));
    // In price mode, the keys clear, 0, ., 8 and apply set the line's unit price to 0.8. The
    // merging scan keeps that price: 2 × 0.800 = 1.600.
    QTest::mouseClick(till().numpad()->mode_button(NumPad::PRICE), Qt::LeftButton);
    press(NumPad::KEY_CLEAR);
    press(QStringLiteral("0"));
    press(QStringLiteral("."));
    press(QStringLiteral("8"));
    press(NumPad::KEY_APPLY);
    scan(QStringLiteral("500"));
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("Bread|2|0.800|1.600")});
}

// ---- the hooks of the optional features, as a later feature installs them ----

class BoxOfTwelve : public pos::till::UnitHook {
public:
    // A unit hook for one product. The code BOX12 scans as that product's level-2 box of 12 pieces
    // at a fixed box price; every other code and product gets nothing from the hook.
    BoxOfTwelve(QString product, const char* box_price)
        : product_(std::move(product)), box_price_(m(box_price)) {}
    std::optional<pos::till::SellingUnit> get_unit_by_barcode(const QString& code) const override {
        // Only the literal BOX12 resolves; nullopt means the hook does not know the code.
        if (code != u"BOX12") return std::nullopt;
        return pos::till::SellingUnit{QStringLiteral("u2"), product_, 2, QStringLiteral("علبة")};
    }
    // For the hooked product, two units: the piece at level 1 and the box at level 2. Any other
    // product gets an empty list.
    QList<pos::till::SellingUnit> get_units(const Product& p) const override {
        if (p.uuid != product_) return {};
        return {{QStringLiteral("u1"), product_, 1, QStringLiteral("قطعة")},
                {QStringLiteral("u2"), product_, 2, QStringLiteral("علبة")}};
    }
    // Level 2 is 12 base units, so 2 boxes give 24; any other level passes the quantity through
    // unchanged.
    Qty unit_to_base_qty(const Product&, int level, Qty quantity) const override {
        return level == 2 ? quantity * Qty::whole(12) : quantity;
    }
    // At level 2 the box price replaces the base price whole; it is not derived from the base
    // price.
    Money get_unit_price(const Product&, int level, Money base) const override {
        return level == 2 ? box_price_ : base;
    }

private:
    QString product_;
    Money box_price_;
};

// Installs a hook for one scope. The constructor calls the setter with the new hook and keeps what
// it returns; the destructor calls the setter again with that kept hook.
template <class Hook>
struct Installed {
    using Setter = std::shared_ptr<const Hook> (*)(std::shared_ptr<const Hook>);
    Installed(Setter set, std::shared_ptr<const Hook> hook) : set_(set), previous_(set(hook)) {}
    ~Installed() { set_(previous_); }
    Setter set_;
    std::shared_ptr<const Hook> previous_;
};

TEST_F(TillEntry, APackagingUnitIsSoldInBaseUnits) {
    const Product juice = make_product({.name = QStringLiteral("عصير"), .price = "1"});
    Installed<pos::till::UnitHook> units(pos::till::set_unit_hook,
                                         std::make_shared<BoxOfTwelve>(juice.uuid, "10.200"));
    // 10.200 ÷ 12 = 0.850 a piece. One box puts in 12 pieces and two boxes 24, with line totals of
    // 10.200 and 20.400.
    scan(QStringLiteral("BOX12"));
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("عصير  [علبة × 12]|12|0.850|10.200")});
    scan(QStringLiteral("BOX12"));
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("عصير  [علبة × 12]|24|0.850|20.400")});
    // The line keeps the unit it was scanned as, and how many base units one of that unit is.
    const pos::CartLine& line = till().cart().first();
    EXPECT_EQ(line.unit_level, 2);
    EXPECT_EQ(line.unit_name, QStringLiteral("علبة"));
    EXPECT_EQ(line.qty_in_base, Qty::whole(12));

    // Added by hand, a product with several units asks which one.
    QString stock_line;
    // Clicking the first of the two unit buttons picks level 1, the piece. A second line then
    // follows, of quantity 1 at the base price of 1.
    modal::when_shown<UnitPickerDialog>([&](UnitPickerDialog* picker) {
        stock_line = picker->stock_label()->text();
        ASSERT_EQ(picker->unit_buttons().size(), 2);
        picker->unit_buttons().first()->click();  // the piece
    });
    // add_to_cart with a product that has several units opens the picker, and the handler above
    // answers it.
    till().add_to_cart(juice);
    EXPECT_EQ(stock_line, QStringLiteral("📦  100.0 قطعة"));
    ASSERT_EQ(till().cart().size(), 2);
    EXPECT_EQ(till().cart().at(1).quantity, Qty::whole(1));
    EXPECT_EQ(till().cart().at(1).unit_price, m("1"));
}

TEST_F(TillEntry, BoxesCostExactlyTheirPrice) {
    // 10.000 for 12 is 0.8333… a piece: three boxes must still cost 30.000.
    const Product water = make_product({.name = QStringLiteral("مياه"), .price = "1"});
    Installed<pos::till::UnitHook> units(pos::till::set_unit_hook,
                                         std::make_shared<BoxOfTwelve>(water.uuid, "10"));
    for (int i = 0; i < 3; ++i) scan(QStringLiteral("BOX12"));
    // 3 boxes make 36 pieces, shown at 0.833 each. The line total is still 3 × 10 = 30.000, not 36
    // × 0.833 = 29.988.
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("مياه  [علبة × 12]|36|0.833|30.000")});
    EXPECT_TRUE(till().subtotal_label()->text().startsWith(u"30.000"));
}

// A scale hook for one product. A 13-character code starting with 20 carries an item code and a
// weight. Only the item code 12345 finds the product, and only that product counts as weighed.
class Scale : public pos::till::ScaleHook {
public:
    explicit Scale(QString item) : item_(std::move(item)) {}
    bool enabled() const override { return true; }
    std::optional<pos::till::ScaleLabel> parse_scale_barcode(const QString& code) const override {
        // Any other prefix or length returns nullopt. For 2012345004508, characters 2–6 give the
        // item 12345 and characters 7–11 give 00450. That value is multiplied by 10, giving 4500
        // Qty units; the last character is not read.
        if (!code.startsWith(u"20") || code.size() != 13) return std::nullopt;
        // Grams in the value digits.
        return pos::till::ScaleLabel{
            code.mid(2, 5), false, Qty::from_units(code.mid(7, 5).toLongLong() * 10), {}};
    }
    std::optional<Product> find_product(const QString& item) const override {
        // Any other item code gives nullopt, which the test below expects to end in the
        // unknown-item alert.
        if (item != u"12345") return std::nullopt;
        return inventory::get_product(item_);
    }
    bool is_weighed(const Product& p) const override { return p.uuid == item_; }

private:
    QString item_;
};

TEST_F(TillEntry, ScaleStickersOfOneProductAddUp) {
    const Product cheese = make_product({.name = QStringLiteral("جبن"), .price = "12"});
    Installed<pos::till::ScaleHook> scale(pos::till::set_scale_hook,
                                          std::make_shared<Scale>(cheese.uuid));
    scan(QStringLiteral("2012345004508"));  // 0.450 kg
    scan(QStringLiteral("2012345007306"));  // 0.730 kg
    const QString kg = i18n::tr("weight.kg");
    // 0.450 + 0.730 = 1.180 kg on one line; at 12 a kilo that is 14.160.
    EXPECT_EQ(cart_rows(),
              QStringList{QStringLiteral("جبن|1.180 ") + kg + QStringLiteral("|12.000|14.160")});
    EXPECT_EQ(till().cart().first().unit_name, kg);

    scan(QStringLiteral("2099999001004"));  // a label for an item the shop does not have
    // The item code in that label is 99999, which find_product does not know.
    EXPECT_EQ(alerts(), QStringList{i18n::tr("weight.unknown_item", {{"code", "99999"}})});
    EXPECT_EQ(till().cart().size(), 1);
}

// A serial hook for one product. IMEI1 and IMEI2 are in stock and sellable, SOLD1 exists but is
// sold, and any other code is unknown.
class Serials : public pos::till::SerialHook {
public:
    explicit Serials(QString product) : product_(std::move(product)) {}
    bool enabled() const override { return true; }
    std::optional<pos::till::SerialUnit> find_for_sale(const QString& code) const override {
        if (code != u"IMEI1" && code != u"IMEI2") return std::nullopt;
        // The unit's uuid is "s-" followed by the code, e.g. s-IMEI2, which the test reads back
        // from the cart.
        return pos::till::SerialUnit{QStringLiteral("s-") + code, product_, code,
                                     QStringLiteral("in_stock"), kMain};
    }
    // find returns SOLD1, which find_for_sale does not; for every other code it gives the same
    // answer as find_for_sale.
    std::optional<pos::till::SerialUnit> find(const QString& code) const override {
        if (code == u"SOLD1")
            return pos::till::SerialUnit{QStringLiteral("s-sold"), product_, code,
                                         QStringLiteral("sold"), kMain};
        return find_for_sale(code);
    }

private:
    QString product_;
};

TEST_F(TillEntry, SerialNumbersComeFirstAndEachUnitIsItsOwnLine) {
    const Product phone = make_product({.name = QStringLiteral("Phone"), .price = "300"});
    // A product whose barcode is one of the serial numbers.
    make_product({.name = QStringLiteral("Clash"), .barcode = QStringLiteral("IMEI1")});
    Installed<pos::till::SerialHook> serials(pos::till::set_serial_hook,
                                             std::make_shared<Serials>(phone.uuid));
    // IMEI1 resolves to the phone, not to the product whose barcode it is, and each serial gets
    // its own line.
    scan(QStringLiteral("IMEI1"));
    scan(QStringLiteral("IMEI2"));
    ASSERT_EQ(till().cart().size(), 2);
    EXPECT_EQ(till().cart().at(0).product.uuid, phone.uuid);
    EXPECT_EQ(till().cart().at(0).serial, QStringLiteral("IMEI1"));
    EXPECT_EQ(till().cart().at(1).serial_uuid, QStringLiteral("s-IMEI2"));

    // Rescanning a serial already in the cart, and scanning a sold one, each add an alert in that
    // order and add no line.
    scan(QStringLiteral("IMEI1"));
    scan(QStringLiteral("SOLD1"));
    EXPECT_EQ(alerts(), (QStringList{i18n::tr("serial.already_in_cart", {{"serial", "IMEI1"}}),
                                     i18n::tr("serial.not_sellable", {{"serial", "SOLD1"}})}));
    EXPECT_EQ(till().cart().size(), 2);
}

// ---- a scanner at full speed ------------------------------------------------------

TEST_F(TillEntry, FiftyScansInOneBurstWhereverTheFocusIs) {
    std::vector<Product> products;
    // Each barcode is 77 followed by the index padded to six digits, e.g. 77000007 for item 7.
    for (int i = 0; i < 50; ++i)
        products.push_back(
            make_product({.name = QStringLiteral("Item %1").arg(i),
                          .barcode = QStringLiteral("77%1").arg(i, 6, 10, QLatin1Char('0'))}));
    POSScreen& s = till();
    // Some scans arrive while the cashier has just clicked into the cart or
    // onto the pad. A scanner is a keyboard: each key goes to whatever has
    // the focus at that moment.
    for (int i = 0; i < 50; ++i) {
        // Before its keys are typed, every fifth scan starting with the second moves the focus to
        // the cart. Every fifth scan starting with the fourth clicks pad key 7 first.
        if (i % 5 == 1) s.cart_table()->setFocus();
        if (i % 5 == 3)
            QTest::mouseClick(s.numpad()->key_button(QStringLiteral("7")), Qt::LeftButton);
        // Each key goes on its own to whatever has the focus at that moment.
        for (const QChar ch : products[i].barcode)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // All fifty scans arrive as separate lines, in scan order, each of quantity 1.
    ASSERT_EQ(s.cart().size(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(s.cart().at(i).product.uuid, products[i].uuid) << i;
        EXPECT_EQ(s.cart().at(i).quantity, Qty::whole(1)) << i;
    }
    EXPECT_TRUE(s.code_field()->text().isEmpty());
    EXPECT_TRUE(alerts().isEmpty()) << alerts().join(u'|').toStdString();
    // The pad shows the last line's quantity: no scan typed into it.
    EXPECT_EQ(s.numpad()->display(), QStringLiteral("1"));
}

TEST_F(TillEntry, TheDiscountBoxKeepsItsDigits) {
    make_product({.name = QStringLiteral("Milk"), .barcode = QStringLiteral("42"), .price = "9"});
    POSScreen& s = till();
    scan(QStringLiteral("42"));
    QDoubleSpinBox* box = s.discount_box();
    box->setFocus();
    // Selecting all first makes the typed 2 replace the box's value.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("2"));
    QTest::keyClick(box, Qt::Key_Return);
    // Enter commits the discount of 2 without leaving the digit in the code field.
    EXPECT_EQ(s.discount(), Money::whole(2));
    EXPECT_TRUE(s.code_field()->text().isEmpty());
    // Enter handed the focus back: the next scan reaches the code field.
    EXPECT_TRUE(s.code_field()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("42"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The second scan of 42 merges into the line: 2 × 9 = 18, less the discount of 2, gives
    // 16.000.
    EXPECT_EQ(s.cart().first().quantity, Qty::whole(2));
    EXPECT_TRUE(s.total_label()->text().startsWith(u"16.000"));
}

}  // namespace
