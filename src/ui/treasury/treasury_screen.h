#pragma once

// The treasury screen: the manager's own open cash session with its figures
// and movements (opened, recorded into and closed from here), every session
// of every till, and the expenses by category. Long lists come a page at a
// time.

#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class SmartTable;
class StatCard;
class TableToolbar;

class TreasuryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int PAGE = 50;  // movements shown per page
    static constexpr int SESSIONS_PAGE = 100;

    explicit TreasuryScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    // Current tab: null parts when no session is open.
    QPushButton* open_button() const { return open_button_; }
    QPushButton* action_button(const QString& movement_type) const;
    QPushButton* close_button() const { return close_button_; }
    QPushButton* vault_button() const { return vault_button_; }
    StatCard* card(int index) const;  // opening, sales, expenses, withdrawals, deposits, expected
    QLabel* header_label() const { return header_; }
    SmartTable* movements_table() const { return movements_; }
    QPushButton* more_movements_button() const { return more_movements_; }
    SmartTable* sessions_table() const { return sessions_; }
    QPushButton* more_sessions_button() const { return more_sessions_; }
    SmartTable* expenses_table() const { return expenses_; }
    const QString& current_session() const { return session_uuid_; }

public Q_SLOTS:
    void refresh();
    // Opens the close dialog for one session of the sessions list.
    void close_session_of_row(int row);

Q_SIGNALS:
    void navigate(const QString& screen);

private:
    QWidget* build_current_shell();
    void rebuild_current();
    void load_movements(bool append);
    void load_sessions(bool append);
    void load_expenses();
    void run_movement(const QString& movement_type);
    void run_open();
    void run_close(const QString& session_uuid);
    void run_vault();

    QTabWidget* tabs_ = nullptr;
    QWidget* current_page_ = nullptr;
    QVBoxLayout* current_column_ = nullptr;
    QWidget* current_body_ = nullptr;
    QString session_uuid_;
    QPushButton* open_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QPushButton* vault_button_ = nullptr;
    QList<QPushButton*> action_buttons_;
    QList<StatCard*> cards_;
    QLabel* header_ = nullptr;
    SmartTable* movements_ = nullptr;
    QPushButton* more_movements_ = nullptr;
    int movements_loaded_ = 0;

    SmartTable* sessions_ = nullptr;
    TableToolbar* sessions_bar_ = nullptr;
    QPushButton* more_sessions_ = nullptr;
    int sessions_loaded_ = 0;

    SmartTable* expenses_ = nullptr;
    TableToolbar* expenses_bar_ = nullptr;
};
