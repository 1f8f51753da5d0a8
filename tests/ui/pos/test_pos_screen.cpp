// The till around its cart: holding, resuming and clearing carts, the
// customer and their points, the shortcut strip, the splitter position, and
// the cart carried across a change of language.

#include "ui/pos/till_fixture.h"

#include "modules/crm/crm.h"
#include "modules/pos/held_sales.h"
#include "modules/pos/till_hooks.h"
#include "modules/pos/till_queries.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/login/modal.h"
#include "ui/main_window/main_window.h"
#include "ui/pos/held_sales_dialog.h"
#include "ui/pos/shortcut_strip.h"
#include "ui/widgets/flow_layout.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QSplitter>

namespace {

using namespace tilltest;

// TillTest with helpers for choosing from a menu that a click opens and for reading the notes of
// held sales.
class TillScreen : public TillTest {
protected:
    // Clicks the entry called `text` in the next popup menu.
    static void pick_in_next_menu(const QString& text) {
        // Each timer callback holds a shared pointer to the poll, so the poll stays alive between
        // ticks after this function returns. It must be created with make_shared for
        // shared_from_this to work.
        struct Poll : std::enable_shared_from_this<Poll> {
            QString text;
            int tries = 0;
            void tick() {
                // Once a popup menu is active, the entry whose text matches is clicked at its
                // centre. With no match the menu is closed, so the test does not hang.
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* a : menu->actions())
                        if (a->text() == text) {
                            QTest::mouseClick(menu, Qt::LeftButton, {},
                                              menu->actionGeometry(a).center());
                            return;
                        }
                    menu->close();
                    return;
                }
                // After 500 tries at 10 ms each, about five seconds, with no menu, the poll stops.
                if (++tries > 500) return;
                QTimer::singleShot(10, [self = shared_from_this()] { self->tick(); });
            }
        };
        auto poll = std::make_shared<Poll>();
        poll->text = text;
        // The first tick is queued at 0 ms, so it runs from the event loop after the caller has
        // clicked the button that opens the menu.
        QTimer::singleShot(0, [poll] { poll->tick(); });
    }

    // The notes of the held sales, in the order list_held_sales returns them.
    static QStringList held_notes() {
        QStringList out;
        for (const QVariantMap& h : pos::list_held_sales())
            out << h.value(QStringLiteral("note")).toString();
        return out;
    }
};

TEST_F(TillScreen, HoldAndClear) {
    const Product tea =
        make_product({.name = QStringLiteral("Tea"), .barcode = QStringLiteral("1")});
    const QString salem = crm::add_customer({.name = QStringLiteral("Salem")});
    POSScreen& s = till();
    s.refresh();

    s.hold_cart();  // an empty cart: nothing
    // Neither an info message nor a held sale results.
    EXPECT_TRUE(infos().isEmpty());
    EXPECT_TRUE(held_notes().isEmpty());

    // Two scans of Tea merge into one line, so the held note counts 1 line.
    scan(QStringLiteral("1"));
    scan(QStringLiteral("1"));
    s.set_customer(salem);
    s.discount_box()->setValue(1);
    // Holding empties the cart and resets the discount but keeps the chosen customer, who is also
    // stored with the held sale.
    QTest::mouseClick(s.hold_button(), Qt::LeftButton);
    EXPECT_TRUE(s.cart().isEmpty());
    EXPECT_EQ(s.discount(), Money());
    EXPECT_EQ(infos(), QStringList{i18n::tr("pos.sale_held")});
    const QList<QVariantMap> held = pos::list_held_sales();
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0].value(QStringLiteral("note")).toString(),
              i18n::tr("pos.held_items", {{"n", 1}}));
    EXPECT_EQ(held[0].value(QStringLiteral("customer_uuid")).toString(), salem);
    EXPECT_EQ(s.customer_uuid(), salem);  // the customer stays chosen

    // Clearing asks first.
    s.add_to_cart(tea);
    s.discount_box()->setValue(2);
    // answer_no and answer_yes set the reply to the next confirmation. No keeps the cart; yes
    // clears it along with the discount and the edited line.
    boxes.answer_no();
    QTest::mouseClick(s.clear_button(), Qt::LeftButton);
    EXPECT_EQ(s.cart().size(), 1);
    boxes.answer_yes();
    QTest::mouseClick(s.clear_button(), Qt::LeftButton);
    EXPECT_TRUE(s.cart().isEmpty());
    EXPECT_EQ(s.discount(), Money());
    EXPECT_EQ(s.target(), -1);
    const auto confirms = boxes.shown(QStringLiteral("confirm"));
    // Both clicks asked for confirmation; the first one asked the clear-cart question.
    ASSERT_EQ(confirms.size(), 2u);
    EXPECT_EQ(confirms[0].message, i18n::tr("pos.clear_cart_q"));
}

TEST_F(TillScreen, ResumingParksTheCartOnScreenFirst) {
    const Product tea =
        make_product({.name = QStringLiteral("Tea"), .barcode = QStringLiteral("1")});
    const Product rice =
        make_product({.name = QStringLiteral("Rice"), .barcode = QStringLiteral("2")});
    const QString amal = crm::add_customer({.name = QStringLiteral("Amal")});
    POSScreen& s = till();
    s.refresh();
    // A held sale of 3 Rice for Amal exists before anything is on the till.
    pos::hold_sale({pos::CartLine::of(rice, Qty::whole(3), rice.price)}, QStringLiteral("table 4"),
                   amal);

    // Tea is on screen when the held sale is resumed.
    scan(QStringLiteral("1"));
    // The dialog is answered as soon as it shows: its single row is selected and resumed.
    modal::when_shown<HeldSalesDialog>([](HeldSalesDialog* d) {
        ASSERT_EQ(d->table()->rowCount(), 1);
        d->table()->selectRow(0);
        QTest::mouseClick(d->resume_button(), Qt::LeftButton);
    });
    QTest::mouseClick(s.held_button(), Qt::LeftButton);

    // The resumed cart, with its customer, replaces the one on screen. The Tea cart was parked
    // first as a held sale of one line, and the auto-held message reports it.
    ASSERT_EQ(s.cart().size(), 1);
    EXPECT_EQ(s.cart().first().product.uuid, rice.uuid);
    EXPECT_EQ(s.cart().first().quantity, Qty::whole(3));
    EXPECT_EQ(s.customer_uuid(), amal);
    EXPECT_EQ(infos(), QStringList{i18n::tr("pos.auto_held")});
    EXPECT_EQ(held_notes(), QStringList{i18n::tr("pos.auto_held_note", {{"n", 1}})});

    // A held cart that another till has just taken: the cart on screen stays,
    // and no parked copy of it is left behind.
    const QString taken = pos::list_held_sales().first().value(QStringLiteral("uuid")).toString();
    pos::resume_held_sale(taken);
    s.resume_held(taken);
    // Resuming a sale that no longer exists shows an alert and leaves the Rice cart. The held list
    // stays empty because the Rice cart was not parked.
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("البيعة المعلقة غير موجودة")});
    ASSERT_EQ(s.cart().size(), 1);
    EXPECT_EQ(s.cart().first().product.uuid, rice.uuid);
    EXPECT_TRUE(held_notes().isEmpty());
}

TEST_F(TillScreen, HeldSalesDialogDeletesAfterAsking) {
    const Product tea = make_product({.name = QStringLiteral("Tea")});
    // Held in this order, so older comes first in time; the dialog lists the newest first.
    pos::hold_sale({pos::CartLine::of(tea, Qty::whole(1), tea.price)}, QStringLiteral("older"));
    pos::hold_sale({pos::CartLine::of(tea, Qty::whole(2), tea.price),
                    pos::CartLine::of(tea, Qty::whole(1), tea.price)},
                   QStringLiteral("newer"));
    HeldSalesDialog d;
    ASSERT_EQ(d.table()->rowCount(), 2);
    // Column 1 holds the line count, and newer has 2 lines.
    EXPECT_EQ(d.table()->item(0, 1)->text(), QStringLiteral("2"));  // lines of the newest
    d.table()->selectRow(0);
    // Declined first, the row stays. Once accepted, the newest sale goes and only older remains.
    boxes.answer_no();
    d.delete_selected();
    EXPECT_EQ(d.table()->rowCount(), 2);
    boxes.answer_yes();
    d.delete_selected();
    ASSERT_EQ(d.table()->rowCount(), 1);
    EXPECT_EQ(d.table()->item(0, 0)->text(), QStringLiteral("older"));
    EXPECT_EQ(boxes.shown(QStringLiteral("confirm")).front().message,
              i18n::tr("pos.delete_held_q"));
}

TEST_F(TillScreen, CustomerMenuAndPoints) {
    const QString salem = crm::add_customer({.name = QStringLiteral("Salem")});
    crm::add_customer({.name = QStringLiteral("Amal")});
    // Salem has 30.75 points; Amal has none.
    crm::adjust_points(salem, Qty::parse(u"30.75").value());
    POSScreen& s = till();
    s.refresh();
    // Three entries for the two customers.
    EXPECT_EQ(s.customer_list()->count(), 3);
    // With no customer chosen, the points label is hidden.
    EXPECT_FALSE(s.points_label()->isVisible());

    // The poll is queued before the click; the click opens the menu, and the poll picks Salem in
    // it.
    pick_in_next_menu(QStringLiteral("Salem"));
    QTest::mouseClick(s.customer_button(), Qt::LeftButton);
    EXPECT_EQ(s.customer_uuid(), salem);
    EXPECT_EQ(s.customer_button()->text(), QStringLiteral("👤✓"));
    EXPECT_EQ(s.customer_button()->toolTip(), QStringLiteral("Salem"));
    EXPECT_TRUE(s.points_label()->isVisible());
    // The label shows the whole points, 30, and their worth to three decimals, 30.750, in the
    // shop's currency.
    EXPECT_EQ(s.points_label()->text(),
              QStringLiteral("🎁 ") +
                  i18n::tr("pos.points_worth",
                           {{"n", "30"}, {"v", "30.750"}, {"cur", i18n::tr("common.currency")}}));

    pick_in_next_menu(QStringLiteral("Amal"));
    QTest::mouseClick(s.customer_button(), Qt::LeftButton);
    EXPECT_FALSE(s.points_label()->isVisible());  // no points

    s.set_customer(salem);
    s.refresh();  // showing the till again starts without a customer
    EXPECT_TRUE(s.customer_uuid().isEmpty());
    EXPECT_EQ(s.customer_button()->text(), QStringLiteral("👤"));
    EXPECT_FALSE(s.points_label()->isVisible());
}

TEST_F(TillScreen, ManyCustomersAreFoundBySearchingTheMenu) {
    // More customers than CUSTOMER_MENU_LIMIT, named with two-digit numbers such as Customer 07;
    // none of these names contains "sal".
    for (int i = 0; i < POSScreen::CUSTOMER_MENU_LIMIT + 5; ++i)
        crm::add_customer({.name = QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0'))});
    const QString salem = crm::add_customer({.name = QStringLiteral("Salem")});
    POSScreen& s = till();
    QStringList listed;
    // Runs once the click has opened the menu. An ASSERT that fails in here only leaves the
    // lambda.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        auto* search = menu->findChild<QLineEdit*>();
        ASSERT_NE(search, nullptr);
        // Typing SAL into the menu's own search field narrows its entries; actions with empty text
        // are left out of listed.
        QTest::keyClicks(search, QStringLiteral("SAL"));
        for (QAction* a : menu->actions())
            if (!a->text().isEmpty()) listed << a->text();
        for (QAction* a : menu->actions())
            if (a->text() == u"Salem") {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        menu->close();
    });
    QTest::mouseClick(s.customer_button(), Qt::LeftButton);
    // Only the no-customer entry and Salem remain, so the search ignores case.
    EXPECT_EQ(listed, (QStringList{i18n::tr("pos.no_customer"), QStringLiteral("Salem")}));
    EXPECT_EQ(s.customer_uuid(), salem);
}

// A shortcut hook that is always available and lists the shortcuts it was built with.
class TwoShortcuts : public pos::till::ShortcutHook {
public:
    explicit TwoShortcuts(QList<pos::till::Shortcut> list) : list_(std::move(list)) {}
    bool available() const override { return true; }
    QList<pos::till::Shortcut> list_shortcuts() const override { return list_; }

private:
    QList<pos::till::Shortcut> list_;
};

TEST_F(TillScreen, ShortcutStrip) {
    POSScreen& s = till();
    ASSERT_NE(s.shortcut_strip()->hint(), nullptr);
    // Before a hook is installed here, the strip shows only the no-shortcuts hint.
    EXPECT_EQ(s.shortcut_strip()->hint()->text(), i18n::tr("pos.no_shortcuts"));
    EXPECT_TRUE(s.shortcut_strip()->buttons().isEmpty());

    const Product coffee = make_product({.name = QStringLiteral("Coffee"), .price = "2.5"});
    const Product gone = make_product({.name = QStringLiteral("Gone")});
    // The second shortcut points at a product that has been deleted.
    inventory::delete_product(gone.uuid);
    // set_shortcut_hook returns the hook it replaces; that hook is restored at the end of the
    // test.
    const auto previous = pos::till::set_shortcut_hook(std::make_shared<TwoShortcuts>(
        QList<pos::till::Shortcut>{{QStringLiteral("s1"), coffee.uuid, QStringLiteral("Coffee"),
                                    QStringLiteral("قهوة"), m("2.5"), QStringLiteral("#10B981")},
                                   {QStringLiteral("s2"), gone.uuid, QStringLiteral("Gone"),
                                    QString(), m("1"), QString()}}));
    s.refresh();
    const QList<QPushButton*> buttons = s.shortcut_strip()->buttons();
    ASSERT_EQ(buttons.size(), 2);
    // The button shows the second name, then the price to two decimals and the currency.
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("قهوة\n2.50 ") + i18n::tr("common.currency"));
    EXPECT_EQ(buttons[0]->size(), QSize(110, 60));
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QTest::mouseClick(buttons[1], Qt::LeftButton);  // its product is gone: nothing
    ASSERT_EQ(s.cart().size(), 1);
    EXPECT_EQ(s.cart().first().product.uuid, coffee.uuid);
    EXPECT_TRUE(alerts().isEmpty());

    // Rows while the strip is tall enough, one sideways row when it is not.
    s.splitter()->setSizes({200, 400});
    // processEvents lets the resize reach the strip before its layout is read.
    QApplication::processEvents();
    EXPECT_TRUE(s.shortcut_strip()->wrapping());
    EXPECT_EQ(s.shortcut_strip()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    s.splitter()->setSizes({60, 540});
    QApplication::processEvents();
    EXPECT_FALSE(s.shortcut_strip()->wrapping());
    EXPECT_EQ(s.shortcut_strip()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    pos::till::set_shortcut_hook(previous);
}

TEST(ShortcutColours, DarkenedByTruncation) {
    // Each channel is multiplied by the factor and truncated: 0x3B = 59 × 0.85 = 50.15 → 0x32,
    // 0x82 = 130 → 110.5 → 0x6e, 0xF6 = 246 → 209.1 → 0xd1. Likewise 255 × 0.70 = 178.5 → 178 =
    // 0xb2. The output is lower-case hex.
    EXPECT_EQ(darken_color(QStringLiteral("#3B82F6"), 0.85), QStringLiteral("#326ed1"));
    EXPECT_EQ(darken_color(QStringLiteral("#FFFFFF"), 0.70), QStringLiteral("#b2b2b2"));
}

TEST_F(TillScreen, SplitterPositionIsKept) {
    // ratio compares the two panes, so the check holds whatever the window's height.
    const auto ratio = [](const QList<int>& sizes) { return double(sizes[0]) / sizes[1]; };
    // Text that is not two numbers, a zero size, three parts and a negative size all fall back to
    // 120:500.
    for (const char* bad : {"abc", "0,100", "1,2,3", "-5,300"}) {
        save_setting(QStringLiteral("pos_splitter_v"), QString::fromLatin1(bad));
        // The screen is reset so that each value is read by a new till screen.
        screen.reset();
        EXPECT_NEAR(ratio(till().splitter()->sizes()), 120.0 / 500, 0.02) << bad;
    }
    // A valid pair is kept as given, 140:480.
    save_setting(QStringLiteral("pos_splitter_v"), QStringLiteral("140,480"));
    screen.reset();
    EXPECT_NEAR(ratio(till().splitter()->sizes()), 140.0 / 480, 0.02);

    // Dragging the handle writes the new sizes.
    QSplitterHandle* handle = till().splitter()->handle(1);
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    // Dragging the handle 60 px down grows the top pane. The wait gives the new sizes time to be
    // stored.
    QTest::mouseMove(handle, from + QPoint(0, 60));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(0, 60));
    QTest::qWait(400);
    const QList<int> sizes = till().splitter()->sizes();
    const auto stored = pos::till::stored_splitter_sizes();
    ASSERT_TRUE(stored.has_value());
    // The stored pair equals the sizes now on screen.
    EXPECT_EQ(stored->first, sizes[0]);
    EXPECT_EQ(stored->second, sizes[1]);
    EXPECT_GT(stored->first, 140);
}

TEST_F(TillScreen, F2PutsTheFocusInTheCodeField) {
    make_product({.name = QStringLiteral("Tea"), .barcode = QStringLiteral("1")});
    POSScreen& s = till();
    scan(QStringLiteral("1"));
    // F2 from the cart table moves the focus back to the code field.
    s.cart_table()->setFocus();
    QTest::keyClick(s.cart_table(), Qt::Key_F2);
    EXPECT_TRUE(s.code_field()->hasFocus());
}

TEST_F(TillScreen, TheCartComesBackAfterAChangeOfLanguage) {
    const Product tea = make_product(
        {.name = QStringLiteral("Tea"), .barcode = QStringLiteral("1"), .price = "2.5"});
    make_product({.name = QStringLiteral("Rice"), .barcode = QStringLiteral("2"), .price = "7"});
    const QString salem = crm::add_customer({.name = QStringLiteral("Salem")});
    MainWindow w;
    w.resize(1280, 720);
    w.show();
    w.on_login();  // a cashier lands on the till
    auto* before = qobject_cast<POSScreen*>(w.screen(QStringLiteral("pos")));
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The scans are Tea, Rice, Tea. Tea merges, leaving two lines with Tea first.
    for (const char* code : {"1", "2", "1"}) {
        QTest::keyClicks(before->code_field(), QString::fromLatin1(code));
        QTest::keyClick(before->code_field(), Qt::Key_Return);
    }
    // The customer, discount, numpad mode, edited line and payment are all set so each can be
    // checked after the rebuild.
    before->set_customer(salem);
    before->discount_box()->setValue(1.5);
    before->set_numpad_mode(NumPad::PRICE);
    before->set_target(1);
    {
        // The seam clicks the card button in the payment chooser and ends with the block.
        CheckoutDialogSeam seam([](QDialog* d) {
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text().contains(i18n::tr("payment.card"))) {
                    b->click();
                    return;
                }
        });
        before->choose_payment();
    }
    ASSERT_EQ(before->payment_code(), QStringLiteral("card"));
    const QList<pos::CartLine> cart = before->cart();

    // Changing the language replaces the till screen with a new one, so after must differ from
    // before; the wait lets the swap happen.
    i18n::set_language(QStringLiteral("en"));
    QTest::qWait(50);
    auto* after = qobject_cast<POSScreen*>(w.screen(QStringLiteral("pos")));
    ASSERT_NE(after, nullptr);
    ASSERT_NE(after, before);
    ASSERT_EQ(after->cart().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(after->cart()[i].product.uuid, cart[i].product.uuid);
        EXPECT_EQ(after->cart()[i].quantity, cart[i].quantity);
        // The cart key is carried over, which lets the merge below find its line.
        EXPECT_EQ(after->cart()[i].cart_key, cart[i].cart_key);
    }
    EXPECT_EQ(after->cart()[0].product.uuid, tea.uuid);
    EXPECT_EQ(after->target(), 1);
    EXPECT_EQ(after->numpad()->mode(), NumPad::PRICE);
    EXPECT_EQ(after->customer_uuid(), salem);
    EXPECT_EQ(after->discount(), m("1.5"));
    EXPECT_EQ(after->payment_code(), QStringLiteral("card"));
    // Built anew in English, with the same totals.
    EXPECT_EQ(after->charge_button()->text(), QStringLiteral("⚡  ") + i18n::tr("pos.checkout"));
    EXPECT_EQ(after->layoutDirection(), Qt::LeftToRight);
    // 2 × 2.5 + 7 = 12, less the discount of 1.5, gives 10.500.
    EXPECT_TRUE(after->total_label()->text().startsWith(u"10.500"))
        << after->total_label()->text().toStdString();
    // A merge still finds the line it came from.
    QTest::keyClicks(after->code_field(), QStringLiteral("1"));
    QTest::keyClick(after->code_field(), Qt::Key_Return);
    // Tea's line goes from 2 to 3.
    EXPECT_EQ(after->cart()[0].quantity, Qty::whole(3));
}

}  // namespace
