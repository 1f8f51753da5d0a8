#pragma once

// A private print server for tests: cupsd started in the foreground with its
// own folders and a local socket in a temporary folder (so it never meets a
// system print server), raw queues that send their jobs to a port on
// 127.0.0.1, and a listener on such a port that plays the receipt printer.
// Everything started here is stopped again by its own process id.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace testsupport {

class CupsServer {
public:
    CupsServer();  // starts cupsd and waits until it answers; see ready()
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    bool ready() const { return ready_; }
    QString why_not_ready() const { return why_not_; }

    // The server's local socket: for platform::set_print_server_for_tests and
    // for the "-h" option of the CUPS command-line tools.
    QString server() const { return socket_path_; }

    // Each returns an empty text on success, else what went wrong.
    // A raw queue (no driver) whose jobs go to 127.0.0.1:port.
    QString add_raw_queue(const QString& name, quint16 port);
    QString remove_queue(const QString& name);
    QString stop_queue(const QString& name);   // cupsdisable: jobs wait
    QString reject_jobs(const QString& name);  // cupsreject: new jobs are refused
    // Runs a CUPS tool against this server ("-h" added first); its output in `out`.
    QString run_tool(const QString& program, const QStringList& args, QString* out = nullptr);

    // Names of the jobs not yet completed on `queue` ("lpstat -o").
    QStringList pending_jobs(const QString& queue);
    QString error_log() const;

private:
    QTemporaryDir dir_;
    QProcess cupsd_;
    QString socket_path_;
    bool ready_ = false;
    QString why_not_;
};

// A stand-in for a network receipt printer (the raw TCP kind): accepts
// connections on 127.0.0.1 and keeps everything each one sent.
class RawPrinterListener {
public:
    RawPrinterListener();  // listens on a free port; see port()
    ~RawPrinterListener();
    RawPrinterListener(const RawPrinterListener&) = delete;
    RawPrinterListener& operator=(const RawPrinterListener&) = delete;

    quint16 port() const { return port_; }  // 0 when it could not listen

    // What the next connection sent, once it has closed; absent on timeout.
    std::optional<QByteArray> next_job(std::chrono::milliseconds timeout);
    // Number of connections accepted so far.
    int connections() const;
    // Stops listening: later connections to the port are refused.
    void stop();

private:
    void run();

    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    std::thread thread_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<QByteArray> jobs_;
    int connections_ = 0;
};

// A port on 127.0.0.1 where nothing listens (taken from the system and let go).
quint16 unused_loopback_port();

// Points the spooler at `server` for the life of the object.
class ScopedPrintServer {
public:
    explicit ScopedPrintServer(const QString& server);
    ~ScopedPrintServer();
    ScopedPrintServer(const ScopedPrintServer&) = delete;
    ScopedPrintServer& operator=(const ScopedPrintServer&) = delete;

private:
    QString previous_;
};

}  // namespace testsupport
