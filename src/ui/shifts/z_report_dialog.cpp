/*
 * Shows one shift's Z report, read once in the constructor, as a scrolling list of captioned
 * figures, and prints it or saves it as a picture. When get_z_report returns a report, build()
 * lays it out in sections through section() and row(). Each figure label gets an object name so
 * value() can find it later. Without a report the body stays empty and Print is disabled. print()
 * tries the installed report printer first and falls back to an image file when no printer is
 * installed, no printer name is set or printing fails.
 */
#include "ui/shifts/z_report_dialog.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/text/names.h"
#include "modules/payments/payment_methods.h"
#include "ui/shifts/shift_ui.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "utils/format/format.h"
#include "utils/printing/zreport_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Reads one treasury figure as Money; a missing key, a null value or a conversion that throws all
// give zero.
Money session_amount(const QVariantMap& summary, const char* key) {
    const QVariant v = summary.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull()) return Money();
    try {
        return Money::from_double(v.toDouble());
    } catch (const std::exception&) {
        return Money();
    }
}

// A payment method as the till names it: the built-in ones translated, a
// shop's own by its name (its code when it is gone).
QString method_label(const QString& code) {
    // A built-in code is translated as "payment.<code>" without looking up the payment store.
    if (payments::is_builtin_code(code)) return i18n::tr(QStringLiteral("payment.") + code);
    // A failed lookup is swallowed so one broken method cannot stop the report; the raw code is
    // shown instead.
    try {
        if (const auto m = payments::get_method(code)) return m->label(i18n::get_language());
    } catch (const std::exception&) {
    }
    return code;
}

}  // namespace

ZReportDialog::ZReportDialog(const QString& shift_uuid, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("z_report_dialog"));
    setWindowTitle(i18n::tr("shift.z_report_title"));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumSize(480, 620);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(8);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("z_report_body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(6);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // A throw from get_z_report propagates out of this constructor; ShiftScreen::show_report
    // builds the dialog inside run_or_alert.
    report_ = shifts::get_z_report(shift_uuid);
    if (report_) build(column);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(24, 0, 24, 0);
    buttons->setSpacing(8);
    close_ = new QPushButton(i18n::tr("common.close"), this);
    close_->setObjectName(QStringLiteral("btn_ghost"));
    close_->setMinimumHeight(40);
    close_->setAutoDefault(false);
    print_ = new QPushButton(i18n::tr("shift.print"), this);
    print_->setObjectName(QStringLiteral("btn_primary"));
    print_->setMinimumHeight(40);
    print_->setAutoDefault(false);
    // Print stays disabled when no report was found, matching the early return in print().
    print_->setEnabled(report_.has_value());
    buttons->addWidget(close_);
    buttons->addWidget(print_, 1);
    outer->addLayout(buttons);

    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(print_, &QPushButton::clicked, this, &ZReportDialog::print);
}

// Finds a figure by the name row() gave it, e.g. "z_total_sales"; null when that row was not
// built, such as z_difference for an open shift.
QLabel* ZReportDialog::value(const QString& name) const { return findChild<QLabel*>(name); }

void ZReportDialog::section(QVBoxLayout* column, const QString& title) {
    column->addSpacing(8);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("label_accent"));
    label->setStyleSheet(QStringLiteral("font-weight:bold; font-size:15px;"));
    column->addWidget(label);
    column->addWidget(new Divider(this));
}

// Adds one caption and figure line and returns the figure label. words is true for figures written
// as text in the reading language, such as the voided line and product quantities, so they keep
// the dialog's direction.
QLabel* ZReportDialog::row(QVBoxLayout* column, const QString& name, const QString& label,
                           const QString& value, const QString& colour, bool bold, bool words) {
    auto* line = new QHBoxLayout();
    line->setSpacing(12);
    // The caption starts on the reading side even when it begins with a
    // Latin product name.
    const QChar mark(layoutDirection() == Qt::RightToLeft ? 0x200F : 0x200E);
    auto* caption = new QLabel(mark + label, this);
    caption->setTextFormat(Qt::PlainText);
    auto* figure = new QLabel(value, this);
    figure->setTextFormat(Qt::PlainText);
    figure->setObjectName(name);
    QString style;
    // The sheet is built only from the given parts, so an empty colour with bold false gives an
    // empty sheet.
    if (!colour.isEmpty()) style += QStringLiteral("color:%1;").arg(colour);
    if (bold) style += QStringLiteral(" font-weight:bold;");
    figure->setStyleSheet(style);
    // Figures keep their order (and their sign on the left) in every language.
    if (!words) figure->setLayoutDirection(Qt::LeftToRight);
    line->addWidget(caption, 1);
    line->addWidget(figure);
    column->addLayout(line);
    return figure;
}

void ZReportDialog::build(QVBoxLayout* column) {
    const shifts::ZReport& z = *report_;
    const shifts::Shift& s = z.shift;
    const shifts::ZTotals& t = z.totals;
    // Every money figure in the report goes through money_text, so it has 3 decimals and the
    // currency text.
    const auto money = [](Money m) { return shift_ui::money_text(m); };

    auto* title = new QLabel(i18n::tr("shift.z_report"), this);
    title->setObjectName(QStringLiteral("page_title"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* who = new QLabel(s.shift_number + QStringLiteral("  •  ") +
                               (s.user_name.isEmpty() ? QStringLiteral("—") : s.user_name),
                           this);
    who->setTextFormat(Qt::PlainText);
    who->setObjectName(QStringLiteral("z_who"));
    who->setAlignment(Qt::AlignCenter);
    column->addWidget(who);
    // An open shift has no close time, so the range ends with the translated word for now.
    auto* when =
        new QLabel(i18n::tr("shift.from_to",
                            {{QStringLiteral("start"), fmt_datetime(s.opened_at)},
                             {QStringLiteral("end"),
                              s.is_open() ? i18n::tr("shift.now") : fmt_datetime(s.closed_at)}}),
                   this);
    when->setObjectName(QStringLiteral("label_muted"));
    when->setAlignment(Qt::AlignCenter);
    column->addWidget(when);

    section(column, i18n::tr("shift.cash_count"));
    row(column, QStringLiteral("z_opening"), i18n::tr("shift.opening_cash"), money(s.opening_cash));
    row(column, QStringLiteral("z_expected"), i18n::tr("shift.expected"), money(s.expected_cash));
    // Counted cash and its difference exist only after closing; an open shift shows a dash for the
    // actual count and no difference row.
    if (s.is_open()) {
        row(column, QStringLiteral("z_actual"), i18n::tr("shift.actual"), QStringLiteral("—"));
    } else {
        row(column, QStringLiteral("z_actual"), i18n::tr("shift.actual"), money(s.closing_cash));
        // E.g. a difference of -0.250 is outside the 0.01 tolerance and below zero, so it reads as
        // short and is red; 0.005 reads as matching and is green.
        const QString verdict =
            s.difference.abs() < shifts::REPORT_TOLERANCE
                ? i18n::tr("shift.matches")
                : i18n::tr(s.difference < Money() ? QStringLiteral("shift.short")
                                                  : QStringLiteral("shift.over"));
        row(column, QStringLiteral("z_difference"),
            i18n::tr("shift.difference_of", {{QStringLiteral("label"), verdict}}),
            shift_ui::signed_text(s.difference) + QLatin1Char(' ') + i18n::tr("common.currency"),
            shift_ui::difference_colour(s.difference), true);
    }

    section(column, i18n::tr("shift.sales_summary"));
    row(column, QStringLiteral("z_invoices"), i18n::tr("shift.invoice_count"),
        QString::number(s.sale_count));
    row(column, QStringLiteral("z_total_sales"), i18n::tr("shift.total_sales"),
        money(s.total_sales), QString::fromLatin1(shift_ui::GREEN), true);
    row(column, QStringLiteral("z_cash"), i18n::tr("shift.cash_sales"), money(s.total_cash));
    row(column, QStringLiteral("z_card"), i18n::tr("shift.card_sales"), money(s.total_card));
    row(column, QStringLiteral("z_credit"), i18n::tr("shift.credit_sales"), money(s.total_credit));
    // The discount row appears only when the discount is above zero.
    if (t.total_discount > Money())
        row(column, QStringLiteral("z_discount"), i18n::tr("shift.total_discount"),
            money(t.total_discount));
    row(column, QStringLiteral("z_tax"), i18n::tr("shift.tax_collected"), money(t.tax_total));
    // Both invoice rows depend on first_sale_number alone; last_sale_number is shown as it is.
    if (!t.first_sale_number.isEmpty()) {
        row(column, QStringLiteral("z_first_invoice"), i18n::tr("shift.first_invoice"),
            t.first_sale_number);
        row(column, QStringLiteral("z_last_invoice"), i18n::tr("shift.last_invoice"),
            t.last_sale_number);
    }
    // The voided line is worded text, so words is true and it keeps the reading direction.
    if (t.voided_count > 0)
        row(column, QStringLiteral("z_voided"), i18n::tr("shift.voided"),
            i18n::tr("shift.voided_line", {{QStringLiteral("n"), t.voided_count},
                                           {QStringLiteral("v"), t.voided_amount.text(3)},
                                           {QStringLiteral("cur"), i18n::tr("common.currency")}}),
            QString::fromLatin1(shift_ui::RED), false, true);

    if (!t.payment_methods.isEmpty()) {
        section(column, i18n::tr("shift.payment_methods"));
        // Built-in methods come first, in BUILTIN_CODES order, then the shop's own codes in the
        // map's key order; the contains check keeps a code from being listed twice.
        QStringList order;
        for (QStringView code : payments::BUILTIN_CODES)
            if (t.payment_methods.contains(code.toString())) order << code.toString();
        for (auto it = t.payment_methods.cbegin(); it != t.payment_methods.cend(); ++it)
            if (!order.contains(it.key())) order << it.key();
        for (const QString& code : order)
            row(column, QStringLiteral("z_method_") + code, method_label(code),
                money(t.payment_methods.value(code)));
    }

    section(column, i18n::tr("shift.returns"));
    row(column, QStringLiteral("z_return_count"), i18n::tr("shift.return_count"),
        QString::number(s.return_count));
    row(column, QStringLiteral("z_return_value"), i18n::tr("shift.return_value"),
        money(s.total_returns), QString::fromLatin1(shift_ui::RED));

    if (!z.treasury.isEmpty()) {
        const QVariantMap& cash = z.treasury;
        section(column, i18n::tr("shift.treasury"));
        row(column, QStringLiteral("z_tre_opening"), i18n::tr("shift.tre_opening"),
            money(session_amount(cash, "opening")));
        row(column, QStringLiteral("z_tre_sales"), i18n::tr("shift.tre_sales"),
            money(session_amount(cash, "sales")));
        const struct {
            const char* key;
            const char* label;
        } optional_rows[] = {{"collected", i18n::tr_key("shift.tre_collected")},
                             {"deposits", i18n::tr_key("shift.tre_deposits")},
                             {"returns", i18n::tr_key("shift.tre_returns")},
                             {"expenses", i18n::tr_key("shift.tre_expenses")},
                             {"withdrawals", i18n::tr_key("shift.tre_withdrawals")}};
        // Each optional line appears only when its amount is above zero, so a missing key and a
        // zero amount are both hidden.
        for (const auto& r : optional_rows)
            if (session_amount(cash, r.key) > Money())
                row(column, QStringLiteral("z_tre_") + QLatin1String(r.key),
                    i18n::tr(QString::fromLatin1(r.label)), money(session_amount(cash, r.key)));
        row(column, QStringLiteral("z_tre_expected"), i18n::tr("shift.tre_expected"),
            money(session_amount(cash, "expected")), QString(), true);
        // The counted cash and its difference show only when "actual" is present and not null; an
        // actual of zero still shows.
        if (cash.contains(QStringLiteral("actual")) &&
            !cash.value(QStringLiteral("actual")).isNull()) {
            row(column, QStringLiteral("z_tre_actual"), i18n::tr("shift.tre_actual"),
                money(session_amount(cash, "actual")));
            const Money d = session_amount(cash, "difference");
            row(column, QStringLiteral("z_tre_difference"), i18n::tr("shift.tre_difference"),
                shift_ui::signed_text(d) + QLatin1Char(' ') + i18n::tr("common.currency"),
                shift_ui::difference_colour(d));
        }
    }

    if (!z.top_products.isEmpty()) {
        section(column, i18n::tr("shift.top_products"));
        // At most five products are listed, however long the list is.
        for (int i = 0; i < std::min<int>(5, z.top_products.size()); ++i) {
            const shifts::TopProduct& p = z.top_products.at(i);
            row(column, QStringLiteral("z_top_%1").arg(i + 1),
                QStringLiteral("%1. ").arg(i + 1) + text::isolate(p.product_name),
                i18n::tr("shift.qty_and_total",
                         {{QStringLiteral("q"), p.qty.rounded(0).text(0)},
                          {QStringLiteral("v"), p.total.text(3)},
                          {QStringLiteral("cur"), i18n::tr("common.currency")}}),
                QString(), false, true);
        }
    }
}

void ZReportDialog::print() {
    if (!report_) return;
    // settings_ptr is kept for the whole method because settings is a reference into it.
    const SettingsPtr settings_ptr = get_settings();
    const AppSettings& settings = *settings_ptr;
    receipt::StoreInfo store = receipt::StoreInfo::from_settings(settings);
    // An empty store name is replaced by a fixed one so the printed or saved header is never
    // blank.
    if (store.name.trimmed().isEmpty()) store.name = QStringLiteral("Davo");
    const QString printer = settings.printer_name.trimmed();
    const shift_ui::ReportPrinter& send = shift_ui::report_printer();
    // The printer runs only when one is installed and a printer name is set; a failed print falls
    // through to saving a picture, and its own error is not shown.
    if (send && !printer.isEmpty()) {
        const printing::PrintResult printed = send(*report_, store, printer);
        if (printed.ok) {
            ui::info(this, i18n::tr("shift.printed_ok"));
            return;
        }
    }
    // On success the saved file's path is shown; otherwise the save error appears in an alert.
    const receipt::SavedPicture saved = receipt::save_zreport_image(*report_, store);
    if (saved.ok())
        ui::info(this, QStringLiteral("💾  ") + i18n::tr("shift.saved_as_image",
                                                        {{QStringLiteral("path"), saved.path}}));
    else
        ui::alert(this,
                  i18n::tr("common.print_error_detail", {{QStringLiteral("err"), saved.error}}));
}
