/*
 * Declares the inventory screen's stock forms and the product picker that two of them share. Each
 * dialog keeps pointers to widgets it creates as its own children. It exposes them through getters
 * alongside a public save(), so fields can be filled and saved without clicking. The count and
 * receive dialogs keep a copy of the product and its packaging units for converting typed
 * quantities to base.
 */
#pragma once

// The stock forms of the inventory screen: a manual adjustment, setting the
// exact quantity counted, receiving goods and moving stock between branches.

#include "core/money/money.h"
#include "core/records.h"
#include "modules/units/units.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QDateEdit;

// A search field and the products it finds (at most 50): a catalogue may be
// too large for one list of every product.
class ProductPicker : public QWidget {
    Q_OBJECT
public:
    explicit ProductPicker(QWidget* parent = nullptr);
    QString product_uuid() const;  // "" when none is chosen
    QLineEdit* search() const { return search_; }
    QComboBox* choices() const { return choices_; }
    // Replaces the choices with the products matching text; the search line calls it on every
    // change.
    void find(const QString& text);

private:
    QLineEdit* search_ = nullptr;
    QComboBox* choices_ = nullptr;
};

class StockAdjustDialog : public QDialog {
    Q_OBJECT
public:
    explicit StockAdjustDialog(QWidget* parent = nullptr);
    ProductPicker* product() const { return product_; }
    QDoubleSpinBox* quantity() const { return quantity_; }
    QLineEdit* note() const { return note_; }
    void save();

private:
    ProductPicker* product_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QLineEdit* note_ = nullptr;
};

class SetQuantityDialog : public QDialog {
    Q_OBJECT
public:
    SetQuantityDialog(QWidget* parent, const Product& product, Qty stock);
    QComboBox* unit() const { return unit_; }
    QDoubleSpinBox* quantity() const { return quantity_; }
    QLabel* change() const { return change_; }
    void save();

private:
    // The typed count converted to base quantity.
    Qty new_base() const;
    void show_change();

    Product product_;
    // The stock the dialog opened with; every difference is measured from it and it is not reread.
    Qty stock_;
    // Empty when the units could not be read.
    QList<units::ProductUnit> units_;
    QComboBox* unit_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QLabel* change_ = nullptr;
    QLineEdit* note_ = nullptr;
};

class ReceiveStockDialog : public QDialog {
    Q_OBJECT
public:
    ReceiveStockDialog(QWidget* parent, const Product& product, Qty stock);
    QComboBox* unit() const { return unit_; }
    QDoubleSpinBox* quantity() const { return quantity_; }
    QDoubleSpinBox* cost() const { return cost_; }
    void save();

private:
    Product product_;
    QList<units::ProductUnit> units_;
    QComboBox* unit_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QLabel* preview_ = nullptr;
    QLineEdit* note_ = nullptr;
    QDoubleSpinBox* cost_ = nullptr;
    // batch_, expiry_ and serials_ stay null unless receiving asks for those fields.
    QLineEdit* batch_ = nullptr;
    QDateEdit* expiry_ = nullptr;
    QPlainTextEdit* serials_ = nullptr;
};

// Stock moved from one branch to another.
class StockTransferDialog : public QDialog {
    Q_OBJECT
public:
    explicit StockTransferDialog(QWidget* parent = nullptr);
    QComboBox* from() const { return from_; }
    QComboBox* to() const { return to_; }
    ProductPicker* product() const { return product_; }
    QDoubleSpinBox* quantity() const { return quantity_; }
    void save();

private:
    // Item data of both lists is the branch uuid.
    QComboBox* from_ = nullptr;
    QComboBox* to_ = nullptr;
    ProductPicker* product_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
};
