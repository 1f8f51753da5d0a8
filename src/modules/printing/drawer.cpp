/*
 * Decides when and on which printer the cash drawer pulses. open_for_sale pulses after a sale,
 * open_manually pulses behind a role check and writes an audit entry, and test pulses for the
 * settings screen. Each call reads the settings afresh through get_settings and sends the pulse
 * with printing::open_cash_drawer. Any exception becomes a (false, message) result, so callers
 * never see a throw. The role check compares the session's role_level with the level
 * _required_level works out from the `drawer_manual_min_role` setting.
 */
#include "modules/printing/drawer.h"

#include "core/session/roles.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/audit/audit.h"
#include "modules/printing/print_output.h"
#include "modules/printing/printers.h"

#include <algorithm>

namespace drawer {
namespace {

// The largest level in ROLES, used as the bar for a setting that names no known role; 0 if ROLES
// is empty.
int highest_level() {
    int top = 0;
    for (const RoleLevel& r : ROLES) top = std::max(top, r.level);
    return top;
}

// The pulse with no role check and no audit entry, shared by open_for_sale and test.
printing::PrintResult pulse(const AppSettings& settings) {
    return printing::open_cash_drawer(drawer_printer_name(), settings.drawer_pin);
}

// The description is the trimmed reason, or DEFAULT_REASON when it is blank. On failure the
// spooler's error is appended, so "  count check " becomes "count check — failed: " followed by
// the error.
void log_manual_open(const QString& reason, const QString& printer,
                     const printing::PrintResult& r) {
    QString text = reason.trimmed();
    if (text.isEmpty()) text = DEFAULT_REASON.toString();
    if (!r.ok) text += QStringLiteral(" — failed: ") + r.error;
    audit::log_action({.action = QStringLiteral("drawer_open"),
                       .table_name = QStringLiteral("printers"),
                       .description = text,
                       .new_values = {{QStringLiteral("printer"), printer},
                                      {QStringLiteral("opened"), r.ok},
                                      {QStringLiteral("error"), r.error}},
                       .severity = QString::fromLatin1(audit::SEVERITY_WARNING)});
}

}  // namespace

int _required_level(const QString& min_role) {
    // Trimmed and lowercased before the lookup, so " Manager " is matched as "manager".
    const QString role = min_role.trimmed().toLower();
    // 0 sets no bar beyond being signed in, which open_manually checks on its own.
    if (role.isEmpty()) return 0;
    // A value that names no role must not open the drawer to everyone.
    return is_known_role(role) ? role_level(role) : highest_level();
}

QString drawer_printer_name() {
    const SettingsPtr settings = get_settings();
    // A name made only of blanks counts as unset and falls through to the next source.
    const QString own = settings->drawer_printer.trimmed();
    if (!own.isEmpty()) return own;
    try {
        const QString receipt = printers::get_receipt_printer_name().trimmed();
        if (!receipt.isEmpty()) return receipt;
    } catch (...) {
        // The registry cannot be read: the single printer setting still can.
    }
    return settings->printer_name.trimmed();
}

bool sale_took_cash(const Sale& sale) {
    return std::any_of(sale.payments.begin(), sale.payments.end(),
                       [](const PaymentLine& p) { return p.method == QLatin1String(CASH_METHOD); });
}

bool sale_took_cash(const QVariantList& payments) {
    // A map without "method" gives an empty string, which never counts as cash.
    return std::any_of(payments.begin(), payments.end(), [](const QVariant& p) {
        return p.toMap().value(QStringLiteral("method")).toString() == QLatin1String(CASH_METHOD);
    });
}

printing::PrintResult open_for_sale(const Sale& sale) {
    try {
        const SettingsPtr settings = get_settings();
        // (false, "") means the drawer was not meant to open, which a caller can tell from a
        // failure by its empty error.
        if (!settings->drawer_open_on_cash || !sale_took_cash(sale)) return {false, QString()};
        return pulse(*settings);
    } catch (const std::exception& e) {
        return {false, QString::fromStdString(e.what())};
    } catch (...) {
        return {false, QStringLiteral("unexpected failure while opening the drawer")};
    }
}

printing::PrintResult open_manually(const QString& reason) {
    try {
        const SettingsPtr settings = get_settings();
        const int required = _required_level(settings->drawer_manual_min_role);
        const Session& s = session();
        if (!s.is_logged_in() || s.role_level < required)
            return {false, QString::fromLatin1(ROLE_DENIED)};
        // The name is fetched here rather than through pulse() so that the same name goes into the
        // audit entry.
        const QString printer = drawer_printer_name();
        const printing::PrintResult r = printing::open_cash_drawer(printer, settings->drawer_pin);
        // The entry is written after the pulse so it can record whether the drawer opened and the
        // spooler's error.
        log_manual_open(reason, printer, r);
        return r;
    } catch (const std::exception& e) {
        return {false, QString::fromStdString(e.what())};
    } catch (...) {
        return {false, QStringLiteral("unexpected failure while opening the drawer")};
    }
}

// Ignores `drawer_open_on_cash` and the payments, and does no role check and writes no audit
// entry.
printing::PrintResult test() {
    try {
        return pulse(*get_settings());
    } catch (const std::exception& e) {
        return {false, QString::fromStdString(e.what())};
    } catch (...) {
        return {false, QStringLiteral("unexpected failure while opening the drawer")};
    }
}

}  // namespace drawer
