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
// trimmed; a first line holding only the column title "Name" (Windows) is
// dropped. Accepts the UTF-16 output that the Windows tool writes when its
// output is redirected, with or without a byte-order mark.
QStringList parse_printer_listing(const QByteArray& output);

// A spooler's list of names as the program offers it: blank entries dropped,
// each name once (spoolers compare printer names without regard to case; the
// first spelling is kept), otherwise exactly as the spooler wrote it.
QStringList tidy_printer_names(const QStringList& names);

// ---- Windows spooler rules (plain numbers, so every platform tests them) --

// What a Windows error code says about a failed raw job.
SpoolFailure failure_from_windows_error(unsigned long code);

// Where a queued Windows job stands, from its JOB_INFO_1 status bits.
enum class WindowsJobState {
    waiting,      // still spooling or queued: keep watching until the time is up
    handed_over,  // the printer has it (printed, complete, or kept after printing)
    deleted,      // someone or something removed it before it printed
    stuck,        // the printer reports a fault it will not clear by itself
};
WindowsJobState windows_job_state(unsigned long status);

// Windows' numbers behind the two functions above (checked against the
// Windows headers where those are present).
namespace win {
inline constexpr unsigned long ERR_ACCESS_DENIED = 5;
inline constexpr unsigned long ERR_NOT_READY = 21;
inline constexpr unsigned long ERR_OUT_OF_PAPER = 28;
inline constexpr unsigned long ERR_BAD_NETPATH = 53;
inline constexpr unsigned long ERR_PRINTQ_FULL = 61;
inline constexpr unsigned long ERR_BAD_NET_NAME = 67;
inline constexpr unsigned long ERR_SERVICE_NOT_ACTIVE = 1062;
inline constexpr unsigned long ERR_NETWORK_UNREACHABLE = 1231;
inline constexpr unsigned long RPC_SERVER_UNAVAILABLE = 1722;
inline constexpr unsigned long ERR_UNKNOWN_PRINTER_DRIVER = 1797;
inline constexpr unsigned long ERR_INVALID_PRINTER_NAME = 1801;
inline constexpr unsigned long ERR_PRINTER_DELETED = 1905;
inline constexpr unsigned long ERR_PRINTER_NOT_FOUND = 3012;

inline constexpr unsigned long JOB_PAUSED = 0x1;
inline constexpr unsigned long JOB_ERROR = 0x2;
inline constexpr unsigned long JOB_DELETING = 0x4;
inline constexpr unsigned long JOB_SPOOLING = 0x8;
inline constexpr unsigned long JOB_PRINTING = 0x10;
inline constexpr unsigned long JOB_OFFLINE = 0x20;
inline constexpr unsigned long JOB_PAPEROUT = 0x40;
inline constexpr unsigned long JOB_PRINTED = 0x80;
inline constexpr unsigned long JOB_DELETED = 0x100;
inline constexpr unsigned long JOB_BLOCKED_DEVQ = 0x200;
inline constexpr unsigned long JOB_USER_INTERVENTION = 0x400;
inline constexpr unsigned long JOB_RESTART = 0x800;
inline constexpr unsigned long JOB_COMPLETE = 0x1000;
inline constexpr unsigned long JOB_RETAINED = 0x2000;
}  // namespace win
}  // namespace detail

}  // namespace platform
