#pragma once

// The warranty desk: a serial number scanned or typed (Enter looks it up)
// shows the unit's product, whether it is still under warranty and until
// when, and every sale of the unit with its customer.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class SmartTable;

class WarrantyDialog : public QDialog {
    Q_OBJECT
public:
    explicit WarrantyDialog(QWidget* parent = nullptr);

    // Looks up what the number field holds.
    void look_up();

    QLineEdit* number_edit() const { return number_; }
    QPushButton* lookup_button() const { return lookup_; }
    QLabel* unit_label() const { return unit_; }
    QLabel* state_label() const { return state_; }
    SmartTable* sales_table() const { return sales_; }

private:
    QLineEdit* number_ = nullptr;
    QPushButton* lookup_ = nullptr;
    QLabel* unit_ = nullptr;
    QLabel* state_ = nullptr;
    SmartTable* sales_ = nullptr;
};
