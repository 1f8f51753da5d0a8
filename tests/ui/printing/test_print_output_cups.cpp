// The print path end to end, with pictures: registry → output → spooler → a
// listening socket standing in for the receipt printer, through a CUPS server
// of our own. What arrives is decoded back to dots and compared with what was
// drawn.

#include "modules/printing/drawer.h"
#include "modules/printing/print_output.h"
#include "modules/printing/printer_rules.h"
#include "modules/printing/printers.h"

#include "core/config.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "support/cups_harness.h"
#include "support/escpos_decode.h"
#include "support/test_shop.h"
#include "utils/printing/receipt_image.h"
#include "utils/printing/ticket_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#ifndef Q_OS_WIN
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;
using testsupport::CupsServer;
using testsupport::RawPrinterListener;
using testsupport::ScopedPrintServer;

// Parses UTF-16 money text and takes the value directly, so every literal passed here is expected
// to be well formed.
Money money(const char16_t* s) { return Money::parse(QStringView(s)).value(); }

// The subtotal is taken as given, not computed, so callers keep it consistent with quantity and
// price, as in 2 × 5 = 10.
SaleItem item(const QString& product, const char16_t* name, const char16_t* q,
              const char16_t* price, const char16_t* subtotal) {
    SaleItem i;
    i.uuid = db::new_uuid();
    i.product_uuid = product;
    i.product_name = QString::fromUtf16(name);
    i.quantity = Qty::parse(QStringView(q)).value();
    i.unit_price = money(price);
    i.subtotal = money(subtotal);
    return i;
}

// Lines total 10 + 3.5 = 13.5; payments are 3.5 card plus 20 cash, which is 23.5, so the change is
// 23.5 − 13.5 = 10.
Sale cash_sale() {
    Sale s;
    s.uuid = db::new_uuid();
    // The receipt's text copy is looked up under this number with hyphens turned to underscores.
    s.sale_number = QStringLiteral("MAIN-2026-00042");
    s.created_at = QStringLiteral("2026-06-15T08:30:00");
    s.cashier_name = QStringLiteral("Sara");
    s.customer_name = QStringLiteral("محمد علي");
    s.items = {item(db::new_uuid(), u"قهوة عربية", u"2", u"5", u"10"),
               item(db::new_uuid(), u"Green Tea", u"1", u"3.5", u"3.5")};
    s.subtotal = s.total_amount = money(u"13.5");
    s.payments = {{QStringLiteral("card"), money(u"3.5")}, {QStringLiteral("cash"), money(u"20")}};
    s.change_amount = money(u"10");
    return s;
}

receipt::StoreInfo store() {
    receipt::StoreInfo s;
    s.name = QStringLiteral("متجر النور");
    s.address = QStringLiteral("طرابلس");
    s.phone = QStringLiteral("0912345678");
    return s;
}

// The job's pictures, decoded, must be the drawn dots exactly: 575 dots
// wide, the padding dot of each row white.
void expect_same_dots(const QByteArray& job, const raster::MonoImage& drawn) {
    // Precondition: the drawn picture is exactly paper width, so the inner loop compares only
    // drawn dots and column 575 is left for the padding check. The 575 dots need 72 whole bytes
    // per row (71 bytes hold only 568), so the decoded row is 576 dots wide.
    ASSERT_EQ(drawn.width, receipt::PAPER_WIDTH);
    QString error;
    const QImage printed = testsupport::decode_escpos_raster(job, &error);
    ASSERT_FALSE(printed.isNull()) << error.toStdString();
    ASSERT_EQ(printed.width(), 576);
    ASSERT_EQ(printed.height(), drawn.height);
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x)
            ASSERT_EQ(qGray(printed.pixel(x, y)) == 0, drawn.black(x, y))
                << "dot " << x << "," << y;
        ASSERT_EQ(qGray(printed.pixel(575, y)), 255) << "padding dot in row " << y;
    }
}

#ifndef Q_OS_WIN
// A printer that takes one job and is then gone: the port refuses every later
// connection.
class OneJobPrinter {
public:
    // The address is zeroed, so port 0 is bound and the system picks a free loopback port, which
    // getsockname then reads back. On any failure the constructor returns with port_ still 0 and
    // no thread, which the tests catch with ASSERT_NE on port().
    OneJobPrinter() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        // The reader thread takes a single connection. It closes the listening socket at once, so
        // later connects are refused, then keeps everything received until the sender closes.
        thread_ = std::thread([this] {
            const int conn = ::accept(fd_, nullptr, nullptr);
            ::close(fd_);  // from now on the printer is switched off
            if (conn < 0) return;
            QByteArray data;
            char buffer[16384];
            // recv returns 0 when the sender closes and a negative value on error, and either one
            // ends the loop.
            for (ssize_t n; (n = ::recv(conn, buffer, sizeof buffer, 0)) > 0;)
                data.append(buffer, n);
            ::close(conn);
            // job() runs on the test thread, so the finished data is handed over under the same
            // mutex.
            std::lock_guard lock(m_);
            job_ = data;
        });
    }
    // Joining before the members are destroyed keeps the thread's captured this valid until it has
    // finished.
    ~OneJobPrinter() {
        if (thread_.joinable()) {
            ::shutdown(fd_, SHUT_RDWR);  // wakes accept() when no job came
            thread_.join();
        }
    }
    quint16 port() const { return port_; }
    // Returns a copy, which is empty until the connection has closed and the data has been stored.
    QByteArray job() {
        std::lock_guard lock(m_);
        return job_;
    }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::mutex m_;
    QByteArray job_;
};
#endif

class PrintPath : public testsupport::ShopTest {
protected:
    // One CUPS server is started for the whole suite and shared through the static pointer,
    // because starting it costs far more than a single test.
    static void SetUpTestSuite() { server = new CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // The skip happens before ShopTest::SetUp, and gtest still calls TearDown after it, which
        // is why TearDown checks shop before tearing the shop down.
        if (!server->ready())
            GTEST_SKIP() << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not "
                            "start: "
                         << server->why_not_ready().toStdString() << " ***\n";
        ShopTest::SetUp();
        // Holds the suite server's address for this test only; it is released in TearDown after
        // the session ends and before the shop is torn down.
        scoped = std::make_unique<ScopedPrintServer>(server->server());
        User manager;
        manager.uuid = QStringLiteral("user-manager");
        manager.username = manager.full_name = manager.role = QStringLiteral("manager");
        session().start(manager);
    }
    void TearDown() override {
        session().end();
        scoped.reset();
        if (shop) ShopTest::TearDown();
    }

    // Jobs the queue was given, finished or not.
    static QStringList all_jobs(const QString& queue) {
        QString out;
        // lpstat with -W all lists both completed and unfinished jobs of the queue, one per line;
        // blank lines are dropped so the count is the number of jobs.
        server->run_tool("lpstat", {"-W", "all", "-o", queue}, &out);
        return out.split(u'\n', Qt::SkipEmptyParts);
    }

    static CupsServer* server;
    std::unique_ptr<ScopedPrintServer> scoped;
};

CupsServer* PrintPath::server = nullptr;

TEST_F(PrintPath, TheReceiptAndTheDrawerPulseReachTheRegisteredPrinter) {
    RawPrinterListener printer;
    ASSERT_NE(printer.port(), 0);
    // An empty string from add_raw_queue means the queue was made.
    ASSERT_EQ(server->add_raw_queue("counter_q", printer.port()), "");
    printers::add_printer("Counter", "counter_q", "receipt", true);

    const Sale sale = cash_sale();
    const QString footer = QStringLiteral("نراكم قريباً");
    const auto printed =
        printing::print_receipt(sale, store(), footer, printers::get_receipt_printer_name());
    ASSERT_TRUE(printed.printed) << printing::last_print_failure().detail.toStdString();
    EXPECT_FALSE(printing::last_print_failure().code.has_value());

    // Each next_job call waits up to 10 seconds for the next job, so the receipt, the pulse and
    // the test page are read in the order they were sent.
    const auto job = printer.next_job(10s);
    ASSERT_TRUE(job.has_value());
    // Drawing the same sale, store and footer again must give the dots the printer received.
    const receipt::RenderResult drawn = receipt::render_receipt_image(sale, store(), footer);
    ASSERT_TRUE(drawn.ok()) << drawn.error.toStdString();
    expect_same_dots(*job, drawn.dots);
    EXPECT_TRUE(job->endsWith(QByteArray("\n\n\n\x1dV\x41\x03", 7)));
    // The text copy is kept beside the print.
    QFile copy(QDir(config::paths().receipts_dir).filePath("receipt_MAIN_2026_00042.txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(copy.readAll()), printed.text);

    // The drawer hangs on the same printer unless told otherwise.
    save_setting("drawer_pin", "5");
    // With drawer_pin set and no drawer printer of its own, the pulse goes to the receipt printer
    // and must be exactly these bytes.
    const auto opened = drawer::open_for_sale(sale);
    ASSERT_TRUE(opened.ok) << opened.error.toStdString();
    const auto pulse = printer.next_job(10s);
    ASSERT_TRUE(pulse.has_value());
    EXPECT_EQ(*pulse, QByteArray("\x1b\x70\x01\x19\x64", 5));

    // The test page is a picture too, so its Arabic line prints joined.
    const auto test = printers::test_print("counter_q");
    ASSERT_TRUE(test.ok) << test.error.toStdString();
    const auto page = printer.next_job(10s);
    ASSERT_TRUE(page.has_value());
    expect_same_dots(*page, printers::render_test_page().dots);
}

TEST_F(PrintPath, APrinterThatIsGoneCostsOneWaitAndReportsRefused) {
    // Nothing listens on this port, so the queue's connection is refused.
    const quint16 dead = testsupport::unused_loopback_port();
    ASSERT_NE(dead, 0);
    ASSERT_EQ(server->add_raw_queue("gone_q", dead), "");

    QElapsedTimer t;
    t.start();
    const auto r = printing::print_receipt(cash_sale(), store(), QString(), "gone_q");
    const qint64 took = t.elapsed();
    EXPECT_FALSE(r.printed);
    // The receipt text is still built when printing fails.
    EXPECT_FALSE(r.text.isEmpty());
    EXPECT_EQ(printing::last_print_failure().code.value_or("<none>"), "refused");
    EXPECT_TRUE(printing::last_print_failure().detail.contains("gone_q"));
    // One attempt: the picture; the same switched-off printer is not asked
    // again for the text.
    EXPECT_LT(took, 10000);
    // Exactly one job reached the queue, and none is left pending to retry.
    EXPECT_EQ(all_jobs("gone_q").size(), 1) << all_jobs("gone_q").join('|').toStdString();
    EXPECT_TRUE(server->pending_jobs("gone_q").isEmpty());
}

#ifndef Q_OS_WIN
TEST_F(PrintPath, RoutesPrintTheirCopiesAndAFailingPrinterStopsOnlyItsOwn) {
    // Takes the first copy and then refuses, so the counter's second copy fails.
    OneJobPrinter flaky;
    RawPrinterListener kitchen;
    ASSERT_NE(flaky.port(), 0);
    ASSERT_NE(kitchen.port(), 0);
    ASSERT_EQ(server->add_raw_queue("flaky_q", flaky.port()), "");
    ASSERT_EQ(server->add_raw_queue("kitchen_q", kitchen.port()), "");
    const QString counter = printers::add_printer("Counter", "flaky_q", "receipt", true);
    const QString grill = printers::add_printer("Grill", "kitchen_q", "kitchen");
    // Three rules: the counter receipt in 3 copies, a counter label, and a grill prep ticket in 2
    // copies without prices or totals.
    printer_rules::save_rule({.printer_uuid = counter, .label = "Receipt", .copies = 3});
    printer_rules::save_rule({.printer_uuid = counter, .label = "Label", .layout = "label"});
    printer_rules::save_rule({.printer_uuid = grill,
                              .layout = "prep",
                              .show_prices = false,
                              .show_totals = false,
                              .copies = 2});

    // Seeds the last failure so the end of the test can show that print_routes does not overwrite
    // it.
    printing::_record_failure("no_printer", "before the routes");
    const Sale sale = cash_sale();
    const QList<printer_rules::Route> routes = printer_rules::routes_for_sale(sale.items);
    ASSERT_EQ(routes.size(), 3);
    const QList<printing::RoutePrint> results = printing::print_routes(sale, routes, store());
    ASSERT_EQ(results.size(), 3);

    // The first copy printed, the second found the printer gone, no third.
    EXPECT_EQ(results[0].label, "Receipt");
    EXPECT_FALSE(results[0].ok);
    EXPECT_FALSE(results[0].error.isEmpty());
    // Two jobs: the delivered first copy and the refused second; the third copy is never
    // submitted.
    EXPECT_EQ(all_jobs("flaky_q").size(), 2) << all_jobs("flaky_q").join('|').toStdString();
    const auto first_copy =
        receipt::render_rule_ticket(sale, routes[0].lines, routes[0].rule.ticket(), store());
    expect_same_dots(flaky.job(), first_copy.dots);
    // The same printer's next route is not waited for again.
    EXPECT_EQ(results[1].label, "Label");
    EXPECT_FALSE(results[1].ok);
    // The counter's second route reuses the first route's error instead of trying the gone printer
    // again.
    EXPECT_EQ(results[1].error, results[0].error);
    // The kitchen prints both its copies; its rule has no label of its own.
    EXPECT_EQ(results[2].label, "Grill");
    EXPECT_TRUE(results[2].ok) << results[2].error.toStdString();
    const auto ticket =
        receipt::render_rule_ticket(sale, routes[2].lines, routes[2].rule.ticket(), store());
    // Both kitchen copies must match the same rendered ticket dot for dot.
    for (int copy = 0; copy < 2; ++copy) {
        const auto job = kitchen.next_job(10s);
        ASSERT_TRUE(job.has_value()) << copy;
        expect_same_dots(*job, ticket.dots);
    }
    // Routes leave the receipt's last failure alone.
    EXPECT_EQ(printing::last_print_failure().detail, "before the routes");
}
#endif

}  // namespace
