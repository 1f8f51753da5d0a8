#pragma once

// The till never waits for a printer: once a sale is stored, its drawer pulse
// and its tickets go to one background print worker, and the checkout returns
// at once. One worker thread serves the whole program, so the jobs of
// consecutive sales come out in the order the sales were made. When a sale's
// jobs are done, the worker tells the thread that handed them over (through
// its event loop), which reports the failures or shows the receipt on screen.
//
//   printing::print_queue().submit_sale(stored_sale, this,
//                                       [this](const printing::SalePrintReport& r) { ... });
//
// The worker reads the database through its own pooled connections and never
// touches a widget. At quit, shutdown() lets it finish what is queued, for at
// most about the spooler's time limit; whatever fails or is left unsent then
// is written to the printing log, since nobody is left to read an alert.

#include "core/records.h"
#include "modules/printing/print_output.h"
#include "modules/printing/print_result.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace printing {

// What the worker did for one stored sale: the drawer first, so it opens as
// soon as possible, then the tickets of the sale's automatic routes.
struct SalePrintReport {
    Sale sale;                     // as handed over
    PrintResult drawer;            // (false, "") when the drawer was not to open
    QList<RoutePrint> routes;      // one per automatic route of the trigger "sale", in order
    bool receipt_printed = false;  // a route with the "receipt" layout came out
    QString routing_error;         // the routes could not be read or printed at all
    QStringList failed_printers;   // spooler names that did not take a job, each once

    bool drawer_failed() const { return !drawer.ok && !drawer.error.isEmpty(); }
    // "label: error" for each failed route, then the routing error if any.
    QStringList route_failures() const;
};

// Decides, per printer name, whether to send at all: an empty answer sends,
// any other text is reported as that route's (or the drawer's) error instead.
using PrinterGate = std::function<QString(const QString& printer_name)>;

// The drawer pulse (when the sale took cash and the shop wants it), then the
// tickets. A printer that did not take the pulse is not asked for tickets of
// the same sale: it would cost the spooler's whole wait a second time.
// Failures that print_routes does not log itself (the drawer, routes left out,
// the routing as a whole) are appended to the printing log here. Never throws.
SalePrintReport print_sale(const Sale& sale, const PrinterGate& gate = {});

class PrintQueue {
public:
    using Done = std::function<void(const SalePrintReport&)>;

    PrintQueue() = default;
    // Finishes what is queued (as shutdown with no time limit) and stops.
    ~PrintQueue();
    PrintQueue(const PrintQueue&) = delete;
    PrintQueue& operator=(const PrintQueue&) = delete;

    // Queues the sale's drawer pulse and tickets and returns at once. `done`
    // later runs on the calling thread's event loop with the report, unless
    // `receiver` is gone by then or the queue is shutting down. The first
    // call fixes that thread (the GUI thread) for every later delivery.
    // False, with nothing queued, once shutdown has begun.
    bool submit_sale(const Sale& sale, QObject* receiver, Done done);

    // True when nothing is queued or being printed and every report has been
    // handed over. Called on the delivering thread, it runs that thread's
    // events meanwhile, so the reports are handled before it returns; false
    // when `timeout` passed first. For tests and benchmarks.
    bool wait_idle(std::chrono::milliseconds timeout);

    // Sales queued or being printed right now.
    int pending() const;

    // At quit: no more reports are delivered and no more sales accepted; the
    // worker finishes the queue. A printer that fails meanwhile is not tried
    // again, and once `limit` has passed nothing more is sent: what is left
    // is logged as not printed. Returns when the worker has stopped (at most
    // `limit` plus one job's spooler wait); true when everything was sent by
    // then.
    bool shutdown(std::chrono::milliseconds limit);

private:
    struct Handback {
        QPointer<QObject> receiver;
        Done done;
    };
    struct Job {
        Sale sale;
        std::shared_ptr<Handback> back;
    };

    void run();
    QString gate(const QString& printer);
    void deliver(const Job& job, const SalePrintReport& report);

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool closing_ = false;
    bool stop_ = false;
    bool all_sent_ = true;
    int deliveries_ = 0;  // reports posted and not yet handled (or dropped)
    std::chrono::steady_clock::time_point send_until_{};
    QHash<QString, QString> dead_;       // while closing: printers that failed, and why
    std::unique_ptr<QObject> notifier_;  // lives on the delivering thread
    std::thread worker_;
};

// The program's print worker.
PrintQueue& print_queue();

// Text a route or the drawer gets for a job not sent because the program was
// closing past its wait.
inline constexpr char NOT_SENT_CLOSING[] = "not sent: the program was closing";

}  // namespace printing
