#pragma once

// Which packaging unit of a product goes on the cart: the product's stock in
// every unit, then one button per unit with its content and price.

#include "core/records.h"
#include "modules/pos/till_hooks.h"

#include <QDialog>
#include <QList>

#include <optional>

class QLabel;
class QPushButton;

class UnitPickerDialog : public QDialog {
    Q_OBJECT
public:
    UnitPickerDialog(QWidget* parent, const Product& product, Qty stock);

    // The unit pressed; nothing while none was (or after cancel).
    std::optional<pos::till::SellingUnit> chosen() const { return chosen_; }

    QLabel* stock_label() const { return stock_; }
    QList<QPushButton*> unit_buttons() const { return buttons_; }

private:
    std::optional<pos::till::SellingUnit> chosen_;
    QLabel* stock_ = nullptr;
    QList<QPushButton*> buttons_;
};
