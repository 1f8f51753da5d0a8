#pragma once
// The store tab: the shop's details and business rules (saved by the tab's
// own button), and three groups that save themselves: the business profile
// with its capabilities, the payment methods and, while weighed selling is
// on, the scale labels.

#include <QWidget>

class PaymentMethodsGroup;
class ProfileGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ScaleGroup;

class StoreTab : public QWidget {
    Q_OBJECT
public:
    explicit StoreTab(QWidget* parent = nullptr);

    // Fills every field from the settings and the groups from their services.
    void load();
    // Stores the details and rules; an alert and nothing stored when refused.
    bool save();

    // A spin box value as stored: the shortest decimal text, "15.0" for 15.
    static QString decimal_text(double value);

    QLineEdit* name_edit() const { return name_; }
    QLineEdit* address_edit() const { return address_; }
    QLineEdit* phone_edit() const { return phone_; }
    QLineEdit* currency_edit() const { return currency_; }
    QDoubleSpinBox* tax_box() const { return tax_; }
    QDoubleSpinBox* points_box() const { return points_; }
    QCheckBox* negative_stock_box() const { return negative_stock_; }
    QCheckBox* auto_print_box() const { return auto_print_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* units_button() const { return units_; }
    ProfileGroup* profile_group() const { return profile_; }
    PaymentMethodsGroup* payment_methods() const { return methods_; }
    ScaleGroup* scale_group() const { return scale_; }

Q_SIGNALS:
    void navigate(const QString& screen_key);

private:
    QLineEdit* name_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* currency_ = nullptr;
    QDoubleSpinBox* tax_ = nullptr;
    QDoubleSpinBox* points_ = nullptr;
    QCheckBox* negative_stock_ = nullptr;
    QCheckBox* auto_print_ = nullptr;
    QPushButton* units_ = nullptr;
    QPushButton* save_ = nullptr;
    ProfileGroup* profile_ = nullptr;
    PaymentMethodsGroup* methods_ = nullptr;
    ScaleGroup* scale_ = nullptr;
};
