#pragma once

// The first-run setup: shown once, on a shop with no user at all, where the
// owner creates the first administrator and says what kind of shop this is.
// There is no built-in account or password anywhere in the program.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

inline constexpr int MIN_PASSWORD_LENGTH = 6;

class FirstRunDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstRunDialog(QWidget* parent = nullptr);

    bool was_created() const { return was_created_; }

    // One attempt with what the form holds (the button and Enter in the
    // confirmation field do this).
    void create_account();

    QLineEdit* full_name_edit() const { return full_name_; }
    QLineEdit* username_edit() const { return username_; }
    QLineEdit* password_edit() const { return password_; }
    QLineEdit* confirm_edit() const { return confirm_; }
    QComboBox* business_type() const { return business_type_; }
    QLabel* status_label() const { return status_; }
    QPushButton* create_button() const { return create_; }

    // Asks the owner to confirm the kind of shop; true only for "Yes, continue".
    static bool confirm_business_type(QWidget* parent, const QString& name_ar,
                                      const QString& name_en);

private:
    void fail(const QString& message, QWidget* field);
    void clear_marks();

    QLineEdit* full_name_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QComboBox* business_type_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* create_ = nullptr;
    bool was_created_ = false;
};

// True when the shop has a user (or its users cannot be read: such a shop is
// not new); otherwise shows the first-run setup and returns whether it made
// the first administrator. False ends the program.
bool ensure_admin_exists(QWidget* parent = nullptr);
