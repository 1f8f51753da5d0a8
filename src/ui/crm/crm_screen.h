#pragma once

// The customers screen: the customer list searched by name, phone or e-mail
// and the debtors, each a page at a time; a customer's details, history and
// points, and payments toward an account.

#include <QTimer>
#include <QWidget>

class QPushButton;
class QTabWidget;
class SearchBar;
class SmartTable;
class TableToolbar;

class CRMScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int PAGE = 100;  // rows listed per page

    explicit CRMScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    SearchBar* search() const { return search_; }
    QPushButton* new_button() const { return new_; }
    SmartTable* customers_table() const { return customers_; }
    TableToolbar* customers_bar() const { return customers_bar_; }
    QPushButton* more_customers_button() const { return more_customers_; }
    SmartTable* debtors_table() const { return debtors_; }
    TableToolbar* debtors_bar() const { return debtors_bar_; }
    QPushButton* more_debtors_button() const { return more_debtors_; }
    // A row's action button: "history_btn", "points_btn", "edit_btn" on the
    // customers list, "pay_btn" on the debtors list. Null when there is none.
    QPushButton* row_button(SmartTable* table, int row, const QString& name) const;

public Q_SLOTS:
    // Reads the list whose tab is open; the other waits until its tab opens.
    void refresh();
    // The customer list again from its first page with the search text.
    void reload_customers();
    void reload_debtors();
    void edit_customer(const QString& uuid);  // empty: a new customer
    void show_history(const QString& uuid);
    void show_points(const QString& uuid, const QString& name);
    void record_payment(const QString& uuid);

Q_SIGNALS:
    void navigate(const QString& screen);

private:
    void reload_current();
    void load_customers(bool append);
    void load_debtors(bool append);

    QTabWidget* tabs_ = nullptr;
    SearchBar* search_ = nullptr;
    QPushButton* new_ = nullptr;
    SmartTable* customers_ = nullptr;
    TableToolbar* customers_bar_ = nullptr;
    QPushButton* more_customers_ = nullptr;
    int customers_loaded_ = 0;
    SmartTable* debtors_ = nullptr;
    TableToolbar* debtors_bar_ = nullptr;
    QPushButton* more_debtors_ = nullptr;
    int debtors_loaded_ = 0;
    bool stale_customers_ = true;
    bool stale_debtors_ = true;
    QTimer search_timer_;
};
