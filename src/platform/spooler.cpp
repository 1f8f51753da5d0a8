/*
 * Lists printers and reads what Windows reports about print jobs for the printing code.
 * list_printers_by_command runs the system's listing tool (wmic on Windows, lpstat elsewhere)
 * under one deadline and passes its output to parse_printer_listing, which decodes it, drops the
 * title line and hands the names to tidy_printer_names. failure_from_windows_error and
 * windows_job_state turn Windows error codes and job status bits into the program's SpoolFailure
 * and WindowsJobState values, and spool_failure_name gives each failure a fixed text. A print
 * server set for tests is kept under a mutex and only the lpstat call reads it.
 */
#include "platform/spooler.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {
// Guards server_override, since tests may set it while another thread lists printers.
std::mutex server_mutex;
QString server_override;
}  // namespace

QString spool_failure_name(SpoolFailure failure) {
    switch (failure) {
        case SpoolFailure::none:
            return QStringLiteral("none");
        case SpoolFailure::no_printer:
            return QStringLiteral("no_printer");
        case SpoolFailure::no_spooler:
            return QStringLiteral("no_spooler");
        case SpoolFailure::not_found:
            return QStringLiteral("not_found");
        case SpoolFailure::offline:
            return QStringLiteral("offline");
        case SpoolFailure::access_denied:
            return QStringLiteral("access_denied");
        case SpoolFailure::write_failed:
            return QStringLiteral("write_failed");
        case SpoolFailure::timeout:
            return QStringLiteral("timeout");
    }
    // Reached only for a value outside the enum's named cases.
    return QStringLiteral("unknown");
}

void set_print_server_for_tests(const QString& server) {
    std::lock_guard lock(server_mutex);
    // Stored trimmed, so a blank string turns the override off: list_printers_by_command adds -h
    // only for a non-empty server.
    server_override = server.trimmed();
}

QString print_server_for_tests() {
    std::lock_guard lock(server_mutex);
    return server_override;
}

namespace detail {

QStringList parse_printer_listing(const QByteArray& output) {
    QString text;
    // UTF-16 from the Windows tool: a byte-order mark, or (without one) the
    // zero high byte of the first, ASCII, character of its column title.
    const bool utf16 = output.startsWith("\xFF\xFE") ||
                       (output.size() >= 2 && output.at(0) != '\0' && output.at(1) == '\0');
    // Example: 'N' followed by a zero byte is taken as UTF-16 little-endian; text with a printable
    // first byte and a non-zero second byte is read as UTF-8.
    if (utf16) {
        QStringDecoder decode(QStringDecoder::Utf16LE);
        text = decode(output);
    } else {
        QStringDecoder decode(QStringDecoder::Utf8);
        text = decode(output);
        // Output that is not valid UTF-8 is decoded again with the local 8-bit code page.
        if (decode.hasError()) text = QString::fromLocal8Bit(output);
    }
    // A byte-order mark left at the start after decoding is removed so the title comparison below
    // can match.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    QStringList names;
    bool first = true;
    // Splitting on runs of CR and LF handles both Windows and Unix line ends; the empty pieces it
    // leaves are skipped below.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        // Only the first non-empty line can be the title, and only when it is exactly "Name"; a
        // printer called "Name" on a later line is kept.
        const bool title = first && line == QLatin1String("Name");
        first = false;
        if (!title) names << line;
    }
    return tidy_printer_names(names);
}

QStringList tidy_printer_names(const QStringList& names) {
    QStringList tidy;
    tidy.reserve(names.size());
    for (const QString& name : names) {
        // Blank names and case-insensitive repeats are dropped, keeping the first spelling; e.g.
        // "HP", "hp", " " gives just "HP".
        if (name.trimmed().isEmpty() || tidy.contains(name, Qt::CaseInsensitive)) continue;
        tidy << name;
    }
    return tidy;
}

SpoolFailure failure_from_windows_error(unsigned long code) {
    switch (code) {
        case win::ERR_INVALID_PRINTER_NAME:
        case win::ERR_PRINTER_NOT_FOUND:
        case win::ERR_UNKNOWN_PRINTER_DRIVER:
        case win::ERR_BAD_NET_NAME:  // a shared printer that its computer does not offer
            return SpoolFailure::not_found;
        case win::ERR_ACCESS_DENIED:
            return SpoolFailure::access_denied;
        case win::ERR_NOT_READY:
        case win::ERR_PRINTER_DELETED:
        case win::ERR_BAD_NETPATH:
        case win::ERR_NETWORK_UNREACHABLE:
        case win::ERR_PRINTQ_FULL:
        case win::ERR_OUT_OF_PAPER:
            return SpoolFailure::offline;
        case win::ERR_SERVICE_NOT_ACTIVE:
        case win::RPC_SERVER_UNAVAILABLE:
            return SpoolFailure::no_spooler;
        // Any code not listed above is reported as write_failed.
        default:
            return SpoolFailure::write_failed;
    }
}

WindowsJobState windows_job_state(unsigned long status) {
    // Printed comes first: a printed job that is being cleared from the queue
    // (or kept in it) is on paper, and reporting it as failed would make the
    // cashier print the receipt twice.
    constexpr unsigned long printed = win::JOB_PRINTED | win::JOB_COMPLETE | win::JOB_RETAINED;
    constexpr unsigned long gone = win::JOB_DELETING | win::JOB_DELETED;
    constexpr unsigned long stuck = win::JOB_ERROR | win::JOB_OFFLINE | win::JOB_PAPEROUT |
                                    win::JOB_BLOCKED_DEVQ | win::JOB_USER_INTERVENTION;
    if (status & printed) return WindowsJobState::handed_over;
    // Deletion outranks errors, so a job with both a deleting and an error bit counts as deleted;
    // only a job with none of these bits is waiting.
    if (status & gone) return WindowsJobState::deleted;
    if (status & stuck) return WindowsJobState::stuck;
    return WindowsJobState::waiting;
}

}  // namespace detail

QStringList list_printers_by_command(std::chrono::milliseconds timeout) {
    QString program;
    QStringList args;
#ifdef Q_OS_WIN
    program = QStringLiteral("wmic");
    args = {QStringLiteral("printer"), QStringLiteral("get"), QStringLiteral("name")};
#else
    program = QStringLiteral("lpstat");
    const QString server = print_server_for_tests();
    // -h points lpstat at the test server; -e asks it for the destination names.
    if (!server.isEmpty()) args << QStringLiteral("-h") << server;
    args << QStringLiteral("-e");
#endif
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    // Standard input is the null device so the tool cannot sit waiting for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    QElapsedTimer clock;
    clock.start();
    // Both waits share one timeout: each gets what is left of it, but never less than 1 ms, since
    // QProcess reads -1 as no limit.
    const auto left = [&] {
        return static_cast<int>(std::max<qint64>(timeout.count() - clock.elapsed(), 1));
    };
    if (!process.waitForStarted(left())) return {};
    if (!process.waitForFinished(left())) {
        // A tool that overruns is killed and given a second to exit, and no printers are reported.
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    // A crash or a non-zero exit code also gives an empty list instead of parsing partial output.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return detail::parse_printer_listing(process.readAllStandardOutput());
}

}  // namespace platform
