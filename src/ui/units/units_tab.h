#pragma once

// The packaging units of one product as an editor: one row per level (the
// base unit first), each with its name, how many of the level below it holds,
// its own barcode and its own price (0: worked out from the base price);
// ready-made sets of units; and a live preview of what each unit holds and
// costs. The product dialog shows it as a tab; UnitsDialog shows it alone.
//
//   auto* tab = new UnitsTab(product.uuid, product.price, stock, this);
//   if (tab->save()) ...   // checked, stored; a refusal has been shown

#include "core/money/money.h"

#include <QList>
#include <QString>
#include <QWidget>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class UnitsTab : public QWidget {
    Q_OBJECT
public:
    UnitsTab(const QString& product_uuid, Money base_price, Qty stock, QWidget* parent = nullptr);

    struct Row {
        QWidget* holder = nullptr;
        QLabel* level = nullptr;
        QLineEdit* name = nullptr;
        QDoubleSpinBox* qty = nullptr;
        QLabel* qty_caption = nullptr;
        QLineEdit* barcode = nullptr;
        QDoubleSpinBox* price = nullptr;
        QPushButton* remove = nullptr;
    };

    // The product's units, or one base row named "piece" when it has none.
    void load();
    // Checks the rows and stores them; false (after an alert) when refused.
    bool save();
    // Rows saved by the last successful save().
    int saved_count() const { return saved_; }

    // A row for the next level.
    void add_row(const QString& name = QString(), double qty_in_parent = 1,
                 const QString& barcode = QString(), double price = 0);
    // One of the ready-made sets (0 … template_buttons().size() − 1); asks
    // before replacing rows already there.
    void apply_template(int index);

    const QList<Row>& rows() const { return rows_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* delete_all_button() const { return delete_all_; }
    QList<QPushButton*> template_buttons() const { return templates_; }
    QLabel* stock_label() const { return stock_; }
    QLabel* preview_label() const { return preview_; }

private:
    void remove_row(int index);
    void clear_rows();
    void delete_all();
    void renumber();
    void refresh_preview();

    QString product_uuid_;
    Money base_price_;
    Qty stock_qty_;
    int saved_ = 0;
    QList<Row> rows_;
    QVBoxLayout* rows_box_ = nullptr;
    QLabel* stock_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_all_ = nullptr;
    QList<QPushButton*> templates_;
};
