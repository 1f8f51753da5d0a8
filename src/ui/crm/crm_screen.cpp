/*
 * Builds a two-tab screen: a searchable customer list and a debtors list, each read from the crm
 * service PAGE rows at a time, with a hidden "more" button that appends the next page. Each list
 * has a stale flag; refresh() and the actions that change data set the flags, and reload_current()
 * reads only the list whose tab is open, the other waiting until its tab becomes current. Every
 * row carries a cell widget of buttons that open the details, history, points or payment dialogs,
 * and on return the screen marks or reloads what those dialogs may have changed. Typing in the
 * search box restarts a 250 ms single-shot timer, so the list is read once typing pauses.
 */
#include "ui/crm/crm_screen.h"

#include "core/i18n/i18n.h"
#include "core/text/names.h"
#include "modules/crm/customer_pages.h"
#include "ui/crm/crm_dialogs.h"
#include "ui/crm/points_dialog.h"
#include "ui/debts/debt_format.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/sizing.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Red marks a negative balance and every debt; green a balance of zero or more.
const QString kRed = QStringLiteral("#EF4444");
const QString kGreen = QStringLiteral("#10B981");

// The figure with 3 decimals; a negative one keeps its sign in front in a
// right-to-left line.
QString amount3(Money value) {
    const QString figure = value.rounded(AMOUNT_DECIMALS).text(3);
    // Only a negative value is wrapped by text::isolate: -12.5 becomes the figure -12.500 kept
    // with its sign in front, while 12.5 is returned as 12.500 unchanged.
    return value < Money() ? text::isolate(figure) : figure;
}

// A cell keeps the sheet's padding (8 on each side) around its widget.
constexpr int kCellPadding = 16;

// Texts are measured in one language and shown in another: a column of
// buttons is never narrower than its buttons need.
void widen_to(SmartTable* table, int col, QWidget* cell, int floor) {
    // Polished first, so the style sheet's padding and font are counted.
    cell->ensurePolished();
    // Children are polished too, so the buttons' style sheet padding and font count in the hint;
    // the layout is invalidated so sizeHint is computed afresh.
    for (QWidget* child : cell->findChildren<QWidget*>()) child->ensurePolished();
    if (QLayout* l = cell->layout()) l->invalidate();
    // A hint of 120 gives 136 with the padding; with a floor of 140 the need is 140. The column
    // only ever grows here, so after a load it fits the widest row.
    const int need = std::max(floor, cell->sizeHint().width() + kCellPadding);
    if (table->columnWidth(col) < need) table->setColumnWidth(col, need);
}

// A style given here replaces the default padding rule entirely, so it must carry its own padding.
QPushButton* small_button(const QString& text, const QString& name, QWidget* parent,
                          const QString& style = QString()) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumHeight(28);
    b->setCursor(Qt::PointingHandCursor);
    // A row is 40 high: the theme's roomy button padding would hide the text.
    b->setStyleSheet(style.isEmpty() ? QStringLiteral("QPushButton { padding:2px 10px; }") : style);
    // An emoji drawn from the colour font is wider than the text's metrics
    // say: room for the padding and a little more.
    b->ensurePolished();
    // A text 60 wide gives a minimum width of 92.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 32);
    return b;
}

// The page's layout is always a QVBoxLayout; the constructor's static_casts rely on that.
QWidget* page_with_margins(QWidget* parent, int margin) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(8);
    return page;
}

}  // namespace

CRMScreen::CRMScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("crm_screen"));
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new PageTitle(i18n::tr(QStringLiteral("crm.title")),
                                    i18n::tr(QStringLiteral("crm.subtitle")), this));
    // The customers tab is added first and the debtors second; reload_current depends on those
    // indexes 0 and 1.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("crm_tabs"));
    column->addWidget(tabs_, 1);

    // Customers.
    QWidget* customers_page = page_with_margins(tabs_, 12);
    // Valid because page_with_margins gave the page a QVBoxLayout.
    auto* customers_column = static_cast<QVBoxLayout*>(customers_page->layout());
    auto* toolbar = new ToolbarRow(customers_page);
    search_ = new SearchBar(i18n::tr(QStringLiteral("crm.search")), toolbar);
    toolbar->add_widget(search_);
    new_ = toolbar->add_button(i18n::tr(QStringLiteral("crm.new_customer_btn")),
                               QStringLiteral("btn_primary"));
    customers_column->addWidget(toolbar);
    // Six columns; the last, with an empty header, holds each row's action buttons.
    customers_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.name")), i18n::tr(QStringLiteral("common.phone")),
         i18n::tr(QStringLiteral("common.balance")), i18n::tr(QStringLiteral("crm.loyalty_points")),
         i18n::tr(QStringLiteral("crm.credit_limit")), QString()},
        customers_page);
    customers_->setObjectName(QStringLiteral("customers_table"));
    customers_->stretch_col(0);
    // Column 5 starts at 140 and is fixed, so it is not resized from the header; widen_to may
    // still raise it for wider buttons.
    customers_->setColumnWidth(5, 140);
    customers_->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Fixed);
    customers_bar_ = new TableToolbar(customers_, i18n::tr(QStringLiteral("crm.tab_customers")),
                                      false, true, customers_page);
    customers_column->addWidget(customers_bar_);
    customers_column->addWidget(customers_, 1);
    more_customers_ = new QPushButton(i18n::tr(QStringLiteral("crm.more")), customers_page);
    more_customers_->setObjectName(QStringLiteral("btn_ghost"));
    // Stays hidden until a read returns a full page.
    more_customers_->hide();
    customers_column->addWidget(more_customers_, 0, Qt::AlignHCenter);
    tabs_->addTab(customers_page, i18n::tr(QStringLiteral("crm.tab_customers")));

    // Debtors.
    QWidget* debtors_page = page_with_margins(tabs_, 12);
    auto* debtors_column = static_cast<QVBoxLayout*>(debtors_page->layout());
    auto* debtors_toolbar = new ToolbarRow(debtors_page);
    QPushButton* refresh_debtors =
        debtors_toolbar->add_button(i18n::tr(QStringLiteral("common.refresh")));
    debtors_toolbar->add_stretch();
    debtors_column->addWidget(debtors_toolbar);
    // Five columns; the last holds each row's payment button.
    debtors_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.name")), i18n::tr(QStringLiteral("common.phone")),
         i18n::tr(QStringLiteral("crm.balance_due")), i18n::tr(QStringLiteral("crm.credit_limit")),
         QString()},
        debtors_page);
    debtors_->setObjectName(QStringLiteral("debtors_table"));
    debtors_->stretch_col(0);
    debtors_bar_ = new TableToolbar(debtors_, i18n::tr(QStringLiteral("crm.tab_debtors")), true,
                                    true, debtors_page);
    debtors_column->addWidget(debtors_bar_);
    debtors_column->addWidget(debtors_, 1);
    more_debtors_ = new QPushButton(i18n::tr(QStringLiteral("crm.more")), debtors_page);
    more_debtors_->setObjectName(QStringLiteral("btn_ghost"));
    more_debtors_->hide();
    debtors_column->addWidget(more_debtors_, 0, Qt::AlignHCenter);
    tabs_->addTab(debtors_page, i18n::tr(QStringLiteral("crm.tab_debtors")));

    // A customer list can be long: typing waits for a pause before it is searched.
    search_timer_.setSingleShot(true);
    // Single-shot at 250 ms: each keystroke restarts it, so only the pause after the last one
    // reads the list.
    search_timer_.setInterval(250);
    connect(&search_timer_, &QTimer::timeout, this, &CRMScreen::reload_customers);
    connect(search_, &QLineEdit::textChanged, this, [this] { search_timer_.start(); });
    // An empty uuid opens the dialog for a new customer.
    connect(new_, &QPushButton::clicked, this, [this] { edit_customer(QString()); });
    // Appends the next page after the rows already loaded.
    connect(more_customers_, &QPushButton::clicked, this, [this] { load_customers(true); });
    // Reads the debtors from the first page again and clears their stale flag.
    connect(refresh_debtors, &QPushButton::clicked, this, &CRMScreen::reload_debtors);
    // After the page is laid out, so its table is sized for the room it has.
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this] { QTimer::singleShot(0, this, &CRMScreen::reload_current); });
    // Appends the next page of debtors.
    connect(more_debtors_, &QPushButton::clicked, this, [this] { load_debtors(true); });
}

// Only the list in sight is read; the other one is read when its tab is
// opened (a table sized while hidden would measure a viewport of nothing).
void CRMScreen::refresh() {
    // Both lists are marked; only the one in sight is read now.
    stale_customers_ = stale_debtors_ = true;
    reload_current();
}

void CRMScreen::reload_current() {
    // Index 0 is the customers tab and 1 the debtors tab, in the order they were added.
    if (tabs_->currentIndex() == 0 && stale_customers_) reload_customers();
    if (tabs_->currentIndex() == 1 && stale_debtors_) reload_debtors();
}

void CRMScreen::reload_customers() {
    // Stopped so a pending search timeout does not read the list a second time right after this
    // reload.
    search_timer_.stop();
    // Cleared before the read, so a read that fails is not tried again until the list is marked
    // stale once more.
    stale_customers_ = false;
    load_customers(false);
}

void CRMScreen::reload_debtors() {
    stale_debtors_ = false;
    load_debtors(false);
}

QPushButton* CRMScreen::row_button(SmartTable* table, int row, const QString& name) const {
    // The buttons live in the last column's cell widget; findChild looks through its descendants
    // by object name, and a row without a cell widget gives null.
    const int col = table->columnCount() - 1;
    QWidget* cell = table->cellWidget(row, col);
    return cell ? cell->findChild<QPushButton*>(name) : nullptr;
}

void CRMScreen::load_customers(bool append) {
    QList<Customer> page;
    try {
        // The offset is the number of rows already shown when appending, 0 otherwise: after two
        // full pages the next click asks from row 200.
        page = crm::list_customers_page(search_->text().trimmed(), PAGE,
                                        append ? customers_loaded_ : 0);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    // On a failed full read the table is still cleared, so the list shows empty while the error is
    // displayed.
    if (!append) {
        customers_loaded_ = 0;
        customers_->populate_start();
        customers_->stretch_col(0);  // as for the debtors
    }
    for (const Customer& c : page) {
        // The balance cell is left empty here and filled next with its colour; the last column is
        // left for the button widget.
        const int row = customers_->add_row(
            {c.name, c.phone.isEmpty() ? QStringLiteral("—") : c.phone, QString(),
             i18n::tr(QStringLiteral("crm.points_count"),
                      {{QStringLiteral("n"), c.loyalty_points.rounded(0).text(0)}}),
             amount3(c.credit_limit), QString()},
            c.uuid);
        // Red below zero, green at zero and above.
        customers_->set_cell(row, 2, amount3(c.balance), c.balance < Money() ? kRed : kGreen);

        auto* actions = new QWidget(customers_);
        auto* buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(4);
        // Copied so the lambdas capture by value; c is gone once the loop moves on.
        const QString uuid = c.uuid;
        const QString name = c.name;
        QPushButton* history = small_button(i18n::tr(QStringLiteral("crm.history")),
                                            QStringLiteral("history_btn"), actions);
        // This style replaces small_button's default and brings its own padding.
        QPushButton* points = small_button(
            i18n::tr(QStringLiteral("crm.points_btn")), QStringLiteral("points_btn"), actions,
            QStringLiteral("QPushButton { background:#7C3AED; color:white; border:none;"
                           " border-radius:6px; padding:2px 8px; }"));
        QPushButton* edit = small_button(i18n::tr(QStringLiteral("common.edit")),
                                         QStringLiteral("edit_btn"), actions);
        for (QPushButton* b : {history, points, edit}) buttons->addWidget(b);
        connect(history, &QPushButton::clicked, this, [this, uuid] { show_history(uuid); });
        connect(points, &QPushButton::clicked, this,
                [this, uuid, name] { show_points(uuid, name); });
        connect(edit, &QPushButton::clicked, this, [this, uuid] { edit_customer(uuid); });
        // Column 5 is the empty-header column set aside in the constructor.
        customers_->setCellWidget(row, 5, actions);
        // The floor of 140 matches the width the constructor gave this column.
        widen_to(customers_, 5, actions, 140);
        ui::fit_row(customers_, row, SmartTable::ROW_HEIGHT, kCellPadding);
    }
    // Only a full read opens and closes the populate bracket; appended rows are added to the table
    // as it stands.
    if (!append) customers_->populate_end();
    customers_loaded_ += static_cast<int>(page.size());
    // Shown only when the page came back full: 100 rows show it, 37 hide it. A list of exactly 200
    // still shows it after the second page; the next click returns nothing and hides it.
    more_customers_->setVisible(page.size() == PAGE);
}

void CRMScreen::load_debtors(bool append) {
    QList<Customer> page;
    try {
        // The same offset rule as the customer list, with debtors_loaded_.
        page = crm::get_debtors_page(PAGE, append ? debtors_loaded_ : 0);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    if (!append) {
        debtors_loaded_ = 0;
        debtors_->populate_start();
        // A fit made while the tab was hidden measured no room and fixed the
        // name column; the list is read in sight, so it may stretch again.
        debtors_->stretch_col(0);
    }
    for (const Customer& c : page) {
        const int row =
            debtors_->add_row({c.name, c.phone.isEmpty() ? QStringLiteral("—") : c.phone, QString(),
                               amount3(c.credit_limit), QString()},
                              c.uuid);
        // The debt is shown with 3 decimals and the currency, always in red.
        debtors_->set_cell(row, 2, amount3(c.debt_amount()) + u' ' + debts_ui::currency(), kRed,
                           true);
        const QString uuid = c.uuid;
        QPushButton* pay = small_button(i18n::tr(QStringLiteral("crm.record_payment")),
                                        QStringLiteral("pay_btn"), debtors_);
        pay->setObjectName(QStringLiteral("pay_btn"));
        // Replaces small_button's default style sheet, its padding included.
        pay->setStyleSheet(QStringLiteral(
            "QPushButton { background:#059669; color:white; border:none; border-radius:6px;"
            " padding:2px 10px; }"));
        // The button sits inside a container widget in the last column, which is where row_button
        // looks for it.
        auto* cell = new QWidget(debtors_);
        auto* cell_row = new QHBoxLayout(cell);
        cell_row->setContentsMargins(0, 0, 0, 0);
        cell_row->addWidget(pay);
        connect(pay, &QPushButton::clicked, this, [this, uuid] { record_payment(uuid); });
        debtors_->setCellWidget(row, 4, cell);
        // A floor of 0: the column is sized from the button alone.
        widen_to(debtors_, 4, cell, 0);
        ui::fit_row(debtors_, row, SmartTable::ROW_HEIGHT, kCellPadding);
    }
    if (!append) debtors_->populate_end();
    debtors_loaded_ += static_cast<int>(page.size());
    // Shown only after a full page, as for the customers.
    more_debtors_->setVisible(page.size() == PAGE);
}

void CRMScreen::edit_customer(const QString& uuid) {
    CustomerDialog dialog(this, uuid);
    // A cancelled dialog reloads nothing.
    if (dialog.exec() != QDialog::Accepted) return;
    // The customers are read again now; the debtors only when their tab is open.
    stale_debtors_ = true;  // a debtor's name or phone may have changed
    reload_customers();
}

void CRMScreen::show_history(const QString& uuid) {
    CustomerHistoryDialog dialog(this, uuid);
    // Nothing changes here, so no list is read again.
    dialog.exec();
}

void CRMScreen::show_points(const QString& uuid, const QString& name) {
    PointsDialog dialog(this, uuid, name);
    dialog.exec();
    // Read again however the dialog closed, since an applied adjustment is written while it stays
    // open.
    reload_customers();
}

void CRMScreen::record_payment(const QString& uuid) {
    PaymentDialog dialog(this, uuid);
    // On accept both flags are set, and only the list in sight is read now.
    if (dialog.exec() == QDialog::Accepted) {
        // Both lists show the balance.
        stale_customers_ = stale_debtors_ = true;
        reload_current();
    }
}
