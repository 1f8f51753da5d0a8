#pragma once

// Printed documents other than receipts: the end-of-shift report sent to a
// receipt printer, a debt's statement and a list of debts as 72 mm thermal
// pictures, and any table as an A4 HTML document.
//
//   const printing::PrintResult r = documents::print_shift_report(z, store, printer);
//   const receipt::RenderResult pic = documents::build_debt_statement_image(debt, pays, store);
//   const QString html = documents::build_table_report_html(table);
//
// Every text from the shop's data is escaped in the HTML, so a name or a cell
// can never become markup. Nothing here throws for missing data: an absent
// text prints as "—" where the document has a place for it.

#include "modules/debts/debts.h"
#include "modules/printing/print_result.h"
#include "modules/shifts/z_report.h"
#include "utils/printing/receipt_canvas.h"
#include "utils/printing/receipt_image.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace documents {

// Draws the Z report and sends it, then the cut, to the receipt printer.
// Never throws; on failure (no printer name, a picture that cannot be drawn,
// a printer that refuses) the caller saves the picture instead.
printing::PrintResult print_shift_report(const shifts::ZReport& report,
                                         const receipt::StoreInfo& store,
                                         const QString& printer_name);

// `printed_at` is the print time as shown ("dd/MM/yyyy  HH:mm"); empty: now.
receipt::RenderResult build_debt_statement_image(const debts::Debt& debt,
                                                 const QList<debts::DebtPayment>& payments,
                                                 const receipt::StoreInfo& store,
                                                 const QString& printed_at = QString());
receipt::RenderResult build_debts_report_image(const QList<debts::Debt>& debts,
                                               const std::optional<debts::DebtSummary>& summary,
                                               const QString& filter_note,
                                               const receipt::StoreInfo& store,
                                               const QString& printed_at = QString());

// A table as the A4 printout shows it.
struct TableDocument {
    QStringList headers;
    QList<QStringList> rows;
    QString title;
    QString subtitle;
    QString note;  // the active filter, or empty
    receipt::StoreInfo store;
    bool rtl = true;
    QString printed_at;  // empty: now
};

// The head (store, title, subtitle), the print time and the number of rows,
// the note, and the table; without rows, one row "لا توجد سجلات" across
// every column. Left to right, the labels are English.
QString build_table_report_html(const TableDocument& table);

// The thermal forms of the debt documents go to the debts printing.
void install_debt_pictures();

}  // namespace documents
