// Windows side of the spooler.

#include "platform/spooler.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Time the caller waits, past its own limit, for the job to be withdrawn.
constexpr milliseconds CLEANUP_GRACE{1500};
// The most bytes handed to WritePrinter in one call.
constexpr DWORD WRITE_CHUNK = 64 * 1024;

// Points into the UTF-16 buffer of `s`, which is null-terminated. The pointer is valid only while
// `s` lives unchanged, which is why spool keeps each string as a named local.
const wchar_t* wide(const QString& s) { return reinterpret_cast<const wchar_t*>(s.utf16()); }

// Returns the system's text for `code` with its trailing line break trimmed, or "Windows error N"
// when the system has none. The buffer that FormatMessageW allocates is released with LocalFree.
QString system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = n ? QString::fromWCharArray(buffer, static_cast<int>(n)).trimmed()
                     : QStringLiteral("Windows error %1").arg(code);
    if (buffer) LocalFree(buffer);
    return text;
}

namespace win = detail::win;
// These checks stop the build if the plain numbers in the header ever differ from the SDK's.
static_assert(win::ERR_ACCESS_DENIED == ERROR_ACCESS_DENIED);
static_assert(win::ERR_NOT_READY == ERROR_NOT_READY);
static_assert(win::ERR_OUT_OF_PAPER == ERROR_OUT_OF_PAPER);
static_assert(win::ERR_BAD_NETPATH == ERROR_BAD_NETPATH);
static_assert(win::ERR_PRINTQ_FULL == ERROR_PRINTQ_FULL);
static_assert(win::ERR_BAD_NET_NAME == ERROR_BAD_NET_NAME);
static_assert(win::ERR_SERVICE_NOT_ACTIVE == ERROR_SERVICE_NOT_ACTIVE);
static_assert(win::ERR_NETWORK_UNREACHABLE == ERROR_NETWORK_UNREACHABLE);
static_assert(win::RPC_SERVER_UNAVAILABLE == RPC_S_SERVER_UNAVAILABLE);
static_assert(win::ERR_UNKNOWN_PRINTER_DRIVER == ERROR_UNKNOWN_PRINTER_DRIVER);
static_assert(win::ERR_INVALID_PRINTER_NAME == ERROR_INVALID_PRINTER_NAME);
static_assert(win::ERR_PRINTER_DELETED == ERROR_PRINTER_DELETED);
static_assert(win::ERR_PRINTER_NOT_FOUND == ERROR_PRINTER_NOT_FOUND);
static_assert(win::JOB_PAUSED == JOB_STATUS_PAUSED);
static_assert(win::JOB_ERROR == JOB_STATUS_ERROR);
static_assert(win::JOB_DELETING == JOB_STATUS_DELETING);
static_assert(win::JOB_SPOOLING == JOB_STATUS_SPOOLING);
static_assert(win::JOB_PRINTING == JOB_STATUS_PRINTING);
static_assert(win::JOB_OFFLINE == JOB_STATUS_OFFLINE);
static_assert(win::JOB_PAPEROUT == JOB_STATUS_PAPEROUT);
static_assert(win::JOB_PRINTED == JOB_STATUS_PRINTED);
static_assert(win::JOB_DELETED == JOB_STATUS_DELETED);
static_assert(win::JOB_BLOCKED_DEVQ == JOB_STATUS_BLOCKED_DEVQ);
static_assert(win::JOB_USER_INTERVENTION == JOB_STATUS_USER_INTERVENTION);
static_assert(win::JOB_RESTART == JOB_STATUS_RESTART);
static_assert(win::JOB_COMPLETE == JOB_STATUS_COMPLETE);
#ifdef JOB_STATUS_RETAINED  // the Windows SDK has it; mingw-w64's headers do not
static_assert(win::JOB_RETAINED == JOB_STATUS_RETAINED);
#endif

SpoolResult failure(SpoolFailure code, const QString& text) { return {false, text, code}; }

// Must run straight after the failing call, because later API calls overwrite GetLastError().
SpoolResult system_failure(const QString& what, const QString& printer) {
    const DWORD code = GetLastError();
    return failure(
        detail::failure_from_windows_error(code),
        QStringLiteral("%1 for printer \"%2\": %3").arg(what, printer, system_message(code)));
}

// Closes the printer on every return from spool, including the early failures.
struct PrinterHandle {
    HANDLE h = nullptr;
    ~PrinterHandle() {
        if (h) ClosePrinter(h);
    }
};

// The whole job, run on a worker: opening a printer on an unreachable print
// server can block far longer than a till may wait.
SpoolResult spool(const QString& printer, const QByteArray& bytes, const QString& title,
                  Clock::time_point deadline, milliseconds budget) {
    // Opens the printer, sends the bytes as one RAW document of one page, then watches the queued
    // job. The caller's `deadline` bounds only the watch; opening and writing may take longer,
    // which is why send_raw waits on this from outside.
    PrinterHandle p;
    QString name = printer;
    if (!OpenPrinterW(const_cast<wchar_t*>(wide(name)), &p.h, nullptr))
        return system_failure(QStringLiteral("cannot open the printer"), printer);

    QString doc_name = title.isEmpty() ? QStringLiteral("Davo") : title;
    QString datatype = QStringLiteral("RAW");
    // The RAW datatype asks the spooler to pass the bytes to the printer unchanged.
    DOC_INFO_1W doc{};
    doc.pDocName = const_cast<wchar_t*>(wide(doc_name));
    doc.pOutputFile = nullptr;
    doc.pDatatype = const_cast<wchar_t*>(wide(datatype));
    // Returns the job id, or 0 when the spooler refuses the job.
    const DWORD job = StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc));
    if (job == 0) return system_failure(QStringLiteral("the spooler refused the job"), printer);

    // Reads the error before SetJobW and EndDocPrinter can overwrite it, then deletes the job.
    // not_found becomes write_failed, because the printer was opened successfully.
    const auto abandon = [&](const QString& what) {
        SpoolResult r = system_failure(what, printer);
        SetJobW(p.h, job, 0, nullptr, JOB_CONTROL_DELETE);
        EndDocPrinter(p.h);
        if (r.failure == SpoolFailure::not_found) r.failure = SpoolFailure::write_failed;
        return r;
    };

    if (!StartPagePrinter(p.h)) return abandon(QStringLiteral("the job could not be started"));
    qsizetype at = 0;
    while (at < bytes.size()) {
        const DWORD n = static_cast<DWORD>(std::min<qsizetype>(WRITE_CHUNK, bytes.size() - at));
        DWORD written = 0;
        // A short write resumes from where it stopped. Zero bytes written counts as failure, so
        // the loop cannot spin forever.
        if (!WritePrinter(p.h, const_cast<char*>(bytes.constData() + at), n, &written) ||
            written == 0)
            return abandon(QStringLiteral("sending the job was broken off"));
        at += written;
    }
    if (!EndPagePrinter(p.h)) return abandon(QStringLiteral("the job could not be finished"));
    // The document did not end, so the job is only deleted.
    if (!EndDocPrinter(p.h)) {
        const SpoolResult r =
            system_failure(QStringLiteral("the job could not be finished"), printer);
        SetJobW(p.h, job, 0, nullptr, JOB_CONTROL_DELETE);
        return r;
    }

    // Watch the job until the printer has it (it leaves the queue or is marked
    // printed), the printer reports a fault, or the time is up.
    milliseconds pause = 20ms;
    DWORD status = 0;
    for (;;) {
        DWORD needed = 0;
        // The first call passes no buffer and only asks for the size. A size of 0 means the
        // spooler no longer holds the job, which counts as delivered.
        GetJobW(p.h, job, 1, nullptr, 0, &needed);
        if (needed == 0) return {true, {}, SpoolFailure::none};  // no longer queued: printed
        std::vector<BYTE> buffer(needed);
        // A job that vanishes between the two calls also counts as delivered.
        if (!GetJobW(p.h, job, 1, buffer.data(), needed, &needed))
            return {true, {}, SpoolFailure::none};
        status = reinterpret_cast<JOB_INFO_1W*>(buffer.data())->Status;
        switch (detail::windows_job_state(status)) {
            case detail::WindowsJobState::handed_over:
                return {true, {}, SpoolFailure::none};
            case detail::WindowsJobState::deleted:
                return failure(
                    SpoolFailure::write_failed,
                    QStringLiteral("the job for printer \"%1\" was deleted").arg(printer));
            // The status is shown in hex without a prefix; for example, 1056 appears as "420".
            case detail::WindowsJobState::stuck:
                SetJobW(p.h, job, 0, nullptr, JOB_CONTROL_DELETE);
                return failure(SpoolFailure::offline,
                               QStringLiteral("printer \"%1\" reports a fault (status %2); it "
                                              "may be switched off, disconnected or out of paper")
                                   .arg(printer)
                                   .arg(status, 0, 16));
            case detail::WindowsJobState::waiting:
                break;
        }
        const auto now = Clock::now();
        // Checked after the query, so even a spent deadline makes one status check.
        if (now >= deadline) break;
        std::this_thread::sleep_for(
            std::min(pause, std::chrono::duration_cast<milliseconds>(deadline - now)));
        pause = std::min(pause * 2, milliseconds{200});
    }
    // Withdrawn, so that it cannot come out later beside a reprint.
    SetJobW(p.h, job, 0, nullptr, JOB_CONTROL_DELETE);
    const QString secs = QString::number(static_cast<double>(budget.count()) / 1000.0, 'g', 3);
    // The last status seen was printing but the printer never finished taking the job; any other
    // state is reported as a timeout.
    if (status & JOB_STATUS_PRINTING)
        return failure(SpoolFailure::offline,
                       QStringLiteral("printer \"%1\" did not take the job within %2 s; it may be "
                                      "switched off or disconnected")
                           .arg(printer, secs));
    return failure(
        SpoolFailure::timeout,
        QStringLiteral("the spooler did not start the job for printer \"%1\" within %2 s")
            .arg(printer, secs));
}

// Shared through a shared_ptr by send_raw and the detached worker. It stays alive until both have
// let go, so a worker that finishes late still writes into valid memory.
struct Outcome {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    SpoolResult result;
};

}  // namespace

// The timeout is not used here. The first call only sizes the buffer, and a size of 0 (no
// printers, or an error) gives an empty list.
QStringList list_printers(milliseconds) {
    // Level 4 answers from the registry, without asking each printer.
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD returned = 0;
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &returned);
    if (needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &returned)) return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    QStringList names;
    for (DWORD i = 0; i < returned; ++i)
        if (info[i].pPrinterName) names << QString::fromWCharArray(info[i].pPrinterName);
    return detail::tidy_printer_names(names);
}

// The checks before the thread need no spooler. From there, one deadline is shared: the worker
// watches the job until it, and the caller waits until it plus CLEANUP_GRACE.
SpoolResult send_raw(const QString& printer_name, const QByteArray& bytes, const QString& job_title,
                     milliseconds timeout) {
    if (printer_name.trimmed().isEmpty())
        return failure(SpoolFailure::no_printer, QStringLiteral("no printer name was given"));
    if (bytes.isEmpty())
        return failure(SpoolFailure::write_failed,
                       QStringLiteral("the job holds nothing to print"));

    // A negative timeout is treated as zero.
    const auto deadline = Clock::now() + std::max(timeout, 0ms);
    auto outcome = std::make_shared<Outcome>();
    // The worker owns copies of everything it touches; if it overruns, it
    // finishes on its own and its result is dropped.
    std::thread([outcome, printer = printer_name, bytes, title = job_title, deadline, timeout] {
        SpoolResult r = spool(printer, bytes, title, deadline, timeout);
        std::lock_guard lock(outcome->m);
        outcome->result = std::move(r);
        outcome->done = true;
        outcome->cv.notify_all();
    }).detach();

    std::unique_lock lock(outcome->m);
    // The predicate guards against spurious wakeups. The extra CLEANUP_GRACE gives the worker time
    // to delete its job after its own deadline. For example, with a timeout of 6000 ms the caller
    // gives up 7.5 s after starting.
    if (outcome->cv.wait_until(lock, deadline + CLEANUP_GRACE, [&] { return outcome->done; }))
        return outcome->result;
    // The worker is still blocked, typically in OpenPrinterW or WritePrinter. It runs on alone,
    // and whatever it stores later is never read.
    return failure(
        SpoolFailure::timeout,
        QStringLiteral("the spooler did not answer for printer \"%1\" in time").arg(printer_name));
}

}  // namespace platform

#endif  // Q_OS_WIN
