#pragma once

// Paying one bill in several lines: even shares in one press, or lines of a
// method and an amount added one by one. What is still owed (or the change
// due) is shown after every change, and the bill can be confirmed only once
// it is settled.

#include "core/money/money.h"
#include "core/records.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class SmartTable;

class SplitPaymentDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MIN_WAYS = 2;
    static constexpr int MAX_WAYS = 20;

    explicit SplitPaymentDialog(Money total, QWidget* parent = nullptr);

    // The total, to 3 decimals.
    Money total() const { return total_; }
    const QList<PaymentLine>& lines() const { return lines_; }

    // The buttons' actions, for the tests as for the cashier.
    void split_evenly();
    void add_line();
    void remove_selected();
    void confirm();

    QLabel* header_label() const { return header_; }
    QSpinBox* ways_box() const { return ways_; }
    QPushButton* evenly_button() const { return evenly_; }
    SmartTable* table() const { return table_; }
    QComboBox* method_box() const { return method_; }
    QDoubleSpinBox* amount_box() const { return amount_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* remove_button() const { return remove_; }
    QLabel* status_label() const { return status_; }
    QPushButton* confirm_button() const { return confirm_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    void refresh();

    Money total_;
    QList<PaymentLine> lines_;
    QLabel* header_ = nullptr;
    QSpinBox* ways_ = nullptr;
    QPushButton* evenly_ = nullptr;
    SmartTable* table_ = nullptr;
    QComboBox* method_ = nullptr;
    QDoubleSpinBox* amount_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

namespace checkout_ui {
// The translated label of a built-in method ("payment.cash", ...), else the code.
QString builtin_label(const QString& code);
}  // namespace checkout_ui
