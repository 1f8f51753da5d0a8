#pragma once

// The debts screen: the ledger's summary, the debts by kind, status,
// lateness and name a page at a time, payments, cancelling, each debt's
// payments and statement, and the printed list of what is shown.

#include "modules/debts/debts.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class SearchBar;
class SmartTable;

class DebtsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int PAGE = 200;  // debts listed per page

    explicit DebtsScreen(QWidget* parent = nullptr);

    // The summary cards in order: customers, suppliers, overdue, due this month.
    QLabel* card(int index) const { return cards_.value(index); }
    QLabel* month_notice() const { return notice_; }
    SearchBar* search() const { return search_; }
    QComboBox* type_box() const { return type_; }
    QComboBox* status_box() const { return status_; }
    QPushButton* overdue_button() const { return overdue_; }
    QPushButton* print_button() const { return print_; }
    QPushButton* add_customer_button() const { return add_customer_; }
    QPushButton* add_supplier_button() const { return add_supplier_; }
    SmartTable* table() const { return table_; }
    QPushButton* more_button() const { return more_; }
    const QList<debts::Debt>& shown() const { return shown_; }

    // The filters the list is loaded with, as the service takes them.
    debts::DebtFilter filter() const;
    // "النوع · الحالة · …": the chosen filters in words, for the printed list.
    QString filter_note() const;
    // The right-click menu of a row (the caller shows it); null for no row.
    QMenu* row_menu(int row, QWidget* parent);

public Q_SLOTS:
    void refresh();
    // Reloads the list from its first page with the current filters.
    void reload();
    void print_list();
    void add_debt(const QString& debt_type);
    void pay(const QString& debt_uuid);
    void pay_in_full(const QString& debt_uuid);
    void cancel(const QString& debt_uuid);
    void show_history(const QString& debt_uuid);

Q_SIGNALS:
    void navigate(const QString& screen);

private:
    void load_summary();
    void load_page(bool append);
    std::optional<debts::Debt> fresh(const QString& debt_uuid);

    QHBoxLayout* cards_row_ = nullptr;
    QList<QLabel*> cards_;
    QLabel* notice_ = nullptr;
    SearchBar* search_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* status_ = nullptr;
    QPushButton* overdue_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* add_customer_ = nullptr;
    QPushButton* add_supplier_ = nullptr;
    SmartTable* table_ = nullptr;
    QPushButton* more_ = nullptr;
    QList<debts::Debt> shown_;
    QTimer search_timer_;
};
