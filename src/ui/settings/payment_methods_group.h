#pragma once
// The shop's payment methods, active or not: add, rename (with a picture),
// show or hide on the till, and delete a method the shop added. Built-in
// methods can only be hidden.

#include "modules/payments/payment_methods.h"

#include <QDialog>
#include <QGroupBox>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class SmartTable;

// Adding or renaming one method. There is no code field: the service makes
// the code from the name.
class PaymentMethodEditor : public QDialog {
    Q_OBJECT
public:
    explicit PaymentMethodEditor(const std::optional<payments::PaymentMethod>& method,
                                 QWidget* parent = nullptr);

    QString name_ar() const;
    QString name_en() const;
    QString image_path() const { return image_path_; }
    bool image_changed() const { return image_changed_; }

    QLineEdit* name_ar_edit() const { return name_ar_; }
    QLineEdit* name_en_edit() const { return name_en_; }
    QPushButton* pick_button() const { return pick_; }
    QLabel* image_label() const { return image_name_; }
    QPushButton* save_button() const { return save_; }

private:
    void pick_image();
    void try_accept();

    QLineEdit* name_ar_ = nullptr;
    QLineEdit* name_en_ = nullptr;
    QPushButton* pick_ = nullptr;
    QLabel* image_name_ = nullptr;
    QPushButton* save_ = nullptr;
    QString image_path_;
    bool image_changed_ = false;
};

class PaymentMethodsGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit PaymentMethodsGroup(QWidget* parent = nullptr);

    void load();
    void add_method();
    void edit_method();
    void toggle_method();
    void delete_method();

    SmartTable* table() const { return table_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* edit_button() const { return edit_; }
    QPushButton* toggle_button() const { return toggle_; }
    QPushButton* delete_button() const { return delete_; }

private:
    std::optional<payments::PaymentMethod> current() const;
    void update_buttons();

    SmartTable* table_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QPushButton* delete_ = nullptr;
    QList<payments::PaymentMethod> methods_;
};
