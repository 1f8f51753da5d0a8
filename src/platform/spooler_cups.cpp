// CUPS side of the spooler (Linux, macOS).

#include "platform/spooler.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Time to withdraw a job after its own time is up.
constexpr milliseconds CLEANUP_GRACE{1500};
// Bytes per write while a document streams to the server.
constexpr qsizetype WRITE_CHUNK = 64 * 1024;

// A fixed end point, set once at construction, against which every wait on a Connection is
// measured. A zero or negative budget gives an end that has already passed, so passed() is true at
// once and remaining() is 0.
class Deadline {
public:
    explicit Deadline(milliseconds budget) : end_(Clock::now() + std::max(budget, 0ms)) {}
    milliseconds remaining() const {
        // Clamped at zero, so sleep_for and the connect time limit never receive a negative
        // duration, even after the end has passed.
        return std::max(std::chrono::duration_cast<milliseconds>(end_ - Clock::now()), 0ms);
    }
    bool passed() const { return Clock::now() >= end_; }

private:
    Clock::time_point end_;
};

// Where httpConnect2 connects: a host with its port, or a local socket path with port 0. shown()
// only formats the address for error text, e.g. host "printhost" with port 8631 gives
// "printhost:8631", and "/run/cups.sock" is shown as it is.
struct ServerAddress {
    QByteArray host;  // a host name, an address or the path of a local socket
    int port = 0;
    QString shown() const {
        return host.startsWith('/')
                   ? QString::fromUtf8(host)
                   : QStringLiteral("%1:%2").arg(QString::fromUtf8(host)).arg(port);
    }
};

// Uses the test override when one is set, otherwise CUPS's own server and port. A trailing ":port"
// is split off only when it cannot be part of an IPv6 address. For example, "[::1]:8631" gives
// host "::1" with port 8631, while a bare "::1" (two colons, no brackets) keeps its whole text as
// host with ippPort(). A port that fails to parse or falls outside 1..65535 is not split off, and
// the text stays whole as the host.
ServerAddress server_address() {
    const QString chosen = print_server_for_tests();
    if (chosen.isEmpty()) return {QByteArray(cupsServer()), ippPort()};
    if (chosen.startsWith(QLatin1Char('/'))) return {chosen.toUtf8(), 0};
    QString host = chosen;
    int port = ippPort();
    const int colon = chosen.lastIndexOf(QLatin1Char(':'));
    const bool bracketed = chosen.startsWith(QLatin1Char('['));
    // Bracketed form: the colon must come after the closing ']'. Unbracketed form: it must be the
    // only colon in the text.
    if (colon > 0 && (bracketed ? chosen.indexOf(QLatin1Char(']')) < colon
                                : chosen.count(QLatin1Char(':')) == 1)) {
        bool ok = false;
        const int p = chosen.mid(colon + 1).toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            port = p;
            host = chosen.left(colon);
        }
    }
    // Brackets are removed from an IPv6 literal whether or not a port was split off, because
    // httpConnect2 takes the bare address.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return {host.toUtf8(), port};
}

// A password prompt would wait on a terminal nobody watches.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// One connection to the print server whose every wait gives up at its deadline.
class Connection {
public:
    // Turns off password prompts, then connects once with whatever the budget allows. On failure,
    // http_ stays null and error_ holds the reason. The deadline still works after a failure,
    // which lets send_raw tell a timeout from an unreachable server.
    explicit Connection(milliseconds budget) : deadline_(budget) {
        cupsSetPasswordCB2(no_password, nullptr);
        const ServerAddress server = server_address();
        // At least 1 ms, so a budget that is already spent still makes one short attempt rather
        // than passing zero or a negative value.
        const int msec = static_cast<int>(std::max<qint64>(deadline_.remaining().count(), 1));
        // Cleared first, so a leftover errno from earlier code is not reported. If the failed
        // connect leaves errno at 0, the text comes from cupsLastErrorString() instead.
        errno = 0;
        http_ = httpConnect2(server.host.constData(), server.port, nullptr, AF_UNSPEC,
                             cupsEncryption(), 1, msec, nullptr);
        if (!http_) {
            const int err = errno;
            error_ = QStringLiteral("cannot reach the print service at %1: %2")
                         .arg(server.shown(), err ? QString::fromLocal8Bit(std::strerror(err))
                                                  : QString::fromUtf8(cupsLastErrorString()));
            return;
        }
        // Every blocking wait on the connection asks keep_waiting about twice a
        // second whether to go on.
        httpSetTimeout(http_, 0.2, &Connection::keep_waiting, this);
    }
    ~Connection() {
        if (http_) httpClose(http_);
    }
    // Not copyable, because `this` is registered as the timeout callback's data and the destructor
    // closes http_. A copy would point the callback at the wrong object and close the connection
    // twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return http_ != nullptr; }
    http_t* http() const { return http_; }
    const QString& error() const { return error_; }
    const Deadline& deadline() const { return deadline_; }

private:
    // CUPS calls this when a wait runs out its 0.2 s slice: 1 keeps waiting, 0 abandons the wait.
    // Once the deadline passes, every later wait on this connection ends at once.
    static int keep_waiting(http_t*, void* self) {
        return static_cast<Connection*>(self)->deadline_.passed() ? 0 : 1;
    }

    Deadline deadline_;
    http_t* http_ = nullptr;
    QString error_;
};

// Builds an ipp URI that names the queue, with host "localhost" and port ippPort() whatever server
// the connection goes to. HTTP_URI_CODING_ALL escapes characters in the name that are not allowed
// in a URI.
QByteArray printer_uri(const QByteArray& name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.constData());
    return uri;
}

// Builds the same form of URI for a job; job 42 gives a URI ending in "/jobs/42".
QByteArray job_uri(int job_id) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/jobs/%d", job_id);
    return uri;
}

// Every request carries the local user name from cupsUser().
ipp_t* new_request(ipp_op_t op) {
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

// Asks the server to return only these attributes, which keeps replies small.
void ask_for(ipp_t* request, std::initializer_list<const char*> names) {
    std::vector<const char*> list(names);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(list.size()), nullptr, list.data());
}

// Joins every value with commas. For example, reasons "job-printing" and "printer-stopped" become
// "job-printing,printer-stopped", which wait_for_job searches with contains(). A missing attribute
// gives an empty string.
QString text_of(ipp_t* response, const char* name) {
    ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
    if (!attr) return {};
    QStringList parts;
    for (int i = 0; i < ippGetCount(attr); ++i) {
        const char* s = ippGetString(attr, i, nullptr);
        if (s) parts << QString::fromUtf8(s);
    }
    return parts.join(QLatin1Char(','));
}

// Reads only the first value, and returns `fallback` when the attribute is missing.
int integer_of(ipp_t* response, const char* name, int fallback) {
    ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
    return attr ? ippGetInteger(attr, 0) : fallback;
}

// cupsDoRequest takes ownership of the request it is given, so only the reply needs an owner;
// ippDelete runs on every return path.
struct ResponseDeleter {
    void operator()(ipp_t* p) const { ippDelete(p); }
};
using Response = std::unique_ptr<ipp_t, ResponseDeleter>;

// Every status in the successful range, up to IPP_STATUS_OK_EVENTS_COMPLETE, counts as success, so
// an "ok, but some attributes ignored" answer still passes.
bool failed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

SpoolResult failure(SpoolFailure code, const QString& text) { return {false, text, code}; }

// The failure an error status from the server stands for.
SpoolFailure classify(ipp_status_t status, const Connection& c) {
    // The explicit statuses are checked first. The deadline is checked before the connection
    // state, so a request that ran out of time reports timeout even when the connection also shows
    // an error.
    switch (status) {
        case IPP_STATUS_ERROR_NOT_FOUND:
            return SpoolFailure::not_found;
        case IPP_STATUS_ERROR_FORBIDDEN:
        case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
            return SpoolFailure::access_denied;
        case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
            return SpoolFailure::offline;
        default:
            break;
    }
    if (c.deadline().passed()) return SpoolFailure::timeout;
    // A request that got no answer at all: the connection itself broke.
    if (httpError(c.http()) != 0 || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return SpoolFailure::no_spooler;
    return SpoolFailure::write_failed;
}

QString last_error_text() { return QString::fromUtf8(cupsLastErrorString()); }

// Three significant digits: 6000 ms gives "6", 1500 ms gives "1.5", and 12345 ms gives "12.3".
QString seconds_text(milliseconds ms) {
    return QString::number(static_cast<double>(ms.count()) / 1000.0, 'g', 3);
}

// Opens its own short connection, so a job can be withdrawn after the sending connection's
// deadline has passed or the connection has broken. If the connection or the cancel fails, nothing
// reports it.
void cancel_job(int job_id) {
    Connection c(CLEANUP_GRACE);
    if (c) cupsCancelJob2(c.http(), nullptr, job_id, 0);
}

// answered and gone both false means the query got no usable answer; that says nothing about the
// job itself.
struct JobState {
    bool answered = false;
    bool gone = false;  // the server no longer knows the job: it has finished and been purged
    int state = 0;
    QString reasons;
    QString message;
};

JobState query_job(const Connection& c, int job_id) {
    ipp_t* request = new_request(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 job_uri(job_id).constData());
    ask_for(request, {"job-state", "job-state-reasons", "job-printer-state-message"});
    Response response(cupsDoRequest(c.http(), request, "/"));
    JobState s;
    // Checked before the response, so a "not found" answer counts as gone whether or not a reply
    // body came back.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        s.gone = true;
        return s;
    }
    if (!response || failed(cupsLastError())) return s;
    s.answered = true;
    s.state = integer_of(response.get(), "job-state", 0);
    s.reasons = text_of(response.get(), "job-state-reasons");
    s.message = text_of(response.get(), "job-printer-state-message");
    return s;
}

// Appends the trimmed printer message in parentheses, e.g. `printer "X" is stopped (Paused)`. A
// blank message leaves the text unchanged.
QString with_message(QString text, const QString& message) {
    if (!message.trimmed().isEmpty()) text += QStringLiteral(" (%1)").arg(message.trimmed());
    return text;
}

// Waits until the job has left the server for the printer, or its time is up.
SpoolResult wait_for_job(Connection& c, const QString& printer, int job_id, milliseconds budget) {
    // The poll interval doubles from 20 ms up to a cap of 200 ms: 20, 40, 80, 160, 200, 200 and so
    // on.
    milliseconds pause = 20ms;
    JobState last;
    for (;;) {
        const JobState s = query_job(c, job_id);
        // Servers that keep no job history forget a job once it is printed.
        if (s.gone) return {true, {}, SpoolFailure::none};
        // Only answered queries replace `last`, so the failure text at the end reflects the last
        // state the server actually reported.
        if (s.answered) {
            last = s;
            // Pending, held and processing fall through to the reason checks and keep the loop
            // waiting.
            switch (s.state) {
                case IPP_JSTATE_COMPLETED:
                    return {true, {}, SpoolFailure::none};
                case IPP_JSTATE_CANCELED:
                case IPP_JSTATE_ABORTED:
                    return failure(SpoolFailure::write_failed,
                                   with_message(QStringLiteral("the print service gave up the job "
                                                               "for printer \"%1\"")
                                                    .arg(printer),
                                                s.message));
                // A stopped job is withdrawn so it cannot print later, once the printer is started
                // again.
                case IPP_JSTATE_STOPPED:
                    cancel_job(job_id);
                    return failure(
                        SpoolFailure::offline,
                        with_message(QStringLiteral("printer \"%1\" stopped the job").arg(printer),
                                     s.message));
                default:
                    break;
            }
            if (s.reasons.contains(QLatin1String("printer-stopped"))) {
                cancel_job(job_id);
                return failure(
                    SpoolFailure::offline,
                    with_message(QStringLiteral("printer \"%1\" is stopped").arg(printer),
                                 s.message));
            }
            // Any reason containing "authentication" means the job waits for credentials that
            // no-one will give, because no_password refuses every prompt.
            if (s.reasons.contains(QLatin1String("authentication"))) {
                cancel_job(job_id);
                return failure(SpoolFailure::access_denied,
                               QStringLiteral("printer \"%1\" asks for a password").arg(printer));
            }
        }
        // Checked after the query, so even a spent budget makes one query before giving up.
        if (c.deadline().passed()) break;
        std::this_thread::sleep_for(std::min(pause, c.deadline().remaining()));
        pause = std::min(pause * 2, milliseconds{200});
    }

    // Out of time: withdraw the job so that it cannot come out later, beside
    // whatever the caller prints instead. It may have finished meanwhile.
    {
        // A new connection is needed, because keep_waiting on `c` now returns 0 and would abandon
        // any wait on it immediately.
        Connection again(CLEANUP_GRACE);
        if (again) {
            cupsCancelJob2(again.http(), nullptr, job_id, 0);
            const JobState s = query_job(again, job_id);
            // The job may have completed between the last poll and the cancel; it then counts as
            // delivered.
            if (s.answered && s.state == IPP_JSTATE_COMPLETED)
                return {true, {}, SpoolFailure::none};
            if (s.answered && !s.message.isEmpty()) last.message = s.message;
        }
    }
    // Processing means the server had started passing the job on but the printer never took it.
    // Any other last state, or no answer at all, is reported as a timeout.
    if (last.answered && last.state == IPP_JSTATE_PROCESSING)
        return failure(
            SpoolFailure::offline,
            with_message(QStringLiteral("printer \"%1\" did not take the job within %2 s; "
                                        "it may be switched off or disconnected")
                             .arg(printer, seconds_text(budget)),
                         last.message));
    return failure(SpoolFailure::timeout,
                   with_message(QStringLiteral("the print service did not start the job for "
                                               "printer \"%1\" within %2 s")
                                    .arg(printer, seconds_text(budget)),
                                last.message));
}

// Names CUPS itself refuses for a queue; such a name can never be found.
bool possible_queue_name(const QString& name) {
    if (name.toUtf8().size() > 127) return false;
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c <= 0x20 || c == 0x7F || QStringView(u"/\\#?'\"").contains(ch)) return false;
    }
    return true;
}

}  // namespace

// Any failure, whether connecting or in the reply, gives an empty list. The timeout covers the
// connect and the request together.
QStringList list_printers(milliseconds timeout) {
    Connection c(timeout);
    if (!c) return {};
    ipp_t* request = new_request(IPP_OP_CUPS_GET_PRINTERS);
    ask_for(request, {"printer-name"});
    Response response(cupsDoRequest(c.http(), request, "/"));
    QStringList names;
    if (!response || failed(cupsLastError())) return names;
    // One printer-name attribute per printer in the reply; ippFindNextAttribute continues from the
    // attribute found last.
    for (ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
         attr; attr = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
        const char* s = ippGetString(attr, 0, nullptr);
        if (s) names << QString::fromUtf8(s);
    }
    return detail::tidy_printer_names(names);
}

// Checks that need no network come first. After that, one Connection carries the whole `timeout`,
// so checking the queue, creating the job, sending the data and waiting all share a single
// deadline, and the wait gets only what is left.
SpoolResult send_raw(const QString& printer_name, const QByteArray& bytes, const QString& job_title,
                     milliseconds timeout) {
    const QString printer = printer_name;
    if (printer.trimmed().isEmpty())
        return failure(SpoolFailure::no_printer, QStringLiteral("no printer name was given"));
    if (!possible_queue_name(printer))
        return failure(SpoolFailure::not_found,
                       QStringLiteral("\"%1\" cannot be the name of a printer queue").arg(printer));
    if (bytes.isEmpty())
        return failure(SpoolFailure::write_failed,
                       QStringLiteral("the job holds nothing to print"));

    Connection c(timeout);
    // A connect that used up the budget is a timeout; any other failure means the service could
    // not be reached.
    if (!c)
        return failure(c.deadline().passed() ? SpoolFailure::timeout : SpoolFailure::no_spooler,
                       c.error());
    const QByteArray name = printer.toUtf8();
    const QByteArray title = (job_title.isEmpty() ? QStringLiteral("Davo") : job_title).toUtf8();

    // Is the queue there, running and taking jobs?
    {
        ipp_t* request = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     printer_uri(name).constData());
        ask_for(request, {"printer-state", "printer-state-message", "printer-is-accepting-jobs"});
        Response response(cupsDoRequest(c.http(), request, "/"));
        const ipp_status_t status = cupsLastError();
        // not_found gets its own text; every other failure reports the server's last error.
        if (!response || failed(status)) {
            const SpoolFailure code = classify(status, c);
            if (code == SpoolFailure::not_found)
                return failure(
                    code, QStringLiteral("the print service has no printer \"%1\"").arg(printer));
            return failure(code,
                           QStringLiteral("cannot ask the print service about printer \"%1\": %2")
                               .arg(printer, last_error_text()));
        }
        const QString message = text_of(response.get(), "printer-state-message");
        // A missing printer-state counts as idle, so only an explicit stopped state blocks the
        // job.
        if (integer_of(response.get(), "printer-state", IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED)
            return failure(
                SpoolFailure::offline,
                with_message(QStringLiteral("printer \"%1\" is stopped").arg(printer), message));
        ipp_attribute_t* accepting =
            ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        // A missing accepting attribute counts as accepting.
        if (accepting && !ippGetBoolean(accepting, 0))
            return failure(
                SpoolFailure::offline,
                with_message(QStringLiteral("printer \"%1\" is not accepting jobs").arg(printer),
                             message));
    }

    // The job exists on the server from here on, so every later failure has to withdraw it.
    const int job_id = cupsCreateJob(c.http(), name.constData(), title.constData(), 0, nullptr);
    if (job_id <= 0) {
        const ipp_status_t status = cupsLastError();
        return failure(classify(status, c),
                       QStringLiteral("the print service refused a job for printer \"%1\": %2")
                           .arg(printer, last_error_text()));
    }

    // Classifies the error before cancel_job makes requests of its own. not_found becomes
    // write_failed, because the queue was found a moment earlier.
    const auto broken_off = [&](const QString& what) {
        const SpoolFailure code = classify(cupsLastError(), c);
        cancel_job(job_id);
        return failure(
            code == SpoolFailure::not_found ? SpoolFailure::write_failed : code,
            QStringLiteral("%1 for printer \"%2\": %3").arg(what, printer, last_error_text()));
    };

    // One raw document that is also the last one in the job.
    if (cupsStartDocument(c.http(), name.constData(), job_id, title.constData(), CUPS_FORMAT_RAW,
                          1) != HTTP_STATUS_CONTINUE)
        return broken_off(QStringLiteral("the job could not be started"));
    // For example, 150000 bytes go out as 65536, 65536 and 18928.
    for (qsizetype at = 0; at < bytes.size(); at += WRITE_CHUNK) {
        const size_t n = static_cast<size_t>(std::min(WRITE_CHUNK, bytes.size() - at));
        if (cupsWriteRequestData(c.http(), bytes.constData() + at, n) != HTTP_STATUS_CONTINUE) {
            // Ends the half-sent request before the job is withdrawn.
            cupsFinishDocument(c.http(), name.constData());
            return broken_off(QStringLiteral("sending the job was broken off"));
        }
    }
    if (failed(cupsFinishDocument(c.http(), name.constData())))
        return broken_off(QStringLiteral("the print service did not accept the job"));

    // Polling runs on the same connection and deadline; `timeout` is passed only for the message
    // text.
    return wait_for_job(c, printer, job_id, timeout);
}

}  // namespace platform

#endif  // !Q_OS_WIN
