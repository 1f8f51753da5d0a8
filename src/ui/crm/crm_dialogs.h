#pragma once

// The customers screen's dialogs: a customer's details (new or edited), what
// they bought, and a payment toward their account. Each stays open on a
// refusal and shows it; each is accepted once the service has written.

#include "core/records.h"

#include <QDialog>

#include <optional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SmartTable;

class CustomerDialog : public QDialog {
    Q_OBJECT
public:
    // Without a uuid: a new customer.
    explicit CustomerDialog(QWidget* parent, const QString& uuid = QString());

    void submit();
    const QString& saved_uuid() const { return uuid_; }

    QLineEdit* name_edit() const { return name_; }
    QLineEdit* phone_edit() const { return phone_; }
    QLineEdit* email_edit() const { return email_; }
    QLineEdit* address_edit() const { return address_; }
    QDoubleSpinBox* limit_box() const { return limit_; }
    QPushButton* save_button() const { return save_; }

private:
    QString uuid_;
    QLineEdit* name_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* address_ = nullptr;
    QDoubleSpinBox* limit_ = nullptr;
    QPushButton* save_ = nullptr;
};

class CustomerHistoryDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int SALES = 50;  // the latest sales listed

    CustomerHistoryDialog(QWidget* parent, const QString& uuid);

    // The figures line: name, phone, spent, visits, balance, points; empty
    // for an unknown customer.
    QList<QLabel*> figure_labels() const { return figures_; }
    SmartTable* sales_table() const { return table_; }
    // Opens the sale of a row read-only.
    void open_sale(int row);

private:
    QList<QLabel*> figures_;
    SmartTable* table_ = nullptr;
};

class PaymentDialog : public QDialog {
    Q_OBJECT
public:
    PaymentDialog(QWidget* parent, const QString& uuid);

    void submit();

    QDoubleSpinBox* amount_box() const { return amount_; }
    QLineEdit* note_edit() const { return note_; }
    QPushButton* save_button() const { return save_; }

private:
    QString uuid_;
    QDoubleSpinBox* amount_ = nullptr;
    QLineEdit* note_ = nullptr;
    QPushButton* save_ = nullptr;
};
