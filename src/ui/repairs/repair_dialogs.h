#pragma once

// The two dialogs of the repairs desk: taking a device in, and a job's own
// window where its status moves, parts and labour are put on it, its ticket is
// printed and it is handed back through the till's checkout (payment dialog,
// drawer and receipt), the sale and the job's closing written together.

#include "modules/repairs/repairs.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class SearchBar;
class SmartTable;

namespace repairs_ui {

// "105", "2.5", "0.125": an amount or quantity without trailing zeros.
QString shortest(Money amount);
QString shortest(Qty quantity);
// The status's label in the current language.
QString status_label(const QString& status);

// Prints the job's ticket on the shop's receipt printer; an alert tells why
// when it could not. True when it printed.
bool print_ticket(QWidget* parent, const repairs::Job& job);

}  // namespace repairs_ui

class IntakeDialog : public QDialog {
    Q_OBJECT
public:
    explicit IntakeDialog(QWidget* parent = nullptr);

    // The job taken in, once the dialog was accepted.
    const QString& created_uuid() const { return created_; }

    QLineEdit* device_edit() const { return device_; }
    QLineEdit* serial_edit() const { return serial_; }
    QLineEdit* name_edit() const { return name_; }
    QLineEdit* phone_edit() const { return phone_; }
    QPlainTextEdit* fault_edit() const { return fault_; }
    QLineEdit* accessories_edit() const { return accessories_; }
    QDoubleSpinBox* quote_box() const { return quote_; }
    QPushButton* take_in_button() const { return take_in_; }

private:
    void take_in();

    QLineEdit* device_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QPlainTextEdit* fault_ = nullptr;
    QLineEdit* accessories_ = nullptr;
    QDoubleSpinBox* quote_ = nullptr;
    QPushButton* take_in_ = nullptr;
    QString created_;
};

class JobDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int PRODUCT_CHOICES = 50;  // products offered for one search

    explicit JobDialog(const QString& job_uuid, QWidget* parent = nullptr);

    // The job as last read (absent when it could not be read).
    const std::optional<repairs::Job>& job() const { return job_; }

    QLabel* header_label() const { return header_; }
    QLabel* detail_label() const { return detail_; }
    QComboBox* status_box() const { return status_; }
    SmartTable* lines_table() const { return lines_; }
    SearchBar* product_search() const { return product_search_; }
    QComboBox* product_box() const { return products_; }
    QDoubleSpinBox* quantity_box() const { return quantity_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* remove_button() const { return remove_; }
    QLabel* total_label() const { return total_; }
    QPushButton* deliver_button() const { return deliver_; }
    QPushButton* print_button() const { return print_; }
    QPushButton* close_button() const { return close_; }

    // Reads the job again and shows it.
    void reload();
    // Fills the product list with the products matching the search box.
    void search_products();

private:
    void change_status(int index);
    void add_line();
    void remove_line();
    void deliver();

    QString job_uuid_;
    std::optional<repairs::Job> job_;
    QLabel* header_ = nullptr;
    QLabel* detail_ = nullptr;
    QComboBox* status_ = nullptr;
    SmartTable* lines_ = nullptr;
    SearchBar* product_search_ = nullptr;
    QComboBox* products_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* deliver_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* close_ = nullptr;
    QTimer* search_timer_ = nullptr;
    bool filling_status_ = false;
};
