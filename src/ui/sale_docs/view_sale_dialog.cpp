/*
 * Shows one stored sale read-only and reprints its receipt. The constructor gets the sale once
 * through sale_docs::open_sale_dialog and keeps it in sale_. From that sale it builds a header
 * with the number and time, a table of the lines, a grid of totals, and the print and close
 * buttons. print_copy later reads the same sale_ together with the current settings, so a reprint
 * shows exactly the figures the dialog shows.
 */
#include "ui/sale_docs/view_sale_dialog.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/text/names.h"
#include "modules/pos/sale_queries.h"
#include "modules/printing/print_output.h"
#include "ui/pos/error_text.h"
#include "ui/sale_docs/doc_common.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/sizing.h"
#include "ui/widgets/smart_table.h"
#include "utils/format/format.h"
#include "utils/printing/receipt_image.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "12.500 د.ل": the amount with 3 decimals, a blank and the currency setting;
// the figure keeps its sign in front in a right-to-left line.
QString amount_text(Money amount) {
    return text::isolate(amount.text(AMOUNT_DECIMALS)) + QLatin1Char(' ') + sale_docs::currency();
}

}  // namespace

ViewSaleDialog::ViewSaleDialog(QWidget* parent, const QString& sale_uuid) : QDialog(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    // Wider than the least the sale view needs, so the product column keeps
    // room for its names without a sideways scroll.
    sale_ = sale_docs::open_sale_dialog(this, column, QStringLiteral("view_sale_dialog"),
                                        QStringLiteral("esale.view_title"), {520, 560}, sale_uuid);
    // With no sale, building stops here. table_, total_, print_ and close_ stay null, so their
    // accessors return null, and print_copy returns at once.
    if (!sale_) return;

    auto* header = new QLabel(QStringLiteral("🧾  ") + sale_->sale_number, this);
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet(QStringLiteral("font-size:18px; font-weight:bold;"));
    column->addWidget(header);
    auto* when = new QLabel(fmt_datetime(sale_->created_at), this);
    when->setAlignment(Qt::AlignCenter);
    when->setStyleSheet(QStringLiteral("color:#6B7280;"));
    column->addWidget(when);
    column->addWidget(new Divider(this));

    table_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.product")), i18n::tr(QStringLiteral("common.quantity")),
         i18n::tr(QStringLiteral("common.price")), i18n::tr(QStringLiteral("common.total"))},
        this);
    table_->stretch_col(0);
    table_->setColumnWidth(1, 70);
    table_->setColumnWidth(2, 90);
    table_->setColumnWidth(3, 100);
    table_->verticalHeader()->setDefaultSectionSize(36);
    // All line rows are added between populate_start and populate_end.
    table_->populate_start();
    for (const SaleItem& item : sale_->items) {
        // The total cell is left blank here and filled by set_cell just below, so it can get its
        // own green colour. The line's uuid is passed along with the row.
        const int row = table_->add_row({item.product_name, fmt_qty(item.quantity),
                                         item.unit_price.text(AMOUNT_DECIMALS), QString()},
                                        item.uuid);
        table_->set_cell(row, 3, item.subtotal.text(AMOUNT_DECIMALS), QStringLiteral("#10B981"));
        table_->setRowHeight(row, 36);
    }
    table_->populate_end();
    column->addWidget(table_, 1);

    auto* totals = new QGridLayout();
    int line = 0;
    // Each call puts a name and its figure on the next grid row, both with the same style, and
    // returns the figure label. For example, with no discount and a positive tax, the rows are
    // subtotal 0, tax 1 and total 2.
    const auto add_total = [&](const QString& key, const QString& value, const QString& style) {
        auto* name = new QLabel(i18n::tr(key), this);
        auto* figure = new QLabel(value, this);
        figure->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
        name->setStyleSheet(style);
        figure->setStyleSheet(style);
        totals->addWidget(name, line, 0);
        totals->addWidget(figure, line, 1);
        ++line;
        return figure;
    };
    add_total(QStringLiteral("esale.subtotal"), amount_text(sale_->subtotal), QString());
    // The discount row appears only when the discount is above zero. It is shown negated, so a
    // discount of 2.000 reads as -2.000 in red. The tax row follows the same rule, but its figure
    // is not negated.
    if (sale_->discount_amount > Money())
        add_total(QStringLiteral("esale.discount"), amount_text(-sale_->discount_amount),
                  QStringLiteral("color:#EF4444;"));
    if (sale_->tax_amount > Money())
        add_total(QStringLiteral("esale.tax"), amount_text(sale_->tax_amount), QString());
    // Only the total's label is kept, for total_label().
    total_ = add_total(QStringLiteral("common.total"), amount_text(sale_->total_amount),
                       QStringLiteral("font-weight:bold; font-size:15px;"));
    column->addLayout(totals);

    auto* buttons = new QHBoxLayout();
    print_ = new QPushButton(i18n::tr(QStringLiteral("esale.print")), this);
    print_->setObjectName(QStringLiteral("btn_primary"));
    // Print is not an auto-default button, so pressing Enter in the dialog does not start a
    // reprint.
    print_->setAutoDefault(false);
    close_ = new QPushButton(i18n::tr(QStringLiteral("common.close")), this);
    close_->setObjectName(QStringLiteral("btn_ghost"));
    ui::pin_row({print_, close_}, 38);
    buttons->addWidget(print_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    column->addLayout(buttons);
    connect(print_, &QPushButton::clicked, this, &ViewSaleDialog::print_copy);
    // Closing accepts the dialog; it changes nothing stored.
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
}

void ViewSaleDialog::print_copy() {
    if (!sale_) return;
    try {
        const SettingsPtr settings = get_settings();
        // A printer name made only of blanks counts as not set: an alert is shown and nothing is
        // printed.
        const QString printer = settings->printer_name.trimmed();
        if (printer.isEmpty()) {
            ui::alert(this, i18n::tr(QStringLiteral("settings.printer_not_set")));
            return;
        }
        // The printed flag of the result decides between the success note and the text naming the
        // printer that failed.
        if (printing::print_receipt(*sale_, receipt::StoreInfo::from_settings(*settings),
                                    settings->receipt_footer, printer, true)
                .printed)
            ui::info(this, i18n::tr(QStringLiteral("esale.printed")));
        else
            ui::alert(this, printing::printer_failure_text(printer));
    } catch (const std::exception& e) {
        ui::alert(this, i18n::tr(QStringLiteral("esale.print_error"),
                                 {{QStringLiteral("err"), pos_ui::error_text(e)}}));
    }
}
