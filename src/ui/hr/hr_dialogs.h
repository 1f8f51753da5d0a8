#pragma once

// The people screen's dialogs: a user account (new or edited), a new
// employee, a new branch. Each saves through its service, shows a refusal in
// an alert and stays open; it closes (accepted) once saved.
//
// The user dialog offers only what the signed-in role may do: the
// administrator role is offered to administrators alone, and another user's
// password can be set by an administrator alone (the services refuse the
// rest anyway).

#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace hr_ui {

class UserDialog : public QDialog {
    Q_OBJECT
public:
    // A new user when `uuid` is empty, else that user.
    explicit UserDialog(QWidget* parent, const QString& uuid = QString());

    QLineEdit* full_name_edit() const { return full_name_; }
    QLineEdit* username_edit() const { return username_; }
    QLineEdit* password_edit() const { return password_; }
    QComboBox* role_box() const { return role_; }
    QComboBox* branch_box() const { return branch_; }
    QPushButton* save_button() const { return save_; }
    // False when the user to edit could not be read (an alert was shown).
    bool loaded() const { return loaded_; }

private:
    void save();

    QString uuid_;
    bool loaded_ = true;
    QLineEdit* full_name_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QComboBox* role_ = nullptr;
    QComboBox* branch_ = nullptr;
    QPushButton* save_ = nullptr;
};

class EmployeeDialog : public QDialog {
    Q_OBJECT
public:
    explicit EmployeeDialog(QWidget* parent);

    QLineEdit* full_name_edit() const { return full_name_; }
    QLineEdit* position_edit() const { return position_; }
    QLineEdit* phone_edit() const { return phone_; }
    QDoubleSpinBox* salary_box() const { return salary_; }
    QDateEdit* hire_date_edit() const { return hire_date_; }
    QPushButton* save_button() const { return save_; }

private:
    void save();

    QLineEdit* full_name_ = nullptr;
    QLineEdit* position_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QDoubleSpinBox* salary_ = nullptr;
    QDateEdit* hire_date_ = nullptr;
    QPushButton* save_ = nullptr;
};

class BranchDialog : public QDialog {
    Q_OBJECT
public:
    explicit BranchDialog(QWidget* parent);

    QLineEdit* name_edit() const { return name_; }
    QLineEdit* name_ar_edit() const { return name_ar_; }
    QLineEdit* code_edit() const { return code_; }
    QLineEdit* address_edit() const { return address_; }
    QLineEdit* phone_edit() const { return phone_; }
    QPushButton* save_button() const { return save_; }

private:
    void save();

    QLineEdit* name_ = nullptr;
    QLineEdit* name_ar_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace hr_ui
