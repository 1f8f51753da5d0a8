#pragma once

// The sign-in page of the shell: branch, username and password on a centred
// card, with password recovery and a way out of the program.

#include "ui/login/recovery_dialog.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);

    // The active branches, one entry per shown name.
    void reload_branches();
    void sign_in();
    void forgot_password();
    void ask_exit();
    // Back to an empty form with the focus in the username (after a logout).
    void clear_fields();
    // What the recovery dialog is opened with (this computer and build by default).
    void set_recovery_options(RecoveryOptions options) { recovery_options_ = std::move(options); }

    QLineEdit* username() const { return username_; }
    QLineEdit* password() const { return password_; }
    QComboBox* branch() const { return branch_; }
    QPushButton* sign_in_button() const { return sign_in_; }
    QPushButton* forgot_button() const { return forgot_; }
    QPushButton* exit_button() const { return exit_; }
    QLabel* error_line() const { return error_; }

Q_SIGNALS:
    void login_success();
    // The user confirmed leaving; the application is asked to quit.
    void exit_confirmed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();

    QComboBox* branch_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* sign_in_ = nullptr;
    QPushButton* forgot_ = nullptr;
    QPushButton* exit_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* tagline_ = nullptr;
    QLabel* branch_label_ = nullptr;
    QLabel* username_label_ = nullptr;
    QLabel* password_label_ = nullptr;
    std::optional<RecoveryOptions> recovery_options_;
};
