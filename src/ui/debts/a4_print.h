#pragma once

// HTML documents on A4 paper through Qt's print support: portrait, 15 mm
// margins, laid out right to left unless asked otherwise.
//
//   const ui::PrintOutcome r = debts_ui::print_report_a4(html, printer_name, title, this);
//   if (!r.ok && r.error != u"cancelled") alert(this, r.error);
//
// A printer name that Qt lists is printed to without asking; otherwise the
// system's print dialog asks, and closing it answers "cancelled". While a
// PdfOutput exists every document goes to its PDF file instead, with no
// dialog (tests, and a "save as PDF" later).

#include "ui/widgets/table_toolbar.h"

#include <QString>

class QWidget;

namespace debts_ui {

ui::PrintOutcome print_report_a4(const QString& html, const QString& printer_name = QString(),
                                 const QString& title = QStringLiteral("تقرير"),
                                 QWidget* parent = nullptr, bool rtl = true);

class PdfOutput {
public:
    explicit PdfOutput(const QString& path);
    ~PdfOutput();
    PdfOutput(const PdfOutput&) = delete;
    PdfOutput& operator=(const PdfOutput&) = delete;

private:
    QString previous_;
};

}  // namespace debts_ui
