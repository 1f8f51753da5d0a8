// A copy of a stored sale's receipt, printed from the sale view and from the
// invoices list, down to the dots the receipt printer gets through a print
// server of the test's own: the receipt picture with the copy mark.

#include "ui/sale_docs/sale_docs_fixture.h"

#include "modules/printing/printers.h"
#include "platform/spooler.h"
#include "support/cups_harness.h"
#include "support/escpos_decode.h"
#include "ui/sale_docs/invoices_tab.h"
#include "ui/sale_docs/view_sale_dialog.h"
#include "utils/printing/receipt_image.h"

namespace {

using namespace docstest;
using namespace std::chrono_literals;
using testsupport::CupsServer;
using testsupport::RawPrinterListener;

// The job's picture is exactly the copy of the sale's receipt.
void expect_copy(const QByteArray& job, const Sale& sale) {
    // Draws the expected picture from the stored sale and the shop's settings. The final true asks
    // for the copy mark.
    const AppSettings settings = *get_settings();
    const receipt::RenderResult drawn = receipt::render_receipt_image(
        sale, receipt::StoreInfo::from_settings(settings), settings.receipt_footer, true);
    ASSERT_TRUE(drawn.ok()) << drawn.error.toStdString();
    QString error;
    // Decodes the raster from the printer job's bytes. A null image means decoding failed, and the
    // reason is in error.
    const QImage printed = testsupport::decode_escpos_raster(job, &error);
    ASSERT_FALSE(printed.isNull()) << error.toStdString();
    ASSERT_EQ(printed.height(), drawn.dots.height);
    // Each dot in the drawn width must match: printed gray 0 where the drawn dot is black, and not
    // 0 elsewhere.
    for (int y = 0; y < drawn.dots.height; ++y)
        for (int x = 0; x < drawn.dots.width; ++x)
            ASSERT_EQ(qGray(printed.pixel(x, y)) == 0, drawn.dots.black(x, y)) << x << "," << y;
}

class SaleDocsPrint : public DocsTest {
protected:
    // One print server serves the whole suite, started once and freed after the last test.
    static void SetUpTestSuite() { server = new CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // If the server could not start, each test is skipped with the reason.
        if (!server->ready())
            GTEST_SKIP() << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not "
                            "start: "
                         << server->why_not_ready().toStdString() << " ***\n";
        // Printing is pointed at the test's own server for the life of the test.
        scoped = std::make_unique<testsupport::ScopedPrintServer>(server->server());
        ASSERT_NE(printer.port(), 0);
        // The queue is named after the listener's port, so each test gets its own queue. An empty
        // reply from add_raw_queue means success.
        queue = QStringLiteral("docs_%1").arg(printer.port());
        ASSERT_EQ(server->add_raw_queue(queue, printer.port()), "");
        // The base setup runs only after the print server and the queue exist.
        DocsTest::SetUp();
        save_setting("store_name", QStringLiteral("متجر النور"));
    }
    void TearDown() override {
        // A skipped test never built the scope or ran the base setup, so nothing is torn down.
        if (!scoped) return;
        DocsTest::TearDown();
        server->remove_queue(queue);
        scoped.reset();
    }
    static inline CupsServer* server = nullptr;
    std::unique_ptr<testsupport::ScopedPrintServer> scoped;
    RawPrinterListener printer;
    QString queue;
};

TEST_F(SaleDocsPrint, TheViewAndTheListPrintTheReceiptMarkedAsACopy) {
    const Sale sold = sell({line(tea, "2"), line(cake, "1")});
    // The sale is read back from the database, so the expected receipt is drawn from what was
    // stored.
    const Sale stored = *pos::get_sale(sold.uuid);
    ui::MessageBoxSeam boxes;

    // With printer_name set to the queue, the view prints there. next_job waits up to 10 seconds
    // for the job.
    save_setting("printer_name", queue);
    ViewSaleDialog view(nullptr, sold.uuid);
    QTest::mouseClick(view.print_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown("info").size(), 1u) << boxes.shown()[0].message.toStdString();
    EXPECT_EQ(boxes.shown("info")[0].message, i18n::tr("esale.printed"));
    const auto from_view = printer.next_job(10s);
    ASSERT_TRUE(from_view.has_value());
    expect_copy(*from_view, stored);

    // Without the setting the list falls back to the default receipt printer.
    save_setting("printer_name", QString());
    // The printer_name setting is now empty. Counter is registered as the receipt printer on the
    // same queue, so the list's reprint must find it as the default.
    printers::add_printer("Counter", queue, "receipt", true, true);
    InvoicesTab tab;
    boxes.clear();
    tab.reprint(0);
    ASSERT_EQ(boxes.shown("info").size(), 1u) << boxes.shown()[0].message.toStdString();
    // The list's message carries a check-mark prefix and the sale number.
    EXPECT_EQ(boxes.shown("info")[0].message,
              QStringLiteral("✅  ") + i18n::tr("inv_tab.printed", {{"n", sold.sale_number}}));
    const auto from_list = printer.next_job(10s);
    ASSERT_TRUE(from_list.has_value());
    expect_copy(*from_list, stored);
}

}  // namespace
