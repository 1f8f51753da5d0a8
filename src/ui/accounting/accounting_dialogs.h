#pragma once

// The accounting screen's dialogs: one journal entry with its lines, a new
// account, and a manual entry typed line by line. Each shows a service's
// refusal in an alert and stays open.

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class SmartTable;

// An entry's lines (account, debit, credit), their totals and whether they balance.
class JournalEntryDialog : public QDialog {
    Q_OBJECT
public:
    explicit JournalEntryDialog(const QString& entry_uuid, QWidget* parent = nullptr);

    SmartTable* table() const { return table_; }
    QLabel* status_label() const { return status_; }

private:
    SmartTable* table_ = nullptr;
    QLabel* status_ = nullptr;
};

// A shop's own account: code, English and Arabic names, type.
class AccountDialog : public QDialog {
    Q_OBJECT
public:
    explicit AccountDialog(QWidget* parent = nullptr);

    QLineEdit* code_field() const { return code_; }
    QLineEdit* name_en_field() const { return name_en_; }
    QLineEdit* name_ar_field() const { return name_ar_; }
    QComboBox* type_box() const { return type_; }
    QPushButton* save_button() const { return save_; }
    // The new account's uuid once saved.
    const QString& created() const { return created_; }

private:
    void save();

    QLineEdit* code_ = nullptr;
    QLineEdit* name_en_ = nullptr;
    QLineEdit* name_ar_ = nullptr;
    QComboBox* type_ = nullptr;
    QPushButton* save_ = nullptr;
    QString created_;
};

// A manager's entry: a date, a narration and lines of account, debit, credit.
class ManualEntryDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr double MAX_AMOUNT = 9999999.0;

    explicit ManualEntryDialog(QWidget* parent = nullptr);

    QDateEdit* date_field() const { return date_; }
    QLineEdit* narration_field() const { return narration_; }
    QTableWidget* lines_table() const { return lines_; }
    QComboBox* account_box(int row) const;
    QDoubleSpinBox* debit_box(int row) const;
    QDoubleSpinBox* credit_box(int row) const;
    QLabel* totals_label() const { return totals_; }
    QPushButton* add_line_button() const { return add_line_; }
    QPushButton* post_button() const { return post_; }
    // The posted entry's uuid once posted.
    const QString& posted() const { return posted_; }

    void add_line();

private:
    void update_totals();
    void post();

    QDateEdit* date_ = nullptr;
    QLineEdit* narration_ = nullptr;
    QTableWidget* lines_ = nullptr;
    QLabel* totals_ = nullptr;
    QPushButton* add_line_ = nullptr;
    QPushButton* post_ = nullptr;
    QList<std::pair<QString, QString>> accounts_;  // code, shown text
    bool touched_ = false;
    QString posted_;
};
