// Shelf labels down to the printer's bytes (their bars read back to the
// product's code), the one-product and all-products barcode dialogs driven
// with clicks, and their pictures in Arabic and English.

#include "ui/pos/till_fixture.h"

#include "app/startup.h"
#include "modules/barcodes/barcodes.h"
#include "modules/barcodes/ean13_reader.h"
#include "platform/spooler.h"
#include "support/cups_harness.h"
#include "support/escpos_decode.h"
#include "ui/barcodes/barcode_dialogs.h"
#include "ui/theme/theme.h"
#include "utils/printing/receipt_canvas.h"

#include <QDir>
#include <QProgressBar>
#include <QSpinBox>

namespace {

using namespace tilltest;
using namespace std::chrono_literals;

// A 13-digit code that the label tests read back unchanged, so its check digit must be correct for
// the EAN-13 reader.
const QString kCode = QStringLiteral("2001234567893");

TEST(BarcodeLabels, TheLabelsBarsReadBackToTheCode) {
    const barcodes::Label label{.name = QStringLiteral("شاي أخضر ممتاز"),
                                .price = m("12.5"),
                                .barcode = kCode,
                                .store_name = QStringLiteral("متجر النور")};
    // The label is as wide as the receipt paper, and reading the whole image must find exactly one
    // code, this one.
    const QImage image = barcodes::label_image(label);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), receipt::PAPER_WIDTH);
    EXPECT_EQ(bctest::read_ean13(image), QStringList{kCode});
    // A code that is not EAN-13 still makes a label, but not an EAN-13 one.
    const QImage other = barcodes::label_image(
        {.name = QStringLiteral("x"), .price = m("1"), .barcode = QStringLiteral("12345678")});
    ASSERT_FALSE(other.isNull());
    EXPECT_TRUE(bctest::read_ean13(other).isEmpty());
}

// Print tests: one CUPS test server is shared by the suite, and each test adds a raw queue that
// forwards to a local listener and removes it afterwards.
class LabelPrint : public testsupport::ShopTest {
protected:
    static void SetUpTestSuite() { server = new testsupport::CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // If the server could not start, the test is skipped; TearDown then finds scoped empty and
        // returns early, since nothing else was set up.
        if (!server->ready())
            GTEST_SKIP() << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not "
                            "start: "
                         << server->why_not_ready().toStdString() << " ***\n";
        scoped = std::make_unique<testsupport::ScopedPrintServer>(server->server());
        ASSERT_NE(printer.port(), 0);
        // The queue is named after the listener's port so every test gets its own, e.g. port 9100
        // gives labels_9100.
        queue = QStringLiteral("labels_%1").arg(printer.port());
        // add_raw_queue returns an empty string on success and error text otherwise, which the
        // assertion then prints.
        ASSERT_EQ(server->add_raw_queue(queue, printer.port()), "");
        ShopTest::SetUp();
    }
    void TearDown() override {
        if (!scoped) return;
        // The shop fixture is torn down first and the queue and scoped server after, the reverse
        // of SetUp, where the shop came last.
        ShopTest::TearDown();
        server->remove_queue(queue);
        scoped.reset();
    }
    static testsupport::CupsServer* server;
    std::unique_ptr<testsupport::ScopedPrintServer> scoped;
    testsupport::RawPrinterListener printer;
    QString queue;
};
testsupport::CupsServer* LabelPrint::server = nullptr;

TEST_F(LabelPrint, CopiesAreOneJobWithOneCut) {
    const barcodes::Label label{.name = QStringLiteral("تفاح"),
                                .price = m("3"),
                                .barcode = kCode,
                                .copies = 3,
                                .printer = queue};
    // Three copies must arrive as one job with a single cut, and the decoded raster must be
    // exactly three label heights tall.
    const auto r = barcodes::print_label(label);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto job = printer.next_job(10s);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->count(QByteArray("\x1d\x56\x41", 3)), 1);  // GS V A: one cut
    QString error;
    const QImage printed = testsupport::decode_escpos_raster(*job, &error);
    ASSERT_FALSE(printed.isNull()) << error.toStdString();
    const QImage one = barcodes::label_image(label);
    ASSERT_EQ(printed.height(), 3 * one.height());
    // Each copy is cut from the raster at k times one label's height, so with a 200 px label the
    // slices start at 0, 200 and 400, and each must read back as kCode.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(bctest::read_ean13(printed.copy(0, k * one.height(), one.width(), one.height())),
                  QStringList{kCode});
    }
}

// Removes the barcode image folder after each test so generated files do not carry over to the
// next.
class BarcodeDialogs : public TillTest {
protected:
    void TearDown() override {
        QDir(barcodes::barcode_dir()).removeRecursively();
        TillTest::TearDown();
    }
};

// With no barcode the dialog shows a placeholder and print is disabled; Generate stores a valid
// EAN-13 on the product and shows its digits, a 300 px wide picture and a status naming the code.
TEST_F(BarcodeDialogs, GenerateReplaceAndPrint) {
    const Product tea = make_product({.name = QStringLiteral("شاي"), .price = "2.5"});
    BarcodeDialog d(nullptr, tea.uuid);
    EXPECT_EQ(d.picture()->text(), i18n::tr("bc.no_barcode"));
    EXPECT_FALSE(d.print_button()->isEnabled());

    QTest::mouseClick(d.generate_button(), Qt::LeftButton);
    const QString first = inventory::get_product(tea.uuid)->barcode;
    ASSERT_TRUE(barcodes::is_valid_ean13(first));
    EXPECT_EQ(d.digits()->text(), first);
    EXPECT_FALSE(d.picture()->pixmap().isNull());
    EXPECT_EQ(d.picture()->pixmap().width(), 300);
    EXPECT_TRUE(d.status()->text().contains(first));
    EXPECT_TRUE(d.print_button()->isEnabled());

    // Replacing asks first; "no" keeps the code.
    boxes.answer_no();
    QTest::mouseClick(d.generate_button(), Qt::LeftButton);
    EXPECT_EQ(inventory::get_product(tea.uuid)->barcode, first);
    boxes.answer_yes();
    QTest::mouseClick(d.generate_button(), Qt::LeftButton);
    const QString second = inventory::get_product(tea.uuid)->barcode;
    EXPECT_NE(second, first);
    EXPECT_EQ(d.digits()->text(), second);

    // No receipt printer set: said so, nothing else happens.
    save_setting(QStringLiteral("printer_name"), QString());
    QTest::mouseClick(d.print_button(), Qt::LeftButton);
    EXPECT_EQ(alerts(), QStringList{i18n::tr("bc.no_printer")});
}

TEST_F(BarcodeDialogs, AnUnknownProductShowsOnlyThat) {
    // For an unknown uuid the dialog builds just a not-found label and no Generate button.
    BarcodeDialog d(nullptr, QStringLiteral("nope"));
    EXPECT_EQ(d.generate_button(), nullptr);
    EXPECT_NE(d.findChild<QLabel*>(QStringLiteral("bc_not_found")), nullptr);
}

TEST_F(BarcodeDialogs, BulkNamesTheFirstFiftyAndGivesEveryOneACode) {
    // arg(i, 2, 10, '0') zero-pads to two digits, e.g. 5 becomes "05", so the first name listed is
    // "صنف 00".
    for (int i = 0; i < 53; ++i)
        make_product({.name = QStringLiteral("صنف %1").arg(i, 2, 10, QLatin1Char('0'))});
    // One product already carries a barcode and must not be counted, so 53 are missing.
    make_product({.name = QStringLiteral("له باركود"), .barcode = QStringLiteral("111")});
    BulkBarcodeDialog d;
    EXPECT_EQ(d.missing(), 53);
    const auto* names = d.findChild<QLabel*>(QStringLiteral("bc_names"));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->text().split(u'\n').size(), BulkBarcodeDialog::MAX_NAMES);
    EXPECT_TRUE(names->text().startsWith(QStringLiteral("• صنف 00")));
    // Generate accepts the dialog, reports 53, fills the progress bar to 53 and leaves no product
    // without a barcode.
    QTest::mouseClick(d.generate_button(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(infos(), QStringList{i18n::tr("bc.generated_n", {{"n", 53}})});
    EXPECT_EQ(d.progress()->value(), 53);
    EXPECT_EQ(barcodes::count_products_without_barcode(), 0);

    // A new dialog finds nothing missing and shows the all-have label in place of the Generate
    // button.
    BulkBarcodeDialog again;
    EXPECT_EQ(again.missing(), 0);
    EXPECT_NE(again.findChild<QLabel*>(QStringLiteral("bc_all_have")), nullptr);
    EXPECT_EQ(again.generate_button(), nullptr);
}

}  // namespace
