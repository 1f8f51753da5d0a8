// The print worker through a print server of the test's own: sales handed
// over come out in order away from the caller, whose thread gets the reports;
// a dead printer delays only the worker; a report for a receiver that is gone
// is dropped; and at quit the queue is finished within the spooler's limit,
// with what failed written to the printing log.

#include "modules/printing/print_queue.h"

#include "core/config.h"
#include "core/settings/settings.h"
#include "platform/spooler.h"
#include "support/cups_harness.h"
#include "support/test_shop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::CupsServer;
using testsupport::RawPrinterListener;

// Drives printing::PrintQueue against a shared test CUPS server with two raw queues per test: one
// forwards to a RawPrinterListener, and one points at a loopback port where nothing listens. Each
// sale is submitted with a receiver object and a callback. The worker prints, and reports are
// delivered on the caller's thread once wait_idle lets its events run. drawer_open_on_cash is
// switched on and drawer_printer picks the queue, so each cash sale produces one drawer job.
// kPulse holds the exact bytes the live queue must receive for each sale, and kLimit is the
// spooler timeout used to size the waits.
const QByteArray kPulse("\x1b\x70\x00\x19\x64", 5);
const auto kLimit = platform::DEFAULT_SPOOL_TIMEOUT;

Sale cash_sale(int n) {
    Sale s;
    s.uuid = QStringLiteral("sale-%1").arg(n);
    // The number is zero-padded to five digits, so 7 gives a number ending in -00007, which the
    // log checks search for.
    s.sale_number = QStringLiteral("MAIN-2026-%1").arg(n, 5, 10, QLatin1Char('0'));
    // A cash payment is what makes the drawer setting apply to the sale.
    s.payments = {{QStringLiteral("cash"), Money::whole(5)}};
    return s;
}

QStringList log_lines() {
    QFile f(QDir(config::paths().logs_dir).filePath("printing.log"));
    // A missing log reads as no lines, so counts taken before the first failure start at zero.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

std::chrono::milliseconds since(const QElapsedTimer& t) {
    return std::chrono::milliseconds(t.elapsed());
}

class PrintQueueTest : public testsupport::ShopTest {
protected:
    static void SetUpTestSuite() { server = new CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // When the skip happens, scoped stays unset and TearDown returns at once.
        if (!server->ready())
            GTEST_SKIP() << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not "
                            "start: "
                         << server->why_not_ready().toStdString() << " ***\n";
        ShopTest::SetUp();
        scoped = std::make_unique<testsupport::ScopedPrintServer>(server->server());
        ASSERT_NE(printer.port(), 0);
        // Queue names carry their port, so each test gets distinct queues.
        live = QStringLiteral("drawer_%1").arg(printer.port());
        ASSERT_EQ(server->add_raw_queue(live, printer.port()), "");
        const quint16 nobody = testsupport::unused_loopback_port();
        ASSERT_NE(nobody, 0);
        dead = QStringLiteral("switched_off_%1").arg(nobody);
        ASSERT_EQ(server->add_raw_queue(dead, nobody), "");
        // Every test relies on the drawer opening for cash; drawer_on then chooses which queue
        // receives the pulse.
        save_setting("drawer_open_on_cash", "1");
    }
    void TearDown() override {
        if (!scoped) return;
        // Queues are removed before the redirect ends, while the test server is still the target.
        server->remove_queue(live);
        server->remove_queue(dead);
        scoped.reset();
        ShopTest::TearDown();
    }
    void drawer_on(const QString& queue) { save_setting("drawer_printer", queue); }

    static CupsServer* server;
    std::unique_ptr<testsupport::ScopedPrintServer> scoped;
    RawPrinterListener printer;
    QString live;
    QString dead;
};

CupsServer* PrintQueueTest::server = nullptr;

TEST_F(PrintQueueTest, SalesComeOutInOrderAndTheirReportsReachTheCallersThread) {
    drawer_on(live);
    printing::PrintQueue queue;
    QObject receiver;
    std::vector<QString> reported;
    std::vector<bool> on_caller_thread;
    QThread* const caller = QThread::currentThread();
    // Submission returns at once; each callback runs later, when the caller processes events.
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(
            queue.submit_sale(cash_sale(n), &receiver, [&](const printing::SalePrintReport& r) {
                reported.push_back(r.sale.sale_number);
                on_caller_thread.push_back(QThread::currentThread() == caller);
                EXPECT_TRUE(r.drawer.ok) << r.drawer.error.toStdString();
                EXPECT_TRUE(r.route_failures().isEmpty());
            }));
    // Nothing is handled behind the caller's back: reports wait for its events.
    EXPECT_TRUE(reported.empty());

    // wait_idle blocks until the worker is done and lets the queued reports run on this thread, in
    // submission order.
    ASSERT_TRUE(queue.wait_idle(20s));
    EXPECT_EQ(reported,
              (std::vector<QString>{"MAIN-2026-00001", "MAIN-2026-00002", "MAIN-2026-00003"}));
    EXPECT_EQ(on_caller_thread, (std::vector<bool>{true, true, true}));
    // Each sale sends exactly one job, and that job equals kPulse.
    for (int n = 1; n <= 3; ++n) {
        const auto job = printer.next_job(10s);
        ASSERT_TRUE(job.has_value()) << n;
        EXPECT_EQ(*job, kPulse);
    }
    EXPECT_EQ(queue.pending(), 0);
}

TEST_F(PrintQueueTest, ADeadPrinterHoldsOnlyTheWorker) {
    drawer_on(dead);
    printing::PrintQueue queue;
    QObject receiver;
    std::optional<printing::SalePrintReport> report;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(queue.submit_sale(cash_sale(7), &receiver,
                                  [&](const printing::SalePrintReport& r) { report = r; }));
    // submit_sale must return in well under half a second even though the printer will never
    // answer.
    EXPECT_LT(since(t), 500ms);
    // The worker is still waiting for the printer.
    EXPECT_FALSE(queue.wait_idle(500ms));
    EXPECT_EQ(queue.pending(), 1);
    EXPECT_FALSE(report.has_value());

    // Waiting kLimit plus a margin lets the spooler give up, after which the report names the dead
    // queue.
    ASSERT_TRUE(queue.wait_idle(kLimit + 5s));
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->drawer_failed());
    EXPECT_EQ(report->failed_printers, QStringList{dead});
    // The log keeps it too: the alert may come when nobody looks.
    const QStringList log = log_lines();
    ASSERT_FALSE(log.isEmpty());
    // The failure entry carries the sale number as well as the refused code.
    EXPECT_TRUE(log.last().contains("MAIN-2026-00007")) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains("  refused  ")) << log.last().toStdString();
}

TEST_F(PrintQueueTest, AReportForAReceiverThatIsGoneIsDropped) {
    drawer_on(live);
    printing::PrintQueue queue;
    int handled = 0;
    {
        // The receiver is destroyed before the report can be delivered, so the callback must not
        // run, yet the print still goes out.
        QObject gone;
        ASSERT_TRUE(queue.submit_sale(cash_sale(1), &gone,
                                      [&](const printing::SalePrintReport&) { ++handled; }));
    }
    ASSERT_TRUE(queue.wait_idle(20s));
    EXPECT_EQ(handled, 0);
    // The sale still printed.
    const auto job = printer.next_job(10s);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(*job, kPulse);
}

TEST_F(PrintQueueTest, QuittingFinishesTheQueueWithinTheSpoolersLimit) {
    struct Case {
        const char* name;
        bool printer_dead;
    };
    for (const Case& c : {Case{"the printer answers", false}, Case{"the printer is dead", true}}) {
        SCOPED_TRACE(c.name);
        drawer_on(c.printer_dead ? dead : live);
        // Only entries written after this point belong to the current round.
        const int logged_before = static_cast<int>(log_lines().size());
        printing::PrintQueue queue;
        QObject receiver;
        int handled = 0;
        for (int n = 1; n <= 3; ++n)
            ASSERT_TRUE(queue.submit_sale(cash_sale(n), &receiver,
                                          [&](const printing::SalePrintReport&) { ++handled; }));
        QElapsedTimer t;
        t.start();
        // shutdown returns whether every queued job was sent, which is false when the printer is
        // dead.
        const bool all_sent = queue.shutdown(kLimit);
        // A dead printer is waited for once, not once per sale.
        EXPECT_LT(since(t), kLimit + 4s);
        EXPECT_EQ(all_sent, !c.printer_dead);
        EXPECT_EQ(queue.pending(), 0);
        // After shutdown the queue refuses new sales.
        EXPECT_FALSE(queue.submit_sale(cash_sale(4), &receiver, {}));
        QCoreApplication::processEvents();
        // processEvents would deliver any posted report; none may arrive after shutdown.
        EXPECT_EQ(handled, 0);  // nobody is left to read an alert
        const QStringList log = log_lines().mid(logged_before);
        if (c.printer_dead) {
            // Every sale's pulse that did not go out is in the log.
            ASSERT_EQ(log.size(), 3) << log.join('\n').toStdString();
            for (int n = 1; n <= 3; ++n)
                EXPECT_TRUE(log[n - 1].contains(cash_sale(n).sale_number))
                    << log[n - 1].toStdString();
        } else {
            EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
            for (int n = 1; n <= 3; ++n) {
                const auto job = printer.next_job(10s);
                ASSERT_TRUE(job.has_value()) << n;
                EXPECT_EQ(*job, kPulse);
            }
        }
    }
}

}  // namespace
