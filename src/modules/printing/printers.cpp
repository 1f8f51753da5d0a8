/*
 * Keeps the shop's printer registry in the printers table and answers which printers the operating
 * system offers. A process-wide PrinterSource, read and replaced under one mutex, is asked first
 * for system printer names, with the spooler's own list and the listing command as fallbacks.
 * Every registry write checks the manager role and validates names before opening a transaction,
 * so clearing other defaults and writing the row land together. The test page is drawn as a
 * picture and sent as an ESC/POS job, falling back to printer text when drawing is unavailable.
 */
#include "modules/printing/printers.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "modules/printing/print_output.h"
#include "platform/spooler.h"
#include "utils/printing/escpos.h"

#include <mutex>

namespace printers {
namespace {

const QString kMsgNoLabel = QStringLiteral("يرجى إدخال اسم وصفي للطابعة");
const QString kMsgNoPrinterName = QStringLiteral("يرجى اختيار الطابعة من القائمة");
// The registry is kept from the settings screen, which managers open.
const QString kManager = QStringLiteral("manager");

// The setter and current_source both take this lock, so a listing never reads system_source while
// it is being replaced.
std::mutex source_mutex;
PrinterSource system_source;

PrinterSource current_source() {
    std::lock_guard lock(source_mutex);
    // Returns a copy, so the source is later called outside the lock; a source that itself calls
    // set_system_printer_source cannot block on this non-recursive mutex.
    return system_source;
}

// The source's names, or absent when there is no source or it failed.
std::optional<QStringList> ask_source() {
    const PrinterSource source = current_source();
    if (!source) return std::nullopt;
    try {
        return source();
    } catch (...) {
        return std::nullopt;
    }
}

// Linear search over ROLES; null for an unknown role, which role_icon and role_label turn into
// their fallbacks.
const RoleInfo* find_role(const QString& role) {
    for (const RoleInfo& r : ROLES)
        if (r.role == role) return &r;
    return nullptr;
}

void check_names(const QString& label, const QString& printer_name) {
    // Trimmed first, so a label of only spaces counts as blank; add_printer and update_printer
    // store trimmed text as well.
    if (label.trimmed().isEmpty()) throw AppError(kMsgNoLabel);
    if (printer_name.trimmed().isEmpty()) throw AppError(kMsgNoPrinterName);
}

QList<Printer> read_printers(db::Conn& c, const QString& sql, const QVariantList& params) {
    QList<Printer> out;
    for (const db::Row& r : c.query(sql, params)) out.append(Printer::from_row(r));
    return out;
}

}  // namespace

QString role_icon(const QString& role) {
    const RoleInfo* r = find_role(role);
    // For example role "scanner" gives "🔧" here, while role_label gives back "scanner" itself.
    return r ? r->icon.toString() : QStringLiteral("🔧");
}

QString role_label(const QString& role) {
    const RoleInfo* r = find_role(role);
    return r ? r->label.toString() : role;
}

Printer Printer::from_row(const db::Row& row) {
    Printer p;
    p.uuid = row.text(QStringLiteral("uuid"));
    p.label = row.text(QStringLiteral("label"));
    p.printer_name = row.text(QStringLiteral("printer_name"));
    // The second arguments match the struct's own defaults: role "other" and is_active true.
    p.role = row.text(QStringLiteral("role"), QStringLiteral("other"));
    p.is_default = row.flag(QStringLiteral("is_default"));
    p.auto_print = row.flag(QStringLiteral("auto_print"));
    p.is_active = row.flag(QStringLiteral("is_active"), true);
    p.sort_order = static_cast<int>(row.integer(QStringLiteral("sort_order")));
    return p;
}

// ---- the printers the system knows ---------------------------------------

void set_system_printer_source(PrinterSource source) {
    std::lock_guard lock(source_mutex);
    system_source = std::move(source);
}

QStringList list_system_printers() {
    // A source that answers with zero names is passed over here, unlike list_available_printers,
    // which returns an empty answer as it is.
    if (const auto names = ask_source(); names && !names->isEmpty()) return *names;
    if (QStringList names = platform::list_printers(); !names.isEmpty()) return names;
    return platform::list_printers_by_command();
}

QStringList list_available_printers() {
    // The listing command runs only when the source is absent or threw, not when it answered with
    // an empty list.
    if (const auto names = ask_source()) return *names;
    return platform::list_printers_by_command();
}

// ---- the registry --------------------------------------------------------

QList<Printer> list_printers(const QString& role, bool active_only) {
    db::Conn c = db::get_connection();
    // Both leading placeholders take role, so a role equal to '' passes every row; active_only
    // binds 0 to switch off the active test; rowid last keeps ties in insertion order.
    return read_printers(c,
                         QStringLiteral("SELECT * FROM printers"
                                        " WHERE (? = '' OR role = ?) AND (? = 0 OR is_active = 1)"
                                        " ORDER BY sort_order, label, rowid"),
                         {role, role, active_only ? 1 : 0});
}

std::optional<Printer> get_printer(const QString& uuid) {
    db::Conn c = db::get_connection();
    const auto row = c.query_one(QStringLiteral("SELECT * FROM printers WHERE uuid = ?"), {uuid});
    if (!row) return std::nullopt;
    return Printer::from_row(*row);
}

std::optional<Printer> get_default_printer(const QString& role) {
    db::Conn c = db::get_connection();
    // The marked default first; without one, the first in listing order.
    const auto row =
        c.query_one(QStringLiteral("SELECT * FROM printers"
                                   " WHERE role = ? AND is_active = 1"
                                   " ORDER BY is_default DESC, sort_order, label, rowid"
                                   " LIMIT 1"),
                    {role});
    if (!row) return std::nullopt;
    return Printer::from_row(*row);
}

QString get_receipt_printer_name() {
    const auto p = get_default_printer(ROLE_RECEIPT.toString());
    // Empty QString when the receipt role has no active printer.
    return p ? p->printer_name : QString();
}

QList<Printer> get_kitchen_printers() { return list_printers(ROLE_KITCHEN.toString(), true); }

QString add_printer(const QString& label, const QString& printer_name, const QString& role,
                    bool is_default, bool auto_print) {
    session().require_role(kManager);
    check_names(label, printer_name);
    const QString uuid = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        const QString now = db::now_iso();
        // Clearing the role's flags before inserting, in the same transaction, leaves at most one
        // default for the role.
        if (is_default)
            c.exec(QStringLiteral("UPDATE printers SET is_default = 0 WHERE role = ?"), {role});
        // Counts inactive printers too, so the new one always sorts last: orders 1 and 4 give 5;
        // an empty table gives 1.
        const qint64 next =
            c.scalar(QStringLiteral("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM printers"))
                .toLongLong();
        c.exec(QStringLiteral("INSERT INTO printers (uuid, label, printer_name, role, is_default,"
                              " auto_print, is_active, sort_order, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"),
               {uuid, label.trimmed(), printer_name.trimmed(), role, is_default ? 1 : 0,
                auto_print ? 1 : 0, next, now, now});
    });
    return uuid;
}

void update_printer(const QString& uuid, const QString& label, const QString& printer_name,
                    const QString& role, bool is_default, bool auto_print) {
    session().require_role(kManager);
    check_names(label, printer_name);
    db::transaction([&](db::Conn& c) {
        // Returning from the lambda writes nothing, so an unknown uuid touches no other printer's
        // default flag.
        if (!c.query_one(QStringLiteral("SELECT 1 FROM printers WHERE uuid = ?"), {uuid})) return;
        const QString now = db::now_iso();
        // Flags are cleared within the role being written; when the role changes, the old role may
        // be left without a marked default, and get_default_printer then takes its first listed
        // printer.
        if (is_default)
            c.exec(
                QStringLiteral("UPDATE printers SET is_default = 0 WHERE role = ? AND uuid <> ?"),
                {role, uuid});
        c.exec(QStringLiteral("UPDATE printers SET label = ?, printer_name = ?, role = ?,"
                              " is_default = ?, auto_print = ?, updated_at = ? WHERE uuid = ?"),
               {label.trimmed(), printer_name.trimmed(), role, is_default ? 1 : 0,
                auto_print ? 1 : 0, now, uuid});
    });
}

void delete_printer(const QString& uuid) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        // An unknown uuid updates no row and raises nothing.
        c.exec(QStringLiteral("UPDATE printers SET is_active = 0, updated_at = ? WHERE uuid = ?"),
               {db::now_iso(), uuid});
    });
}

void set_default(const QString& uuid) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        const auto row =
            c.query_one(QStringLiteral("SELECT role FROM printers WHERE uuid = ?"), {uuid});
        if (!row) return;
        const QString now = db::now_iso();
        c.exec(QStringLiteral("UPDATE printers SET is_default = 0 WHERE role = ? AND uuid <> ?"),
               {row->text(0), uuid});
        c.exec(QStringLiteral("UPDATE printers SET is_default = 1, updated_at = ? WHERE uuid = ?"),
               {now, uuid});
    });
}

// ---- test page -----------------------------------------------------------

QStringList test_page_lines() {
    return {QStringLiteral("===== Davo Test ====="), QStringLiteral("الطابعة تعمل بشكل صحيح"),
            QStringLiteral("Printer OK"), QStringLiteral("=========================")};
}

receipt::RenderResult render_test_page() {
    receipt::ReceiptCanvas canvas;
    // Every line is centred on the canvas.
    for (const QString& line : test_page_lines()) canvas.center(line);
    return canvas.render();
}

printing::PrintResult test_print(const QString& printer_name) {
    try {
        // A blank name returns a failure result with the no-receipt-printer message instead of
        // sending anything.
        if (printer_name.trimmed().isEmpty())
            return {false, printing::NO_RECEIPT_PRINTER.toString()};
        const receipt::RenderResult page = render_test_page();
        // The job is always initialize, then the page body, then feed_and_cut.
        QByteArray job = escpos::initialize();
        // Three outcomes: a drawn page goes as a raster image; an unavailable renderer falls back
        // to printer text of the same lines; any other render failure returns its error and sends
        // nothing.
        if (page.ok()) {
            job += escpos::raster_image(page.dots);
        } else if (page.unavailable) {
            // No way to draw text here: the printer's own characters will do.
            job += escpos::align(escpos::Align::center);
            for (const QString& line : test_page_lines())
                job += escpos::text(line) + escpos::line_feed();
        } else {
            return {false, QStringLiteral("render: ") + page.error};
        }
        job += escpos::feed_and_cut();
        return printing::_send_job(printer_name, job, QStringLiteral("Davo test page"));
    } catch (const std::exception& e) {
        return {false, QString::fromStdString(e.what())};
    } catch (...) {
        return {false, QStringLiteral("unexpected failure")};
    }
}

}  // namespace printers
