/*
 * Implements the helpers the shift screens share: money and signed amount text, the colour of a
 * counted difference, the cash entry box, the wrapper that turns exceptions into alerts, and one
 * process-wide slot for the Z report printer.
 */
#include "ui/shifts/shift_ui.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/widgets/message_box.h"
#include "utils/format/format.h"

#include <QDoubleSpinBox>

#include <exception>
#include <utility>

namespace shift_ui {
namespace {

// The most a drawer count or an opening amount may be.
constexpr double kMaxCash = 9999999;

// A function-local static, so the slot exists from its first use and set_report_printer and
// report_printer share the same instance.
ReportPrinter& printer_slot() {
    static ReportPrinter printer;
    return printer;
}

}  // namespace

QString money_text(Money amount) { return fmt_amount(amount, i18n::tr("common.currency")); }

QString signed_text(Money amount) {
    // Only a positive amount gets a '+'; a negative one carries the '-' from text(3) and zero gets
    // no sign.
    return (amount > Money() ? QStringLiteral("+") : QString()) + amount.text(3);
}

QString ltr(const QString& text) { return QChar(0x200E) + text; }

QString difference_colour(Money difference) {
    // The comparison is strict, so a difference of exactly REPORT_TOLERANCE is coloured red or
    // amber, not green.
    if (difference.abs() < shifts::REPORT_TOLERANCE) return QString::fromLatin1(GREEN);
    return QString::fromLatin1(difference < Money() ? RED : AMBER);
}

QDoubleSpinBox* cash_box(QWidget* parent) { return checkout_ui::amount_box(0, kMaxCash, parent); }

Money box_money(const QDoubleSpinBox* box) { return checkout_ui::box_amount(box); }

bool run_or_alert(QWidget* parent, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const AppError& e) {
        ui::alert(parent, e.message());
    } catch (const std::exception& e) {
        ui::alert(parent, i18n::tr("common.error_detail",
                                   {{QStringLiteral("err"), QString::fromUtf8(e.what())}}));
    }
    return false;
}

ReportPrinter set_report_printer(ReportPrinter printer) {
    // std::exchange installs the new printer and returns the old one, so a caller can put it back
    // later.
    return std::exchange(printer_slot(), std::move(printer));
}

const ReportPrinter& report_printer() { return printer_slot(); }

}  // namespace shift_ui
