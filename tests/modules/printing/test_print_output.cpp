// Printer output without pictures (this test program has no GUI application,
// so receipts go out as text): failure codes, the printing log, the saved
// receipt copies and their file names, and the text job through a real CUPS
// server.

#include "modules/printing/print_output.h"

#include "core/config.h"
#include "core/i18n/i18n.h"
#include "support/cups_harness.h"
#include "support/escpos_decode.h"
#include "support/test_shop.h"
#include "utils/printing/escpos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::CupsServer;
using testsupport::RawPrinterListener;
using testsupport::ScopedPrintServer;

// Checks the text-only printing path: receipt copy file names built from sale numbers, the last
// recorded failure and the sentence shown for it, the one-line-per-failure printing log, and real
// jobs sent through a test CUPS server. Helpers build a one-line cash sale and a store, and read
// the log and saved copies back from the configured folders. PrintOutput sets up no spooler, so
// each print there fails with no_printer. CupsPrintOutput starts one shared CupsServer per suite,
// points the printing code at it for each test through ScopedPrintServer, and skips every test
// when that server could not start.
Money money(const char* s) { return Money::parse(QString::fromLatin1(s)).value(); }

Sale sample_sale(const QString& number = QStringLiteral("MAIN-2026-00001")) {
    Sale s;
    s.sale_number = number;
    s.created_at = QStringLiteral("2026-03-01T09:15:00");
    s.cashier_name = QStringLiteral("Sara");
    SaleItem i;
    i.product_name = QStringLiteral("قهوة");
    i.quantity = Qty::parse(u"2").value();
    i.unit_price = money("2.5");
    i.subtotal = money("5");
    s.items = {i};
    s.subtotal = s.total_amount = money("5");
    s.payments = {{QStringLiteral("cash"), money("5")}};
    return s;
}

receipt::StoreInfo store() {
    receipt::StoreInfo s;
    s.name = QStringLiteral("متجر النور");
    return s;
}

QString read_text(const QString& path) {
    QFile f(path);
    // Returns a marker instead of an empty string, so a missing file never compares equal to an
    // empty expected text.
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

QStringList log_lines() {
    // SkipEmptyParts drops the empty piece after the final newline, so each element is exactly one
    // log entry.
    return read_text(QDir(config::paths().logs_dir).filePath("printing.log"))
        .split(u'\n', Qt::SkipEmptyParts);
}

QString last_code() { return printing::last_print_failure().code.value_or("<none>"); }

class PrintOutput : public testsupport::ShopTest {};

TEST_F(PrintOutput, ReceiptFileNamesStayInsideTheReceiptsFolder) {
    const QString folder = QDir(config::paths().receipts_dir).absolutePath();
    struct Case {
        QString number;
        QString file;
    };
    // Each character outside the kept set becomes one underscore after the "receipt_" prefix. For
    // example, "../../" gives six underscores and "فرع-" gives four. Two different numbers can map
    // to the same name, as the newline case shows, and an empty number still gives a name.
    const Case cases[] = {
        {"MAIN-2026-00001", "receipt_MAIN_2026_00001.txt"},
        {"../../etc/passwd", "receipt_______etc_passwd.txt"},
        {"..\\..\\boot.ini", "receipt_______boot_ini.txt"},
        {"/abs/x", "receipt__abs_x.txt"},
        {"C:x", "receipt_C_x.txt"},
        {"فرع-1", "receipt_____1.txt"},
        {"MAIN 2026\n00001", "receipt_MAIN_2026_00001.txt"},
        {"", "receipt_.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printing::receipt_file_name(c.number), c.file) << c.number.toStdString();
        const QFileInfo path(printing::receipt_file_path(c.number));
        // Comparing absolute folders checks that no number, whether relative, absolute or
        // drive-style, can place the copy outside the receipts folder.
        EXPECT_EQ(path.absolutePath(), folder) << c.number.toStdString();
    }
    // A very long number still gives a name file systems accept.
    EXPECT_LE(printing::receipt_file_name(QString(5000, u'9')).size(), 200);

    // And the copy is written there, not where the number points.
    const auto printed = printing::print_receipt(sample_sale("../../outside"), store(), "", "");
    // The copy is read back from the sanitised name inside the receipts folder and must equal the
    // returned text byte for byte.
    EXPECT_EQ(read_text(QDir(folder).filePath("receipt_______outside.txt")), printed.text);
    EXPECT_FALSE(QFileInfo::exists(QDir(config::paths().base_dir).filePath("outside.txt")));
    EXPECT_FALSE(QFileInfo::exists(QDir(config::paths().data_dir).filePath("outside.txt")));
}

TEST_F(PrintOutput, WithoutAPrinterTheReceiptIsStillKeptAndTheFailureLogged) {
    // The pinned clock fixes the timestamps in the log lines below.
    testsupport::PinnedClock clock("2026-03-01T09:15:30");  // tests run with TZ=UTC
    const Sale sale = sample_sale();
    const auto r = printing::print_receipt(sale, store(), "شكراً", "");
    // With no printer name the receipt is still built and saved; only printed is false.
    EXPECT_FALSE(r.printed);
    EXPECT_EQ(r.text, receipt::build_receipt_text(sale, store(), "شكراً"));
    EXPECT_TRUE(r.text.contains("MAIN-2026-00001"));
    EXPECT_EQ(last_code(), "no_printer");
    EXPECT_EQ(printing::printer_failure_text(), i18n::tr("printer.err_no_printer"));
    EXPECT_EQ(read_text(printing::receipt_file_path("MAIN-2026-00001")), r.text);

    // A name made only of spaces counts as no printer and gives the same code as an empty name.
    EXPECT_FALSE(printing::print_text("hello", "  "));
    EXPECT_EQ(last_code(), "no_printer");
    // Each failure appends one line: the timestamp, two spaces, the code, two spaces, then the
    // detail. With an empty detail the line ends in two spaces.
    EXPECT_EQ(log_lines(), (QStringList{"2026-03-01 09:15:30  no_printer  ",
                                        "2026-03-01 09:15:30  no_printer  "}));

    // A detail never breaks the one-line-per-failure log.
    printing::_record_failure("refused", "line one\r\nline two");
    EXPECT_EQ(log_lines().last(), "2026-03-01 09:15:30  refused  line one  line two");

    // The other outputs answer with their own texts.
    EXPECT_EQ(printing::print_image_thermal(QImage(8, 8, QImage::Format_Mono), "").error,
              "لم يتم اختيار طابعة إيصالات");
    EXPECT_EQ(printing::open_cash_drawer("", 5).error, "no printer configured for the cash drawer");
}

TEST_F(PrintOutput, TheFailureSentenceShowsADetailOnlyWhereItHelps) {
    // with builds the expected sentence for a key, filling in the printer name; detailed wraps a
    // reason and a detail in printer.err_detail.
    const auto with = [](const char* key, const QString& name = QString()) {
        return i18n::tr(QString::fromLatin1(key), {{"name", name}});
    };
    const auto detailed = [](const QString& reason, const QString& detail) {
        return i18n::tr("printer.err_detail", {{"reason", reason}, {"detail", detail}});
    };
    struct Case {
        const char* code;
        const char* detail;
        QString expected;
    };
    // Each _record_failure replaces the previous one. no_printer, escpos_missing and not_found
    // drop their detail. refused and unknown append a detail only when it is non-empty. An
    // unrecognised code falls back to the err_unknown sentence.
    const Case cases[] = {
        {"no_printer", "ignored", with("printer.err_no_printer")},
        {"escpos_missing", "ignored", with("printer.err_escpos")},
        {"not_found", "ignored", with("printer.err_not_found", "EPSON")},
        {"refused", "", with("printer.err_refused", "EPSON")},
        {"refused", "paper out", detailed(with("printer.err_refused", "EPSON"), "paper out")},
        {"unknown", "render: no font", detailed(with("printer.err_unknown"), "render: no font")},
        {"something new", "", with("printer.err_unknown")},
    };
    for (const Case& c : cases) {
        printing::_record_failure(c.code, c.detail);
        const QString text = printing::printer_failure_text("EPSON");
        EXPECT_EQ(text, c.expected) << c.code;
        // Guards against a missing translation that returns the key itself.
        EXPECT_NE(text, QString::fromLatin1(c.code));  // a real sentence, not the key
    }
    // Confirms that the not_found and refused sentences really contain the printer name, so the
    // name parameter is used.
    for (const char* key : {"printer.err_not_found", "printer.err_refused"})
        EXPECT_TRUE(with(key, "EPSON").contains("EPSON")) << key;
}

// Through a print server of our own.
class CupsPrintOutput : public testsupport::ShopTest {
protected:
    // One server serves the whole suite; each test adds the queues it needs.
    static void SetUpTestSuite() { server = new CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // The skip happens before ShopTest::SetUp, so shop stays unset, and TearDown checks for
        // that.
        if (!server->ready())
            GTEST_SKIP() << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not "
                            "start: "
                         << server->why_not_ready().toStdString() << " ***\n";
        ShopTest::SetUp();
        // The redirect is held per test and undone in TearDown before the shop is torn down.
        scoped = std::make_unique<ScopedPrintServer>(server->server());
    }
    void TearDown() override {
        scoped.reset();
        // The base teardown runs only when the base setup ran, which is not the case after a skip.
        if (shop) ShopTest::TearDown();
    }

    static CupsServer* server;
    std::unique_ptr<ScopedPrintServer> scoped;
};

CupsServer* CupsPrintOutput::server = nullptr;

TEST_F(CupsPrintOutput, DiagnosisTrustsANameOnlyWhenTheSpoolerGivesNoList) {
    // add_raw_queue returns an empty string on success.
    ASSERT_EQ(server->add_raw_queue("diag_counter", 9), "");
    EXPECT_EQ(printing::diagnose_printer(""), "no_printer");
    // A queue the spooler lists is diagnosed as refused, not as not_found.
    EXPECT_EQ(printing::diagnose_printer("diag_counter"), "refused");
    EXPECT_EQ(printing::diagnose_printer("EPSON TM-T20"), "not_found");
    // Names are matched case-sensitively against the spooler's list.
    EXPECT_EQ(printing::diagnose_printer("DIAG_COUNTER"), "not_found");  // exactly as listed
    EXPECT_TRUE(printing::system_printers().contains("diag_counter"));

    // A socket path with no server behind it gives an empty printer list. With no list, an unknown
    // name cannot be ruled out, so it is diagnosed as refused instead of not_found.
    ScopedPrintServer nowhere("/nonexistent/davo/cups.sock");
    EXPECT_TRUE(printing::system_printers().isEmpty());
    EXPECT_EQ(printing::diagnose_printer("EPSON TM-T20"), "refused");
    EXPECT_FALSE(printing::print_text("x", "EPSON TM-T20"));
    EXPECT_EQ(last_code(), "refused");
}

TEST_F(CupsPrintOutput, TheReceiptTextReachesThePrinterAndClearsTheLastFailure) {
    RawPrinterListener printer;
    ASSERT_NE(printer.port(), 0);
    ASSERT_EQ(server->add_raw_queue("text_counter", printer.port()), "");

    // An unknown queue fails and records a non-empty detail along with the not_found code.
    EXPECT_FALSE(printing::print_text("x", "no_such_queue"));
    EXPECT_EQ(last_code(), "not_found");
    EXPECT_FALSE(printing::last_print_failure().detail.isEmpty());

    const Sale sale = sample_sale();
    const auto r = printing::print_receipt(sale, store(), "شكراً", "text_counter");
    ASSERT_TRUE(r.printed) << printing::last_print_failure().detail.toStdString();
    // A successful print clears the recorded failure.
    EXPECT_FALSE(printing::last_print_failure().code.has_value());

    // Waits up to 10 seconds for the raw bytes the spooler forwards to the listener.
    const auto job = printer.next_job(10s);
    ASSERT_TRUE(job.has_value());
    const auto decoded = testsupport::decode_escpos(*job);
    ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
    const QStringList names = decoded.names();
    ASSERT_GE(names.size(), 7);
    // The job opens with two commands of one parameter byte each, three bytes per command, so the
    // receipt text starts at byte 6.
    EXPECT_EQ(names.mid(0, 2), (QStringList{"ESC a", "ESC M"}));
    EXPECT_EQ(decoded.commands[0].params, QByteArray("\x02", 1));  // right
    EXPECT_EQ(decoded.commands[1].params, QByteArray("\x00", 1));  // font A
    // After the text, the job ends with three extra line feeds and then these closing bytes.
    EXPECT_TRUE(job->endsWith(QByteArray("\n\n\n\x1dV\x41\x03", 7)));
    // Every line in the Arabic code page, each ended by a line feed.
    QByteArray expected_text;
    // Each receipt line is encoded in CP1256 and followed by a line feed; the result must match
    // the job exactly from offset 6.
    for (const QString& line : r.text.split(u'\n'))
        expected_text += escpos::encode_cp1256(line) + '\n';
    EXPECT_EQ(job->mid(6, expected_text.size()), expected_text);
    EXPECT_TRUE(expected_text.contains(escpos::encode_cp1256("قهوة")));
}

TEST_F(CupsPrintOutput, APrinterThatIsGoneFailsWithinTheSpoolersLimit) {
    // Nothing listens on this loopback port, so the queue's backend cannot connect.
    const quint16 dead = testsupport::unused_loopback_port();
    ASSERT_NE(dead, 0);
    ASSERT_EQ(server->add_raw_queue("switched_off_text", dead), "");

    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(printing::print_text("hello", "switched_off_text"));
    // The call must give up within 10 seconds instead of blocking on the unreachable device.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(last_code(), "refused");
    // The detail names the queue that failed.
    EXPECT_TRUE(printing::last_print_failure().detail.contains("switched_off_text"))
        << printing::last_print_failure().detail.toStdString();
    EXPECT_TRUE(log_lines().last().contains("  refused  ")) << log_lines().join('|').toStdString();
    // The failed job must not stay queued and print later.
    EXPECT_TRUE(server->pending_jobs("switched_off_text").isEmpty());
}

}  // namespace
