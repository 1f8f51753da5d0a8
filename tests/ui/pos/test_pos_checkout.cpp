// A whole sale at the till from the keyboard alone, down to the bytes the
// receipt printer gets through a print server of the test's own; and the
// till's guard against selling twice.

#include "ui/checkout/checkout_test_util.h"

#include "modules/pos/sale_queries.h"
#include "modules/printing/printer_rules.h"
#include "modules/printing/printers.h"
#include "support/cups_harness.h"
#include "support/escpos_decode.h"
#include "ui/pos/pos_screen.h"
#include "ui/widgets/smart_table.h"
#include "utils/printing/receipt_image.h"

#include <QLineEdit>

namespace {

using namespace checkouttest;
using namespace std::chrono_literals;
using testsupport::CupsServer;
using testsupport::RawPrinterListener;

// The exact first job the printer must receive, compared byte for byte with what the listener
// captured. The explicit length of 5 keeps the embedded zero byte, which the char-pointer
// constructor alone would treat as the end of the data.
const QByteArray kPulse("\x1b\x70\x00\x19\x64", 5);

class TillCheckout : public CheckoutShop {
protected:
    // One print server serves the whole suite; each test only adds and removes its own queue on
    // it.
    static void SetUpTestSuite() { server = new CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // If the server did not start, every test is skipped with the reason. TearDown then finds
        // no scoped server and does nothing.
        if (!server->ready())
            GTEST_SKIP() << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not "
                            "start: "
                         << server->why_not_ready().toStdString() << " ***\n";
        // Points the printing code at the test's server for this test only; it is reset last in
        // TearDown.
        scoped = std::make_unique<testsupport::ScopedPrintServer>(server->server());
        ASSERT_NE(printer.port(), 0);
        // Naming the queue after the listener's port gives each listener its own queue, e.g. port
        // 9100 gives "till_9100". add_raw_queue returns an empty string on success and the error
        // text otherwise.
        queue = QStringLiteral("till_%1").arg(printer.port());
        ASSERT_EQ(server->add_raw_queue(queue, printer.port()), "");
        CheckoutShop::SetUp();
        // With this setting a cash sale opens the drawer, which is why the first job captured
        // below is the pulse and not the receipt.
        save_setting("drawer_open_on_cash", "1");
        till = std::make_unique<POSScreen>();
        till->resize(1280, 720);
        till->show();
        // The window must be shown and active so that key clicks sent to the focus widget reach
        // the till.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(till.get()));
        till->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(till.get()));
    }
    void TearDown() override {
        // With no scoped server, SetUp stopped early, so there is nothing to undo.
        if (!scoped) return;
        // Teardown runs in the reverse order of SetUp: the till first, then the shop, then the
        // queue, and the server scope last.
        till.reset();
        CheckoutShop::TearDown();
        server->remove_queue(queue);
        scoped.reset();
    }
    void setup_as_manager() override {
        // A counter printer on the test queue, with one rule that routes receipts to it; the sale
        // test later expects exactly one route.
        const QString counter = printers::add_printer("Counter", queue, "receipt", true, true);
        printer_rules::save_rule({.printer_uuid = counter, .label = "Receipt"});
        // Each product starts with 50 in stock and a cost of 1, so the stock checks below are 50
        // minus what was sold.
        bread = barcoded("Bread", "1001", "2.5");
        milk = barcoded("Milk", "1002", "4");
        eggs = barcoded("Eggs", "1003", "1.25");
    }
    static QString barcoded(const char* name, const char* barcode, const char* price) {
        inventory::NewProduct p;
        p.name = QString::fromLatin1(name);
        p.barcode = QString::fromLatin1(barcode);
        p.price = m(price);
        p.cost = m("1");
        p.opening_stock = q("50");
        return inventory::add_product(p);
    }
    // Keys go where the keyboard's focus is, as on a real till.
    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

    static CupsServer* server;
    std::unique_ptr<testsupport::ScopedPrintServer> scoped;
    RawPrinterListener printer;
    QString queue;
    std::unique_ptr<POSScreen> till;
    QString bread;
    QString milk;
    QString eggs;
};

CupsServer* TillCheckout::server = nullptr;

TEST_F(TillCheckout, AKeyboardOnlySale) {
    ui::MessageBoxSeam boxes;
    CheckoutDialogSeam seam;
    Cashier hands{.tender = "20"};
    // While the cash dialog is up, F12 and the charge button again do nothing.
    hands.inside_payment = [&] {
        QTest::keyClick(till->cart_table(), Qt::Key_F12);
        QTest::mouseClick(till->charge_button(), Qt::LeftButton);
    };
    // The checkout hands every dialog it opens to the cashier. The cashier pays with a tender of
    // 20 and runs inside_payment while the cash dialog is open.
    seam.set_handler([&](QDialog* d) { hands.act(d, boxes); });

    till->cart_table()->setFocus();
    QTest::keyClick(till->cart_table(), Qt::Key_F2);
    ASSERT_EQ(QApplication::focusWidget(), till->code_field());
    // Bread is scanned twice and merges into one line, so four scans make three lines.
    for (const char* code : {"1001", "1002", "1001", "1003"}) {
        type(QString::fromLatin1(code));
        key(Qt::Key_Return);
    }
    ASSERT_EQ(till->cart().size(), 3);
    // F12 charges the sale; wait_for_printing lets the print jobs reach the listener before the
    // checks run.
    key(Qt::Key_F12);
    wait_for_printing();

    // One sale, as scanned and paid.
    EXPECT_EQ(seam.opened(), QStringList({"CashDialog"}));
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].message.toStdString();
    ASSERT_EQ(count("SELECT count(*) FROM sales"), 1);
    const db::Rows lines = db::get_connection().query(
        "SELECT product_uuid, quantity, unit_price, subtotal FROM sale_items ORDER BY rowid");
    ASSERT_EQ(lines.size(), 3u);
    // Lines come in insertion order: 2 × 2.5 = 5, 1 × 4, and 1 × 1.25, for a total of 10.25.
    const QStringList expected_lines = {bread + " 2 2.5 5", milk + " 1 4 4", eggs + " 1 1.25 1.25"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].text(0) + u' ' + QString::number(lines[i].real(1)) + u' ' +
                      QString::number(lines[i].real(2)) + u' ' + QString::number(lines[i].real(3)),
                  expected_lines[i]);
    EXPECT_EQ(stored_payments(), "cash 20");  // what was tendered
    EXPECT_EQ(Money::from_double(
                  db::get_connection().scalar("SELECT total_amount FROM sales").toDouble()),
              m("10.25"));
    // Stock is 50 − 2 for bread, and 50 − 1 for milk and for eggs.
    EXPECT_EQ(inventory::get_stock(bread), q("48"));
    EXPECT_EQ(inventory::get_stock(milk), q("49"));
    EXPECT_EQ(inventory::get_stock(eggs), q("49"));

    // The till is ready for the next customer.
    EXPECT_TRUE(till->cart().isEmpty());
    EXPECT_EQ(till->cart_table()->rowCount(), 0);
    // -1 means that no cart line is being edited.
    EXPECT_EQ(till->target(), -1);
    EXPECT_FALSE(till->checkout_running());

    // The drawer pulse, then the receipt of the stored sale.
    const auto pulse = printer.next_job(10s);
    ASSERT_TRUE(pulse.has_value());
    EXPECT_EQ(*pulse, kPulse);
    const auto job = printer.next_job(10s);
    ASSERT_TRUE(job.has_value());
    QString error;
    // The raster is decoded back into an image; when the image is null, error carries the
    // decoder's message.
    const QImage printed = testsupport::decode_escpos_raster(*job, &error);
    ASSERT_FALSE(printed.isNull()) << error.toStdString();
    const QString sale_uuid = db::get_connection().scalar("SELECT uuid FROM sales").toString();
    // The expected receipt is drawn again from the sale as stored, through the same rule and store
    // settings. The comparison therefore tests the path to the printer, not the layout.
    const auto stored = pos::get_sale(sale_uuid);
    ASSERT_TRUE(stored.has_value());
    const auto routes = printer_rules::routes_for_sale(stored->items);
    ASSERT_EQ(routes.size(), 1);
    // 20 tendered − 10.25 = 9.75.
    EXPECT_EQ(stored->change_amount, m("9.75"));
    const receipt::RenderResult drawn =
        receipt::render_rule_ticket(*stored, routes[0].lines, routes[0].rule.ticket(),
                                    receipt::StoreInfo::from_settings(*get_settings()));
    ASSERT_TRUE(drawn.ok()) << drawn.error.toStdString();
    // The heights must match before the loops run. A dot counts as black in the print when its
    // grey level is 0.
    ASSERT_EQ(printed.height(), drawn.dots.height);
    for (int y = 0; y < drawn.dots.height; ++y)
        for (int x = 0; x < drawn.dots.width; ++x)
            ASSERT_EQ(qGray(printed.pixel(x, y)) == 0, drawn.dots.black(x, y)) << x << "," << y;
}

TEST_F(TillCheckout, ARefusedSaleKeepsTheCart) {
    ui::MessageBoxSeam boxes;
    CheckoutDialogSeam seam;
    // Credit without a customer is refused by the sale.
    {
        // This seam lives only inside the block; it clicks the credit button in the payment
        // chooser.
        CheckoutDialogSeam picker([](QDialog* d) {
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text().contains(i18n::tr("payment.credit"))) {
                    b->click();
                    return;
                }
        });
        till->choose_payment();
    }
    ASSERT_EQ(till->payment_code(), QStringLiteral("credit"));
    type("1001");
    key(Qt::Key_Return);
    // A discount is set so the test can show that it survives the refusal.
    till->discount_box()->setValue(0.5);
    QTest::mouseClick(till->charge_button(), Qt::LeftButton);
    EXPECT_EQ(count("SELECT count(*) FROM sales"), 0);
    // The refusal shows one alert and stores no sale. The cart, the discount and the checkout
    // guard stay as they were.
    ASSERT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
    EXPECT_EQ(till->cart().size(), 1);
    EXPECT_EQ(till->discount(), m("0.5"));
    EXPECT_FALSE(till->checkout_running());
}

}  // namespace
