/*
 * Builds the accounting screen as four tabs: an invoices tab, then journal, chart-of-accounts and
 * statements pages, each assembled by a build_ method called from the constructor. The pages are
 * filled by load_journal, load_accounts and load_statements. refresh() runs all three plus the
 * invoices tab, and the dialog handlers rerun only the loaders their change affects. Journal and
 * account rows store each record's uuid as row data, and row buttons look their row up by that
 * uuid when clicked. When a service call fails, an alert is shown and the rows or cards already
 * displayed stay in place.
 */
#include "ui/accounting/accounting_screen.h"

#include "core/clock.h"
#include "core/i18n/i18n.h"
#include "modules/accounting/catch_up.h"
#include "modules/accounting/chart.h"
#include "modules/accounting/journal.h"
#include "modules/accounting/statements.h"
#include "ui/accounting/accounting_dialogs.h"
#include "ui/accounting/accounting_text.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/pos/error_text.h"
#include "ui/sale_docs/invoices_tab.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using acct_ui::t;

// Column indexes for the journal and chart tables. They must match the header order passed to each
// SmartTable below.
enum JournalColumn { J_DATE, J_NARRATION, J_TYPE, J_AMOUNT, J_VIEW };
enum AccountColumn { A_CODE, A_NAME, A_TYPE, A_BALANCE, A_SYSTEM, A_ACTION };

const QString kGreen = QStringLiteral("#10B981");
const QString kRed = QStringLiteral("#EF4444");

// Posting more than this many documents shows a progress window.
constexpr int kProgressFrom = 20;

// A date picker for a period bound, shown as day/month/year with a calendar popup.
QDateEdit* date_box(const QDate& date, QWidget* parent) {
    auto* box = new QDateEdit(date, parent);
    box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    box->setCalendarPopup(true);
    box->setLayoutDirection(Qt::LeftToRight);  // day/month/year in that order in Arabic too
    return box;
}

// Column widths and row heights are floors: the buttons in a column's cells
// get what their text needs in the language and style shown. Run again
// whenever the table fits its columns (a new style sheet or font).
void fit_cells(SmartTable* table, int column) {
    // need becomes the widest cell hint plus 8 pixels of margin. Rows without a widget are
    // skipped, such as system accounts, which get no delete button.
    int need = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        QWidget* cell = table->cellWidget(row, column);
        if (!cell) continue;
        // The button's own size under the style shown is its floor, so the
        // holder's hint (and the column) cannot come out narrower than it.
        if (auto* button = cell->findChild<QPushButton*>()) {
            // ensurePolished applies the style sheet now, so the size is measured under it even if
            // the button has not been shown yet.
            button->ensurePolished();
            button->setMinimumSize(button->sizeHint());
        }
        cell->ensurePolished();
        // Takes the larger of the hint and the minimum hint, so a cell whose minimum is bigger
        // than its preferred size is not clipped.
        const QSize hint = cell->sizeHint().expandedTo(cell->minimumSizeHint());
        need = std::max(need, hint.width() + 8);
        // Rows only grow here; a row already taller than the hint plus 8 keeps its height.
        if (table->rowHeight(row) < hint.height() + 8) table->setRowHeight(row, hint.height() + 8);
    }
    // The column also only widens. For example, a 70-pixel column whose widest holder hints 84
    // becomes 92, while a hint of 50 leaves it at 70.
    if (table->columnWidth(column) < need) {
        // A column that sizes itself would ignore the width given here.
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        table->setColumnWidth(column, need);
    }
}

// A compact button in a holder of its own, so the cell's padding does not
// squeeze it.
QPushButton* cell_button(SmartTable* table, int row, int column, const QString& text,
                         const char* object_name) {
    // The holder, its layout and the button all start as children of the table, and setCellWidget
    // then places the holder in the cell.
    auto* holder = new QWidget(table);
    auto* box = new QHBoxLayout(holder);
    box->setContentsMargins(2, 0, 2, 0);
    auto* button = new QPushButton(text, holder);
    button->setObjectName(QString::fromLatin1(object_name));
    // A style sheet on the button itself trims its padding so it fits a standard-height row.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 10px; }"));
    box->addWidget(button, 0, Qt::AlignCenter);
    table->setCellWidget(row, column, holder);
    return button;
}

// Services take dates as yyyy-MM-dd, whatever the box's display format.
QString iso(const QDateEdit* box) { return box->date().toString(QStringLiteral("yyyy-MM-dd")); }

// Creates a tab page and hands back its column through the reference parameter, so the caller can
// fill the page.
QWidget* page(QWidget* parent, QVBoxLayout*& column) {
    auto* w = new QWidget(parent);
    column = new QVBoxLayout(w);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);
    return w;
}

// One statement card: its translation key, icon and colour. The array order is an index contract
// with load_statements. Entries 0 to 4 are income statement figures and 5 to 8 balance sheet
// figures, and build_statements places them in two grid rows on that split.
struct CardInfo {
    const char* key;
    const char* icon;
    const char* color;
};
const CardInfo kCards[] = {
    {"acct.revenue", "💰", "#10B981"},           {"acct.cogs", "📦", "#F59E0B"},
    {"acct.gross_profit", "📈", "#4F7EFF"},      {"acct.expenses", "💸", "#EF4444"},
    {"acct.net_profit", "✅", "#A78BFA"},        {"acct.total_assets", "🏦", "#0EA5E9"},
    {"acct.total_liabilities", "📋", "#F97316"}, {"acct.equity", "👑", "#8B5CF6"},
    {"acct.balanced", "⚖️", "#10B981"},
};

}  // namespace

// The build_ methods must run here before the tab-change handler is connected, because they set
// journal_ and accounts_, which that handler reads.
AccountingScreen::AccountingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("accounting_screen"));
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new PageTitle(t("acct.title"), t("acct.subtitle"), this));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("accounting_tabs"));
    invoices_ = new InvoicesTab(tabs_);
    tabs_->addTab(invoices_, t("acct.tab_invoices"));
    tabs_->addTab(build_journal(), t("acct.tab_journal"));
    tabs_->addTab(build_chart(), t("acct.tab_chart"));
    tabs_->addTab(build_statements(), t("acct.tab_statements"));
    column->addWidget(tabs_, 1);
    // A page's buttons take the style sheet's sizes once the page is shown.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        fit_cells(journal_, J_VIEW);
        fit_cells(accounts_, A_ACTION);
    });
}

QWidget* AccountingScreen::build_journal() {
    QVBoxLayout* column = nullptr;
    QWidget* w = page(tabs_, column);
    auto* bar = new ToolbarRow(w);
    // Both journal period boxes start at the last 30 days, ending today.
    const QDate today = clock_::today_local();
    bar->add_widget(new QLabel(t("common.from_label"), bar));
    journal_from_ = date_box(today.addDays(-30), bar);
    bar->add_widget(journal_from_);
    bar->add_widget(new QLabel(t("common.to_label"), bar));
    journal_to_ = date_box(today, bar);
    bar->add_widget(journal_to_);
    QPushButton* reload = bar->add_button(t("common.refresh"), QStringLiteral("btn_ghost"));
    bar->add_stretch();
    // The button starts empty and hidden. update_post_missing, run on every journal load, gives it
    // its count text and shows it only when documents are waiting.
    post_missing_ = bar->add_button(QString(), QStringLiteral("btn_warning"));
    post_missing_->hide();
    manual_entry_ = bar->add_button(t("acct.manual_entry_btn"), QStringLiteral("btn_primary"));
    column->addWidget(bar);

    journal_ = new SmartTable(
        {t("common.date"), t("acct.narration"), t("common.type"), t("common.amount"), QString()},
        w);
    journal_->setObjectName(QStringLiteral("journal_table"));
    journal_->verticalHeader()->setDefaultSectionSize(SmartTable::ROW_HEIGHT);
    journal_->stretch_col(J_NARRATION);
    journal_->setColumnWidth(J_DATE, 100);
    journal_->setColumnWidth(J_TYPE, 90);
    journal_->setColumnWidth(J_AMOUNT, 110);
    journal_->setColumnWidth(J_VIEW, 70);
    journal_bar_ = new TableToolbar(journal_, t("acct.tab_journal"), true, true, w);
    column->addWidget(journal_bar_);
    column->addWidget(journal_, 1);
    more_ = new QPushButton(t("acct.more"), w);
    more_->setObjectName(QStringLiteral("btn_ghost"));
    more_->hide();
    column->addWidget(more_, 0, Qt::AlignHCenter);

    // Refresh reloads from the first page; More appends the next page at the current offset.
    connect(reload, &QPushButton::clicked, this, [this] { load_journal(false); });
    connect(more_, &QPushButton::clicked, this, [this] { load_journal(true); });
    connect(manual_entry_, &QPushButton::clicked, this, &AccountingScreen::open_manual_entry);
    connect(post_missing_, &QPushButton::clicked, this, &AccountingScreen::post_missing);
    // Each time SmartTable fits its columns, the view column is re-fitted so the buttons are not
    // squeezed back.
    connect(journal_, &SmartTable::columns_fitted, this, [this] { fit_cells(journal_, J_VIEW); });
    // Double-clicking any cell of a row opens that row's entry, the same as its view button.
    connect(journal_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { view_entry(row); });
    return w;
}

QWidget* AccountingScreen::build_chart() {
    QVBoxLayout* column = nullptr;
    QWidget* w = page(tabs_, column);
    auto* bar = new ToolbarRow(w);
    bar->add_stretch();
    new_account_ = bar->add_button(t("acct.new_account_btn"), QStringLiteral("btn_primary"));
    column->addWidget(bar);
    accounts_ = new SmartTable({t("acct.code"), t("common.name"), t("common.type"),
                                t("common.balance"), t("acct.system"), QString()},
                               w);
    accounts_->setObjectName(QStringLiteral("accounts_table"));
    accounts_->verticalHeader()->setDefaultSectionSize(SmartTable::ROW_HEIGHT);
    accounts_->stretch_col(A_NAME);
    accounts_->setColumnWidth(A_CODE, 70);
    accounts_->setColumnWidth(A_TYPE, 100);
    accounts_->setColumnWidth(A_BALANCE, 100);
    accounts_->setColumnWidth(A_SYSTEM, 60);
    accounts_->setColumnWidth(A_ACTION, 60);
    accounts_bar_ = new TableToolbar(accounts_, t("acct.tab_chart"), true, true, w);
    column->addWidget(accounts_bar_);
    column->addWidget(accounts_, 1);
    connect(new_account_, &QPushButton::clicked, this, &AccountingScreen::open_new_account);
    connect(accounts_, &SmartTable::columns_fitted, this,
            [this] { fit_cells(accounts_, A_ACTION); });
    return w;
}

QWidget* AccountingScreen::build_statements() {
    QVBoxLayout* column = nullptr;
    QWidget* w = page(tabs_, column);
    auto* bar = new ToolbarRow(w);
    const QDate today = clock_::today_local();
    bar->add_widget(new QLabel(t("common.from_label"), bar));
    statements_from_ = date_box(today.addDays(-30), bar);
    bar->add_widget(statements_from_);
    bar->add_widget(new QLabel(t("common.to_label"), bar));
    statements_to_ = date_box(today, bar);
    bar->add_widget(statements_to_);
    QPushButton* reload = bar->add_button(t("common.refresh"), QStringLiteral("btn_primary"));
    bar->add_stretch();
    column->addWidget(bar);

    auto* income = new QGridLayout();
    income->setSpacing(10);
    auto* sheet = new QGridLayout();
    sheet->setSpacing(10);
    // Every card starts with a dash and keeps it until load_statements fills it. Cards 0 to 4 fill
    // the income row and 5 to 8 the balance sheet row.
    for (int i = 0; i < static_cast<int>(std::size(kCards)); ++i) {
        auto* card =
            new StatCard(t(kCards[i].key), QStringLiteral("—"), QString::fromUtf8(kCards[i].icon),
                         QString::fromLatin1(kCards[i].color), w);
        cards_.append(card);
        if (i < 5)
            income->addWidget(card, 0, i);
        else
            sheet->addWidget(card, 0, i - 5);
    }
    column->addLayout(income);
    auto* label = new QLabel(t("acct.balance_sheet"), w);
    label->setObjectName(QStringLiteral("section_title"));
    label->setStyleSheet(QStringLiteral("font-size:15px; font-weight:bold;"));
    column->addWidget(label);
    column->addLayout(sheet);
    column->addStretch(1);
    // Refresh re-reads both statements for the dates currently shown.
    connect(reload, &QPushButton::clicked, this, &AccountingScreen::load_statements);
    return w;
}

// Reloads every page. Each loader catches its own service errors. Any exception from the invoices
// tab is swallowed, so a failing invoice list does not interrupt whoever called refresh().
void AccountingScreen::refresh() {
    load_journal(false);
    load_accounts();
    load_statements();
    try {
        invoices_->refresh();
    } catch (...) {
        // The invoices list reports its own failures; the books are shown regardless.
    }
}

// Row data holds the entry uuid set by load_journal; view_entry ignores an empty result.
QString AccountingScreen::entry_at(int row) const { return journal_->get_data(row).toString(); }

// append=false starts again at offset 0 and clears the table only after the query succeeds.
// append=true asks for the next PAGE entries from journal_loaded_; for example, after two full
// pages the offset is 2×PAGE. journal_loaded_ counts every fetched entry, including those skipped
// below, so the offset stays in step with the service's paging.
void AccountingScreen::load_journal(bool append) {
    update_post_missing();
    QList<accounting::JournalListing> entries;
    try {
        entries = accounting::list_journal_entries({.date_from = iso(journal_from_),
                                                    .date_to = iso(journal_to_),
                                                    .limit = PAGE,
                                                    .offset = append ? journal_loaded_ : 0});
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    if (!append) {
        journal_->clear_rows();
        journal_loaded_ = 0;
    }
    // Painting is paused for the batch and resumed once the view column has been fitted.
    journal_->setUpdatesEnabled(false);
    for (const accounting::JournalListing& e : entries) {
        // A listing with neither a description nor a reference type gets no row, but it is still
        // counted in journal_loaded_.
        if (e.description.isEmpty() && e.reference_type.isEmpty()) continue;
        const int row =
            journal_->add_row({acct_ui::shown_date(e.date), acct_ui::or_dash(e.description),
                               acct_ui::reference_label(e.reference_type), QString(), QString()},
                              e.uuid);
        // The amount column shows the entry's total debit in green.
        journal_->set_cell(row, J_AMOUNT, acct_ui::amount(e.total_debit), kGreen, true);
        QPushButton* view = cell_button(journal_, row, J_VIEW, t("acct.view"), "btn_ghost");
        const QString uuid = e.uuid;
        // The click searches the rows for the captured uuid instead of keeping a row index, so the
        // button still opens its own entry if rows move.
        connect(view, &QPushButton::clicked, this, [this, uuid] {
            for (int r = 0; r < journal_->rowCount(); ++r)
                if (entry_at(r) == uuid) return view_entry(r);
        });
    }
    fit_cells(journal_, J_VIEW);
    journal_->setUpdatesEnabled(true);
    journal_loaded_ += static_cast<int>(entries.size());
    // More shows only after a full page. When the last page is exactly full, More shows once; the
    // next click fetches nothing and hides it again.
    more_->setVisible(entries.size() == PAGE);
    // Reapplies any filter already typed in the toolbar, so it also covers the newly loaded rows.
    journal_bar_->apply_filter();
}

// Rebuilds the whole chart from the service. On failure the alert is shown and the old rows
// remain.
void AccountingScreen::load_accounts() {
    QList<Account> accounts;
    try {
        accounts = accounting::list_accounts();
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    accounts_->populate_start();
    for (const Account& a : accounts) {
        // The name prefers the Arabic name and falls back to the other name when that is empty.
        // System accounts get a check mark in the system column.
        const int row = accounts_->add_row(
            {a.code, a.name_ar.isEmpty() ? a.name : a.name_ar, acct_ui::type_label(a.account_type),
             acct_ui::amount(a.balance), a.is_system ? QStringLiteral("✓") : QString(), QString()},
            a.uuid);
        // System accounts get no delete button, so their action cell stays empty and fit_cells
        // skips it.
        if (a.is_system) continue;
        QPushButton* del = cell_button(accounts_, row, A_ACTION, t("common.delete"), "btn_danger");
        const QString uuid = a.uuid;
        connect(del, &QPushButton::clicked, this, [this, uuid] {
            for (int r = 0; r < accounts_->rowCount(); ++r)
                if (accounts_->get_data(r).toString() == uuid) return delete_account_at(r);
        });
    }
    fit_cells(accounts_, A_ACTION);
    accounts_->populate_end();
    accounts_bar_->apply_filter();
}

void AccountingScreen::load_statements() {
    // Each statement stands on its own: one failing leaves the other's cards updated.
    try {
        // The income statement covers the from and to dates. Cards 0 to 3 take revenue, cost of
        // goods, gross profit and expenses in kCards order. Card 4 takes net profit, with the
        // margin given as text at two decimals.
        const accounting::IncomeStatement s =
            accounting::income_statement(iso(statements_from_), iso(statements_to_));
        const Money figures[] = {s.revenue, s.cogs, s.gross_profit, s.expenses};
        for (int i = 0; i < 4; ++i) cards_[i]->set_amount(figures[i].to_double());
        cards_[4]->set_amount(
            s.net_profit.to_double(), QString(),
            i18n::tr(QStringLiteral("acct.margin"), {{"v", s.margin_pct.text(2)}}));
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
    try {
        // The balance sheet is taken at the period's end date only; the from date plays no part in
        // it.
        const accounting::BalanceSheet b = accounting::balance_sheet(iso(statements_to_));
        cards_[5]->set_amount(b.assets.to_double());
        cards_[6]->set_amount(b.liabilities.to_double());
        cards_[7]->set_amount(b.equity.to_double());
        // Card 8 shows text rather than an amount, coloured green or red by whether the sheet
        // balances.
        cards_[8]->set_value(t(b.balanced ? "acct.balanced_yes" : "acct.balanced_no"));
        cards_[8]->value_label()->setStyleSheet(
            QStringLiteral("color:%1;").arg(b.balanced ? kGreen : kRed));
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
}

// A row with no uuid opens nothing. The entry dialog only reads, so nothing reloads after it
// closes.
void AccountingScreen::view_entry(int row) {
    const QString uuid = entry_at(row);
    if (uuid.isEmpty()) return;
    JournalEntryDialog dialog(uuid, this);
    CheckoutDialogSeam::exec(dialog);
}

// A posted manual entry changes the journal, account balances and statements, so all three reload.
// A cancelled dialog reloads nothing.
void AccountingScreen::open_manual_entry() {
    ManualEntryDialog dialog(this);
    if (CheckoutDialogSeam::exec(dialog) != QDialog::Accepted) return;
    load_journal(false);
    load_accounts();
    load_statements();
}

// A new account only changes the chart list, so only that page reloads.
void AccountingScreen::open_new_account() {
    AccountDialog dialog(this);
    if (CheckoutDialogSeam::exec(dialog) == QDialog::Accepted) load_accounts();
}

// Asks for confirmation first. If the service refuses, the alert shows its reason and the table is
// left as it is. On success the chart is rebuilt, which gives every row a fresh button.
void AccountingScreen::delete_account_at(int row) {
    const QString uuid = accounts_->get_data(row).toString();
    if (uuid.isEmpty() || !ui::confirm(this, t("acct.delete_q"))) return;
    try {
        accounting::delete_account(uuid);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    load_accounts();
}

// Counts documents waiting to be posted. A failing count is treated as zero, which hides the
// button instead of raising an alert on every journal load.
void AccountingScreen::update_post_missing() {
    int waiting = 0;
    try {
        waiting = accounting::pending_count();
    } catch (const std::exception&) {
    }
    post_missing_->setText(i18n::tr(QStringLiteral("acct.post_missing"), {{"n", waiting}}));
    post_missing_->setVisible(waiting > 0);
}

// Above kProgressFrom waiting documents, for example 21, a window-modal progress dialog appears at
// once because its minimum duration is 0. With 20 or fewer, posting runs without a window.
void AccountingScreen::post_missing() {
    const int waiting = accounting::pending_count();
    std::unique_ptr<QProgressDialog> progress;
    if (waiting > kProgressFrom) {
        progress = std::make_unique<QProgressDialog>(t("acct.posting_progress"), t("common.cancel"),
                                                     0, waiting, this);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
    }
    accounting::CatchUp r;
    try {
        // The callback moves the progress bar to the service's done and total counts. It processes
        // events so the window repaints and Cancel can be clicked, and it returns false once
        // Cancel has been pressed. Without a progress window it always returns true.
        r = accounting::post_missing([&](int done, int total) {
            if (!progress) return true;
            progress->setMaximum(total);
            progress->setValue(done);
            QCoreApplication::processEvents();
            return !progress->wasCanceled();
        });
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // The progress window is closed before the summary of posted and remaining counts appears.
    // refresh() then reloads every page, which also updates or hides the post-missing button.
    progress.reset();
    ui::info(this, i18n::tr(QStringLiteral("acct.post_missing_done"),
                            {{"n", r.posted}, {"left", r.left}}));
    refresh();
}
