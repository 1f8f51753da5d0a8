// Checkout down to the bytes a receipt printer gets, through a print server
// of the test's own: the drawer pulse and the receipt picture after a cash
// sale, the copy mark of a reprint, and printers that are gone.

#include "ui/checkout/checkout_test_util.h"

#include "core/config.h"
#include "modules/printing/print_output.h"
#include "modules/printing/printer_rules.h"
#include "modules/printing/printers.h"
#include "platform/spooler.h"
#include "support/cups_harness.h"
#include "support/escpos_decode.h"
#include "ui/pos/pos_screen.h"
#include "ui/widgets/message_box.h"
#include "utils/printing/receipt_image.h"
#include "utils/printing/ticket_image.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>

#include <vector>

namespace {

using namespace checkouttest;
using namespace std::chrono_literals;
using testsupport::CupsServer;
using testsupport::RawPrinterListener;

const QByteArray kPulse("\x1b\x70\x00\x19\x64", 5);

// The picture of a job, decoded, is exactly the drawn dots.
void expect_picture(const QByteArray& job, const raster::MonoImage& drawn) {
    QString error;
    const QImage printed = testsupport::decode_escpos_raster(job, &error);
    ASSERT_FALSE(printed.isNull()) << error.toStdString();
    ASSERT_EQ(printed.height(), drawn.height);
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
            ASSERT_EQ(qGray(printed.pixel(x, y)) == 0, drawn.black(x, y)) << x << "," << y;
}

class CheckoutPrint : public CheckoutShop {
protected:
    static void SetUpTestSuite() { server = new CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->ready())
            GTEST_SKIP() << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not "
                            "start: "
                         << server->why_not_ready().toStdString() << " ***\n";
        scoped = std::make_unique<testsupport::ScopedPrintServer>(server->server());
        ASSERT_NE(printer.port(), 0);
        queue = QStringLiteral("counter_%1").arg(printer.port());
        ASSERT_EQ(server->add_raw_queue(queue, printer.port()), "");
        CheckoutShop::SetUp();
        save_setting("store_name", QStringLiteral("متجر النور"));
        save_setting("drawer_open_on_cash", "1");
    }
    void TearDown() override {
        if (!scoped) return;
        CheckoutShop::TearDown();
        server->remove_queue(queue);
        scoped.reset();
    }
    void setup_as_manager() override {
        const QString counter = printers::add_printer("Counter", queue, "receipt", true, true);
        printer_rules::save_rule({.printer_uuid = counter, .label = "Receipt"});
        for (const char* code : {"2001", "2002"}) {
            inventory::NewProduct p;
            p.name = QStringLiteral("Item ") + code;
            p.barcode = QString::fromLatin1(code);
            p.price = m("4");
            p.cost = m("1");
            p.opening_stock = q("10");
            scanned << inventory::add_product(p);
        }
    }
    // Jobs the queue was given, finished or not.
    QStringList all_jobs() const {
        QString out;
        server->run_tool("lpstat", {"-W", "all", "-o", queue}, &out);
        return out.split(u'\n', Qt::SkipEmptyParts);
    }
    CheckoutOutcome cash_sale(Cashier& hands, ui::MessageBoxSeam& boxes, CheckoutDialogSeam& seam) {
        seam.set_handler([&](QDialog* d) { hands.act(d, boxes); });
        QWidget till;
        CheckoutFlow flow(&till);
        return flow.run({.cart = {line(tea, "2"), line(juice, "1")}, .method_code = "cash"});
    }

    static CupsServer* server;
    std::unique_ptr<testsupport::ScopedPrintServer> scoped;
    RawPrinterListener printer;
    QString queue;
    QStringList scanned;  // products with the barcodes 2001 and 2002
};

CupsServer* CheckoutPrint::server = nullptr;

TEST_F(CheckoutPrint, ACashSaleOpensTheDrawerAndPrintsTheReceipt) {
    ui::MessageBoxSeam boxes;
    CheckoutDialogSeam seam;
    Cashier hands{.tender = "60"};
    const CheckoutOutcome out = cash_sale(hands, boxes, seam);
    ASSERT_TRUE(out.sold);
    ASSERT_TRUE(out.sale.has_value());
    wait_for_printing();
    // The receipt came out: nothing on screen, nothing to report.
    EXPECT_EQ(seam.opened(), QStringList({"CashDialog"}));
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].message.toStdString();

    const auto pulse = printer.next_job(10s);
    ASSERT_TRUE(pulse.has_value());
    EXPECT_EQ(*pulse, kPulse);
    const auto job = printer.next_job(10s);
    ASSERT_TRUE(job.has_value());

    // The receipt of the stored sale: its number, lines, cash given and change.
    const Sale& sale = *out.sale;
    EXPECT_EQ(sale.payments.size(), 1);
    EXPECT_EQ(sale.payments[0].amount, m("60"));
    EXPECT_EQ(sale.change_amount, m("8.5"));  // 2 × 13.250 + 25 = 51.5
    const auto routes = printer_rules::routes_for_sale(sale.items);
    ASSERT_EQ(routes.size(), 1);
    const receipt::StoreInfo store = receipt::StoreInfo::from_settings(*get_settings());
    const receipt::RenderResult drawn =
        receipt::render_rule_ticket(sale, routes[0].lines, routes[0].rule.ticket(), store);
    ASSERT_TRUE(drawn.ok()) << drawn.error.toStdString();
    expect_picture(*job, drawn.dots);
    EXPECT_EQ(drawn.dots.height, receipt::render_receipt_image(sale, store).dots.height);
}

TEST_F(CheckoutPrint, PrintingAgainMarksTheReceiptAsACopy) {
    ui::MessageBoxSeam boxes;
    CheckoutDialogSeam seam;
    Cashier hands{.tender = "60"};
    const CheckoutOutcome out = cash_sale(hands, boxes, seam);
    ASSERT_TRUE(out.sold);
    wait_for_printing();
    ASSERT_TRUE(printer.next_job(10s).has_value());  // the pulse
    const auto original = printer.next_job(10s);
    ASSERT_TRUE(original.has_value());

    save_setting("printer_name", queue);
    const Sale& sale = *out.sale;
    const AppSettings settings = *get_settings();
    const receipt::StoreInfo store = receipt::StoreInfo::from_settings(settings);
    const QString text = receipt::build_receipt_text(sale, store, settings.receipt_footer);
    ReceiptDialog dialog(text, sale.sale_number, true, sale);
    QTest::mouseClick(dialog.print_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown("info")[0].message, i18n::tr("rcpt.printed"));

    const auto copy = printer.next_job(10s);
    ASSERT_TRUE(copy.has_value());
    const receipt::RenderResult marked =
        receipt::render_receipt_image(sale, store, settings.receipt_footer, true);
    const receipt::RenderResult plain =
        receipt::render_receipt_image(sale, store, settings.receipt_footer);
    expect_picture(*copy, marked.dots);
    // The mark sits above the store's name: the copy is taller, and its top
    // rows are not the first print's.
    EXPECT_GT(marked.dots.height, plain.dots.height);
    EXPECT_NE(testsupport::decode_escpos_raster(*copy).copy(0, 0, 576, 60),
              testsupport::decode_escpos_raster(*original).copy(0, 0, 576, 60));
    // The receipt kept beside the data is the receipt, not the copy.
    QFile saved(printing::receipt_file_path(sale.sale_number));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(saved.readAll()).contains(receipt::COPY_MARK));

    // Without the sale at hand the text goes, marked too.
    ReceiptDialog text_only(text, sale.sale_number, false);
    QTest::mouseClick(text_only.print_button(), Qt::LeftButton);
    const auto text_job = printer.next_job(10s);
    ASSERT_TRUE(text_job.has_value());
    EXPECT_TRUE(text_job->contains("COPY"));
    EXPECT_LT(text_job->indexOf("COPY"), text_job->indexOf(sale.sale_number.toLatin1()));
}

TEST_F(CheckoutPrint, AFailingPrinterNeverUndoesTheSaleNorHoldsTheTill) {
    struct Case {
        const char* name;
        bool missing_queue;  // else: the printer is switched off
    };
    // The checkout returns long before the spooler would give up on the printer.
    const auto limit = platform::DEFAULT_SPOOL_TIMEOUT / 3;
    for (const Case& c : {Case{"switched off", false}, Case{"not on the print server", true}}) {
        SCOPED_TRACE(c.name);
        if (c.missing_queue)
            db::transaction([](db::Conn& db) {
                db.exec("UPDATE printers SET printer_name = 'no_such_queue'");
            });
        else
            printer.stop();
        const int jobs_before = static_cast<int>(all_jobs().size());

        ui::MessageBoxSeam boxes;
        CheckoutDialogSeam seam;
        Cashier hands{.tender = "60"};
        QElapsedTimer clock;
        clock.start();
        const CheckoutOutcome out = cash_sale(hands, boxes, seam);
        const auto took = std::chrono::milliseconds(clock.elapsed());
        RecordProperty(c.missing_queue ? "missing_queue_ms" : "switched_off_ms",
                       static_cast<int>(took.count()));
        EXPECT_LT(took, limit) << took.count() << " ms";
        if (!c.missing_queue) {
            // The worker is still waiting for the printer; nothing is shown yet.
            EXPECT_EQ(printing::print_queue().pending(), 1);
            EXPECT_EQ(seam.opened(), QStringList({"CashDialog"}));
            EXPECT_TRUE(boxes.shown().empty());
        }

        EXPECT_TRUE(out.sold);
        ASSERT_TRUE(out.sale.has_value());
        EXPECT_EQ(count("SELECT count(*) FROM sales WHERE uuid = ?", {out.sale->uuid}), 1);
        wait_for_printing();
        // No receipt came out: it is shown, then one alert lists both failures.
        EXPECT_EQ(seam.opened(), QStringList({"CashDialog", "ReceiptDialog"}));
        EXPECT_EQ(hands.receipt_banner, i18n::tr("rcpt.sold_saved"));
        EXPECT_TRUE(hands.receipt_text.contains(out.sale->sale_number));
        EXPECT_EQ(hands.boxes_before_receipt, 0);
        ASSERT_EQ(boxes.shown().size(), 1u);
        const QStringList lines = boxes.shown("alert")[0].message.split('\n');
        ASSERT_EQ(lines.size(), 3) << boxes.shown()[0].message.toStdString();
        EXPECT_EQ(lines[0], i18n::tr("pos.print_failed_on"));
        EXPECT_TRUE(lines[1].startsWith(i18n::tr("pos.drawer_failed", {{"err", ""}})));
        EXPECT_TRUE(lines[2].startsWith("Receipt: "));
        // The printer that missed the pulse was not asked for the receipt.
        if (!c.missing_queue) {
            EXPECT_EQ(all_jobs().size(), jobs_before + 1);
        }
    }
}

TEST_F(CheckoutPrint, TwoSalesInARowPrintInTheirOrder) {
    ui::MessageBoxSeam boxes;
    CheckoutDialogSeam seam;
    Cashier hands{.tender = "60"};
    // The second sale is made while the first one's jobs are still on their way.
    const CheckoutOutcome first = cash_sale(hands, boxes, seam);
    const CheckoutOutcome second = cash_sale(hands, boxes, seam);
    ASSERT_TRUE(first.sold && second.sold);
    ASSERT_NE(first.sale->sale_number, second.sale->sale_number);
    wait_for_printing();
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].message.toStdString();

    const receipt::StoreInfo store = receipt::StoreInfo::from_settings(*get_settings());
    for (const Sale* sale : {&*first.sale, &*second.sale}) {
        SCOPED_TRACE(sale->sale_number.toStdString());
        const auto pulse = printer.next_job(10s);
        ASSERT_TRUE(pulse.has_value());
        EXPECT_EQ(*pulse, kPulse);
        const auto job = printer.next_job(10s);
        ASSERT_TRUE(job.has_value());
        const auto routes = printer_rules::routes_for_sale(sale->items);
        ASSERT_EQ(routes.size(), 1);
        const receipt::RenderResult drawn =
            receipt::render_rule_ticket(*sale, routes[0].lines, routes[0].rule.ticket(), store);
        ASSERT_TRUE(drawn.ok()) << drawn.error.toStdString();
        expect_picture(*job, drawn.dots);
    }
}

TEST_F(CheckoutPrint, TheTillTakesTheNextScanWhileADeadPrinterIsWaitedFor) {
    printer.stop();
    ui::MessageBoxSeam boxes;
    CheckoutDialogSeam seam;
    Cashier hands{.tender = "60"};
    seam.set_handler([&](QDialog* d) { hands.act(d, boxes); });
    POSScreen till;
    till.resize(1280, 720);
    till.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&till));
    till.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&till));
    const auto scan = [&](const QString& code) {
        QTest::keyClicks(till.code_field(), code);
        QTest::keyClick(till.code_field(), Qt::Key_Return);
    };

    scan("2001");
    ASSERT_EQ(till.cart().size(), 1);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(till.code_field(), Qt::Key_F12);
    EXPECT_LT(std::chrono::milliseconds(clock.elapsed()), platform::DEFAULT_SPOOL_TIMEOUT / 3);
    EXPECT_EQ(count("SELECT count(*) FROM sales"), 1);
    EXPECT_TRUE(till.cart().isEmpty());
    EXPECT_FALSE(till.checkout_running());

    // The next customer's scan is taken while the pulse is still waiting.
    QTest::qWait(60);  // the focus goes back to the code field
    scan("2002");
    EXPECT_EQ(printing::print_queue().pending(), 1);
    ASSERT_EQ(till.cart().size(), 1);
    EXPECT_EQ(till.cart()[0].product.uuid, scanned[1]);
    EXPECT_TRUE(boxes.shown().empty());

    // Then the report of the first sale: its receipt on screen and one alert.
    wait_for_printing();
    EXPECT_EQ(seam.opened(), QStringList({"CashDialog", "ReceiptDialog"}));
    ASSERT_EQ(boxes.shown("alert").size(), 1u);
    EXPECT_TRUE(boxes.shown("alert")[0].message.startsWith(i18n::tr("pos.print_failed_on")));
    // The cart of the next customer is untouched.
    ASSERT_EQ(till.cart().size(), 1);
    EXPECT_EQ(till.cart()[0].product.uuid, scanned[1]);
}

}  // namespace
