#pragma once

// The accounting screen (a manager's): the invoices list, the journal a page
// at a time with its manual entries, the chart of accounts, and the income
// statement with the balance-sheet totals. Documents a till left unposted can
// be posted from here.
//
//   auto* screen = new AccountingScreen();
//   screen->refresh();   // journal, chart, statements and the invoices list

#include <QList>
#include <QWidget>

class InvoicesTab;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class SmartTable;
class StatCard;
class TableToolbar;

class AccountingScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int PAGE = 200;  // journal entries loaded at a time

    explicit AccountingScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    InvoicesTab* invoices() const { return invoices_; }

    // Journal tab.
    QDateEdit* journal_from() const { return journal_from_; }
    QDateEdit* journal_to() const { return journal_to_; }
    SmartTable* journal_table() const { return journal_; }
    QPushButton* manual_entry_button() const { return manual_entry_; }
    QPushButton* more_button() const { return more_; }
    QPushButton* post_missing_button() const { return post_missing_; }
    // The entry shown on `row` of the journal table.
    QString entry_at(int row) const;

    // Chart tab.
    SmartTable* accounts_table() const { return accounts_; }
    QPushButton* new_account_button() const { return new_account_; }

    // Statements tab: revenue, cogs, gross profit, expenses, net profit, then
    // assets, liabilities, equity, balanced.
    QDateEdit* statements_from() const { return statements_from_; }
    QDateEdit* statements_to() const { return statements_to_; }
    StatCard* card(int index) const { return cards_.value(index); }

public Q_SLOTS:
    void refresh();
    void load_journal(bool append = false);
    void load_accounts();
    void load_statements();
    void view_entry(int row);
    void open_manual_entry();
    void open_new_account();
    void delete_account_at(int row);
    void post_missing();

Q_SIGNALS:
    void navigate(const QString& screen);

private:
    QWidget* build_journal();
    QWidget* build_chart();
    QWidget* build_statements();
    void update_post_missing();

    QTabWidget* tabs_ = nullptr;
    InvoicesTab* invoices_ = nullptr;

    QDateEdit* journal_from_ = nullptr;
    QDateEdit* journal_to_ = nullptr;
    SmartTable* journal_ = nullptr;
    TableToolbar* journal_bar_ = nullptr;
    QPushButton* manual_entry_ = nullptr;
    QPushButton* more_ = nullptr;
    QPushButton* post_missing_ = nullptr;
    int journal_loaded_ = 0;

    SmartTable* accounts_ = nullptr;
    TableToolbar* accounts_bar_ = nullptr;
    QPushButton* new_account_ = nullptr;

    QDateEdit* statements_from_ = nullptr;
    QDateEdit* statements_to_ = nullptr;
    QList<StatCard*> cards_;
};
