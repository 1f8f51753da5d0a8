/*
 * Builds raw ESC/POS jobs and hands them to the platform spooler through send, which turns any
 * exception into a failed result together with a SpoolFailure kind. The receipt and text paths
 * keep one shared last_failure, which each success clears and each recorded failure overwrites;
 * printer_failure_text reads it, so it only describes the latest of those calls. print_routes
 * keeps a map of unreachable printers for the length of one call, so each such printer costs a
 * single spooler wait. Every public entry catches exceptions, and print_receipt writes the
 * receipt's text to disk whether or not it printed.
 */
#include "modules/printing/print_output.h"

#include "core/clock.h"
#include "core/config.h"
#include "core/i18n/i18n.h"
#include "platform/spooler.h"
#include "utils/printing/escpos.h"
#include "utils/printing/ticket_image.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <algorithm>

namespace printing {
namespace {

using platform::SpoolFailure;

// One value shared by every call in this file; route tickets, pictures and drawer pulses never
// change it.
PrintFailure last_failure;

// A sale number longer than this is cut in the receipt's file name, which
// must stay within what file systems accept.
constexpr int kMaxNumberInFileName = 150;

// Keeps the spooler's failure kind next to the result, so callers can pick a failure code and
// decide whether to try the printer again.
struct Sent {
    PrintResult result;
    SpoolFailure failure = SpoolFailure::none;
};

// A thrown exception is reported as write_failed, which printer_unreachable treats as worth
// another try.
Sent send(const QString& printer_name, const QByteArray& bytes, const QString& title) {
    try {
        const platform::SpoolResult r = platform::send_raw(printer_name, bytes, title);
        return {{r.ok, r.error}, r.failure};
    } catch (const std::exception& e) {
        return {{false, QString::fromStdString(e.what())}, SpoolFailure::write_failed};
    } catch (...) {
        return {{false, QStringLiteral("unexpected failure while printing")},
                SpoolFailure::write_failed};
    }
}

// A printer that did not take one job will not take the next one in the same
// breath either: it is missing, switched off, refused to us, or the spooler
// is gone. Trying again would only make the till wait a second time.
bool printer_unreachable(SpoolFailure f) {
    switch (f) {
        case SpoolFailure::no_printer:
        case SpoolFailure::no_spooler:
        case SpoolFailure::not_found:
        case SpoolFailure::offline:
        case SpoolFailure::access_denied:
        case SpoolFailure::timeout:
            return true;
        case SpoolFailure::none:
        // These two count as reachable, so the text fallback and later routes still try the
        // printer.
        case SpoolFailure::write_failed:
            return false;
    }
    return false;
}

// no_printer and no_spooler are answered without asking the spooler; every other kind goes to
// diagnose_printer, which reads the spooler's printer list.
QString failure_code(const QString& printer_name, SpoolFailure f) {
    if (f == SpoolFailure::no_printer) return QString::fromLatin1(NO_PRINTER);
    // No print service to ask: its list would be empty, and the name is trusted.
    if (f == SpoolFailure::no_spooler) return QString::fromLatin1(REFUSED);
    return diagnose_printer(printer_name);
}

// Initialize resets the printer before the picture; the receipt feeds paper before the cut,
// whereas route tickets cut straight away.
QByteArray image_job(const raster::MonoImage& dots) {
    return escpos::initialize() + escpos::raster_image(dots) + escpos::feed_and_cut();
}

QByteArray text_job(const QString& text) {
    // Alignment and font are set once and hold for every line that follows.
    QByteArray job = escpos::align(escpos::Align::right) + escpos::select_font(0);
    for (QString line : text.split(u'\n')) {
        // A trailing carriage return is dropped, so text with Windows line ends sends no stray
        // control byte.
        if (line.endsWith(u'\r')) line.chop(1);
        job += escpos::text(line, escpos::TextEncoding::cp1256) + escpos::line_feed();
    }
    return job + escpos::feed_and_cut();
}

void append_log(const QString& line) {
    const QString dir = config::paths().logs_dir;
    // With no logs folder, or none that can be created or opened, the line is dropped silently;
    // the file closes when f leaves scope.
    if (dir.isEmpty() || !QDir().mkpath(dir)) return;
    QFile f(QDir(dir).filePath(QString::fromLatin1(PRINTING_LOG)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write((line + u'\n').toUtf8());
}

void clear_failure() { last_failure = {}; }

bool send_text(const QString& text, const QString& printer_name) {
    const Sent s = send(printer_name, text_job(text), QStringLiteral("Davo text"));
    // A success clears last_failure, so a text fallback that prints hides the failure recorded for
    // the picture.
    if (s.result.ok) {
        clear_failure();
        return true;
    }
    _record_failure(failure_code(printer_name, s.failure), s.result.error);
    return false;
}

void save_receipt_text(const QString& sale_number, const QString& text) {
    const QString dir = config::paths().receipts_dir;
    if (dir.isEmpty() || !QDir().mkpath(dir)) return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an
    // interrupted write leaves no half receipt; an earlier file for the same number is replaced.
    QSaveFile f(receipt_file_path(sale_number));
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(text.toUtf8());
    f.commit();
}

RoutePrint print_route(const Sale& sale, const printer_rules::Route& route,
                       const receipt::StoreInfo& store, QHash<QString, PrintResult>& unreachable) {
    RoutePrint out{route_label(route), false, QString()};
    const QString& printer = route.printer_name();
    // Checked before drawing, so a printer already found unreachable costs neither a render nor a
    // spooler wait.
    if (const auto gone = unreachable.constFind(printer); gone != unreachable.constEnd()) {
        out.error = gone->error;
        return out;
    }
    const receipt::RenderResult ticket =
        receipt::render_rule_ticket(sale, route.lines, route.rule.ticket(), store);
    if (!ticket.ok()) {
        out.error = TICKET_NOT_PREPARED.toString() + ticket.error;
        return out;
    }
    const QByteArray job = escpos::initialize() + escpos::raster_image(ticket.dots) + escpos::cut();
    // A route asking for 0 copies prints 1, and one asking for more than MAX_COPIES prints
    // MAX_COPIES.
    const int copies = std::clamp(route.copies(), 1, printer_rules::MAX_COPIES);
    Sent s;
    // Stops at the first failed copy; s holds the last attempt, and since there is at least one
    // copy it is always set.
    for (int i = 0; i < copies; ++i) {
        s = send(printer, job, QStringLiteral("Davo ticket ") + sale.sale_number);
        if (!s.result.ok) break;
    }
    out.ok = s.result.ok;
    out.error = s.result.error;
    if (!out.ok) {
        // Logged with append_log rather than _record_failure, which is why route failures leave
        // last_failure unchanged.
        append_log(_log_line(clock_::now_utc().toLocalTime(), failure_code(printer, s.failure),
                             out.label + QStringLiteral(": ") + out.error));
        // Only the unreachable kinds are remembered; after write_failed the next route on the same
        // printer still tries.
        if (printer_unreachable(s.failure)) unreachable.insert(printer, s.result);
    }
    return out;
}

}  // namespace

QString route_label(const printer_rules::Route& route) {
    // A label of blanks counts as none.
    const QString rule = route.rule.label.trimmed();
    if (!rule.isEmpty()) return rule;
    const QString printer = route.rule.printer_label.trimmed();
    if (!printer.isEmpty()) return printer;
    return DEFAULT_ROUTE_LABEL.toString();
}

ReceiptPrint print_receipt(const Sale& sale, const receipt::StoreInfo& store, const QString& footer,
                           const QString& printer_name, bool copy) {
    ReceiptPrint out;
    QString saved;
    try {
        // saved stays unmarked for the file on disk; only out.text carries the copy mark.
        saved = receipt::build_receipt_text(sale, store, footer);
        out.text = copy ? receipt::mark_as_copy(saved) : saved;
        // Without a printer the text is still built and, further down, saved.
        if (printer_name.trimmed().isEmpty()) {
            _record_failure(QString::fromLatin1(NO_PRINTER), QString());
        } else {
            // Stays true when the picture cannot be drawn, so the text is sent in its place.
            bool try_text = true;
            const receipt::RenderResult r =
                receipt::render_receipt_image(sale, store, footer, copy);
            if (r.ok()) {
                const Sent s = send(printer_name, image_job(r.dots),
                                    QStringLiteral("Davo receipt ") + sale.sale_number);
                if (s.result.ok) {
                    out.printed = true;
                    clear_failure();
                } else {
                    _record_failure(failure_code(printer_name, s.failure), s.result.error);
                    // An unreachable printer skips the text attempt, so an offline printer costs
                    // one spooler wait, not two.
                    try_text = !printer_unreachable(s.failure);
                }
            } else if (!r.unavailable) {
                _record_failure(QString::fromLatin1(UNKNOWN), QStringLiteral("render: ") + r.error);
            }
            if (!out.printed && try_text) out.printed = send_text(out.text, printer_name);
        }
    } catch (const std::exception& e) {
        out.printed = false;
        _record_failure(QString::fromLatin1(UNKNOWN), QString::fromStdString(e.what()));
    } catch (...) {
        out.printed = false;
        _record_failure(QString::fromLatin1(UNKNOWN), QStringLiteral("unexpected failure"));
    }
    // Outside the first try, so the text is saved even after an exception; it is empty if
    // build_receipt_text threw.
    try {
        save_receipt_text(sale.sale_number, saved);
    } catch (...) {
        // A copy that cannot be kept never spoils the print.
    }
    return out;
}

bool print_text(const QString& text, const QString& printer_name) {
    try {
        // Same rule as print_receipt: a blank name records NO_PRINTER and nothing is sent.
        if (printer_name.trimmed().isEmpty()) {
            _record_failure(QString::fromLatin1(NO_PRINTER), QString());
            return false;
        }
        return send_text(text, printer_name);
    } catch (const std::exception& e) {
        _record_failure(QString::fromLatin1(UNKNOWN), QString::fromStdString(e.what()));
    } catch (...) {
        _record_failure(QString::fromLatin1(UNKNOWN), QStringLiteral("unexpected failure"));
    }
    return false;
}

QList<RoutePrint> print_routes(const Sale& sale, const QList<printer_rules::Route>& routes,
                               const receipt::StoreInfo& store) {
    QList<RoutePrint> out;
    // Lives only for this call, so the next call tries every printer again.
    QHash<QString, PrintResult> unreachable;
    for (const printer_rules::Route& route : routes) {
        // Each route is caught on its own, so one route's exception still lets the later routes
        // print and keeps one answer per route, in order.
        try {
            out.append(print_route(sale, route, store, unreachable));
        } catch (const std::exception& e) {
            out.append({route_label(route), false, QString::fromStdString(e.what())});
        } catch (...) {
            out.append({route_label(route), false, QStringLiteral("unexpected failure")});
        }
    }
    return out;
}

// Neither this nor open_cash_drawer records a failure or writes to the log; the error comes back
// only in the result.
PrintResult print_image_thermal(const QImage& image, const QString& printer_name) {
    try {
        if (printer_name.trimmed().isEmpty()) return {false, NO_RECEIPT_PRINTER.toString()};
        if (image.isNull()) return {false, QStringLiteral("there is no picture to print")};
        const QByteArray job = escpos::initialize() + escpos::raster_image(image) + escpos::cut();
        return send(printer_name, job, QStringLiteral("Davo document")).result;
    } catch (const std::exception& e) {
        return {false, QString::fromStdString(e.what())};
    } catch (...) {
        return {false, QStringLiteral("unexpected failure while printing")};
    }
}

PrintResult open_cash_drawer(const QString& printer_name, int pin) {
    try {
        if (printer_name.trimmed().isEmpty())
            return {false, QString::fromLatin1(NO_DRAWER_PRINTER)};
        return send(printer_name, escpos::drawer_pulse(pin), QStringLiteral("Davo drawer")).result;
    } catch (...) {
        return {false, QStringLiteral("unexpected failure while opening the drawer")};
    }
}

PrintFailure last_print_failure() { return last_failure; }

// An exception yields an empty list, which diagnose_printer reads as "cannot tell" and answers
// with REFUSED.
QStringList system_printers() {
    try {
        return platform::list_printers();
    } catch (...) {
        return {};
    }
}

QString diagnose_printer(const QString& printer_name) {
    if (printer_name.trimmed().isEmpty()) return QString::fromLatin1(NO_PRINTER);
    const QStringList known = system_printers();
    // The match is exact and case-sensitive: with the list ["Kitchen"], the name "kitchen" gives
    // NOT_FOUND, while an empty list gives REFUSED.
    if (!known.isEmpty() && !known.contains(printer_name)) return QString::fromLatin1(NOT_FOUND);
    return QString::fromLatin1(REFUSED);
}

QString printer_failure_text(const QString& printer_name) {
    // With no failure recorded the code is empty, so the unknown sentence is chosen.
    const QString code = last_failure.code.value_or(QString());
    if (code == QLatin1String(NO_PRINTER)) return tr(QStringLiteral("printer.err_no_printer"));
    if (code == QLatin1String(ESCPOS_MISSING)) return tr(QStringLiteral("printer.err_escpos"));
    if (code == QLatin1String(NOT_FOUND))
        return tr(QStringLiteral("printer.err_not_found"),
                  {{QStringLiteral("name"), printer_name}});
    const QString sentence =
        code == QLatin1String(REFUSED)
            ? tr(QStringLiteral("printer.err_refused"), {{QStringLiteral("name"), printer_name}})
            : tr(QStringLiteral("printer.err_unknown"));
    // Any detail is wrapped around the sentence through the "printer.err_detail" template.
    if (last_failure.detail.isEmpty()) return sentence;
    return tr(
        QStringLiteral("printer.err_detail"),
        {{QStringLiteral("reason"), sentence}, {QStringLiteral("detail"), last_failure.detail}});
}

QString receipt_file_name(const QString& sale_number) {
    QString safe;
    // Works on code points, so a character outside the BMP becomes one "_". For example "A-17/ب"
    // becomes "A_17__", giving "receipt_A_17__.txt". Different numbers can therefore map to the
    // same name.
    for (const char32_t ch : sale_number.toUcs4()) {
        // Checked before each append, so the number part never exceeds kMaxNumberInFileName
        // characters.
        if (safe.size() >= kMaxNumberInFileName) break;
        const bool plain = (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z') ||
                           (ch >= U'0' && ch <= U'9') || ch == U'_';
        safe += plain ? QChar(static_cast<char16_t>(ch)) : QChar(u'_');
    }
    return QStringLiteral("receipt_") + safe + QStringLiteral(".txt");
}

QString receipt_file_path(const QString& sale_number) {
    return QDir(config::paths().receipts_dir).filePath(receipt_file_name(sale_number));
}

// The SpoolFailure kind is dropped; only ok and the spooler's error come back.
PrintResult _send_job(const QString& printer_name, const QByteArray& bytes, const QString& title) {
    return send(printer_name, bytes, title).result;
}

void _record_failure(const QString& code, const QString& detail) {
    // The state is set before logging, so a failed log cannot leave last_failure stale.
    last_failure = {code, detail};
    _log_failure(code, detail);
}

void _log_failure(const QString& code, const QString& detail) {
    try {
        append_log(_log_line(clock_::now_utc().toLocalTime(), code, detail));
    } catch (...) {
        // The log is a help, never a reason to fail.
    }
}

QString _log_line(const QDateTime& local, const QString& code, const QString& detail) {
    QString one_line = detail;
    // Line breaks in the detail become blanks, so each failure takes exactly one log line:
    // "paper\nout" is written as "paper out".
    one_line.replace(u'\r', u' ').replace(u'\n', u' ');
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ") + code +
           QStringLiteral("  ") + one_line;
}

}  // namespace printing
