/*
 * Prints one sale's drawer pulse and tickets (print_sale) and runs those jobs on a single worker
 * thread, started lazily (PrintQueue). submit_sale pushes jobs under m_. run pops them one at a
 * time and calls print_sale outside the lock, with gate as the PrinterGate, then passes the report
 * to deliver, which posts it to the thread that owns notifier_. busy_ and deliveries_ are guarded
 * by m_ and signalled through cv_, so pending and wait_idle can tell when work and handovers are
 * finished. shutdown sets closing_; after that, gate refuses printers recorded in dead_, and
 * refuses everything once send_until_ passes.
 */
#include "modules/printing/print_queue.h"

#include "core/settings/settings.h"
#include "modules/printing/drawer.h"
#include "modules/printing/printer_rules.h"
#include "utils/printing/fonts.h"
#include "utils/printing/receipt_image.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <optional>

namespace printing {
namespace {

const QString kReceiptLayout = QStringLiteral("receipt");

// Keeps failed_printers free of empty names and duplicates, so a printer that fails on both the
// drawer and a route is listed once.
void note_failed(SalePrintReport& report, const QString& printer) {
    if (!printer.isEmpty() && !report.failed_printers.contains(printer))
        report.failed_printers << printer;
}

// A report handed to the delivering thread counts as pending until the call
// carrying it has run or been dropped with its receiver's thread.
struct DeliveryToken {
    std::mutex& m;
    std::condition_variable& cv;
    int& count;
    // Runs once, when the last shared copy held by the queued call is destroyed, whether that call
    // ran or Qt discarded the event. The lock guards count against wait_idle's reads, and
    // notifying after unlocking wakes its wait_for early.
    ~DeliveryToken() {
        {
            std::lock_guard lock(m);
            --count;
        }
        cv.notify_all();
    }
};

}  // namespace

QStringList SalePrintReport::route_failures() const {
    QStringList out;
    for (const RoutePrint& r : routes)
        if (!r.ok) out << r.label + QStringLiteral(": ") + r.error;
    if (!routing_error.isEmpty()) out << routing_error;
    return out;
}

SalePrintReport print_sale(const Sale& sale, const PrinterGate& gate) {
    SalePrintReport report;
    report.sale = sale;
    // With no gate, every printer is sent to; print_queue passes PrintQueue::gate, which answers
    // non-empty only while closing.
    const auto held_back = [&](const QString& printer) { return gate ? gate(printer) : QString(); };

    QString drawer_printer;
    try {
        const SettingsPtr settings = get_settings();
        if (settings->drawer_open_on_cash && drawer::sale_took_cash(sale)) {
            drawer_printer = drawer::drawer_printer_name();
            // An empty drawer printer name skips the gate, so open_for_sale alone decides what
            // happens then.
            const QString why = drawer_printer.isEmpty() ? QString() : held_back(drawer_printer);
            // A refusal from the gate counts as a drawer failure carrying the gate's text, so
            // drawer_failed below logs it like a real error.
            report.drawer = why.isEmpty() ? drawer::open_for_sale(sale) : PrintResult{false, why};
        }
    } catch (const std::exception& e) {
        // Any std::exception from settings or the drawer becomes a drawer failure; drawer_printer
        // may still be empty here, and note_failed ignores that.
        report.drawer = {false, QString::fromStdString(e.what())};
    }
    if (report.drawer_failed()) {
        note_failed(report, drawer_printer);
        _log_failure(diagnose_printer(drawer_printer), QStringLiteral("drawer of sale ") +
                                                           sale.sale_number + QStringLiteral(": ") +
                                                           report.drawer.error);
    }

    try {
        const receipt::StoreInfo store = receipt::StoreInfo::from_settings(*get_settings());
        const QList<printer_rules::Route> routes =
            printer_rules::routes_for_sale(sale.items, QStringLiteral("sale"), true);
        // Routes to a printer known not to answer get its error without a try.
        QList<std::optional<RoutePrint>> results(routes.size());
        QList<printer_rules::Route> to_send;
        QList<int> sent_at;
        for (int i = 0; i < routes.size(); ++i) {
            const QString& printer = routes[i].printer_name();
            QString why = held_back(printer);
            // Example: the drawer failed on printer A and the routes go to A, B, A; routes 0 and 2
            // get the drawer's error without a try, to_send holds only B and sent_at is [1].
            if (why.isEmpty() && report.drawer_failed() && printer == drawer_printer)
                why = report.drawer.error;
            if (why.isEmpty()) {
                to_send.append(routes[i]);
                sent_at.append(i);
                continue;
            }
            const RoutePrint left_out{route_label(routes[i]), false, why};
            _log_failure(diagnose_printer(printer), left_out.label + QStringLiteral(": ") + why);
            results[i] = left_out;
        }
        // sent is matched to to_send by position; checking both sizes keeps a shorter answer from
        // reading past either list.
        const QList<RoutePrint> sent = print_routes(sale, to_send, store);
        for (int j = 0; j < sent.size() && j < sent_at.size(); ++j) results[sent_at[j]] = sent[j];
        for (int i = 0; i < routes.size(); ++i) {
            // A route that print_routes gave no answer for counts as failed, with an empty error.
            const RoutePrint r =
                results[i].value_or(RoutePrint{route_label(routes[i]), false, QString()});
            // Only a successful route with the receipt layout sets receipt_printed; each failed
            // route marks its printer in failed_printers.
            if (r.ok && routes[i].rule.layout == kReceiptLayout) report.receipt_printed = true;
            if (!r.ok) note_failed(report, routes[i].printer_name());
            report.routes.append(r);
        }
    } catch (const std::exception& e) {
        report.routing_error = QString::fromStdString(e.what());
    } catch (...) {
        report.routing_error = QStringLiteral("unexpected failure while printing");
    }
    if (!report.routing_error.isEmpty())
        _log_failure(QString::fromLatin1(UNKNOWN), QStringLiteral("tickets of sale ") +
                                                       sale.sale_number + QStringLiteral(": ") +
                                                       report.routing_error);
    return report;
}

// milliseconds::max is past the 24-hour cutoff in shutdown, so there is no send deadline and the
// destructor waits for the whole queue.
PrintQueue::~PrintQueue() { shutdown(std::chrono::milliseconds::max()); }

bool PrintQueue::submit_sale(const Sale& sale, QObject* receiver, Done done) {
    // Fonts are registered with Qt once per process, on the first picture
    // drawn; doing it here keeps that first time on the submitting thread.
    fonts::loaded_families(false);
    fonts::loaded_families(true);
    // Made here and only ever read on this thread: the worker just carries it.
    auto back = std::make_shared<Handback>(Handback{QPointer<QObject>(receiver), std::move(done)});
    {
        std::lock_guard lock(m_);
        if (closing_) return false;
        // notifier_ is created by the first submitting thread and so lives on it; deliver posts
        // every report to that thread.
        if (!notifier_) notifier_ = std::make_unique<QObject>();
        jobs_.push_back({sale, std::move(back)});
        // The worker starts with the first accepted sale; once joined it is not restarted, because
        // closing_ rejects every later submit.
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    // Notifying after the lock is dropped lets the woken worker take m_ at once.
    cv_.notify_all();
    return true;
}

int PrintQueue::pending() const {
    std::lock_guard lock(m_);
    // A popped job counts through busy_ until its report is delivered, so the count does not dip
    // while a job is in flight.
    return static_cast<int>(jobs_.size()) + (busy_ ? 1 : 0);
}

bool PrintQueue::wait_idle(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(m_);
    // Only the thread that owns notifier_ runs the queued deliveries, so only there does waiting
    // on deliveries_ make sense; any other thread would wait for events it cannot process.
    const bool delivering_here = notifier_ && QThread::currentThread() == notifier_->thread();
    for (;;) {
        const bool idle = jobs_.empty() && !busy_ && (!delivering_here || deliveries_ == 0);
        if (idle) break;
        if (std::chrono::steady_clock::now() >= until) return false;
        if (delivering_here) {
            // Events run with the lock released because each delivery's token locks m_ when it is
            // destroyed; holding the lock here would deadlock.
            lock.unlock();
            QCoreApplication::processEvents();
            lock.lock();
        }
        // The short timeout turns this into a poll, so the deadline is checked and events run even
        // when nobody notifies.
        cv_.wait_for(lock, std::chrono::milliseconds(5));
    }
    lock.unlock();
    // A report handled just now may have left work for the event loop (a
    // report put off until a checkout on screen was done).
    if (delivering_here) QCoreApplication::processEvents();
    return true;
}

bool PrintQueue::shutdown(std::chrono::milliseconds limit) {
    {
        std::lock_guard lock(m_);
        // Only the first call sets send_until_; a later call with a shorter limit does not bring
        // the deadline forward, but it still sets stop_ and joins.
        if (!closing_) {
            closing_ = true;
            const auto now = std::chrono::steady_clock::now();
            // A limit of a day or more means no deadline; this also keeps now + limit from
            // overflowing when the destructor passes milliseconds::max.
            send_until_ = limit >= std::chrono::hours(24)
                              ? std::chrono::steady_clock::time_point::max()
                              : now + limit;
        }
        stop_ = true;
    }
    cv_.notify_all();
    // A thread cannot join itself, so the join is skipped when shutdown runs on the worker thread.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
    std::lock_guard lock(m_);
    return all_sent_;
}

QString PrintQueue::gate(const QString& printer) {
    std::lock_guard lock(m_);
    if (!closing_) return {};
    if (std::chrono::steady_clock::now() >= send_until_)
        return QString::fromLatin1(NOT_SENT_CLOSING);
    // While closing and before the deadline, a printer that already failed is refused with the
    // text recorded for it; other printers get an empty answer and are tried.
    return dead_.value(printer);
}

void PrintQueue::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_);
            // run returns only when the queue is empty, so setting stop_ drains the remaining jobs
            // first.
            cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing left
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // busy_ is set under the same lock as the pop, so pending and wait_idle never see a
            // job that is neither queued nor busy.
            busy_ = true;
        }
        // print_sale runs without m_ held, because the gate callback locks m_ itself.
        const SalePrintReport report =
            print_sale(job.sale, [this](const QString& printer) { return gate(printer); });
        {
            std::lock_guard lock(m_);
            if (closing_) {
                // Nobody reads an alert at quit: the log has the failures, and
                // a printer that failed once is not waited for again.
                if (report.drawer_failed() || !report.route_failures().isEmpty()) all_sent_ = false;
                // Every printer that failed in this report gets the same reason: the drawer error
                // if the drawer failed, otherwise the fixed text. Inserting only when absent keeps
                // each printer's first reason.
                const QString why = report.drawer_failed()
                                        ? report.drawer.error
                                        : QStringLiteral("did not take a job at quit");
                for (const QString& printer : report.failed_printers)
                    if (!dead_.contains(printer)) dead_.insert(printer, why);
            }
        }
        // deliver increments deliveries_ before busy_ is cleared below, so wait_idle on the
        // delivering thread never sees an idle gap between the two.
        deliver(job, report);
        {
            std::lock_guard lock(m_);
            busy_ = false;
        }
        cv_.notify_all();
    }
}

void PrintQueue::deliver(const Job& job, const SalePrintReport& report) {
    {
        std::lock_guard lock(m_);
        // No report is posted while closing, for a job without a callback, or before any submit
        // has created notifier_.
        if (closing_ || !job.back || !job.back->done || !notifier_) return;
        ++deliveries_;
    }
    // The token takes over the increment above; its destructor undoes it whenever the queued call
    // ends.
    const std::shared_ptr<DeliveryToken> token(new DeliveryToken{m_, cv_, deliveries_});
    // With a functor and QueuedConnection, invokeMethod runs the call in the event loop of
    // notifier_'s thread; the report is captured by value.
    QMetaObject::invokeMethod(
        notifier_.get(),
        [token, back = job.back, report] {
            // On the delivering thread: the receiver is alive or gone for good.
            if (back->receiver) back->done(report);
        },
        Qt::QueuedConnection);
}

PrintQueue& print_queue() {
    // A function-local static is built on first use with thread-safe initialisation and destroyed
    // at program exit, where its destructor waits for the queue with no time limit.
    static PrintQueue queue;
    return queue;
}

}  // namespace printing
