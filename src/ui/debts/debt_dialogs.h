#pragma once

// The debts screen's dialogs: recording a debt, paying toward one, and one
// debt's payments with its printed statement. Each stays open on a refusal
// and shows it; each is accepted once the service has written.

#include "modules/debts/debts.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SmartTable;

class AddDebtDialog : public QDialog {
    Q_OBJECT
public:
    // `debt_type`: debts::RECEIVABLE or debts::PAYABLE.
    AddDebtDialog(QWidget* parent, const QString& debt_type);

    void submit();
    const QString& created() const { return created_; }  // the new debt, once saved

    QLineEdit* name_edit() const { return name_; }
    QLineEdit* phone_edit() const { return phone_; }
    QDoubleSpinBox* amount_box() const { return amount_; }
    QDoubleSpinBox* paid_box() const { return paid_; }
    QDateEdit* due_edit() const { return due_; }
    QPlainTextEdit* notes_edit() const { return notes_; }
    QPushButton* save_button() const { return save_; }

private:
    QString debt_type_;
    QString created_;
    QLineEdit* name_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QDoubleSpinBox* amount_ = nullptr;
    QDoubleSpinBox* paid_ = nullptr;
    QDateEdit* due_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* save_ = nullptr;
};

class PayDebtDialog : public QDialog {
    Q_OBJECT
public:
    explicit PayDebtDialog(const debts::Debt& debt, QWidget* parent = nullptr);

    // Pays the amount in the box.
    void submit();
    // Sets the whole remaining amount and pays it.
    void pay_in_full();

    QLabel* remaining_label() const { return remaining_; }
    QDoubleSpinBox* amount_box() const { return amount_; }
    QComboBox* method_box() const { return method_; }
    QLineEdit* note_edit() const { return note_; }
    QPushButton* full_button() const { return full_; }
    QPushButton* save_button() const { return save_; }

private:
    debts::Debt debt_;
    QLabel* remaining_ = nullptr;
    QDoubleSpinBox* amount_ = nullptr;
    QComboBox* method_ = nullptr;
    QLineEdit* note_ = nullptr;
    QPushButton* full_ = nullptr;
    QPushButton* save_ = nullptr;
};

class PaymentHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit PaymentHistoryDialog(const debts::Debt& debt, QWidget* parent = nullptr);

    QLabel* header_label() const { return header_; }
    SmartTable* payments_table() const { return table_; }
    QLabel* empty_label() const { return empty_; }  // null when there are payments
    QLabel* totals_label() const { return totals_; }
    QPushButton* print_button() const { return print_; }

    // The label of a payment method as this dialog shows it.
    static QString method_label(const QString& method);

private:
    debts::Debt debt_;
    QList<debts::DebtPayment> payments_;
    QLabel* header_ = nullptr;
    SmartTable* table_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* totals_ = nullptr;
    QPushButton* print_ = nullptr;
};
