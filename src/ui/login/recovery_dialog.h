#pragma once

// Password recovery: an administrator's password is set again with a one-day
// code that the vendor signs for this computer.

#include "core/recovery/recovery.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

// What the dialog works with; tests give their own key and numbers.
struct RecoveryOptions {
    QString device_id;
    recovery::VendorInfo vendor;
    QByteArray public_key;  // 32 raw bytes; empty: no code can be checked
};
// This computer's id and the build's numbers and key.
RecoveryOptions default_recovery_options();

class RecoveryDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecoveryDialog(QWidget* parent = nullptr,
                            RecoveryOptions options = default_recovery_options());

    bool was_reset() const { return was_reset_; }

    // One attempt with what the form holds.
    void set_password();
    void copy_message();
    void send_message();
    // Follows the wrong-code lock: shows the time left, or lifts the lock.
    void update_lock();

    QLineEdit* device_field() const { return device_; }
    QToolButton* copy_button() const { return copy_; }
    // Null when no messaging number is configured.
    QToolButton* messaging_button() const { return messaging_; }
    QLineEdit* code_edit() const { return code_; }
    QComboBox* account() const { return account_; }
    QLineEdit* new_password_edit() const { return new_password_; }
    QLineEdit* confirm_edit() const { return confirm_; }
    QLabel* status_label() const { return status_; }
    QPushButton* set_button() const { return set_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    void fail(const QString& message, QWidget* field);
    void hide_status();
    void show_lock();

    RecoveryOptions options_;
    QLineEdit* device_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* messaging_ = nullptr;
    QLineEdit* code_ = nullptr;
    QComboBox* account_ = nullptr;
    QLineEdit* new_password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* set_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* lock_timer_ = nullptr;
    // A condition that keeps the set button off for the dialog's life.
    QString blocking_notice_;
    bool was_reset_ = false;
};
