#pragma once

// The audit screen: today's counts as three cards, the filters (search,
// action, level, user, dates) and the log itself, read a page at a time as
// the list scrolls. Every change of a filter reloads the list; typing waits
// for a pause first.

#include <QList>
#include <QWidget>

class AuditLogModel;
class QComboBox;
class QDateEdit;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class SearchBar;

class AuditScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int SEARCH_PAUSE_MS = 300;

    explicit AuditScreen(QWidget* parent = nullptr);

    SearchBar* search() const { return search_; }
    QComboBox* action_box() const { return action_; }
    QComboBox* level_box() const { return level_; }
    QComboBox* user_box() const { return user_; }
    QDateEdit* from_edit() const { return from_; }
    QDateEdit* to_edit() const { return to_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    QTableView* view() const { return view_; }
    AuditLogModel* model() const { return model_; }
    // The value labels of the three cards: today, sensitive, logins.
    const QList<QLabel*>& card_values() const { return card_values_; }

public Q_SLOTS:
    // Reloads the user filter, the counts and the list.
    void refresh();
    // Reloads the list with the filters shown.
    void reload_list();

private:
    void rebuild_cards();
    void reload_users();

    QHBoxLayout* cards_row_ = nullptr;
    QList<QFrame*> cards_;
    QList<QLabel*> card_values_;
    SearchBar* search_ = nullptr;
    QTimer* search_pause_ = nullptr;
    QComboBox* action_ = nullptr;
    QComboBox* level_ = nullptr;
    QComboBox* user_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    QTableView* view_ = nullptr;
    AuditLogModel* model_ = nullptr;
};
