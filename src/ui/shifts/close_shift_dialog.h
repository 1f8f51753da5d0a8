#pragma once

// Closing a shift: the expected cash worked out from the shift's sales and
// refunds, the count typed in, and the difference shown as it is typed.

#include "modules/shifts/shifts.h"

#include <QDialog>

#include <optional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CloseShiftDialog : public QDialog {
    Q_OBJECT
public:
    // The banner calls a difference below this none: the count is typed to
    // the last coin.
    static constexpr Money BANNER_TOLERANCE = Money::from_units(10);  // 0.001

    explicit CloseShiftDialog(const shifts::Shift& shift, QWidget* parent = nullptr);

    Money expected_cash() const { return expected_; }
    // The shift as closed, once the dialog was accepted.
    const std::optional<shifts::Shift>& closed() const { return closed_; }

    QLabel* expected_label() const { return expected_label_; }
    QLabel* cash_sales_label() const { return cash_sales_label_; }
    QLabel* cash_returns_label() const { return cash_returns_label_; }
    QDoubleSpinBox* counted_box() const { return counted_; }
    QLabel* difference_banner() const { return banner_; }
    QLineEdit* note_edit() const { return note_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    void show_difference();
    void save();

    shifts::Shift shift_;
    Money expected_;
    QLabel* cash_sales_label_ = nullptr;
    QLabel* cash_returns_label_ = nullptr;
    QLabel* expected_label_ = nullptr;
    QDoubleSpinBox* counted_ = nullptr;
    QLabel* banner_ = nullptr;
    QLineEdit* note_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::optional<shifts::Shift> closed_;
};
