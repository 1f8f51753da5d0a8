#pragma once

// A manager's correction of a shift: the opening and closing cash, the times
// and the note. The sales figures are re-derived by the service, never typed;
// a preview shows what the expected cash and the difference will become.

#include "modules/shifts/shifts.h"

#include <QDialog>

#include <optional>

class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

class EditShiftDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditShiftDialog(const shifts::Shift& shift, QWidget* parent = nullptr);

    // The shift as corrected, once the dialog was accepted.
    const std::optional<shifts::Shift>& saved() const { return saved_; }

    QDoubleSpinBox* opening_box() const { return opening_; }
    QDoubleSpinBox* closing_box() const { return closing_; }
    QDateTimeEdit* opened_edit() const { return opened_; }
    QDateTimeEdit* closed_edit() const { return closed_; }
    QLineEdit* note_edit() const { return note_; }
    QLabel* preview() const { return preview_; }
    QPushButton* save_button() const { return save_; }

private:
    void show_preview();
    void save();

    shifts::Shift shift_;
    std::optional<shifts::ShiftTotals> totals_;  // none when they could not be read
    QDoubleSpinBox* opening_ = nullptr;
    QDoubleSpinBox* closing_ = nullptr;
    QDateTimeEdit* opened_ = nullptr;
    QDateTimeEdit* closed_ = nullptr;
    QLineEdit* note_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::optional<shifts::Shift> saved_;
};
