/*
 * Builds the reports page (a date bar, headline stat cards, a sales chart and one tab per report)
 * and fills it from the reports, debts, inventory and batches modules. refresh() copies the dates
 * and branch into a shared Loaded, whose read() runs on a worker QThread. When the worker
 * finishes, apply() runs on the window thread and writes each section that was read into its cards
 * and tables, which it finds by key in cards_ and tables_. Only one worker runs at a time: a
 * refresh asked for meanwhile sets again_, and one more load starts when the current one ends.
 * export_excel() writes a workbook separately, through reports::export_workbook.
 */
#include "ui/reports/reports_screen.h"

#include "core/clock.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "modules/batches/batches.h"
#include "modules/debts/debts.h"
#include "modules/inventory/stock.h"
#include "modules/reports/reports.h"
#include "modules/reports/reports_export.h"
#include "ui/sale_docs/invoices_tab.h"
#include "ui/spreadsheet/background.h"
#include "ui/widgets/bar_chart.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/format/format.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// The chart covers at most this many days; Loaded::read cuts a longer range to its last CHART_DAYS
// days.
constexpr int CHART_DAYS = 30;
// Lots expiring within this many days are listed in the near-expiry tab.
constexpr int EXPIRY_DAYS = 90;
// Caps the rows kept for the low-stock table; each row kept costs one extra get_stock read.
constexpr int LOW_STOCK_ROWS = 500;
// Cap passed to each of the two debt reads, so the debts table can hold up to twice this many
// rows.
constexpr int DEBT_ROWS = 500;
constexpr int LOW_STOCK_TABLE_HEIGHT = 200;

// Names from the shop's data are shown as typed, never as markup.
QLabel* text_label(const QString& text, QWidget* parent) {
    // Plain text keeps a name containing characters such as '<' from being rendered as rich text.
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Amounts are rounded to AMOUNT_DECIMALS and formatted with no currency text, then trimmed of
// padding; percent keeps one decimal, so 12.34 reads "12.3%".
QString amount(Money m) { return fmt_amount(m.rounded(AMOUNT_DECIMALS), QString()).trimmed(); }
QString whole(Qty q) { return q.rounded(0).text(0); }
QString percent(Rate r) { return r.rounded(1).text(1) + QStringLiteral("%"); }

// Profit ÷ revenue × 100 to one decimal; 0 without revenue.
Rate margin_of(Money profit, Money revenue) {
    // The zero check comes before the division, so a period or product with no revenue shows 0%
    // instead of dividing by zero.
    if (revenue.is_zero()) return Rate();
    return Rate::from_units(profit.units()).mul_div(Rate::whole(100), revenue, 1);
}

void log_failure(const char* section, const QString& why) {
    // Flushed at once because this is called from the worker thread while the window keeps
    // running.
    std::fprintf(stdout, "[reports] %s could not be read: %s\n", section, qPrintable(why));
    std::fflush(stdout);
}

// Runs `read` and keeps its result; a failure is logged and leaves nothing.
template <class T>
void keep(std::optional<T>& into, const char* section, const std::function<T()>& read) {
    // Each section is read on its own, so one failing read leaves only its own optional empty
    // while the rest still fill. AppError is caught first so its message() is logged, and the
    // catch-all keeps any other thrown type from escaping the worker thread.
    try {
        into = read();
    } catch (const AppError& e) {
        log_failure(section, e.message());
    } catch (const std::exception& e) {
        log_failure(section, QString::fromUtf8(e.what()));
    } catch (...) {
        log_failure(section, QStringLiteral("unknown error"));
    }
}

QString debt_status_label(const QString& status) {
    // "paid" is shown with the settled label; any status not listed here is shown as stored.
    if (status == QLatin1String("open")) return i18n::tr("rep.status_open");
    if (status == QLatin1String("partial")) return i18n::tr("rep.status_partial");
    if (status == QLatin1String("paid")) return i18n::tr("rep.status_settled");
    if (status == QLatin1String("cancelled")) return i18n::tr("rep.status_cancelled");
    return status;
}

QString debt_type_label(const QString& type) {
    // Any type other than RECEIVABLE is labelled as a supplier.
    return type == QLatin1String(debts::RECEIVABLE) ? i18n::tr("rep.customer")
                                                    : i18n::tr("rep.supplier");
}

}  // namespace

// Everything one refresh reads, off the window's thread. A section left
// empty could not be read and stays on screen as it was.
struct ReportsScreen::Loaded {
    // from and to are ISO dates taken from the date edits; branch is the session's branch uuid, or
    // empty when the session has none.
    QString from, to, branch;
    // with_lots mirrors whether the near-expiry table was built; by_hour is set when from and to
    // are the same day.
    bool with_lots = false;
    bool by_hour = false;
    // Each optional below is set only by a successful read, and apply() skips the empty ones.
    std::optional<reports::PeriodSummary> summary;
    std::optional<QList<reports::ProductFigures>> top;
    std::optional<QList<reports::CashierFigures>> cashiers;
    std::optional<QList<reports::PaymentFigures>> methods;
    std::optional<QList<reports::SlowMover>> slow;
    std::optional<debts::DebtSummary> debt_summary;
    std::optional<QList<debts::Debt>> debts;
    std::optional<reports::InventoryValuation> valuation;
    std::optional<QList<QPair<Product, Qty>>> low_stock;
    std::optional<QList<reports::BranchFigures>> branches;
    std::optional<QList<batches::ExpiringLot>> expiry;
    std::optional<QList<reports::SalesBucket>> chart;

    void read() {
        // b is built once from branch for the report calls that take a reports::Branch; the
        // inventory and batches calls take the uuid string directly.
        const reports::Branch b = branch;
        // Near-expiry lots are read only when that tab exists, which depends on batches::enabled()
        // when the screen was built.
        if (with_lots)
            keep<QList<batches::ExpiringLot>>(
                expiry, "near expiry", [&] { return batches::near_expiry(EXPIRY_DAYS, branch); });
        keep<reports::PeriodSummary>(summary, "summary",
                                     [&] { return reports::period_summary(from, to, b); });
        keep<QList<reports::ProductFigures>>(top, "best sellers",
                                             [&] { return reports::top_products(from, to, b); });
        keep<QList<reports::CashierFigures>>(
            cashiers, "cashiers", [&] { return reports::sales_by_cashier(from, to, b); });
        keep<QList<reports::PaymentFigures>>(
            methods, "payment methods", [&] { return reports::payment_breakdown(from, to, b); });
        // Slow movers, the debt summary and the debt list are read without the date range or the
        // branch.
        keep<QList<reports::SlowMover>>(slow, "slow movers", [] { return reports::slow_movers(); });
        keep<debts::DebtSummary>(debt_summary, "debt summary", [] { return debts::get_summary(); });
        keep<QList<debts::Debt>>(debts, "debts", [] {
            // The debt list is the default listing with a second listing of cancelled debts
            // appended after it, each capped at DEBT_ROWS.
            auto all = debts::list_debts({.limit = DEBT_ROWS});
            all += debts::list_debts(
                {.status = QString::fromLatin1(debts::STATUS_CANCELLED), .limit = DEBT_ROWS});
            return all;
        });
        keep<reports::InventoryValuation>(valuation, "stock value",
                                          [&] { return reports::inventory_valuation(b); });
        keep<QList<QPair<Product, Qty>>>(low_stock, "low stock", [&] {
            QList<QPair<Product, Qty>> rows;
            // The loop stops once LOW_STOCK_ROWS products are kept; each kept product's stock is
            // read separately for this branch.
            for (const Product& p : inventory::get_low_stock_products(branch)) {
                if (rows.size() >= LOW_STOCK_ROWS) break;
                rows.append({p, inventory::get_stock(p.uuid, branch)});
            }
            return rows;
        });
        // Branch figures are read for the dates alone, without the session's branch.
        keep<QList<reports::BranchFigures>>(branches, "branches",
                                            [&] { return reports::sales_by_branch(from, to); });
        keep<QList<reports::SalesBucket>>(chart, "chart", [&] {
            // For a single day the chart shows the hours of the to day. A range of CHART_DAYS days
            // or more is cut so that it ends at to: the 3-months button gives daysTo = 90 ≥ 30, so
            // first becomes to − 29 and 30 days are charted. When either date does not parse, the
            // range is left as it is.
            if (by_hour) return reports::sales_by_hour(to, b);
            const QDate last = QDate::fromString(to, Qt::ISODate);
            QDate first = QDate::fromString(from, Qt::ISODate);
            if (first.isValid() && last.isValid() && first.daysTo(last) >= CHART_DAYS)
                first = last.addDays(-(CHART_DAYS - 1));
            return reports::sales_by_day(first.toString(Qt::ISODate), to, b);
        });
    }
};

ReportsScreen::ReportsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reports_screen"));
    // The layout follows the current language's direction, so the bars and cards mirror for
    // right-to-left languages.
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(new PageTitle(i18n::tr("rep.title"), i18n::tr("rep.subtitle"), this));

    // The date bar.
    auto* bar = new ToolbarRow(this);
    bar->setObjectName(QStringLiteral("rep_date_bar"));
    // The screen opens on the 30 days before today, the same range the month button sets.
    const QDate today = clock_::today_local();
    const auto date_edit = [&](const QString& name, const QDate& d) {
        auto* e = new QDateEdit(d, bar);
        e->setObjectName(name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setMinimumHeight(36);
        return e;
    };
    bar->add_widget(text_label(i18n::tr("common.from_label"), bar));
    from_ = date_edit(QStringLiteral("rep_from"), today.addDays(-30));
    bar->add_widget(from_);
    bar->add_widget(text_label(i18n::tr("common.to_label"), bar));
    to_ = date_edit(QStringLiteral("rep_to"), today);
    bar->add_widget(to_);
    // Each quick button sets the range to that many days back from today. The today button's 0
    // makes from and to equal, which switches the chart to hours. The buttons are kept in quick_
    // keyed by their day count.
    const std::pair<const char*, int> quick[] = {{i18n::tr_key("rep.today"), 0},
                                                 {i18n::tr_key("rep.week"), 7},
                                                 {i18n::tr_key("rep.month"), 30},
                                                 {i18n::tr_key("rep.3months"), 90}};
    for (const auto& [key, days] : quick) {
        QPushButton* b = bar->add_button(i18n::tr(QString::fromLatin1(key)));
        b->setObjectName(QStringLiteral("btn_ghost"));
        const int d = days;
        connect(b, &QPushButton::clicked, this, [this, d] { quick_range(d); });
        quick_.insert(days, b);
    }
    bar->add_stretch();
    loading_ = text_label(i18n::tr("rep.loading"), bar);
    loading_->setObjectName(QStringLiteral("rep_loading"));
    // The loading label is visible only while a worker runs: start_load shows it and the finished
    // handler hides it.
    loading_->setVisible(false);
    bar->add_widget(loading_);
    refresh_btn_ = bar->add_button(i18n::tr("rep.refresh"), QStringLiteral("btn_primary"));
    connect(refresh_btn_, &QPushButton::clicked, this, &ReportsScreen::refresh);
    export_btn_ = bar->add_button(i18n::tr("rep.export_excel"), QStringLiteral("btn_success"));
    connect(export_btn_, &QPushButton::clicked, this, &ReportsScreen::export_excel);
    column->addWidget(bar);

    // The headline cards.
    auto* cards = new QWidget(this);
    auto* cards_row = new QHBoxLayout(cards);
    cards_row->setContentsMargins(0, 0, 0, 0);
    cards_row->setSpacing(10);
    // apply() reaches these cards through card() by these keys; each shows a dash until its
    // section is first read.
    add_card(QStringLiteral("revenue"), i18n::tr("rep.revenue"), QStringLiteral("💰"),
             QStringLiteral("#10B981"), cards, cards_row);
    add_card(QStringLiteral("sales"), i18n::tr("rep.sales_count"), QStringLiteral("🛒"),
             QStringLiteral("#4F7EFF"), cards, cards_row);
    add_card(QStringLiteral("profit"), i18n::tr("rep.gross_profit"), QStringLiteral("📈"),
             QStringLiteral("#F59E0B"), cards, cards_row);
    add_card(QStringLiteral("returns"), i18n::tr("rep.returns"), QStringLiteral("↩️"),
             QStringLiteral("#EF4444"), cards, cards_row);
    add_card(QStringLiteral("margin"), i18n::tr("rep.margin"), QStringLiteral("%"),
             QStringLiteral("#A78BFA"), cards, cards_row);
    column->addWidget(cards);

    // The chart.
    auto* chart_box = new QFrame(this);
    chart_box->setObjectName(QStringLiteral("card"));
    auto* chart_column = new QVBoxLayout(chart_box);
    chart_column->setContentsMargins(12, 8, 12, 8);
    chart_column->setSpacing(4);
    chart_title_ = text_label(i18n::tr("rep.sales_by_day"), chart_box);
    chart_title_->setObjectName(QStringLiteral("rep_chart_title"));
    chart_title_->setStyleSheet(QStringLiteral("font-weight:bold;"));
    chart_column->addWidget(chart_title_);
    chart_ = new ui::BarChart(chart_box);
    chart_->setObjectName(QStringLiteral("rep_chart"));
    chart_->set_empty_text(i18n::tr("rep.no_sales"));
    chart_->setFixedHeight(150);
    chart_column->addWidget(chart_);
    column->addWidget(chart_box);

    // The tabs.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("rep_tabs"));
    // The invoices tab keeps its own list; apply() copies the date range into it after each load.
    invoices_ = new InvoicesTab(tabs_);
    tabs_->addTab(invoices_, i18n::tr("rep.tab_invoices"));

    // page_of adds a tab holding a padded column and returns both, so each block below can fill
    // its page.
    const auto page_of = [this](const QString& title) {
        auto* page = new QWidget(tabs_);
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(8, 8, 8, 8);
        col->setSpacing(8);
        tabs_->addTab(page, title);
        return std::pair{page, col};
    };
    // Each entry is the key, label, icon and accent colour, passed in that order to add_card.
    const auto card_row = [this](QWidget* page, QVBoxLayout* col,
                                 std::initializer_list<std::array<QString, 4>> cards) {
        auto* row_widget = new QWidget(page);
        auto* row = new QHBoxLayout(row_widget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (const auto& s : cards) add_card(s[0], s[1], s[2], s[3], row_widget, row);
        col->addWidget(row_widget);
    };
    const auto caption = [](const QString& text, QWidget* page, QVBoxLayout* col) {
        QLabel* l = text_label(text, page);
        l->setObjectName(QStringLiteral("rep_caption"));
        l->setWordWrap(true);
        col->addWidget(l);
        return l;
    };
    const QString product = i18n::tr("common.product");
    const QString revenue = i18n::tr("rep.revenue");
    const QString cost = i18n::tr("common.cost");
    const QString profit = i18n::tr("rep.profit");

    {
        // apply() fills the tables by the keys given here; fill() skips a null table.
        auto [page, col] = page_of(i18n::tr("rep.tab_best_sellers"));
        add_table(QStringLiteral("best"),
                  {product, i18n::tr("rep.qty_sold"), revenue, cost, profit},
                  i18n::tr("rep.best_sellers"), true, page, col);
    }
    {
        auto [page, col] = page_of(i18n::tr("rep.tab_net_profit"));
        card_row(page, col,
                 {{QStringLiteral("net_revenue"), revenue, QStringLiteral("💰"),
                   QStringLiteral("#0EA5E9")},
                  {QStringLiteral("net_cost"), cost, QStringLiteral("🏷️"),
                   QStringLiteral("#F59E0B")},
                  {QStringLiteral("net_profit"), i18n::tr("rep.net_profit"), QStringLiteral("📈"),
                   QStringLiteral("#059669")},
                  {QStringLiteral("net_margin"), i18n::tr("rep.margin"), QStringLiteral("%"),
                   QStringLiteral("#7C3AED")}});
        caption(i18n::tr("rep.profit_by_product"), page, col);
        // The net-profit table has one column more than best sellers: each product's margin.
        add_table(
            QStringLiteral("net"),
            {product, i18n::tr("common.quantity"), revenue, cost, profit, i18n::tr("rep.margin")},
            i18n::tr("rep.net_profit"), true, page, col);
    }
    {
        auto [page, col] = page_of(i18n::tr("rep.tab_slow_movers"));
        caption(i18n::tr("rep.slow_movers_hint"), page, col);
        add_table(QStringLiteral("slow"),
                  {product, i18n::tr("rep.current_stock"), i18n::tr("rep.last_sale"),
                   i18n::tr("rep.days_without_sale"), i18n::tr("rep.stock_value")},
                  i18n::tr("rep.tab_slow_movers"), true, page, col);
    }
    {
        auto [page, col] = page_of(i18n::tr("rep.tab_cashiers"));
        add_table(QStringLiteral("cashiers"),
                  {i18n::tr("common.cashier"), i18n::tr("rep.sales_count"), revenue,
                   i18n::tr("rep.avg_invoice"), i18n::tr("rep.total_discounts")},
                  i18n::tr("rep.cashier_performance"), true, page, col);
    }
    {
        auto [page, col] = page_of(i18n::tr("rep.tab_payment_methods"));
        SmartTable* t = add_table(QStringLiteral("methods"),
                                  {i18n::tr("common.payment_method"), i18n::tr("rep.transactions"),
                                   i18n::tr("common.total")},
                                  i18n::tr("rep.tab_payment_methods"), true, page, col);
        // The total column stretches as well as the first column.
        t->stretch_col(2);
    }
    {
        auto [page, col] = page_of(i18n::tr("rep.tab_stock_value"));
        card_row(page, col,
                 {{QStringLiteral("stock_products"), i18n::tr("rep.product_count"),
                   QStringLiteral("📦"), QStringLiteral("#4F7EFF")},
                  {QStringLiteral("stock_cost"), i18n::tr("rep.cost_value"), QStringLiteral("💵"),
                   QStringLiteral("#F59E0B")},
                  {QStringLiteral("stock_retail"), i18n::tr("rep.retail_value"),
                   QStringLiteral("💰"), QStringLiteral("#10B981")},
                  {QStringLiteral("stock_alerts"), i18n::tr("rep.stock_alerts"),
                   QStringLiteral("⚠️"), QStringLiteral("#EF4444")}});
        caption(i18n::tr("rep.low_stock_products"), page, col);
        // Not searchable and capped in height, with a stretch under it, so the cards and the short
        // list stay at the top of the page.
        SmartTable* t = add_table(QStringLiteral("low_stock"), {product, i18n::tr("rep.stock")},
                                  i18n::tr("rep.low_stock_products"), false, page, col);
        t->setMaximumHeight(LOW_STOCK_TABLE_HEIGHT);
        col->addStretch(1);
    }
    {
        auto [page, col] = page_of(i18n::tr("rep.tab_debts"));
        card_row(page, col,
                 {{QStringLiteral("debt_customers"), i18n::tr("rep.customer_debts"),
                   QStringLiteral("👤"), QStringLiteral("#DC2626")},
                  {QStringLiteral("debt_suppliers"), i18n::tr("rep.supplier_debts"),
                   QStringLiteral("🏭"), QStringLiteral("#D97706")},
                  {QStringLiteral("debt_overdue"), i18n::tr("rep.overdue"), QStringLiteral("⏰"),
                   QStringLiteral("#7C3AED")}});
        caption(i18n::tr("rep.debts_detail"), page, col);
        add_table(QStringLiteral("debts"),
                  {i18n::tr("common.name"), i18n::tr("common.type"), i18n::tr("common.total"),
                   i18n::tr("rep.paid"), i18n::tr("common.remaining"), i18n::tr("rep.due_date"),
                   i18n::tr("common.status")},
                  i18n::tr("rep.debts"), true, page, col);
    }
    {
        auto [page, col] = page_of(i18n::tr("rep.tab_branches"));
        add_table(QStringLiteral("branches"),
                  {i18n::tr("common.branch"), i18n::tr("rep.sales_count"), revenue},
                  i18n::tr("rep.tab_branches"), true, page, col);
    }
    // The near-expiry tab exists only when batches are enabled at construction; start_load checks
    // for its table to decide whether lots are read.
    if (batches::enabled()) {
        auto [page, col] = page_of(i18n::tr("rep.near_expiry"));
        caption(i18n::tr("rep.near_expiry_hint"), page, col);
        add_table(QStringLiteral("expiry"),
                  {product, i18n::tr("rep.lot_no"), i18n::tr("rep.expiry_date"),
                   i18n::tr("rep.days_left"), i18n::tr("common.quantity")},
                  i18n::tr("rep.near_expiry"), false, page, col);
    }
    column->addWidget(tabs_, 1);
}

ReportsScreen::~ReportsScreen() {
    // The worker only touches what it was given, but it must end before the
    // screen's thread object goes.
    if (worker_) {
        // Blocks the window thread until read() returns, however long its pending queries take.
        worker_->wait();
        delete worker_;
    }
}

StatCard* ReportsScreen::add_card(const QString& key, const QString& label, const QString& icon,
                                  const QString& accent, QWidget* row_parent, QHBoxLayout* row) {
    // A dash stands in the card until apply() sets a value; stretch factor 1 shares the row's
    // width equally among its cards.
    auto* c = new StatCard(label, QStringLiteral("—"), icon, accent, row_parent);
    c->setObjectName(QStringLiteral("stat_card"));
    row->addWidget(c, 1);
    cards_.insert(key, c);
    return c;
}

SmartTable* ReportsScreen::add_table(const QString& key, const QStringList& headers,
                                     const QString& title, bool searchable, QWidget* page,
                                     QVBoxLayout* column) {
    auto* t = new SmartTable(headers, page);
    t->setObjectName(QStringLiteral("rep_table_") + key);
    // The first column, the name, takes the spare width.
    t->stretch_col(0);
    auto* bar = new TableToolbar(t, title, searchable, true, page);
    // The table gives up height first; the toolbar keeps what its buttons need.
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(bar);
    // Stretch factor 1 gives the table the page's remaining height.
    column->addWidget(t, 1);
    tables_.insert(key, t);
    toolbars_.insert(key, bar);
    return t;
}

void ReportsScreen::quick_range(int days_back) {
    const QDate today = clock_::today_local();
    // Both dates are set before a single refresh. The date edits are not connected to refresh, so
    // only the quick buttons and the refresh button reload.
    from_->setDate(today.addDays(-days_back));
    to_->setDate(today);
    refresh();
}

void ReportsScreen::refresh() {
    // A refresh asked for during a load becomes one follow-up: any number of requests set the same
    // flag and produce a single extra load, using the dates current when that load starts.
    if (worker_) {
        again_ = true;
        return;
    }
    start_load();
}

void ReportsScreen::start_load() {
    // Everything the worker needs is copied here from the widgets and the session, on the window
    // thread, so read() never touches a widget.
    auto data = std::make_shared<Loaded>();
    data->from = from_->date().toString(Qt::ISODate);
    data->to = to_->date().toString(Qt::ISODate);
    data->branch = session().branch_uuid.value_or(QString());
    data->with_lots = tables_.contains(QStringLiteral("expiry"));
    data->by_hour = from_->date() == to_->date();

    loading_->setVisible(true);
    // The worker lambda and the finished handler both hold the shared Loaded, so the data lives
    // until the handler has applied it.
    worker_ = QThread::create([data] { data->read(); });
    worker_->setObjectName(QStringLiteral("reports_worker"));
    // The handler runs on the window thread because this screen is its context. worker_ is cleared
    // before apply(), so a refresh made during apply starts its own load instead of only setting
    // again_. deleteLater frees the thread object once control is back in the event loop.
    connect(worker_, &QThread::finished, this, [this, data] {
        worker_->deleteLater();
        worker_ = nullptr;
        loading_->setVisible(false);
        apply(*data);
        if (again_) {
            again_ = false;
            start_load();
        }
    });
    worker_->start();
}

void ReportsScreen::apply(const Loaded& d) {
    // fill wraps populate_start and populate_end around the rows and skips a null table, such as
    // the expiry table when that tab was not built.
    const auto fill = [](SmartTable* t, const std::function<void(SmartTable*)>& rows) {
        if (!t) return;
        t->populate_start();
        rows(t);
        t->populate_end();
    };

    // Each section below is applied only when its read succeeded, so a failed section keeps what
    // it showed before.
    if (d.expiry)
        fill(table(QStringLiteral("expiry")), [&](SmartTable* t) {
            for (const batches::ExpiringLot& e : *d.expiry)
                t->add_row({e.display_name(),
                            e.batch.batch_no.isEmpty() ? QStringLiteral("—") : e.batch.batch_no,
                            fmt_date(e.batch.expiry_date),
                            e.days_left < 0 ? i18n::tr("rep.expired")
                                            : i18n::tr("rep.n_days", {{"n", e.days_left}}),
                            fmt_qty_s(e.batch.quantity)});
        });

    if (d.summary) {
        const reports::PeriodSummary& s = *d.summary;
        card(QStringLiteral("revenue"))->set_amount(s.revenue.to_double());
        card(QStringLiteral("sales"))->set_value(QString::number(s.total_sales));
        card(QStringLiteral("profit"))->set_amount(s.gross_profit.to_double());
        card(QStringLiteral("returns"))->set_amount(s.refunds.to_double());
        // The margin card uses the summary's own margin_pct, while the net-profit tab's margins
        // are computed here with margin_of.
        card(QStringLiteral("margin"))->set_value(percent(s.margin_pct));
    }

    if (d.top) {
        fill(table(QStringLiteral("best")), [&](SmartTable* t) {
            for (const auto& p : *d.top)
                t->add_row({p.product_name, whole(p.total_qty), amount(p.total_revenue),
                            amount(p.total_cost), amount(p.gross_profit)},
                           p.product_uuid);
        });
        // The net-tab totals are summed over the best-seller rows, and net profit is revenue −
        // cost. For example, two products with revenue 100 and 300 and cost 60 and 200 give 400
        // revenue, 260 cost, 140 profit and a 35.0% margin.
        Money revenue, cost;
        fill(table(QStringLiteral("net")), [&](SmartTable* t) {
            for (const auto& p : *d.top) {
                revenue += p.total_revenue;
                cost += p.total_cost;
                t->add_row({p.product_name, whole(p.total_qty), amount(p.total_revenue),
                            amount(p.total_cost), amount(p.gross_profit),
                            percent(margin_of(p.gross_profit, p.total_revenue))},
                           p.product_uuid);
            }
        });
        card(QStringLiteral("net_revenue"))->set_amount(revenue.to_double());
        card(QStringLiteral("net_cost"))->set_amount(cost.to_double());
        card(QStringLiteral("net_profit"))->set_amount((revenue - cost).to_double());
        card(QStringLiteral("net_margin"))->set_value(percent(margin_of(revenue - cost, revenue)));
    }

    if (d.cashiers)
        fill(table(QStringLiteral("cashiers")), [&](SmartTable* t) {
            for (const auto& c : *d.cashiers)
                t->add_row({c.full_name, QString::number(c.total_sales), amount(c.revenue),
                            amount(c.avg_sale), amount(c.total_discounts)},
                           c.uuid);
        });

    if (d.methods)
        fill(table(QStringLiteral("methods")), [&](SmartTable* t) {
            for (const auto& m : *d.methods)
                t->add_row(
                    {PAYMENT_LABELS.label(m.method), QString::number(m.count), amount(m.total)},
                    m.method);
        });

    if (d.slow)
        fill(table(QStringLiteral("slow")), [&](SmartTable* t) {
            for (const auto& s : *d.slow) {
                // An empty last_sale_at means the product was never sold.
                const bool never = s.last_sale_at.isEmpty();
                t->add_row({s.product_name, whole(s.stock),
                            never ? i18n::tr("rep.never_sold") : fmt_date(s.last_sale_at),
                            i18n::tr("rep.n_days", {{"n", s.days_without_sale}}),
                            fmt_amount(s.stock_value, i18n::tr("common.currency"))},
                           s.product_uuid);
            }
        });

    if (d.debt_summary) {
        card(QStringLiteral("debt_customers"))
            ->set_amount(d.debt_summary->total_receivable.to_double());
        card(QStringLiteral("debt_suppliers"))
            ->set_amount(d.debt_summary->total_payable.to_double());
        card(QStringLiteral("debt_overdue"))
            ->set_value(QString::number(d.debt_summary->overdue_count));
    }
    if (d.debts)
        fill(table(QStringLiteral("debts")), [&](SmartTable* t) {
            // An empty due date shows as a dash.
            for (const auto& x : *d.debts)
                t->add_row({x.party_name, debt_type_label(x.debt_type), amount(x.original_amount),
                            amount(x.paid_amount), amount(x.remaining_amount),
                            x.due_date.isEmpty() ? QStringLiteral("—") : fmt_date(x.due_date),
                            debt_status_label(x.status)},
                           x.uuid);
        });

    if (d.valuation) {
        card(QStringLiteral("stock_products"))
            ->set_value(QString::number(d.valuation->product_count));
        card(QStringLiteral("stock_cost"))->set_amount(d.valuation->cost_value.to_double());
        card(QStringLiteral("stock_retail"))->set_amount(d.valuation->retail_value.to_double());
        card(QStringLiteral("stock_alerts"))
            ->set_value(QString::number(d.valuation->low_stock_count));
    }
    if (d.low_stock)
        fill(table(QStringLiteral("low_stock")), [&](SmartTable* t) {
            for (const auto& [p, stock] : *d.low_stock)
                t->add_row({p.display_name(), whole(stock)}, p.uuid);
        });

    if (d.branches)
        fill(table(QStringLiteral("branches")), [&](SmartTable* t) {
            for (const auto& b : *d.branches)
                t->add_row({b.branch_name, QString::number(b.total_sales), amount(b.revenue)},
                           b.uuid);
        });

    if (d.chart) {
        QList<ui::BarChart::Bar> bars;
        // Hour bars are labelled with the zero-padded hour ("9" becomes "09"), and their tooltip
        // gives the date plus "09:00". Day bars are labelled dd/MM, and their tooltip gives the
        // full date.
        for (const reports::SalesBucket& b : *d.chart) {
            const QString label = d.by_hour
                                      ? QStringLiteral("%1").arg(b.hour, 2, 10, QLatin1Char('0'))
                                      : b.day.toString(QStringLiteral("dd/MM"));
            const QString when = d.by_hour
                                     ? b.day.toString(QStringLiteral("dd/MM/yyyy")) +
                                           QStringLiteral("  ") + label + QStringLiteral(":00")
                                     : b.day.toString(QStringLiteral("dd/MM/yyyy"));
            bars.append({label, b.revenue.to_double(),
                         i18n::tr("rep.chart_tip",
                                  {{"d", when},
                                   {"n", b.count},
                                   {"v", fmt_amount(b.revenue, i18n::tr("common.currency"))}})});
        }
        chart_->set_bars(bars);
        // The chart title follows the mode the data was read in (d.by_hour), not the dates now in
        // the edits.
        chart_title_->setText(d.by_hour ? i18n::tr("rep.sales_by_hour")
                                        : i18n::tr("rep.sales_by_day"));
    }

    // The invoices list shows the same days.
    invoices_->from_date()->setDate(from_->date());
    invoices_->to_date()->setDate(to_->date());
    try {
        invoices_->refresh();
    } catch (const std::exception& e) {
        log_failure("invoices", QString::fromUtf8(e.what()));
    }
    // loaded() is emitted after every applied load, even when some sections failed.
    Q_EMIT loaded();
}

void ReportsScreen::export_excel() {
    // The export reads its own data by dates and branch instead of reusing what is on screen.
    const QString from = from_->date().toString(Qt::ISODate);
    const QString to = to_->date().toString(Qt::ISODate);
    const QString path = spreadsheet_ui::choose_save_file(this, i18n::tr("rep.save_excel"),
                                                          i18n::tr("rep.filename", {{"d", from}}),
                                                          QStringLiteral("Excel Files (*.xlsx)"));
    // An empty path, as when the file dialog is cancelled, leaves without writing anything.
    if (path.isEmpty()) return;

    const QString product = i18n::tr("common.product");
    const QString revenue = i18n::tr("rep.revenue");
    const QString cost = i18n::tr("common.cost");
    const QString profit = i18n::tr("rep.profit");
    // The sheet titles and headers are translated here, on the window thread, before the
    // background work starts.
    const reports::ExportTexts texts{
        .best_sellers = i18n::tr("rep.best_sellers"),
        .best_sellers_headers = {product, i18n::tr("common.quantity"), revenue, cost, profit},
        .net_profit = i18n::tr("rep.net_profit"),
        .net_profit_headers = {product, revenue, cost, profit, i18n::tr("rep.margin_pct_short")},
        .cashiers = i18n::tr("rep.cashier_performance"),
        .cashiers_headers = {i18n::tr("common.cashier"), i18n::tr("rep.sales_count"), revenue,
                             i18n::tr("rep.avg_invoice"), i18n::tr("rep.total_discounts")},
        .debts = i18n::tr("rep.debts"),
        .debts_headers = {i18n::tr("common.name"), i18n::tr("common.type"),
                          i18n::tr("common.amount"), i18n::tr("rep.paid"),
                          i18n::tr("common.remaining"), i18n::tr("rep.due_date"),
                          i18n::tr("common.status")},
        .customer = i18n::tr("rep.customer"),
        .supplier = i18n::tr("rep.supplier")};
    const QString branch = session().branch_uuid.value_or(QString());
    try {
        spreadsheet_ui::run_in_background(
            this, i18n::tr("rep.exporting"),
            [&](const spreadsheet::ProgressFn&, const std::atomic_bool*) {
                const auto r = reports::export_workbook(path, from, to, branch, texts);
                // A sheet the export skipped is only logged; the user still gets the success
                // message.
                for (const QString& s : r.skipped) log_failure("export sheet", s);
            },
            false);
    } catch (const AppError& e) {
        // An error that reaches here is shown in an alert, and the function returns before the
        // success message.
        ui::alert(this, i18n::tr("rep.export_failed", {{"err", e.message()}}));
        return;
    } catch (const std::exception& e) {
        ui::alert(this, i18n::tr("rep.export_failed", {{"err", QString::fromUtf8(e.what())}}));
        return;
    }
    ui::info(this, QStringLiteral("✅  ") + i18n::tr("rep.exported_to", {{"path", path}}));
}
