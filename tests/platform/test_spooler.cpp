// The spooler against a real CUPS server of our own, with a listening socket
// in place of the receipt printer.

#include "platform/spooler.h"
#include "support/cups_harness.h"
#include "support/escpos_decode.h"
#include "utils/printing/escpos.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::SpoolFailure;
using testsupport::CupsServer;
using testsupport::RawPrinterListener;
using testsupport::ScopedPrintServer;

namespace platform {
void PrintTo(SpoolFailure f, std::ostream* os) { *os << spool_failure_name(f).toStdString(); }
}  // namespace platform

namespace {

// Fixture that shares one CupsServer across every test in the suite, because its constructor waits
// for cupsd to answer. Each test gets its own ScopedPrintServer, so the spooler is aimed at that
// server only while the test runs.
class CupsSpoolerTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The constructor records a failure in ready() and
    // why_not_ready() rather than ending the run, so SetUp can turn it into a skip.
    static void SetUpTestSuite() { server = new CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // The tests are skipped, not failed, when no cupsd can be started, and the banner carries the
    // reason. Only a running server makes the CUPS tests meaningful.
    void SetUp() override {
        if (!server->ready())
            GTEST_SKIP()
                << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not start: "
                << server->why_not_ready().toStdString() << " ***\n";
        // The redirect is made only after the readiness check, so skipped tests never change the
        // spooler's server setting.
        scoped = std::make_unique<ScopedPrintServer>(server->server());
    }
    // Dropping the scope here puts back the previous server setting before the next test's SetUp
    // installs its own.
    void TearDown() override { scoped.reset(); }

    static CupsServer* server;
    std::unique_ptr<ScopedPrintServer> scoped;
};

CupsServer* CupsSpoolerTest::server = nullptr;

// A receipt-sized picture with text, lines and a grey ramp.
QImage sample_receipt(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawRect(2, 2, width - 5, height - 5);
    // The lines are spaced 37 rows apart, and each ends 5 pixels lower than it starts, so
    // successive raster bands hold different content.
    for (int y = 20; y < height - 20; y += 37) p.drawLine(10, y, width - 10, y + 5);
    // Each 1-pixel column is grey x % 256, so a 576-wide picture wraps the ramp twice, and x = 300
    // gets grey 44. The band is 30 rows tall at mid-height.
    for (int x = 0; x < width; ++x)
        p.fillRect(x, height / 2, 1, 30, QColor(x % 256, x % 256, x % 256));
    p.end();
    return img;
}

// QElapsedTimer::elapsed is in milliseconds, so 2500 becomes 2.5 seconds.
double seconds_since(const QElapsedTimer& t) { return static_cast<double>(t.elapsed()) / 1000.0; }

}  // namespace

TEST_F(CupsSpoolerTest, ListsTheServersQueuesThroughTheApiAndTheCommandLine) {
    // The port these queues point at is never contacted, because listing asks only the server and
    // never the printer.
    ASSERT_EQ(server->add_raw_queue("list_receipt", 9), "");
    ASSERT_EQ(server->add_raw_queue("list_kitchen", 9), "");

    const QStringList names = platform::list_printers();
    EXPECT_TRUE(names.contains("list_receipt")) << names.join(",").toStdString();
    EXPECT_TRUE(names.contains("list_kitchen")) << names.join(",").toStdString();

    // The command-line listing must see the same server as the API listing. Every message joins
    // the whole list, so a failure shows what was actually returned.
    const QStringList by_command = platform::list_printers_by_command();
    EXPECT_TRUE(by_command.contains("list_receipt")) << by_command.join(",").toStdString();
    EXPECT_TRUE(by_command.contains("list_kitchen")) << by_command.join(",").toStdString();

    ASSERT_EQ(server->remove_queue("list_kitchen"), "");
    // The listing must reflect the removal straight away, with no earlier result reused.
    EXPECT_FALSE(platform::list_printers().contains("list_kitchen"));
}

TEST_F(CupsSpoolerTest, ReceiptAndDrawerPulseArriveByteForByte) {
    RawPrinterListener printer;
    ASSERT_NE(printer.port(), 0);
    ASSERT_EQ(server->add_raw_queue("counter", printer.port()), "");

    // Tall enough for several raster bands and more than one write chunk.
    const QImage picture = sample_receipt(576, 1300);
    const QByteArray receipt =
        escpos::initialize() + escpos::raster_image(picture) + escpos::feed_and_cut();
    // This guards the test's premise. A job under 64 KiB might travel in a single write and so
    // would not exercise chunking.
    ASSERT_GT(receipt.size(), 64 * 1024);

    const auto sent = platform::send_raw("counter", receipt, "Receipt MAIN-2026-00001");
    // On failure, the message carries the last 3000 characters of cupsd's error log, where a
    // backend or queue problem shows up.
    ASSERT_TRUE(sent.ok) << sent.error.toStdString() << "\n"
                         << server->error_log().right(3000).toStdString();
    EXPECT_EQ(sent.failure, SpoolFailure::none);
    EXPECT_TRUE(sent.error.isEmpty());

    // next_job returns everything one connection sent, once that connection has closed. It waits
    // at most 10 s.
    const auto arrived = printer.next_job(10s);
    ASSERT_TRUE(arrived.has_value());
    EXPECT_EQ(*arrived, receipt);  // nothing added, nothing converted
    QString error;
    // Decoding the bytes back into an image checks that the stream is well-formed raster. Its
    // height must equal the 1300 rows drawn.
    const QImage drawn = testsupport::decode_escpos_raster(*arrived, &error);
    ASSERT_FALSE(drawn.isNull()) << error.toStdString();
    EXPECT_EQ(drawn.height(), 1300);

    // The listener treats each connection as its own job, so this pulse arrives as the next entry
    // and not appended to the receipt.
    const auto pulse = platform::send_raw("counter", escpos::drawer_pulse(escpos::DRAWER_PIN_5));
    ASSERT_TRUE(pulse.ok) << pulse.error.toStdString();
    const auto pulse_bytes = printer.next_job(10s);
    ASSERT_TRUE(pulse_bytes.has_value());
    // These fixed bytes pin what drawer_pulse(DRAWER_PIN_5) sends, so any change to its encoding
    // fails here.
    EXPECT_EQ(*pulse_bytes, QByteArray("\x1b\x70\x01\x19\x64", 5));
}

// Every refusal must carry its own SpoolFailure code and a non-empty message, and must return
// within 3 s.
TEST_F(CupsSpoolerTest, RefusalsCarryTheirFailureCode) {
    ASSERT_EQ(server->add_raw_queue("stopped_q", 9), "");
    // cupsdisable stops the queue. Without the spooler's handling, a job sent now would wait there
    // and print once the queue restarts.
    ASSERT_EQ(server->stop_queue("stopped_q"), "");
    ASSERT_EQ(server->add_raw_queue("rejecting_q", 9), "");
    ASSERT_EQ(server->reject_jobs("rejecting_q"), "");

    struct Case {
        const char* printer;
        SpoolFailure expected;
    };
    // Empty and all-blank names count as no printer given. Unknown names, including one with
    // spaces and one shaped like a path, are not_found. A stopped queue and a rejecting queue both
    // map to offline.
    const Case cases[] = {
        {"", SpoolFailure::no_printer},
        {"   ", SpoolFailure::no_printer},
        {"no_such_printer", SpoolFailure::not_found},
        {"EPSON TM-T20 Receipt", SpoolFailure::not_found},  // a Windows-style name
        {"../admin", SpoolFailure::not_found},
        {"stopped_q", SpoolFailure::offline},
        {"rejecting_q", SpoolFailure::offline},
    };
    for (const Case& c : cases) {
        QElapsedTimer t;
        t.start();
        const auto r = platform::send_raw(c.printer, escpos::drawer_pulse());
        EXPECT_FALSE(r.ok) << c.printer;
        EXPECT_EQ(r.failure, c.expected) << c.printer << ": " << r.error.toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << c.printer;
        // The 3-second bound shows a refusal is reported at once instead of running into the
        // send's time limit.
        EXPECT_LT(seconds_since(t), 3.0) << c.printer;
    }
    // A stopped queue keeps nothing of ours waiting to print later.
    EXPECT_TRUE(server->pending_jobs("stopped_q").isEmpty());
}

TEST_F(CupsSpoolerTest, APrinterThatIsGoneFailsWithinItsTimeAndLeavesNoJobBehind) {
    // This port was bound and released, so connections to it are refused, like a printer that is
    // switched off.
    const quint16 dead_port = testsupport::unused_loopback_port();
    ASSERT_NE(dead_port, 0);
    ASSERT_EQ(server->add_raw_queue("switched_off", dead_port), "");

    QElapsedTimer t;
    t.start();
    // The fourth argument is the time limit. The 2.0 s lower bound below shows the spooler keeps
    // trying for most of those 2500 ms rather than failing at the first refusal.
    const auto r = platform::send_raw("switched_off", escpos::drawer_pulse(), "Drawer", 2500ms);
    const double took = seconds_since(t);

    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, SpoolFailure::offline) << r.error.toStdString();
    // The message must name the queue, so the operator can tell which printer is off.
    EXPECT_TRUE(r.error.contains("switched_off")) << r.error.toStdString();
    EXPECT_GE(took, 2.0);
    EXPECT_LT(took, 10.0);

    // The job was withdrawn: switching the printer on later prints nothing old.
    EXPECT_TRUE(server->pending_jobs("switched_off").isEmpty())
        << server->pending_jobs("switched_off").join(",").toStdString();
    // And the queue still works for the next job once the printer is back.
    RawPrinterListener printer;
    // Calling lpadmin -p on an existing name re-points that queue at the listener's port, like the
    // printer coming back.
    ASSERT_EQ(server->add_raw_queue("switched_off", printer.port()), "");
    const auto again = platform::send_raw("switched_off", escpos::cut());
    EXPECT_TRUE(again.ok) << again.error.toStdString();
    const auto arrived = printer.next_job(10s);
    ASSERT_TRUE(arrived.has_value());
    // Only the cut arrives as the next job. A leftover drawer pulse from the failed send would
    // have reached the listener first.
    EXPECT_EQ(*arrived, escpos::cut());
}

// No print server at all, and one that takes the connection but never answers:
// neither may hold the caller past its limit.
TEST(SpoolerWithoutServer, MissingOrSilentServerNeverBlocksPastTheLimit) {
    {
        // A socket path that does not exist means no spooler at all. The send reports no_spooler,
        // and both listings come back empty instead of failing, all within 5 s.
        ScopedPrintServer none("/nonexistent/davo/cups.sock");
        QElapsedTimer t;
        t.start();
        const auto r = platform::send_raw("counter", escpos::cut());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, SpoolFailure::no_spooler) << r.error.toStdString();
        EXPECT_TRUE(platform::list_printers().isEmpty());
        EXPECT_TRUE(platform::list_printers_by_command().isEmpty());
        EXPECT_LT(seconds_since(t), 5.0);
    }
    {
        // The listener accepts and reads but never writes, so the spooler's request gets a
        // connection and no answer.
        RawPrinterListener silent;  // accepts and reads, never replies
        ASSERT_NE(silent.port(), 0);
        // Here the server is given as host:port instead of a socket path.
        ScopedPrintServer mute(QStringLiteral("127.0.0.1:%1").arg(silent.port()));
        QElapsedTimer t;
        t.start();
        const auto r = platform::send_raw("counter", escpos::cut(), "Davo", 1500ms);
        const double took = seconds_since(t);
        EXPECT_FALSE(r.ok);
        // A server that stays silent must be reported as timeout, not offline, once the 1500 ms
        // limit passes.
        EXPECT_EQ(r.failure, SpoolFailure::timeout) << r.error.toStdString();
        EXPECT_LT(took, 5.0);

        t.restart();
        // list_printers takes its own limit too. With 1000 ms against the silent server, it must
        // return empty in under 4 s.
        EXPECT_TRUE(platform::list_printers(1000ms).isEmpty());
        EXPECT_LT(seconds_since(t), 4.0);
    }
}

TEST(SpoolerListing, CommandOutputBecomesNames) {
    struct Case {
        const char* what;
        QByteArray output;
        QStringList expected;
    };
    // Prepends the FF FE byte-order mark to the string's UTF-16 code units, taken in the machine's
    // byte order. The mid(2) case below strips the mark to test detection without it.
    const auto utf16 = [](const QString& s) {
        return QByteArray("\xFF\xFE", 2) +
               QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    };
    // The rules these cases fix: the first line is dropped as a title only if it is exactly Name,
    // and "Name2" is kept. A later Name is kept as a printer. Trailing padding and CR, LF or CR CR
    // LF endings are removed. Duplicates are dropped without regard to case, keeping the first
    // spelling.
    const Case cases[] = {
        {"lpstat lines", "receipt\nkitchen_1\n", {"receipt", "kitchen_1"}},
        {"windows tool, UTF-16 with title and padding",
         utf16(QStringLiteral("Name                 \r\r\nEPSON TM-T20 Receipt \r\r\n"
                              "طابعة المطبخ\r\r\n\r\r\n")),
         {"EPSON TM-T20 Receipt", QStringLiteral("طابعة المطبخ")}},
        {"windows tool, 8-bit", "Name\r\nPOS-80\r\n\r\n", {"POS-80"}},
        {"windows tool, UTF-16 without a byte-order mark",
         utf16(QStringLiteral("Name  \r\r\nPOS-80  \r\r\n")).mid(2),
         {"POS-80"}},
        {"spaces, commas, brackets and a connected printer kept inside names",
         utf16(QStringLiteral("Name                            \r\r\n"
                              "EPSON TM-T20II, Receipt (Copy 1)\r\r\n"
                              "\\\\SHOP-PC\\Kitchen Printer       \r\r\n")),
         {"EPSON TM-T20II, Receipt (Copy 1)", "\\\\SHOP-PC\\Kitchen Printer"}},
        {"Arabic names in UTF-8",
         QStringLiteral("طابعة الكاشير\nطابعة المطبخ 2\n").toUtf8(),
         {QStringLiteral("طابعة الكاشير"), QStringLiteral("طابعة المطبخ 2")}},
        {"lines ended by CR alone", "Name\rPOS-80\rBar\r", {"POS-80", "Bar"}},
        {"the title only on the first line: a printer may be called Name",
         "Name\nPOS-80\nName\n",
         {"POS-80", "Name"}},
        {"a lpstat list whose first printer is not a title",
         "POS-80\nName2\n",
         {"POS-80", "Name2"}},
        {"repeated names once", "a\na\nb\n", {"a", "b"}},
        {"the same name in another case once, first spelling kept",
         "Name\nPOS-80\npos-80\n",
         {"POS-80"}},
        {"title only", utf16(QStringLiteral("Name  \r\r\n\r\r\n")), {}},
        {"blank lines only", "  \r\n\t\r\n", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::detail::parse_printer_listing(c.output), c.expected) << c.what;
}

// tidy_printer_names drops empty and blank entries and drops duplicates compared without case,
// keeping the first. Unlike the command parser it never trims: " Bar printer " survives with its
// spaces, and "\\\\shop-pc\\kitchen" goes as a repeat of the upper-case share name.
TEST(SpoolerListing, SpoolerNamesAreKeptExactlyButOnce) {
    const QStringList from_spooler = {
        QStringLiteral("POS-80"),
        QString(),
        QStringLiteral("   "),
        QStringLiteral("pos-80"),
        QStringLiteral(" Bar printer "),
        QStringLiteral("طابعة المطبخ"),
        QStringLiteral("\\\\SHOP-PC\\Kitchen"),
        QStringLiteral("\\\\shop-pc\\kitchen"),
    };
    const QStringList expected = {
        QStringLiteral("POS-80"),
        QStringLiteral(" Bar printer "),  // the spooler's own name, spaces and all
        QStringLiteral("طابعة المطبخ"),
        QStringLiteral("\\\\SHOP-PC\\Kitchen"),
    };
    EXPECT_EQ(platform::detail::tidy_printer_names(from_spooler), expected);
}

// How a job waiting in the Windows queue is judged while the till waits for it.
TEST(WindowsSpooler, JobStatusDecidesTheOutcome) {
    namespace win = platform::detail::win;
    using State = platform::detail::WindowsJobState;
    struct Case {
        const char* what;
        unsigned long status;
        State state;
    };
    // The precedence the table fixes: a printed, complete or retained bit wins even alongside
    // deleting, so no second receipt follows. Deleting or deleted wins over error. Error, offline,
    // paper-out, blocked and user-intervention bits mean stuck. Zero, spooling, printing, paused
    // and restart keep waiting, leaving the time limit to end it.
    const Case cases[] = {
        {"just queued", 0, State::waiting},
        {"spooling", win::JOB_SPOOLING, State::waiting},
        {"being sent to the printer", win::JOB_PRINTING, State::waiting},
        {"paused queue: wait, the time limit decides", win::JOB_PAUSED, State::waiting},
        {"restarted", win::JOB_RESTART, State::waiting},
        {"printed", win::JOB_PRINTED, State::handed_over},
        {"complete", win::JOB_COMPLETE | win::JOB_PRINTING, State::handed_over},
        {"kept in the queue after printing", win::JOB_RETAINED, State::handed_over},
        {"printed and being cleared: not a failure, no second receipt",
         win::JOB_PRINTED | win::JOB_DELETING, State::handed_over},
        {"deleted before printing", win::JOB_DELETED, State::deleted},
        {"being deleted", win::JOB_DELETING, State::deleted},
        {"cancelled after a fault", win::JOB_DELETING | win::JOB_ERROR, State::deleted},
        {"printer error", win::JOB_ERROR, State::stuck},
        {"printer off while sending", win::JOB_OFFLINE | win::JOB_PRINTING, State::stuck},
        {"out of paper", win::JOB_PAPEROUT, State::stuck},
        {"driver blocked", win::JOB_BLOCKED_DEVQ, State::stuck},
        {"needs someone at the printer", win::JOB_USER_INTERVENTION | win::JOB_SPOOLING,
         State::stuck},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::detail::windows_job_state(c.status), c.state) << c.what;
}
