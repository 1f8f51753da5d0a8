#pragma once

// What the shift screens share: amounts as they show them, the colour of a
// counted difference, and the way a Z report reaches a printer.

#include "core/money/money.h"
#include "modules/printing/print_result.h"
#include "modules/shifts/z_report.h"
#include "utils/printing/receipt_image.h"

#include <QString>

#include <functional>

class QDoubleSpinBox;

namespace shift_ui {

inline constexpr char GREEN[] = "#059669";
inline constexpr char RED[] = "#DC2626";
inline constexpr char AMBER[] = "#D97706";
inline constexpr char GREY[] = "#64748B";

// "1,250.500 د.ل": 3 decimals and the currency text of the language.
QString money_text(Money amount);
// "+1.500", "-0.250", "0.000".
QString signed_text(Money amount);
// `text` (a figure with its sign) kept left to right inside a right-to-left
// line or cell, so "-0.250" never shows as "0.250-".
QString ltr(const QString& text);
// Green within the report's tolerance (0.01), red when short, amber when over.
QString difference_colour(Money difference);

// An amount box of 0 to 9,999,999 with 3 decimals (Latin digits in every
// language), and its value as money.
QDoubleSpinBox* cash_box(QWidget* parent);
Money box_money(const QDoubleSpinBox* box);

// Runs `work`; a refusal (or any other failure) is shown in an alert over
// `parent` and false returned, so the dialog stays as it was.
bool run_or_alert(QWidget* parent, const std::function<void()>& work);

// Sends the Z report to the receipt printer named in the settings. The
// documents printing installs it; until then nothing is printed and the Z
// report dialog saves the report as a picture instead. Returns the printer
// it replaces.
using ReportPrinter = std::function<printing::PrintResult(
    const shifts::ZReport&, const receipt::StoreInfo&, const QString& printer_name)>;
ReportPrinter set_report_printer(ReportPrinter printer);
const ReportPrinter& report_printer();

}  // namespace shift_ui
