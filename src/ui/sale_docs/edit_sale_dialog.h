#pragma once

// A manager's correction of a completed sale's quantities. The new total is
// shown as the sale service will store it (its discount and tax included), and
// saving says what is to be settled with the customer by hand.
//
//   if (EditSaleDialog(this, uuid).exec() == QDialog::Accepted) reload();

#include "core/money/money.h"
#include "core/records.h"

#include <QDialog>
#include <QList>

#include <optional>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

class EditSaleDialog : public QDialog {
    Q_OBJECT
public:
    EditSaleDialog(QWidget* parent, const QString& sale_uuid);

    void save();

    const std::optional<Sale>& sale() const { return sale_; }
    QDoubleSpinBox* quantity_box(int line) const { return boxes_.value(line); }
    QPushButton* remove_button(int line) const { return removes_.value(line); }
    QLabel* total_label() const { return total_; }
    QLabel* difference_label() const { return difference_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    void recompute();

    std::optional<Sale> sale_;
    QList<QDoubleSpinBox*> boxes_;
    QList<QPushButton*> removes_;
    QLabel* total_ = nullptr;
    QLabel* difference_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
