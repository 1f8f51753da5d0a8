/*
 * Lists the sales between two chosen days in a table and acts on one row at a time, from a
 * double-click or a right-click menu. refresh reads the dates and the search text, asks
 * pos::list_sales for at most MAX_ROWS sales, refills the table and rebuilds rows_, which keeps
 * each listed sale's uuid, number, status and total. Each action finds its sale through row_sale,
 * which matches the uuid stored on the row's number cell against rows_. A return, an accepted edit
 * and a successful void end with refresh, so the statuses and the summary show the stored data
 * again.
 */
#include "ui/sale_docs/invoices_tab.h"

#include "core/clock.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/pos/sale_queries.h"
#include "modules/pos/void_edit.h"
#include "modules/printing/print_output.h"
#include "modules/printing/printers.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/pos/error_text.h"
#include "ui/sale_docs/doc_common.h"
#include "ui/sale_docs/edit_sale_dialog.h"
#include "ui/sale_docs/return_dialog.h"
#include "ui/sale_docs/view_sale_dialog.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/format/format.h"
#include "utils/printing/receipt_image.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order matches the header list given to SmartTable and the widths array in the constructor;
// the COL_NUMBER cell also carries the sale's uuid as data.
enum Column { COL_NUMBER, COL_CUSTOMER, COL_TOTAL, COL_METHODS, COL_STATUS, COL_CASHIER, COL_DATE };

// Compared with Sale::status to decide which rows add to the summary total and which rows offer
// return, edit and void.
const QString kCompleted = QStringLiteral("completed");

// A completed sale is green and a voided one red; any other status, an unknown one included, falls
// through to amber.
QString status_color(const QString& status) {
    if (status == QLatin1String("completed")) return QStringLiteral("#10B981");
    if (status == QLatin1String("voided")) return QStringLiteral("#EF4444");
    return QStringLiteral("#F59E0B");
}

// An empty value shows as a dash, so a blank cell reads as "none" rather than as a missing column.
QString or_dash(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

QDateEdit* date_box(const QDate& date, QWidget* parent) {
    auto* box = new QDateEdit(date, parent);
    // Left to right before the format is set: a date edit that is right to
    // left when given its format turns it around (2026/12/16).
    box->setLayoutDirection(Qt::LeftToRight);
    // The display format fixes day/month/year on screen; refresh converts the date to yyyy-MM-dd
    // separately for the query, so the two formats do not depend on each other.
    box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    box->setCalendarPopup(true);
    return box;
}

}  // namespace

InvoicesTab::InvoicesTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("invoices_tab"));
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* bar = new ToolbarRow(this);
    // The default range starts 30 days back and ends today, the same range the month button sets.
    const QDate today = clock_::today_local();
    bar->add_widget(new QLabel(i18n::tr(QStringLiteral("common.from_label")), bar));
    from_ = date_box(today.addDays(-30), bar);
    bar->add_widget(from_);
    bar->add_widget(new QLabel(i18n::tr(QStringLiteral("common.to_label")), bar));
    to_ = date_box(today, bar);
    bar->add_widget(to_);
    // Each button passes its day count to quick_range. With 0 both dates are today. With 7 "from"
    // is seven days back, so the range covers eight calendar days counting today.
    const std::pair<const char*, int> quick[] = {
        {"inv_tab.today", 0}, {"inv_tab.week", 7}, {"inv_tab.month", 30}};
    for (const auto& [key, days] : quick) {
        QPushButton* b =
            bar->add_button(i18n::tr(QString::fromLatin1(key)), QStringLiteral("btn_ghost"));
        connect(b, &QPushButton::clicked, this, [this, days] { quick_range(days); });
    }
    QPushButton* all =
        bar->add_button(i18n::tr(QStringLiteral("inv_tab.all")), QStringLiteral("btn_ghost"));
    connect(all, &QPushButton::clicked, this, &InvoicesTab::show_all);
    search_ = new QLineEdit(bar);
    search_->setPlaceholderText(i18n::tr(QStringLiteral("inv_tab.search")));
    search_->setMinimumWidth(220);
    search_->setClearButtonEnabled(true);
    bar->add_widget(search_);
    search_btn_ = bar->add_button(i18n::tr(QStringLiteral("inv_tab.search_btn")),
                                  QStringLiteral("btn_primary"));
    bar->add_stretch();
    column->addWidget(bar);
    // The list reloads only on Enter or the button, not on each keystroke, because every refresh
    // queries the sale list again.
    connect(search_, &QLineEdit::returnPressed, this, &InvoicesTab::refresh);
    connect(search_btn_, &QPushButton::clicked, this, &InvoicesTab::refresh);

    auto* hint = new QLabel(i18n::tr(QStringLiteral("inv_tab.hint")), this);
    hint->setStyleSheet(QStringLiteral("color:#6B7280;"));
    column->addWidget(hint);

    table_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.invoice_no")),
         i18n::tr(QStringLiteral("inv_tab.customer")), i18n::tr(QStringLiteral("common.total")),
         i18n::tr(QStringLiteral("common.payment_method")),
         i18n::tr(QStringLiteral("common.status")), i18n::tr(QStringLiteral("common.cashier")),
         i18n::tr(QStringLiteral("common.date"))},
        this);
    // A zero width leaves that column at its default size; the customer column is stretched next
    // so it takes the remaining space.
    const int widths[] = {130, 0, 100, 110, 90, 110, 140};
    for (int c = 0; c < 7; ++c)
        if (widths[c] > 0) table_->setColumnWidth(c, widths[c]);
    table_->stretch_col(COL_CUSTOMER);
    table_->verticalHeader()->setDefaultSectionSize(38);
    // This policy makes the table emit customContextMenuRequested instead of showing a default
    // menu; the handler is connected below.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    toolbar_ =
        new TableToolbar(table_, i18n::tr(QStringLiteral("rep.tab_invoices")), true, true, this);
    column->addWidget(toolbar_);
    column->addWidget(table_, 1);
    connect(table_, &SmartTable::cellDoubleClicked, this, [this](int row, int) { view_sale(row); });
    // A click below the last row gives rowAt -1 and does nothing. Otherwise the row is selected
    // first, so it stays highlighted while its menu is open. The unique_ptr deletes the menu once
    // exec returns, which happens after any chosen action has run.
    connect(table_, &SmartTable::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = table_->rowAt(at.y());
        if (row < 0) return;
        table_->selectRow(row);
        std::unique_ptr<QMenu> menu(menu_for_row(row));
        if (menu) menu->exec(table_->viewport()->mapToGlobal(at));
    });

    summary_ = new QLabel(this);
    summary_->setStyleSheet(QStringLiteral("font-weight:bold;"));
    column->addWidget(summary_);

    // The first load runs here, so the tab is already filled with the default range when it is
    // shown.
    refresh();
}

void InvoicesTab::quick_range(int days_back) {
    const QDate today = clock_::today_local();
    to_->setDate(today);
    from_->setDate(today.addDays(-days_back));
    refresh();
}

// The start is set to a fixed early day, so the range takes in every stored sale up to today.
void InvoicesTab::show_all() {
    to_->setDate(clock_::today_local());
    from_->setDate(QDate(2020, 1, 1));
    refresh();
}

void InvoicesTab::refresh() {
    // rows_ is emptied before the new fill, so row_sale can never hand back a sale from the
    // previous load.
    rows_.clear();
    table_->populate_start();
    Money completed;
    try {
        // The dates are sent as yyyy-MM-dd text and the search is trimmed. MAX_ROWS caps the list,
        // so on a busy range only part of the sales are shown.
        const auto sales =
            pos::list_sales({.date_from = from_->date().toString(QStringLiteral("yyyy-MM-dd")),
                             .date_to = to_->date().toString(QStringLiteral("yyyy-MM-dd")),
                             .search = search_->text().trimmed(),
                             .limit = MAX_ROWS});
        for (const pos::SaleListEntry& e : sales) {
            const Sale& s = e.sale;
            // The number, total and status cells start empty and are filled below with their
            // colours; the row itself is keyed by the sale's uuid.
            const int row = table_->add_row(
                {QString(), or_dash(s.customer_name), QString(), or_dash(e.payment_methods),
                 QString(), or_dash(s.cashier_name), fmt_datetime(s.created_at)},
                s.uuid);
            table_->set_cell(row, COL_NUMBER, s.sale_number, QString(), true);
            // row_sale reads this uuid back, so a lookup goes by the sale shown in the row, not by
            // the row's position in rows_.
            table_->set_data(row, COL_NUMBER, s.uuid);
            table_->set_cell(row, COL_TOTAL, s.total_amount.text(3), QStringLiteral("#10B981"));
            table_->set_cell(row, COL_STATUS, STATUS_LABELS.label(s.status),
                             status_color(s.status));
            table_->setRowHeight(row, 38);
            // The total is kept as text with 3 decimals, ready for the void confirmation message.
            rows_.append({s.uuid, s.sale_number, s.status, s.total_amount.text(3)});
            // Only completed sales add to the total. For example, a completed 12.500 and a voided
            // 3.000 give a summary of 2 sales worth 12.500.
            if (s.status == kCompleted) completed += s.total_amount;
        }
    } catch (const std::exception& e) {
        // If the query throws, the table keeps the rows added before the failure, and the summary
        // below counts only those.
        ui::alert(this, pos_ui::error_text(e));
    }
    table_->populate_end();
    summary_->setText(i18n::tr(QStringLiteral("inv_tab.summary"),
                               {{QStringLiteral("n"), static_cast<int>(rows_.size())},
                                {QStringLiteral("v"), completed.text(3)},
                                {QStringLiteral("cur"), sale_docs::currency()}}));
}

// Searches rows_ one entry at a time for the uuid in the row's number cell. It returns an empty
// RowSale, with an empty uuid, when the row has no data or its sale is not in rows_. Every caller
// checks for that empty uuid.
InvoicesTab::RowSale InvoicesTab::row_sale(int row) const {
    const QString uuid = table_->get_data(row, COL_NUMBER).toString();
    for (const RowSale& r : rows_)
        if (r.uuid == uuid) return r;
    return {};
}

QMenu* InvoicesTab::menu_for_row(int row) {
    const RowSale sale = row_sale(row);
    // A null return makes the context-menu handler show nothing.
    if (sale.uuid.isEmpty()) return nullptr;
    auto* menu = new QMenu(this);
    menu->setLayoutDirection(i18n::get_direction());
    // View and reprint are always offered. The lambdas capture the row index, and each action
    // looks the sale up again when it runs.
    menu->addAction(i18n::tr(QStringLiteral("inv_tab.view")), this,
                    [this, row] { view_sale(row); });
    menu->addAction(i18n::tr(QStringLiteral("inv_tab.reprint")), this,
                    [this, row] { reprint(row); });
    // Return needs a completed sale; edit and void also need the manager permission from the
    // session.
    if (sale.status == kCompleted) {
        menu->addAction(i18n::tr(QStringLiteral("inv_tab.return_from")), this,
                        [this, row] { return_from(row); });
        if (session().can(QStringLiteral("manager"))) {
            menu->addSeparator();
            menu->addAction(i18n::tr(QStringLiteral("inv_tab.edit")), this,
                            [this, row] { edit_sale(row); });
            menu->addAction(i18n::tr(QStringLiteral("inv_tab.void")), this,
                            [this, row] { void_sale(row); });
        }
    }
    return menu;
}

void InvoicesTab::view_sale(int row) {
    const RowSale sale = row_sale(row);
    if (sale.uuid.isEmpty()) return;
    // The dialog runs through CheckoutDialogSeam::exec, and no refresh follows it.
    ViewSaleDialog dialog(this, sale.uuid);
    CheckoutDialogSeam::exec(dialog);
}

void InvoicesTab::reprint(int row) {
    const RowSale row_of = row_sale(row);
    if (row_of.uuid.isEmpty()) return;
    QString printer;
    try {
        // The printer comes from the settings' printer_name. If that is blank, the receipt printer
        // lookup is used. If both are empty the user is alerted before the sale is even loaded.
        const SettingsPtr settings = get_settings();
        printer = settings->printer_name.trimmed();
        if (printer.isEmpty()) printer = printers::get_receipt_printer_name();
        if (printer.isEmpty()) {
            ui::alert(this, i18n::tr(QStringLiteral("inv_tab.no_printer")));
            return;
        }
        // The whole sale is fetched by uuid because rows_ keeps only the number, status and total,
        // which is not enough to print a receipt.
        const auto sale = pos::get_sale(row_of.uuid);
        if (!sale) {
            ui::alert(this, i18n::tr(QStringLiteral("common.invoice_not_found")));
            return;
        }
        // Success is reported only when the result's printed flag is set; otherwise the failure
        // text for that printer is shown. An exception anywhere in this block, settings included,
        // becomes a print-error alert.
        if (printing::print_receipt(*sale, receipt::StoreInfo::from_settings(*settings),
                                    settings->receipt_footer, printer, true)
                .printed)
            ui::info(this,
                     QStringLiteral("✅  ") + i18n::tr(QStringLiteral("inv_tab.printed"),
                                                      {{QStringLiteral("n"), sale->sale_number}}));
        else
            ui::alert(this, printing::printer_failure_text(printer));
    } catch (const std::exception& e) {
        ui::alert(this, i18n::tr(QStringLiteral("common.print_error_detail"),
                                 {{QStringLiteral("err"), pos_ui::error_text(e)}}));
    }
}

void InvoicesTab::return_from(int row) {
    const RowSale sale = row_sale(row);
    if (sale.uuid.isEmpty()) return;
    {
        // ReturnDialog is given the sale number, not the uuid, because it looks sales up by
        // number. The inner scope closes the dialog before the list reloads.
        ReturnDialog dialog(this, sale.number);
        CheckoutDialogSeam::exec(dialog);
    }
    // The list reloads whether or not a return was recorded.
    refresh();
}

void InvoicesTab::edit_sale(int row) {
    const RowSale sale = row_sale(row);
    if (sale.uuid.isEmpty()) return;
    EditSaleDialog dialog(this, sale.uuid);
    // The list reloads only when the edit dialog was accepted.
    if (CheckoutDialogSeam::exec(dialog) == QDialog::Accepted) refresh();
}

void InvoicesTab::void_sale(int row) {
    const RowSale sale = row_sale(row);
    if (sale.uuid.isEmpty()) return;
    // The confirmation shows the number and the 3-decimal total kept in rows_, not freshly loaded
    // figures.
    if (!ui::confirm(this, i18n::tr(QStringLiteral("inv_tab.void_q"),
                                    {{QStringLiteral("n"), sale.number},
                                     {QStringLiteral("v"), sale.total},
                                     {QStringLiteral("cur"), sale_docs::currency()}})))
        return;
    try {
        pos::void_sale(sale.uuid);
    } catch (const std::exception& e) {
        // If the void fails, the alert is shown and the list is left as it was.
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // The reload comes before the message, so the row already shows as voided behind it.
    refresh();
    ui::info(this, i18n::tr(QStringLiteral("inv_tab.voided")));
}
