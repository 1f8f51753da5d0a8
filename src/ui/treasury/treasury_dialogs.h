#pragma once

// The treasury's dialogs: opening a cash session, closing it against the
// counted cash, recording an expense, a deposit or a withdrawal, and moving
// cash between the drawer and a vault. Each calls its service on confirm,
// shows a refusal in an alert and stays open; it is accepted only when the
// service has written.

#include "core/money/money.h"
#include "modules/treasury/treasury.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace treasury_ui {

// "1,250.500 د.ل" with the currency of the current language; "—" for nothing.
QString amount(Money value);
QString amount_or_dash(const std::optional<Money>& value);

class OpenSessionDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpenSessionDialog(QWidget* parent = nullptr);

    QDoubleSpinBox* amount_box() const { return amount_; }
    QComboBox* cashier_box() const { return cashier_; }
    QLineEdit* note_edit() const { return note_; }
    QPushButton* open_button() const { return open_; }
    const QString& opened_uuid() const { return opened_; }

private:
    void submit();
    QDoubleSpinBox* amount_ = nullptr;
    QComboBox* cashier_ = nullptr;
    QLineEdit* note_ = nullptr;
    QPushButton* open_ = nullptr;
    QString opened_;
};

class CloseSessionDialog : public QDialog {
    Q_OBJECT
public:
    explicit CloseSessionDialog(const QString& session_uuid, QWidget* parent = nullptr);

    QDoubleSpinBox* counted_box() const { return counted_; }
    QLabel* banner() const { return banner_; }
    QLabel* expected_label() const { return expected_; }
    QLineEdit* note_edit() const { return note_; }
    QPushButton* close_button() const { return close_; }
    const std::optional<treasury::CloseResult>& result() const { return result_; }

private:
    void show_difference();
    void submit();
    QString session_;
    QLabel* expected_ = nullptr;
    QDoubleSpinBox* counted_ = nullptr;
    QLabel* banner_ = nullptr;
    QLineEdit* note_ = nullptr;
    QPushButton* close_ = nullptr;
    std::optional<treasury::CloseResult> result_;
};

// One class for the three movements recorded by hand.
class MovementDialog : public QDialog {
    Q_OBJECT
public:
    MovementDialog(const QString& session_uuid, const QString& movement_type,
                   QWidget* parent = nullptr);

    QDoubleSpinBox* amount_box() const { return amount_; }
    QComboBox* category_box() const { return category_; }  // expenses only
    QLineEdit* description_edit() const { return description_; }
    QPushButton* confirm_button() const { return confirm_; }

private:
    void submit();
    QString session_;
    QString type_;
    QDoubleSpinBox* amount_ = nullptr;
    QComboBox* category_ = nullptr;
    QLineEdit* description_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// Cash carried from the drawer to a vault, or a float brought back.
class SessionVaultDialog : public QDialog {
    Q_OBJECT
public:
    explicit SessionVaultDialog(const QString& session_uuid, QWidget* parent = nullptr);

    QComboBox* direction_box() const { return direction_; }
    QComboBox* vault_box() const { return vault_; }
    QDoubleSpinBox* amount_box() const { return amount_; }
    QLineEdit* description_edit() const { return description_; }
    QPushButton* confirm_button() const { return confirm_; }

private:
    void submit();
    QString session_;
    QComboBox* direction_ = nullptr;
    QComboBox* vault_ = nullptr;
    QDoubleSpinBox* amount_ = nullptr;
    QLineEdit* description_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

}  // namespace treasury_ui
