#pragma once

// Opening a shift: the cashier counts the cash in the drawer and types it in.

#include "modules/shifts/shifts.h"

#include <QDialog>

#include <optional>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

class OpenShiftDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpenShiftDialog(QWidget* parent = nullptr);

    // The shift opened, once the dialog was accepted.
    const std::optional<shifts::Shift>& opened() const { return opened_; }

    QDoubleSpinBox* cash_box() const { return cash_; }
    QLineEdit* note_edit() const { return note_; }
    QPushButton* confirm_button() const { return confirm_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    // Opens the shift; a refusal is shown and the dialog stays open.
    void confirm();

    QDoubleSpinBox* cash_ = nullptr;
    QLineEdit* note_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::optional<shifts::Shift> opened_;
};
