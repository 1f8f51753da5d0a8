#pragma once

// The shop's printer registry: each registration gives a printer of the
// operating system's print spooler (by its exact name) a label of the shop's
// choosing and a role (receipt, kitchen, report, other). One printer per role
// may be the default. Rows are never deleted; a removed printer is inactive.
//
//   const QString uuid = printers::add_printer("الكاشير", "EPSON TM-T20", "receipt", true);
//   const QString name = printers::get_receipt_printer_name();   // "" when none
//
// add_printer throws AppError with the message the settings screen shows;
// database failures reach the caller as DbError. Listing the system's printers
// and the test page never throw.

#include "core/records.h"
#include "modules/printing/print_result.h"
#include "utils/printing/receipt_canvas.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

namespace db {
class Row;
}

namespace printers {

inline constexpr QStringView ROLE_RECEIPT = u"receipt";
inline constexpr QStringView ROLE_KITCHEN = u"kitchen";
inline constexpr QStringView ROLE_REPORT = u"report";
inline constexpr QStringView ROLE_OTHER = u"other";

struct RoleInfo {
    QStringView role;
    QStringView icon;
    QStringView label;
};

// The printer roles with the icon and label shown for each.
inline constexpr std::array<RoleInfo, 4> ROLES{{
    {u"receipt", u"🖨️", u"إيصالات"},
    {u"kitchen", u"🍽️", u"مطبخ"},
    {u"report", u"📄", u"تقارير"},
    {u"other", u"🔧", u"أخرى"},
}};

// "🔧" for a role outside ROLES.
QString role_icon(const QString& role);
// The role's own text for a role outside ROLES.
QString role_label(const QString& role);

struct Printer {
    QString uuid;
    QString label;
    QString printer_name;  // the spooler's name, exactly
    QString role = QStringLiteral("other");
    bool is_default = false;
    bool auto_print = false;
    bool is_active = true;
    int sort_order = 0;

    QString role_icon() const { return printers::role_icon(role); }
    QString role_label() const { return printers::role_label(role); }

    static Printer from_row(const db::Row& row);
};

// ---- the printers the system knows ---------------------------------------

// Where the user interface lists printers (Qt's print support, which this
// library does not link). The application sets it once at start-up; without
// it the listings below skip that source.
using PrinterSource = std::function<QStringList()>;
void set_system_printer_source(PrinterSource source);

// The first source that answers with at least one name: the source above, the
// spooler's own list, the system's listing command (5 s at most). Empty when
// none answers. Never throws.
QStringList list_system_printers();

// For the settings screen's printer choice: the source above; the listing
// command only when there is no such source or it fails. Never throws.
QStringList list_available_printers();

// ---- the registry --------------------------------------------------------

// Ordered by sort order, then label. An empty role lists every role.
QList<Printer> list_printers(const QString& role = QString(), bool active_only = true);
// Active or not.
std::optional<Printer> get_printer(const QString& uuid);
// The active printer of the role marked default; else the active printer of
// the role listed first; else absent.
std::optional<Printer> get_default_printer(const QString& role = QStringLiteral("receipt"));
// The spooler name of the default receipt printer, or "".
QString get_receipt_printer_name();
// The active kitchen printers, in listing order.
QList<Printer> get_kitchen_printers();

// Returns the new uuid. Throws AppError "يرجى إدخال اسم وصفي للطابعة" for a
// blank label and "يرجى اختيار الطابعة من القائمة" for a blank printer name.
// A new default takes the flag from every other printer of its role. The new
// printer is listed after every printer there is.
QString add_printer(const QString& label, const QString& printer_name,
                    const QString& role = QStringLiteral("other"), bool is_default = false,
                    bool auto_print = false);
// Rewrites a registration; same messages as add_printer. A printer that does
// not exist is left alone (and no other printer's flag is touched).
void update_printer(const QString& uuid, const QString& label, const QString& printer_name,
                    const QString& role, bool is_default = false, bool auto_print = false);
// Makes the printer inactive. Its row, default flag and routing rules stay.
void delete_printer(const QString& uuid);
// Makes an existing printer the only default of its role.
void set_default(const QString& uuid);

// ---- test page -----------------------------------------------------------

// The test page's four lines.
QStringList test_page_lines();
// The test page as the printer gets it: a picture, so its Arabic line prints
// joined and right to left whatever the printer's code page.
receipt::RenderResult render_test_page();
// Prints the test page and cuts. Without a way to draw text (no GUI
// application) the lines go as printer text instead. Never throws.
printing::PrintResult test_print(const QString& printer_name);

}  // namespace printers
