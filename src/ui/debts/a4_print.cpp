/*
 * Prints an HTML report on A4 paper through QPrinter. The output is chosen in this order: a PDF
 * file if one is set, then a named printer that Qt lists, then the system print dialog. The PDF
 * path is a process-wide static. PdfOutput sets it for its own lifetime and puts the earlier value
 * back when it is destroyed, and print_report_a4 reads it on every call. Failures and a cancelled
 * dialog come back as a PrintOutcome instead of being thrown.
 */
#include "ui/debts/a4_print.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QTextOption>

namespace debts_ui {
namespace {

// A function-local static returned by reference, so PdfOutput can write it and print_report_a4 can
// read the same string.
QString& pdf_path() {
    static QString path;
    return path;
}

}  // namespace

// Keeps the path that was in force before overwriting it, so nested PdfOutputs unwind in order: an
// inner one restores the outer one's file, not an empty path.
PdfOutput::PdfOutput(const QString& path) : previous_(pdf_path()) { pdf_path() = path; }
PdfOutput::~PdfOutput() { pdf_path() = previous_; }

ui::PrintOutcome print_report_a4(const QString& html, const QString& printer_name,
                                 const QString& title, QWidget* parent, bool rtl) {
    // QPrinter and QPrintDialog need a GUI application, so with no application or a plain
    // QCoreApplication it returns failure before creating either.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {false, QStringLiteral("لا يوجد تطبيق نشط")};
    try {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        printer.setDocName(title);
        if (!pdf_path().isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf_path());
        } else if (!printer_name.isEmpty() &&
                   QPrinterInfo::availablePrinterNames().contains(printer_name)) {
            printer.setPrinterName(printer_name);
        } else {
            QPrintDialog dialog(&printer, parent);
            dialog.setWindowTitle(title);
            if (dialog.exec() != QDialog::Accepted) return {false, QStringLiteral("cancelled")};
        }
        QTextDocument doc;
        QTextOption option = doc.defaultTextOption();
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        doc.setDefaultTextOption(option);
        doc.setHtml(html);
        // Sizes the document's pages in points from the printer's printable area, so each laid-out
        // page fits inside the 15 mm margins.
        doc.setPageSize(printer.pageRect(QPrinter::Point).size());
        doc.print(&printer);
        // doc.print returns nothing, so failure can only be seen afterwards in the printer's
        // state.
        if (printer.printerState() == QPrinter::Error)
            return {false, QStringLiteral("تعذّر إرسال المستند إلى الطابعة / The document could not"
                                          " be sent to the printer")};
        return {true, QString()};
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
}

}  // namespace debts_ui
