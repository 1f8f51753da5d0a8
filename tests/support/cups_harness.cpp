/*
 * Starts a private cupsd in a temporary folder, with configuration files written there, and waits
 * until its Unix socket accepts a connection. It then drives the server with CUPS command-line
 * tools, each pointed at that socket with -h. RawPrinterListener runs a background thread that
 * accepts loopback TCP connections and queues each connection's bytes as one job; next_job takes
 * jobs under a mutex and condition variable, and a pipe wakes the thread to stop.
 * ScopedPrintServer swaps the spooler's test server and puts the old one back on destruction. On
 * Windows, every operation reports the reason the server is unavailable, or returns empty.
 */
#include "support/cups_harness.h"

#include "platform/spooler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace testsupport {

using namespace std::chrono_literals;

// Saves the current setting before replacing it, so nested scopes restore in reverse order.
ScopedPrintServer::ScopedPrintServer(const QString& server)
    : previous_(platform::print_server_for_tests()) {
    platform::set_print_server_for_tests(server);
}

ScopedPrintServer::~ScopedPrintServer() { platform::set_print_server_for_tests(previous_); }

#ifdef Q_OS_WIN

// ready_ stays false here, so the fixture skips its tests, and each queue operation returns this
// reason as its error text.
CupsServer::CupsServer() { why_not_ = QStringLiteral("there is no CUPS print server on Windows"); }
CupsServer::~CupsServer() = default;
QString CupsServer::add_raw_queue(const QString&, quint16) { return why_not_; }
QString CupsServer::remove_queue(const QString&) { return why_not_; }
QString CupsServer::stop_queue(const QString&) { return why_not_; }
QString CupsServer::reject_jobs(const QString&) { return why_not_; }
QString CupsServer::run_tool(const QString&, const QStringList&, QString*) { return why_not_; }
QStringList CupsServer::pending_jobs(const QString&) { return {}; }
QString CupsServer::error_log() const { return {}; }

RawPrinterListener::RawPrinterListener() = default;
RawPrinterListener::~RawPrinterListener() = default;
std::optional<QByteArray> RawPrinterListener::next_job(std::chrono::milliseconds) { return {}; }
int RawPrinterListener::connections() const { return 0; }
void RawPrinterListener::stop() {}
void RawPrinterListener::run() {}
quint16 unused_loopback_port() { return 0; }

#else

namespace {

// Returns the first candidate under which `inside` exists, or with `inside` empty the first
// candidate that exists. For example, /usr/lib/cups is chosen when /usr/lib/cups/backend/socket is
// present. Returns empty if none matches.
QString first_existing(const QStringList& candidates, const QString& inside = {}) {
    for (const QString& c : candidates)
        if (QFileInfo::exists(inside.isEmpty() ? c : c + QLatin1Char('/') + inside)) return c;
    return {};
}

bool write_file(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Opening with Truncate replaces any older content. The result is false if the file cannot be
    // opened or the write fails.
    return f.write(text.toUtf8()) >= 0;
}

bool socket_answers(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // At most size - 1 bytes are copied, so the zeroed address keeps its terminating NUL even for
    // a long path.
    std::memcpy(addr.sun_path, p.constData(), std::min<size_t>(p.size(), sizeof addr.sun_path - 1));
    // A successful connect means cupsd is listening. The socket is closed at once, because only
    // reachability matters.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// QTemporaryDir replaces the XXXXXX with a unique suffix and removes the folder when destroyed.
// Every failure below returns early with why_not_ set and ready_ left false.
CupsServer::CupsServer() : dir_(QStringLiteral("/tmp/davo-cups-XXXXXX")) {
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin")});
    const QString server_bin = first_existing(
        {QStringLiteral("/usr/lib/cups"), QStringLiteral("/usr/libexec/cups"),
         QStringLiteral("/usr/local/lib/cups"), QStringLiteral("/usr/local/libexec/cups")},
        QStringLiteral("backend/socket"));
    const QString data_dir = first_existing(
        {QStringLiteral("/usr/share/cups"), QStringLiteral("/usr/local/share/cups")});
    if (cupsd.isEmpty()) {
        why_not_ = QStringLiteral("cupsd is not installed");
        return;
    }
    if (server_bin.isEmpty()) {
        why_not_ = QStringLiteral("the CUPS socket backend is not installed");
        return;
    }
    if (!dir_.isValid()) {
        why_not_ = QStringLiteral("cannot make a temporary folder");
        return;
    }

    // The backends run as an unprivileged user and must reach the spool folder.
    const QString root = dir_.path();
    // Mode 0755: only the owner writes, while the group and others can enter and read.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    // These subfolders are the ones named by the configuration written below. cupsd is given no
    // other paths.
    for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "ppd"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    socket_path_ = root + QStringLiteral("/cups.sock");

    // The administrators are the group we run as; as root that is "root".
    QString admin_group = QStringLiteral("root");
    // Naming the effective group as SystemGroup makes the tools this process runs administrators
    // of the server.
    if (const struct group* g = ::getgrgid(::getegid()))
        admin_group = QString::fromLocal8Bit(g->gr_name);
    QString files = QStringLiteral(
                        "ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                        "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                        "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                        "Printcap %1/printcap\nServerBin %2\nDataDir %3\nSystemGroup %4\n"
                        "FileDevice No\n")
                        .arg(root, server_bin, data_dir, admin_group);
    // When not running as root, cupsd is told to use the current user and group, since it cannot
    // switch to any other.
    if (::geteuid() != 0) {
        if (const passwd* pw = ::getpwuid(::geteuid()))
            files += QStringLiteral("User %1\nGroup %2\n")
                         .arg(QString::fromLocal8Bit(pw->pw_name), admin_group);
    }
    // cupsd listens only on the private socket, and both / and /admin allow everyone, so lpadmin
    // and the other tools need no credentials.
    const QString conf = QStringLiteral(
                             "Listen %1\nBrowsing No\nWebInterface No\nLogLevel debug\n"
                             "MaxLogSize 0\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n")
                             .arg(socket_path_);
    if (!write_file(root + QStringLiteral("/cups-files.conf"), files) ||
        !write_file(root + QStringLiteral("/cupsd.conf"), conf)) {
        why_not_ = QStringLiteral("cannot write the cupsd configuration");
        return;
    }

    cupsd_.setProgram(cupsd);
    // -f keeps cupsd in the foreground, so this QProcess owns it and can stop it. -c and -s name
    // the two files written above.
    cupsd_.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                         root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                         root + QStringLiteral("/cups-files.conf")});
    cupsd_.setStandardInputFile(QProcess::nullDevice());
    cupsd_.setStandardOutputFile(root + QStringLiteral("/log/cupsd.out"));
    // Standard error is appended to the same file as standard output, so both streams end up in
    // one log.
    cupsd_.setStandardErrorFile(root + QStringLiteral("/log/cupsd.out"), QIODevice::Append);
    cupsd_.start();
    if (!cupsd_.waitForStarted(5000)) {
        why_not_ = QStringLiteral("cupsd did not start: %1").arg(cupsd_.errorString());
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms for up to 15 s and stops early if cupsd exits. On failure, the reason
    // includes cupsd's own output and the last 2000 characters of its error log.
    while (clock.elapsed() < 15000) {
        if (cupsd_.state() != QProcess::Running) break;
        if (socket_answers(socket_path_)) {
            ready_ = true;
            return;
        }
        QThread::msleep(50);
    }
    QFile out(root + QStringLiteral("/log/cupsd.out"));
    out.open(QIODevice::ReadOnly);
    why_not_ = QStringLiteral("cupsd did not come up: %1 %2")
                   .arg(QString::fromUtf8(out.readAll()).trimmed(), error_log().right(2000));
}

CupsServer::~CupsServer() {
    // A server that never started has nothing to stop.
    if (cupsd_.state() == QProcess::NotRunning) return;
    cupsd_.terminate();  // SIGTERM to our own cupsd; it stops its backends itself
    // If cupsd does not stop within 10 s of SIGTERM, it is killed.
    if (!cupsd_.waitForFinished(10000)) {
        cupsd_.kill();
        cupsd_.waitForFinished(5000);
    }
}

QString CupsServer::run_tool(const QString& program, const QStringList& args, QString* out) {
    // Every tool gets "-h <socket>" before its own arguments, so it only ever talks to this
    // server. Success is an empty string; a hung tool is killed after 15 s.
    if (!ready_) return why_not_;
    QProcess p;
    p.setProgram(program);
    p.setArguments(QStringList{QStringLiteral("-h"), socket_path_} + args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(5000)) return program + QStringLiteral(": ") + p.errorString();
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(2000);
        return program + QStringLiteral(" did not finish");
    }
    const QString stdout_text = QString::fromUtf8(p.readAllStandardOutput());
    // Standard output is handed back even when the tool then reports failure.
    if (out) *out = stdout_text;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 failed: %2")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    return {};
}

QString CupsServer::add_raw_queue(const QString& name, quint16 port) {
    // No model: a queue without a driver passes raw jobs through untouched.
    return run_tool(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                     QStringLiteral("socket://127.0.0.1:%1").arg(port)});
}

QString CupsServer::remove_queue(const QString& name) {
    return run_tool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

QString CupsServer::stop_queue(const QString& name) {
    return run_tool(QStringLiteral("cupsdisable"), {name});
}

QString CupsServer::reject_jobs(const QString& name) {
    return run_tool(QStringLiteral("cupsreject"), {name});
}

// Takes the first field of each line of lpstat -o output, which is the job id. For example, a line
// "switched_off-7 root 1024 ..." gives "switched_off-7". If the tool fails, the list is empty.
QStringList CupsServer::pending_jobs(const QString& queue) {
    QString out;
    if (!run_tool(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}, &out).isEmpty())
        return {};
    QStringList jobs;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        jobs << line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    return jobs;
}

QString CupsServer::error_log() const {
    // The log is read again on each call, so it shows everything written so far.
    QFile f(dir_.path() + QStringLiteral("/log/error_log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// ---- the listening printer ----------------------------------------------

RawPrinterListener::RawPrinterListener() {
    // Any failure in this setup leaves port_ at 0 and starts no thread, and the tests check for
    // that 0.
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return;
    const int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 8) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        return;
    }
    port_ = ntohs(addr.sin_port);
    // The thread starts last, only once the listening socket and the wake pipe are both ready.
    thread_ = std::thread([this] { run(); });
}

RawPrinterListener::~RawPrinterListener() {
    // stop() joins the thread before the pipe it polls is closed.
    stop();
    for (int& fd : wake_)
        if (fd >= 0) ::close(fd), fd = -1;
}

// One byte on the pipe wakes the thread from either of its polls. The listening socket is closed
// only after the join, and a second call finds nothing left to do.
void RawPrinterListener::stop() {
    if (thread_.joinable()) {
        const char c = 'x';
        [[maybe_unused]] const auto n = ::write(wake_[1], &c, 1);
        thread_.join();
    }
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
    }
}

void RawPrinterListener::run() {
    // Checks the pipe without waiting or reading. The byte stays in the pipe, so every later check
    // also sees it.
    const auto woken = [this] {
        pollfd w{wake_[0], POLLIN, 0};
        return ::poll(&w, 1, 0) > 0;
    };
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A wake-up takes priority over a connection that is waiting to be accepted.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) continue;
        {
            std::lock_guard lock(m_);
            ++connections_;
        }
        QByteArray data;
        bool finished = false;
        // Reads until the peer closes (recv returns 0) or a read fails. EINTR and EAGAIN are
        // retried.
        while (!finished) {
            pollfd c[2] = {{conn, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(c, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // When woken mid-connection, the partial data is thrown away and never queued.
            if (c[1].revents) break;
            char buffer[16384];
            const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
            if (n > 0)
                data.append(buffer, n);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                finished = true;
        }
        ::close(conn);
        // finished is set both on a clean close and on a read error, so in either case what
        // arrived is queued. A wake-up alone is not.
        if (finished) {
            std::lock_guard lock(m_);
            jobs_.push_back(data);
            cv_.notify_all();
        }
        if (woken()) return;
    }
}

std::optional<QByteArray> RawPrinterListener::next_job(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_);
    // Waits until a job is queued or the timeout passes, then hands back the oldest job first.
    if (!cv_.wait_for(lock, timeout, [this] { return !jobs_.empty(); })) return std::nullopt;
    QByteArray job = jobs_.front();
    jobs_.pop_front();
    return job;
}

int RawPrinterListener::connections() const {
    std::lock_guard lock(m_);
    return connections_;
}

// Binds to port 0, reads the chosen port, then closes, so nothing listens there afterwards.
// Returns 0 if any step fails.
quint16 unused_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

#endif

}  // namespace testsupport
