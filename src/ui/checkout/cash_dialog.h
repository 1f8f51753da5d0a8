#pragma once

// Taking cash: the cashier types what the customer handed over and sees the
// change at once. What was tendered (never less than the total) is what the
// payment line stores.

#include "core/money/money.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

class CashDialog : public QDialog {
    Q_OBJECT
public:
    explicit CashDialog(Money total, QWidget* parent = nullptr);

    Money total() const { return total_; }
    // The amount in the box, to 3 decimals.
    Money tendered() const;
    // max(0, tendered − total).
    Money change() const;

    QLabel* total_label() const { return total_label_; }
    QDoubleSpinBox* amount_box() const { return amount_; }
    QLabel* change_label() const { return change_label_; }
    QPushButton* confirm_button() const { return confirm_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    void show_change();

    Money total_;
    QLabel* total_label_ = nullptr;
    QDoubleSpinBox* amount_ = nullptr;
    QLabel* change_label_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

namespace checkout_ui {

// An amount box of 3 decimals written with Latin digits and a point whatever
// the language, like every amount the till shows.
QDoubleSpinBox* amount_box(double minimum, double maximum, QWidget* parent);
// The box's value as money, to 3 decimals.
Money box_amount(const QDoubleSpinBox* box);
// "<amount with 3 decimals> <currency>" with the till's currency text.
QString amount_with_currency(Money amount);

}  // namespace checkout_ui
