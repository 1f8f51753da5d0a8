#pragma once

// Everything that reaches a receipt or kitchen printer: the customer receipt
// (as a picture, with its plain text as the fallback), plain text, the tickets
// of the routing rules, document pictures and the cash drawer's pulse. Each
// job is raw ESC/POS handed to the print spooler by printer name.
//
// Nothing here throws. The receipt and text paths also remember why they last
// failed (one of five codes and a detail, see last_print_failure), append the
// failure to "printing.log" in the logs folder, and the screen that asked
// turns it into a sentence with printer_failure_text right after the call.
//
// A printer that is switched off or gone costs at most the spooler's time
// limit (a few seconds) per printer and call: the spooler withdraws a job it
// could not deliver in time.

#include "core/records.h"
#include "modules/printing/print_result.h"
#include "modules/printing/printer_rules.h"
#include "utils/printing/receipt_image.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace printing {

// Why a receipt or text job did not print.
inline constexpr char NO_PRINTER[] = "no_printer";          // no printer name was given
inline constexpr char ESCPOS_MISSING[] = "escpos_missing";  // no ESC/POS encoder (never here)
inline constexpr char NOT_FOUND[] = "not_found";  // the spooler lists printers, not this one
inline constexpr char REFUSED[] = "refused";      // known (or no list), but the job failed
inline constexpr char UNKNOWN[] = "unknown";      // the receipt picture could not be drawn

// The name of the printing log in the logs folder.
inline constexpr char PRINTING_LOG[] = "printing.log";
// A route's label when neither its rule nor its printer has one.
inline constexpr QStringView DEFAULT_ROUTE_LABEL = u"طابعة";
// Start of a route's error when its ticket could not be drawn.
inline constexpr QStringView TICKET_NOT_PREPARED = u"تعذّر تجهيز التذكرة: ";
// The error of print_image_thermal without a printer name.
inline constexpr QStringView NO_RECEIPT_PRINTER = u"لم يتم اختيار طابعة إيصالات";
// The error of open_cash_drawer without a printer name.
inline constexpr char NO_DRAWER_PRINTER[] = "no printer configured for the cash drawer";

struct ReceiptPrint {
    bool printed = false;
    QString text;  // the plain-text receipt, also when nothing printed
};

struct RoutePrint {
    QString label;
    bool ok = false;
    QString error;
};

struct PrintFailure {
    std::optional<QString> code;  // absent after a success
    QString detail;
};

// The customer receipt: drawn and sent as a picture, else as its plain text on
// the same printer. The text is always saved to the receipts folder
// (receipt_file_path). Records NO_PRINTER when `printer_name` is empty.
// A reprint (`copy`) prints with the copy mark (picture and text); the saved
// text stays the unmarked receipt.
ReceiptPrint print_receipt(const Sale& sale, const receipt::StoreInfo& store, const QString& footer,
                           const QString& printer_name, bool copy = false);

// Lines of text, right-aligned in font A, in the Windows Arabic code page.
bool print_text(const QString& text, const QString& printer_name);

// Each route's ticket, `copies` times on its printer, in route order; one
// answer per route. A printer that fails stops only its own copies. A printer
// found switched off or missing is not tried again in the same call: its later
// routes get the same error at once. Does not change last_print_failure.
QList<RoutePrint> print_routes(const Sale& sale, const QList<printer_rules::Route>& routes,
                               const receipt::StoreInfo& store);

// How a route is named in answers and failure reports: its rule's label, else
// its printer's label, else DEFAULT_ROUTE_LABEL.
QString route_label(const printer_rules::Route& route);

// A picture (document, statement) on a thermal printer, then the cut.
PrintResult print_image_thermal(const QImage& image, const QString& printer_name);

// The drawer pulse ESC p m 25 100 on the printer the drawer hangs on;
// m = 1 for pin 5, else 0.
PrintResult open_cash_drawer(const QString& printer_name, int pin = 2);

PrintFailure last_print_failure();

// The spooler's printer names; empty when it cannot be asked.
QStringList system_printers();

// Why printing on `printer_name` fails, as one of the five codes: NO_PRINTER
// for an empty name; NOT_FOUND when the spooler lists printers and this name
// is not exactly among them; otherwise REFUSED.
QString diagnose_printer(const QString& printer_name);

// A sentence in the user's language about the last failure (the printer's
// name filled in where the sentence has one).
QString printer_failure_text(const QString& printer_name = QString());

// Where print_receipt saves a receipt's text: the receipts folder, file
// "receipt_" + the sale number + ".txt", every character of the number outside
// A-Z, a-z, 0-9 and "_" written as "_" (so it always stays in that folder).
QString receipt_file_name(const QString& sale_number);
QString receipt_file_path(const QString& sale_number);

// ---- module internals, open to the registry and the tests -----------------

// Sends one raw job; a failure's error is the spooler's text.
PrintResult _send_job(const QString& printer_name, const QByteArray& bytes, const QString& title);
// Remembers a failure and appends it to the printing log.
void _record_failure(const QString& code, const QString& detail);
// Appends a failure to the printing log only; the last failure stays as it
// was (for work done away from the screen that asked).
void _log_failure(const QString& code, const QString& detail);
// The whole log line for a failure at local time `local` ("yyyy-MM-dd
// HH:mm:ss", two blanks, code, two blanks, detail on one line).
QString _log_line(const QDateTime& local, const QString& code, const QString& detail);

}  // namespace printing
