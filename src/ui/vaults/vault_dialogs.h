#pragma once

// The vaults' dialogs: adding or editing a vault, a transfer between two
// vaults, and a deposit into or a withdrawal from one. Each calls its
// service on confirm, shows a refusal in an alert and stays open; it is
// accepted only when the service has written.

#include "modules/treasury/vaults.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vault_ui {

// A vault amount: "1,250.500 د.ل" with the current language's currency.
QString amount(Money value);

class AddVaultDialog : public QDialog {
    Q_OBJECT
public:
    // Adds a vault, or edits `editing` (its type and balances stay).
    explicit AddVaultDialog(const std::optional<vaults::Vault>& editing = std::nullopt,
                            QWidget* parent = nullptr);

    QLineEdit* name_edit() const { return name_; }
    QComboBox* type_box() const { return type_; }
    QLineEdit* bank_edit() const { return bank_; }
    QLineEdit* account_edit() const { return account_; }
    QDoubleSpinBox* opening_box() const { return opening_; }
    QLineEdit* icon_edit() const { return icon_; }
    QLineEdit* notes_edit() const { return notes_; }
    QPushButton* save_button() const { return save_; }

private:
    void submit();
    std::optional<vaults::Vault> editing_;
    QLineEdit* name_ = nullptr;
    QComboBox* type_ = nullptr;
    QLineEdit* bank_ = nullptr;
    QLineEdit* account_ = nullptr;
    QDoubleSpinBox* opening_ = nullptr;
    QLineEdit* icon_ = nullptr;
    QLineEdit* notes_ = nullptr;
    QPushButton* save_ = nullptr;
};

class TransferDialog : public QDialog {
    Q_OBJECT
public:
    // `source`: the vault preselected as the source, or empty.
    explicit TransferDialog(const QString& source = QString(), QWidget* parent = nullptr);

    QComboBox* source_box() const { return source_; }
    QComboBox* destination_box() const { return destination_; }
    QDoubleSpinBox* amount_box() const { return amount_; }
    QDoubleSpinBox* fee_box() const { return fee_; }
    QLineEdit* description_edit() const { return description_; }
    QPushButton* transfer_button() const { return transfer_; }

private:
    void submit();
    QComboBox* source_ = nullptr;
    QComboBox* destination_ = nullptr;
    QDoubleSpinBox* amount_ = nullptr;
    QDoubleSpinBox* fee_ = nullptr;
    QLineEdit* description_ = nullptr;
    QPushButton* transfer_ = nullptr;
};

class MovementDialog : public QDialog {
    Q_OBJECT
public:
    MovementDialog(const vaults::Vault& vault, bool deposit, QWidget* parent = nullptr);

    QLabel* balance_label() const { return balance_; }
    QDoubleSpinBox* amount_box() const { return amount_; }
    QLineEdit* description_edit() const { return description_; }
    QPushButton* confirm_button() const { return confirm_; }

private:
    void submit();
    vaults::Vault vault_;
    bool deposit_;
    QLabel* balance_ = nullptr;
    QDoubleSpinBox* amount_ = nullptr;
    QLineEdit* description_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

}  // namespace vault_ui
