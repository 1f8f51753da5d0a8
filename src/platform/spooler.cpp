#include "platform/spooler.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {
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
    return QStringLiteral("unknown");
}

void set_print_server_for_tests(const QString& server) {
    std::lock_guard lock(server_mutex);
    server_override = server.trimmed();
}

QString print_server_for_tests() {
    std::lock_guard lock(server_mutex);
    return server_override;
}

namespace detail {

QStringList parse_printer_listing(const QByteArray& output) {
    QString text;
    const bool utf16 = output.startsWith("\xFF\xFE") ||
                       (output.size() >= 2 && output.at(0) != '\0' && output.at(1) == '\0');
    if (utf16) {
        QStringDecoder decode(QStringDecoder::Utf16LE);
        text = decode(output);
    } else {
        QStringDecoder decode(QStringDecoder::Utf8);
        text = decode(output);
        if (decode.hasError()) text = QString::fromLocal8Bit(output);
    }
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    QStringList names;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line == QLatin1String("Name")) continue;
        if (!names.contains(line)) names << line;
    }
    return names;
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
    if (!server.isEmpty()) args << QStringLiteral("-h") << server;
    args << QStringLiteral("-e");
#endif
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] {
        return static_cast<int>(std::max<qint64>(timeout.count() - clock.elapsed(), 1));
    };
    if (!process.waitForStarted(left())) return {};
    if (!process.waitForFinished(left())) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return detail::parse_printer_listing(process.readAllStandardOutput());
}

}  // namespace platform
