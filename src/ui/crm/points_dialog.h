#pragma once

// One customer's loyalty points: the balance and what it is worth, a manual
// adjustment with its reason, and the latest changes.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class SmartTable;

class PointsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int HISTORY = 30;  // log lines shown

    PointsDialog(QWidget* parent, const QString& customer_uuid, const QString& customer_name);

    // Adjusts by the box's delta (nothing for 0), then reloads.
    void apply();
    void reload();

    QLabel* balance_label() const { return balance_; }
    QLabel* worth_label() const { return worth_; }
    QSpinBox* delta_box() const { return delta_; }
    QLineEdit* reason_edit() const { return reason_; }
    QPushButton* apply_button() const { return apply_; }
    SmartTable* history_table() const { return table_; }
    QPushButton* close_button() const { return close_; }

private:
    QString customer_;
    QLabel* balance_ = nullptr;
    QLabel* worth_ = nullptr;
    QSpinBox* delta_ = nullptr;
    QLineEdit* reason_ = nullptr;
    QPushButton* apply_ = nullptr;
    SmartTable* table_ = nullptr;
    QPushButton* close_ = nullptr;
};
