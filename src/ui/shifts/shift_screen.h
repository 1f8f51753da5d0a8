#pragma once

// The shifts screen: the cashier's own shift (open it, watch its live
// figures, close it) above the branch's shift history, whose rows open the Z
// report and, for a manager, the correction dialog.

#include "modules/shifts/shifts.h"

#include <QWidget>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class SmartTable;
class StatCard;
class TableToolbar;
class QVBoxLayout;

class ShiftScreen : public QWidget {
    Q_OBJECT
public:
    explicit ShiftScreen(QWidget* parent = nullptr);

    // Rebuilds the status card and reloads the history.
    Q_INVOKABLE void refresh();

    // The dialogs, as the buttons and the history open them.
    void open_shift_dialog();
    void close_shift_dialog();
    void show_report(const QString& shift_uuid);
    void edit_shift_dialog(const QString& shift_uuid);

    // The history's menu for a row: view the report and, for a manager, edit.
    // The caller owns it.
    QMenu* context_menu(int row);

    QFrame* status_card() const { return status_; }
    // The card's button: open a new shift, or close the open one.
    QPushButton* status_button() const { return status_button_; }
    QLabel* status_title() const { return status_title_; }
    // The live figures of the open shift by key ("opening", "invoices",
    // "cash", "card", "total", "returns"); null while no shift is open.
    StatCard* stat(const QString& key) const;
    SmartTable* history() const { return table_; }
    TableToolbar* toolbar() const { return toolbar_; }

private:
    void build_status();
    void load_history();

    QVBoxLayout* status_layout_ = nullptr;
    QFrame* status_ = nullptr;
    QLabel* status_title_ = nullptr;
    QPushButton* status_button_ = nullptr;
    SmartTable* table_ = nullptr;
    TableToolbar* toolbar_ = nullptr;
};
