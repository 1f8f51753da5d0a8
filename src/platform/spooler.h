#pragma once

// The operating system's print spooler: which printers it knows, and raw jobs
// (bytes the printer reads as they are, such as ESC/POS) sent to one by name.
// CUPS on Linux and macOS, the Windows spooler on Windows.
//
// Nothing here throws, and no call blocks for longer than its time limit: a
// printer that is switched off or gone must not freeze the till.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

namespace platform {

// Why a raw job did not reach its printer.
enum class SpoolFailure {
    none,           // it did
    no_printer,     // no printer name was given
    no_spooler,     // the print service cannot be reached at all
    not_found,      // the print service does not know this printer
    offline,        // the printer is stopped, disconnected or switched off
    access_denied,  // the print service refused us the right to print there
    write_failed,   // the job was refused or broken off while it was sent
    timeout,        // the print service did not deliver the job in time
};

// A stable lower-case name for logs ("offline", "access_denied", ...).
QString spool_failure_name(SpoolFailure failure);

struct SpoolResult {
    bool ok = false;
    QString error;  // a technical description for logs and details; empty on success
    SpoolFailure failure = SpoolFailure::none;
};

// Printers report within this time or the job counts as failed (and is
// withdrawn, so that it does not come out later beside a reprint).
inline constexpr std::chrono::milliseconds DEFAULT_SPOOL_TIMEOUT{6000};
inline constexpr std::chrono::milliseconds DEFAULT_LIST_TIMEOUT{3000};

// Names of the printers the spooler offers (local queues and, on Windows,
// connected network printers). Empty when the spooler cannot be asked.
QStringList list_printers(std::chrono::milliseconds timeout = DEFAULT_LIST_TIMEOUT);

// The same names from the system's command-line tool (Windows: "wmic printer
// get name"; elsewhere: "lpstat -e"), for when the spooler's own interface
// gives nothing. Empty when the tool is missing, fails or overruns `timeout`.
QStringList list_printers_by_command(std::chrono::milliseconds timeout = std::chrono::milliseconds{
                                         5000});

// Sends `bytes` to the printer as one raw job named `job_title`, and waits up
// to `timeout` until the spooler has handed it to the printer. A job still
// waiting at the limit is cancelled and reported as a failure.
SpoolResult send_raw(const QString& printer_name, const QByteArray& bytes,
                     const QString& job_title = QStringLiteral("Davo"),
                     std::chrono::milliseconds timeout = DEFAULT_SPOOL_TIMEOUT);

// Points every call above at another print server: a CUPS server as
// "host[:port]" or the path of its local socket. Empty restores the system's
// own choice. For tests, which run their own print server; the program never
// sets it. Ignored on Windows.
void set_print_server_for_tests(const QString& server);
QString print_server_for_tests();

namespace detail {
// Printer names from a listing command's output: one per non-blank line,
// trimmed; the column title "Name" (Windows) is dropped. Accepts the UTF-16
// output that the Windows tool writes when its output is redirected.
QStringList parse_printer_listing(const QByteArray& output);
}  // namespace detail

}  // namespace platform
