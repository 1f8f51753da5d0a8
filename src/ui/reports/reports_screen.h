#pragma once

// The reports screen: a date range of the current branch and its figures —
// five headline cards, a chart of the sales (by hour for a single day, by day
// otherwise, the last 30 days of the range at most), and tabs of invoices,
// best sellers, profit by product, slow movers, cashiers, payment methods,
// stock value, debts, branches and, with lots switched on, lots near expiry.
//
// A refresh reads every figure on a worker thread (the reports service opens
// its own connections there) and puts them on screen when they arrive, so a
// year of sales never freezes the window. A refresh asked for while one runs
// is run once more when it ends. Each figure that cannot be read leaves its
// section as it was; the others still fill.

#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>

class InvoicesTab;
class QDateEdit;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QThread;
class SmartTable;
class StatCard;
class TableToolbar;

namespace ui {
class BarChart;
}

class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportsScreen(QWidget* parent = nullptr);
    ~ReportsScreen() override;

    // Reads the figures of the dates shown (called whenever the screen is shown).
    Q_INVOKABLE void refresh();
    // From = today − `days_back` (today for 0), to = today, then refresh.
    void quick_range(int days_back);
    // Asks for a file and writes the workbook there.
    void export_excel();

    bool is_loading() const { return worker_ != nullptr; }

    QDateEdit* from_date() const { return from_; }
    QDateEdit* to_date() const { return to_; }
    QPushButton* quick_button(int days_back) const { return quick_.value(days_back); }
    QPushButton* refresh_button() const { return refresh_btn_; }
    QPushButton* export_button() const { return export_btn_; }
    QTabWidget* tabs() const { return tabs_; }
    InvoicesTab* invoices() const { return invoices_; }
    ui::BarChart* chart() const { return chart_; }
    QLabel* chart_title() const { return chart_title_; }
    // Cards by key: "revenue", "sales", "profit", "returns", "margin" (the
    // headline row); "net_revenue", "net_cost", "net_profit", "net_margin";
    // "stock_products", "stock_cost", "stock_retail", "stock_alerts";
    // "debt_customers", "debt_suppliers", "debt_overdue".
    StatCard* card(const QString& key) const { return cards_.value(key); }
    // Tables by key: "best", "net", "slow", "cashiers", "methods",
    // "low_stock", "debts", "branches", "expiry" (null without lots).
    SmartTable* table(const QString& key) const { return tables_.value(key); }
    TableToolbar* toolbar(const QString& key) const { return toolbars_.value(key); }

    struct Loaded;

Q_SIGNALS:
    // After a refresh's figures are on screen.
    void loaded();

private:
    void start_load();
    void apply(const Loaded& data);
    StatCard* add_card(const QString& key, const QString& label, const QString& icon,
                       const QString& accent, QWidget* row_parent, QHBoxLayout* row);
    SmartTable* add_table(const QString& key, const QStringList& headers, const QString& title,
                          bool searchable, QWidget* page, QVBoxLayout* column);

    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QHash<int, QPushButton*> quick_;
    QPushButton* refresh_btn_ = nullptr;
    QPushButton* export_btn_ = nullptr;
    QLabel* loading_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    InvoicesTab* invoices_ = nullptr;
    ui::BarChart* chart_ = nullptr;
    QLabel* chart_title_ = nullptr;
    QHash<QString, StatCard*> cards_;
    QHash<QString, SmartTable*> tables_;
    QHash<QString, TableToolbar*> toolbars_;

    QThread* worker_ = nullptr;
    bool again_ = false;  // a refresh was asked for while one ran
};
