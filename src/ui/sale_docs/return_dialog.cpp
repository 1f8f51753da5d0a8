/*
 * Records a return of goods, either against a completed sale found by its number or, for a
 * manager, as free lines with no invoice. A QStackedWidget holds one panel for each case, and the
 * radio buttons choose which one is shown. recompute reads the current panel to show the refund
 * total, and confirm sends that same panel's lines to pos::create_return. In the invoice panel, a
 * delayed search lists matching sales; picking one loads its items into lines_, one row each, with
 * a tick and a quantity capped at what is still returnable. In the manual panel, manual_products_
 * runs parallel to manual_'s rows, so any insert or removal must change both at the same index.
 */
#include "ui/sale_docs/return_dialog.h"

#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/text/names.h"
#include "modules/pos/returns.h"
#include "modules/pos/sale_queries.h"
#include "modules/pos/till_queries.h"
#include "ui/pos/error_text.h"
#include "ui/sale_docs/doc_common.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/sizing.h"
#include "utils/format/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using sale_docs::currency;
using sale_docs::figure;

namespace {

// Text colours for the info line: red for a failure, green for a found invoice, and amber for a
// line's already-returned note.
const QString kRed = QStringLiteral("#EF4444");
const QString kGreen = QStringLiteral("#10B981");
const QString kAmber = QStringLiteral("#D97706");

// Column indices of lines_ and manual_; they must match the header lists built in
// build_invoice_panel and build_manual_panel.
enum LineColumn { COL_TICK, COL_ITEM, COL_SOLD, COL_QTY, COL_PRICE, COL_TOTAL };
enum ManualColumn { M_ITEM, M_QTY, M_PRICE, M_TOTAL, M_DELETE };

// Widths given are floors: a column grows to what its header or a cell's
// widget needs.
void widen(QTableWidget* t, int col, int width) {
    // The width only ever grows, so calling this again with a smaller value keeps the wider
    // column.
    if (t->columnWidth(col) < width) t->setColumnWidth(col, width);
}

void widen_to_widget(QTableWidget* t, int col, const QWidget* w) {
    // Adds 16 pixels to the widget's preferred width as room around it inside the cell.
    widen(t, col, w->sizeHint().width() + 16);
}

QTableWidget* make_table(const QStringList& headers, const QList<int>& widths, int stretch,
                         QWidget* parent) {
    // The table is read-only and has no selection; all input goes through the widgets placed in
    // its cells.
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->setVisible(false);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QFontMetrics fm(t->horizontalHeader()->font());
    for (int c = 0; c < widths.size(); ++c) {
        // The stretch column takes whatever width is left, so it gets no fixed width; that is why
        // its entry in widths is 0.
        if (c == stretch) {
            t->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
            continue;
        }
        t->setColumnWidth(c, widths[c]);
        // A column is widened to its header text plus 32. For example, a width of 100 with a
        // header 90 pixels wide becomes 122.
        widen(t, c, fm.horizontalAdvance(headers[c]) + 32);
    }
    return t;
}

// A placeholder's value kept in its own reading order inside a line of the
// other direction (a number or a date in an Arabic sentence).
QVariant kept(const QString& text) { return text::isolate(text); }

QTableWidgetItem* text_item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QDoubleSpinBox* spin(double min, double max, double value, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(3);
    // The range is set before the value. The default range tops out at 99.99, so setting a value
    // of 150 first would clip it to 99.99.
    box->setRange(min, max);
    box->setValue(value);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

// A widget centred in a table cell.
QWidget* centred(QWidget* inner) {
    // The holder has no margins, so the inner widget sits in the middle of the cell. Code that
    // needs the inner widget reaches it through findChild on the holder.
    auto* holder = new QWidget();
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(inner, 0, Qt::AlignCenter);
    return holder;
}

}  // namespace

ReturnDialog::ReturnDialog(QWidget* parent, const QString& prefill_sale_number) : QDialog(parent) {
    setObjectName(QStringLiteral("return_dialog"));
    setWindowTitle(i18n::tr(QStringLiteral("ret.title")));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    ui::set_minimum_within_screen(this, 620, 560);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* top = new QHBoxLayout();
    auto* title = new QLabel(i18n::tr(QStringLiteral("ret.title")), this);
    title->setStyleSheet(QStringLiteral("font-size:17px; font-weight:bold;"));
    top->addWidget(title);
    top->addStretch(1);
    // have_invoice_ starts checked, so panel 0 (the invoice panel) shows first. The panels are
    // added in the order that the toggled handler's index 0 and 1 assume.
    have_invoice_ = new QRadioButton(i18n::tr(QStringLiteral("ret.have_invoice")), this);
    no_invoice_ = new QRadioButton(i18n::tr(QStringLiteral("ret.no_invoice")), this);
    have_invoice_->setChecked(true);
    // Without the manager permission the no-invoice choice cannot be picked; build_manual_panel
    // then builds only a notice for that panel.
    if (!session().can(QStringLiteral("manager"))) {
        no_invoice_->setEnabled(false);
        no_invoice_->setToolTip(i18n::tr(QStringLiteral("ret.manager_required")));
    }
    top->addWidget(have_invoice_);
    top->addWidget(no_invoice_);
    column->addLayout(top);

    panels_ = new QStackedWidget(this);
    panels_->addWidget(build_invoice_panel());
    panels_->addWidget(build_manual_panel());
    column->addWidget(panels_, 1);
    // Only no_invoice_ is connected. The two radio buttons share a parent and so are mutually
    // exclusive, which means checking either one toggles no_invoice_. The total is recomputed
    // because it depends on which panel is showing.
    connect(no_invoice_, &QRadioButton::toggled, this, [this](bool on) {
        panels_->setCurrentIndex(on ? 1 : 0);
        recompute();
    });

    reason_ = new QLineEdit(this);
    reason_->setPlaceholderText(i18n::tr(QStringLiteral("ret.reason")));
    column->addWidget(reason_);

    auto* bottom = new QHBoxLayout();
    bottom->addWidget(new QLabel(i18n::tr(QStringLiteral("ret.refund_method")), this));
    method_ = new QComboBox(this);
    // The item data, not the translated text, is what create_return receives as the refund method.
    method_->addItem(i18n::tr(QStringLiteral("ret.cash")), QStringLiteral("cash"));
    method_->addItem(i18n::tr(QStringLiteral("ret.card")), QStringLiteral("card"));
    method_->addItem(i18n::tr(QStringLiteral("ret.store_credit")), QStringLiteral("credit"));
    bottom->addWidget(method_);
    bottom->addStretch(1);
    total_label_ = new QLabel(i18n::tr(QStringLiteral("ret.total_refund_zero")), this);
    total_label_->setObjectName(QStringLiteral("refund_total"));
    total_label_->setStyleSheet(
        QStringLiteral("color:#047857; background:#ECFDF5; border:1px solid #10B981;"
                       " border-radius:8px; padding:6px 12px; font-size:15px; font-weight:bold;"));
    bottom->addWidget(total_label_);
    column->addLayout(bottom);

    auto* buttons = new QHBoxLayout();
    cancel_ = new QPushButton(i18n::tr(QStringLiteral("common.cancel")), this);
    cancel_->setObjectName(QStringLiteral("btn_ghost"));
    // With autoDefault off, pressing Enter in the search or product field runs that field's own
    // handler rather than pressing Cancel or Confirm.
    cancel_->setAutoDefault(false);
    confirm_ = new QPushButton(i18n::tr(QStringLiteral("ret.confirm")), this);
    confirm_->setObjectName(QStringLiteral("btn_success"));
    confirm_->setAutoDefault(false);
    ui::pin_row({cancel_, confirm_}, 38);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &ReturnDialog::confirm);

    ui::unclip(this);

    // Signals are blocked while the number is put in, so no delayed search starts; the sale is
    // loaded straight away instead.
    if (!prefill_sale_number.trimmed().isEmpty()) {
        const QSignalBlocker quiet(search_);
        search_->setText(prefill_sale_number.trimmed());
        load_sale(prefill_sale_number);
    }
}

QWidget* ReturnDialog::build_invoice_panel() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    search_ = new QLineEdit(panel);
    search_->setPlaceholderText(i18n::tr(QStringLiteral("ret.search_hint")));
    search_->setClearButtonEnabled(true);
    column->addWidget(search_);
    // Each edit restarts this single-shot timer, so run_search fires only once SEARCH_DELAY_MS has
    // passed since the last keystroke.
    search_timer_.setSingleShot(true);
    search_timer_.setInterval(SEARCH_DELAY_MS);
    connect(&search_timer_, &QTimer::timeout, this, &ReturnDialog::run_search);
    connect(search_, &QLineEdit::textChanged, this, &ReturnDialog::on_search_text);
    // Enter skips the wait: it cancels the pending search, hides the results and loads the exact
    // number typed.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        search_timer_.stop();
        results_->hide();
        load_sale(search_->text());
    });

    results_ = new QListWidget(panel);
    results_->setMaximumHeight(140);
    results_->hide();
    column->addWidget(results_);
    // Each result item stores its sale number under Qt::UserRole; clicking the item loads that
    // sale.
    connect(results_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { pick_result(item->data(Qt::UserRole).toString()); });

    info_ = new QLabel(panel);
    info_->setWordWrap(true);
    info_->hide();
    column->addWidget(info_);

    lines_ = make_table(
        {i18n::tr(QStringLiteral("ret.return_q")), i18n::tr(QStringLiteral("ret.item")),
         i18n::tr(QStringLiteral("ret.original_qty")), i18n::tr(QStringLiteral("ret.return_qty")),
         i18n::tr(QStringLiteral("common.price")), i18n::tr(QStringLiteral("common.total"))},
        {60, 0, 100, 110, 90, 100}, COL_ITEM, panel);
    column->addWidget(lines_, 1);

    return_all_ = new QPushButton(i18n::tr(QStringLiteral("ret.return_all")), panel);
    return_all_->setObjectName(QStringLiteral("btn_ghost"));
    return_all_->setAutoDefault(false);
    // Stays disabled until a completed sale is loaded, and clear_lines disables it again.
    return_all_->setEnabled(false);
    auto* row = new QHBoxLayout();
    row->addWidget(return_all_);
    row->addStretch(1);
    column->addLayout(row);
    connect(return_all_, &QPushButton::clicked, this, &ReturnDialog::return_all);
    return panel;
}

QWidget* ReturnDialog::build_manual_panel() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // A non-manager gets only the notice. product_, add_ and manual_ then stay null, which is why
    // recompute and confirm_without_invoice check manual_ before using it.
    const bool manager = session().can(QStringLiteral("manager"));
    manager_notice_ = new QLabel(i18n::tr(manager ? QStringLiteral("ret.no_invoice_warning")
                                                  : QStringLiteral("ret.manager_needed")),
                                 panel);
    manager_notice_->setWordWrap(true);
    manager_notice_->setStyleSheet(
        QStringLiteral("color:#92400E; background:#FEF3C7; border-radius:6px; padding:8px;"));
    column->addWidget(manager_notice_);
    if (!manager) {
        column->addStretch(1);
        return panel;
    }

    auto* row = new QHBoxLayout();
    product_ = new QLineEdit(panel);
    product_->setPlaceholderText(i18n::tr(QStringLiteral("ret.search_product")));
    add_ = new QPushButton(i18n::tr(QStringLiteral("ret.add")), panel);
    add_->setObjectName(QStringLiteral("btn_primary"));
    add_->setAutoDefault(false);
    row->addWidget(product_, 1);
    row->addWidget(add_);
    column->addLayout(row);
    connect(product_, &QLineEdit::returnPressed, this, &ReturnDialog::add_product);
    connect(add_, &QPushButton::clicked, this, &ReturnDialog::add_product);

    manual_ = make_table(
        {i18n::tr(QStringLiteral("ret.item")), i18n::tr(QStringLiteral("common.quantity")),
         i18n::tr(QStringLiteral("ret.unit_price")), i18n::tr(QStringLiteral("common.total")),
         QString()},
        {0, 90, 110, 100, 50}, M_ITEM, panel);
    column->addWidget(manual_, 1);
    return panel;
}

QCheckBox* ReturnDialog::line_check(int row) const {
    // The tick sits inside a holder made by centred, so it is found with findChild. A row without
    // a holder gives null, and ticked and return_all skip such rows.
    QWidget* holder = lines_->cellWidget(row, COL_TICK);
    return holder ? holder->findChild<QCheckBox*>() : nullptr;
}

QDoubleSpinBox* ReturnDialog::line_quantity(int row) const {
    // qobject_cast gives null when the cell holds no spin box.
    return qobject_cast<QDoubleSpinBox*>(lines_->cellWidget(row, COL_QTY));
}

QDoubleSpinBox* ReturnDialog::manual_quantity(int row) const {
    return qobject_cast<QDoubleSpinBox*>(manual_->cellWidget(row, M_QTY));
}

QDoubleSpinBox* ReturnDialog::manual_price(int row) const {
    return qobject_cast<QDoubleSpinBox*>(manual_->cellWidget(row, M_PRICE));
}

bool ReturnDialog::without_invoice() const { return no_invoice_->isChecked(); }

void ReturnDialog::on_search_text(const QString& text) {
    results_->hide();
    // Below two trimmed characters, any pending search is cancelled and the results stay hidden.
    // Otherwise the delay starts again from zero.
    if (text.trimmed().size() < 2) {
        search_timer_.stop();
        return;
    }
    search_timer_.start();
}

void ReturnDialog::run_search() {
    const QString text = search_->text().trimmed();
    // The text is read again when the timer fires, because the field may have changed during the
    // delay.
    if (text.size() < 2) return;
    results_->clear();
    try {
        // Only completed sales are searched, and at most MAX_RESULTS are listed.
        const auto found = pos::list_sales(
            {.status = QStringLiteral("completed"), .search = text, .limit = MAX_RESULTS});
        if (found.isEmpty()) {
            show_info(i18n::tr(QStringLiteral("ret.no_matches")), kRed);
            return;
        }
        for (const pos::SaleListEntry& e : found) {
            const Sale& s = e.sale;
            auto* item = new QListWidgetItem(
                i18n::tr(QStringLiteral("ret.invoice_row"),
                         {{QStringLiteral("n"), kept(s.sale_number)},
                          {QStringLiteral("name"),
                           kept(s.customer_name.isEmpty() ? i18n::tr(QStringLiteral("ret.no_name"))
                                                          : s.customer_name)},
                          {QStringLiteral("v"), kept(figure(s.total_amount))},
                          {QStringLiteral("cur"), currency()},
                          {QStringLiteral("t"), kept(fmt_datetime(s.created_at))}}));
            // The number stored here is what pick_result later puts in the field and loads.
            item->setData(Qt::UserRole, s.sale_number);
            results_->addItem(item);
        }
        results_->show();
        show_info(i18n::tr(QStringLiteral("ret.result_count"),
                           {{QStringLiteral("n"), static_cast<int>(found.size())}}),
                  QString());
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
}

void ReturnDialog::pick_result(const QString& sale_number) {
    {
        const QSignalBlocker quiet(search_);  // no new search for the number put in
        search_->setText(sale_number);
    }
    // The timer is stopped as well, in case a search was still pending from earlier typing.
    search_timer_.stop();
    results_->hide();
    load_sale(sale_number);
}

void ReturnDialog::show_info(const QString& text, const QString& color, bool bold) {
    info_->setText(text);
    // The style is rebuilt on every call, so a colour or bold weight from a previous message never
    // carries over; an empty colour leaves the default text colour.
    QString style;
    if (!color.isEmpty()) style += QStringLiteral("color:%1;").arg(color);
    if (bold) style += QStringLiteral("font-weight:bold;");
    info_->setStyleSheet(style);
    info_->show();
}

void ReturnDialog::clear_lines() {
    // Clearing first means a failed or missing lookup leaves nothing from the previously loaded
    // sale.
    sale_.reset();
    lines_->setRowCount(0);
    return_all_->setEnabled(false);
}

void ReturnDialog::load_sale(const QString& sale_number) {
    clear_lines();
    try {
        sale_ = pos::get_sale_by_number(sale_number);
    } catch (const std::exception& e) {
        // A lookup error is shown and then treated as "not found", because sale_ stays empty after
        // clear_lines.
        ui::alert(this, pos_ui::error_text(e));
    }
    if (!sale_) {
        show_info(i18n::tr(QStringLiteral("ret.not_found")), kRed);
        recompute();
        return;
    }
    // A sale that is not completed is still listed, under a red bold notice, but return_all stays
    // disabled for it.
    if (sale_->status != QLatin1String("completed")) {
        show_info(i18n::tr(QStringLiteral("ret.sale_voided")), kRed, true);
    } else {
        show_info(i18n::tr(QStringLiteral("ret.invoice_found"),
                           {{QStringLiteral("n"), kept(sale_->sale_number)},
                            {QStringLiteral("t"), kept(fmt_datetime(sale_->created_at))},
                            {QStringLiteral("v"), kept(figure(sale_->total_amount))},
                            {QStringLiteral("cur"), currency()}}),
                  kGreen, true);
    }
    try {
        // If one line's returnable-quantity lookup throws, the rows already added stay in the
        // table.
        for (const SaleItem& item : sale_->items) add_line_row(item);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
    return_all_->setEnabled(sale_->status == QLatin1String("completed"));
    recompute();
}

void ReturnDialog::add_line_row(const SaleItem& item) {
    // returned is the sold quantity minus what is left, floored at zero. For example, 5 sold with
    // 3 left gives 2 already returned; with 0 left the tick and the box are both disabled.
    const Qty left = pos::get_returnable_quantity(item.uuid);
    const Qty returned = std::max(Qty(), item.quantity - left);
    const int row = lines_->rowCount();
    lines_->insertRow(row);

    auto* tick = new QCheckBox();
    tick->setEnabled(left > Qty());
    lines_->setCellWidget(row, COL_TICK, centred(tick));
    auto* name = new QTableWidgetItem(item.product_name);
    // The line uuid and the exact returnable units are stored on the item cell, and ticked reads
    // both back from there.
    name->setData(Qt::UserRole, item.uuid);
    name->setData(Qt::UserRole + 1, QVariant::fromValue(left.units()));
    lines_->setItem(row, COL_ITEM, name);
    // The already-returned note replaces the plain sold figure only for a completed sale.
    if (returned > Qty() && sale_->status == QLatin1String("completed")) {
        auto* sold = new QLabel(i18n::tr(QStringLiteral("ret.already_returned"),
                                         {{QStringLiteral("q"), figure(item.quantity)},
                                          {QStringLiteral("n"), figure(returned)}}));
        sold->setAlignment(Qt::AlignCenter);
        sold->setStyleSheet(QStringLiteral("color:%1;").arg(kAmber));
        lines_->setCellWidget(row, COL_SOLD, sold);
        // The note is longer than a bare quantity: the column grows to hold it.
        widen(lines_, COL_SOLD, sold->sizeHint().width() + 40);
    } else {
        lines_->setItem(row, COL_SOLD, text_item(figure(item.quantity)));
    }
    // The box runs from zero up to what is left, and starts at that maximum, so ticking a line
    // returns all of it by default.
    auto* quantity = spin(0, left.to_double(), left.to_double(), lines_);
    quantity->setEnabled(left > Qty());
    lines_->setCellWidget(row, COL_QTY, quantity);
    widen_to_widget(lines_, COL_QTY, quantity);
    lines_->setItem(row, COL_PRICE, text_item(figure(item.unit_price)));
    lines_->setItem(row, COL_TOTAL, text_item(figure(item.subtotal)));
    ui::fit_row(lines_, row, 38);

    // Any change to a tick or a quantity asks the service for a new refund preview.
    connect(tick, &QCheckBox::toggled, this, &ReturnDialog::recompute);
    connect(quantity, &QDoubleSpinBox::valueChanged, this, &ReturnDialog::recompute);
}

QList<std::pair<QString, Qty>> ReturnDialog::ticked() const {
    QList<std::pair<QString, Qty>> out;
    for (int row = 0; row < lines_->rowCount(); ++row) {
        const QCheckBox* tick = line_check(row);
        const QDoubleSpinBox* box = line_quantity(row);
        // Rows without both widgets are skipped, as are unticked rows; a ticked row with quantity
        // 0 is still included.
        if (!tick || !box || !tick->isChecked()) continue;
        const QTableWidgetItem* name = lines_->item(row, COL_ITEM);
        // The box holds 3 decimals; at its top it means all that is left,
        // which may carry a 4th.
        const Qty left = Qty::from_units(name->data(Qt::UserRole + 1).toLongLong());
        // Below the top, the box's value is converted and capped at what is left. For example,
        // with 2.5 left and 1.75 in the box, 1.75 is sent.
        const Qty quantity =
            box->value() >= box->maximum() ? left : std::min(left, Qty::from_double(box->value()));
        out.append({name->data(Qt::UserRole).toString(), quantity});
    }
    return out;
}

void ReturnDialog::return_all() {
    for (int row = 0; row < lines_->rowCount(); ++row) {
        QCheckBox* tick = line_check(row);
        QDoubleSpinBox* quantity = line_quantity(row);
        // Lines with nothing left have a disabled tick and are skipped.
        if (!tick || !quantity || !tick->isEnabled()) continue;
        // Signals are blocked so recompute runs once at the end instead of once for every row.
        const QSignalBlocker a(tick);
        const QSignalBlocker b(quantity);
        tick->setChecked(true);
        quantity->setValue(quantity->maximum());
    }
    recompute();
}

void ReturnDialog::add_product() {
    const QString text = product_->text().trimmed();
    if (text.isEmpty()) return;
    try {
        // Only the first match of the product search is added.
        const auto page = pos::till::product_page({.query = text, .limit = 1});
        if (page.products.isEmpty()) {
            ui::alert(this, i18n::tr(QStringLiteral("ret.product_not_found")));
            return;
        }
        add_manual_row(page.products.first());
        // The field is cleared only on success, so after a failure the text stays there to be
        // corrected.
        product_->clear();
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
}

void ReturnDialog::add_manual_row(const Product& product) {
    const int row = manual_->rowCount();
    manual_->insertRow(row);
    // The product is appended at the same index as the new row, which keeps manual_products_
    // parallel to manual_.
    manual_products_.append(product);
    manual_->setItem(row, M_ITEM, new QTableWidgetItem(product.display_name()));
    // A quantity starts at 1 and cannot go below 0.001; the price starts at the product's own
    // price and can be changed.
    auto* quantity = spin(0.001, 99999, 1, manual_);
    auto* price = spin(0, 999999, product.price.to_double(), manual_);
    manual_->setCellWidget(row, M_QTY, quantity);
    manual_->setCellWidget(row, M_PRICE, price);
    widen_to_widget(manual_, M_QTY, quantity);
    widen_to_widget(manual_, M_PRICE, price);
    manual_->setItem(row, M_TOTAL, text_item(QString()));
    auto* remove = new QPushButton(QStringLiteral("🗑"));
    remove->setObjectName(QStringLiteral("btn_danger"));
    remove->setToolTip(i18n::tr(QStringLiteral("ret.delete_row")));
    // The size is pinned so the button never shrinks below what the emoji needs.
    ui::pin_size(remove, 34, 28);  // never below what the emoji needs
    remove->setAutoDefault(false);
    manual_->setCellWidget(row, M_DELETE, centred(remove));
    widen_to_widget(manual_, M_DELETE, remove);
    ui::fit_row(manual_, row, 38);

    // Removing a row shifts the rows below it, so the handlers find their row by its quantity box
    // instead of holding on to a row index.
    const auto update = [this, quantity] {
        for (int r = 0; r < manual_->rowCount(); ++r)
            if (manual_->cellWidget(r, M_QTY) == quantity) refresh_manual_row(r);
        recompute();
    };
    connect(quantity, &QDoubleSpinBox::valueChanged, this, update);
    connect(price, &QDoubleSpinBox::valueChanged, this, update);
    connect(remove, &QPushButton::clicked, this, [this, quantity] {
        for (int r = 0; r < manual_->rowCount(); ++r) {
            if (manual_->cellWidget(r, M_QTY) != quantity) continue;
            // The table row and the product at the same index are removed together, so the two
            // lists stay aligned.
            manual_->removeRow(r);
            manual_products_.removeAt(r);
            break;
        }
        recompute();
    });
    // The new row's total is filled in before the refund total is recomputed.
    refresh_manual_row(row);
    recompute();
}

void ReturnDialog::refresh_manual_row(int row) {
    // This uses the same line_amount call as recompute, so the row totals on screen add up to the
    // refund total.
    const Money total =
        line_amount(Money::from_double(manual_price(row)->value()),
                    Qty::from_double(manual_quantity(row)->value()), Money(), AMOUNT_DECIMALS);
    manual_->item(row, M_TOTAL)->setText(figure(total));
}

void ReturnDialog::recompute() {
    total_ = Money();
    // In the manual panel the total is the sum of the row amounts; a non-manager has no manual_,
    // so the total stays zero.
    if (without_invoice()) {
        if (manual_)
            for (int row = 0; row < manual_->rowCount(); ++row)
                total_ += line_amount(Money::from_double(manual_price(row)->value()),
                                      Qty::from_double(manual_quantity(row)->value()), Money(),
                                      AMOUNT_DECIMALS);
    } else if (sale_) {
        QList<pos::ReturnLine> items;
        for (const auto& [uuid, quantity] : ticked()) items.append({uuid, quantity});
        // The service's own figure: the line's share of what was paid.
        try {
            // Nothing ticked skips the preview, and the total stays zero.
            if (!items.isEmpty()) total_ = pos::preview_refund(sale_->uuid, items);
        } catch (const std::exception&) {
            total_ = Money();  // nothing it would accept is ticked
        }
    }
    // A zero total shows its own message instead of a formatted 0 figure.
    total_label_->setText(total_.is_zero() ? i18n::tr(QStringLiteral("ret.total_refund_zero"))
                                           : i18n::tr(QStringLiteral("ret.total_refund"),
                                                      {{QStringLiteral("v"), figure(total_)},
                                                       {QStringLiteral("cur"), currency()}}));
}

void ReturnDialog::confirm() {
    // The current panel decides which kind of return is sent, the same way it decides what
    // recompute adds up.
    if (without_invoice())
        confirm_without_invoice();
    else
        confirm_from_invoice();
}

void ReturnDialog::confirm_from_invoice() {
    if (!sale_) {
        ui::alert(this, i18n::tr(QStringLiteral("ret.find_invoice_first")));
        return;
    }
    QList<pos::ReturnLine> items;
    // Ticked lines with a zero quantity are dropped here, even though the preview included them.
    for (const auto& [uuid, quantity] : ticked())
        if (quantity > Qty()) items.append({uuid, quantity});
    if (items.isEmpty()) {
        ui::alert(this, i18n::tr(QStringLiteral("ret.pick_one_item")));
        return;
    }
    if (!ui::confirm(this, i18n::tr(QStringLiteral("ret.confirm_from_invoice"),
                                    {{QStringLiteral("n"), static_cast<int>(items.size())},
                                     {QStringLiteral("inv"), sale_->sale_number}})))
        return;
    try {
        pos::create_return(sale_->uuid, items,
                           {.reason = reason_->text().trimmed(),
                            .refund_method = method_->currentData().toString()});
    } catch (const std::exception& e) {
        // On failure the dialog stays open with everything the user entered still in place.
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    ui::info(this, i18n::tr(QStringLiteral("ret.recorded")));
    // accept runs only after the service has recorded the return.
    accept();
}

void ReturnDialog::confirm_without_invoice() {
    // This also covers a non-manager, whose panel has no manual_ table.
    if (!manual_ || manual_->rowCount() == 0) {
        ui::alert(this, i18n::tr(QStringLiteral("ret.add_one_item")));
        return;
    }
    QList<pos::ManualReturnLine> items;
    // Each row's product comes from manual_products_ at the same index, together with the quantity
    // and price currently in its boxes.
    for (int row = 0; row < manual_->rowCount(); ++row)
        items.append({manual_products_.at(row).uuid,
                      Qty::from_double(manual_quantity(row)->value()),
                      Money::from_double(manual_price(row)->value())});
    if (!ui::confirm(this, i18n::tr(QStringLiteral("ret.confirm_no_invoice"),
                                    {{QStringLiteral("n"), static_cast<int>(items.size())}})))
        return;
    try {
        pos::create_return(items, {.reason = reason_->text().trimmed(),
                                   .refund_method = method_->currentData().toString()});
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        // On failure the dialog stays open, so the lines can be corrected and confirmed again.
        return;
    }
    ui::info(this, i18n::tr(QStringLiteral("ret.recorded_no_invoice")));
    // The dialog closes as accepted only once the service has recorded the return.
    accept();
}
