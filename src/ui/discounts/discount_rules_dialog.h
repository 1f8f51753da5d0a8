#pragma once

// A product's quantity tiers, opened from the inventory screen's product
// menu: a form for a new tier (from how many pieces, a percentage off or a
// fixed unit price, a description) with a preview of what it means, and the
// product's tiers, each with a delete button.
//
//   DiscountRulesDialog(this, product.uuid, product.display_name(), product.price).exec();

#include "core/money/money.h"

#include <QDialog>
#include <QString>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class SmartTable;

class DiscountRulesDialog : public QDialog {
    Q_OBJECT
public:
    // The price is the product's selling price (shown nowhere else here).
    DiscountRulesDialog(QWidget* parent, const QString& product_uuid, const QString& product_name,
                        Money price);

    QSpinBox* min_qty() const { return min_qty_; }
    QLineEdit* description() const { return description_; }
    QRadioButton* percentage_choice() const { return pct_choice_; }
    QRadioButton* fixed_choice() const { return fixed_choice_; }
    QDoubleSpinBox* percentage() const { return pct_; }
    QDoubleSpinBox* fixed_price() const { return fixed_; }
    QLabel* preview() const { return preview_; }
    QPushButton* add_button() const { return add_; }
    SmartTable* table() const { return table_; }

    void add();
    void reload();

private:
    void update_form();
    void remove(const QString& uuid);

    QString product_uuid_;
    QSpinBox* min_qty_ = nullptr;
    QLineEdit* description_ = nullptr;
    QRadioButton* pct_choice_ = nullptr;
    QRadioButton* fixed_choice_ = nullptr;
    QDoubleSpinBox* pct_ = nullptr;
    QDoubleSpinBox* fixed_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* add_ = nullptr;
    SmartTable* table_ = nullptr;
};
