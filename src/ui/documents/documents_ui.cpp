/*
 * Connects the documents module's printing to the screens. install_hooks registers the shift
 * report printer, the debt pictures, and print_table as the table printer. print_table copies a
 * TableReport into a TableDocument, renders it to HTML and prints it on A4 through the default
 * report printer.
 */
#include "ui/documents/documents_ui.h"

#include "modules/documents/documents.h"
#include "modules/printing/printers.h"
#include "ui/debts/a4_print.h"
#include "ui/shifts/shift_ui.h"

#include <exception>

namespace documents_ui {
namespace {

// Returns empty when no report printer is registered or the registry cannot be read.
QString report_printer() {
    try {
        if (const auto p = printers::get_default_printer(printers::ROLE_REPORT.toString()))
            return p->printer_name;
    } catch (const std::exception&) {
        // No registry to read: the print dialog asks.
    }
    return {};
}

}  // namespace

ui::PrintOutcome print_table(const ui::TableReport& report, QWidget* parent) {
    documents::TableDocument doc;
    doc.headers = report.headers;
    doc.rows = report.rows;
    doc.title = report.title;
    doc.note = report.note;
    doc.store.name = report.store_name;
    doc.store.address = report.store_address;
    doc.store.phone = report.store_phone;
    doc.rtl = report.rtl;
    QString html;
    try {
        html = documents::build_table_report_html(doc);
    } catch (const std::exception& e) {
        // A rendering failure is returned as a failed outcome carrying the exception's message,
        // and nothing is printed.
        return {false, QString::fromUtf8(e.what())};
    }
    return debts_ui::print_report_a4(html, report_printer(), report.title, parent, report.rtl);
}

void install_hooks() {
    shift_ui::set_report_printer(&documents::print_shift_report);
    documents::install_debt_pictures();
    ui::set_table_printer(&print_table);
}

}  // namespace documents_ui
