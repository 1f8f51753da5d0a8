#pragma once

// A whole grid of a product's variants at once: the sizes (rows) and the
// colours (columns) typed in two fields, an opening quantity per cell, one
// price and cost for all. Cells whose combination exists already are grey
// and are topped up by their quantity instead.

#include "modules/variants/variant_grid.h"

#include <QDialog>
#include <QStringList>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class VariantGridDialog : public QDialog {
    Q_OBJECT
public:
    VariantGridDialog(QWidget* parent, const QString& product_uuid);

    QLineEdit* rows_edit() const { return rows_; }
    QLineEdit* columns_edit() const { return columns_; }
    QDoubleSpinBox* price_box() const { return price_; }
    QDoubleSpinBox* cost_box() const { return cost_; }
    QSpinBox* fill_box() const { return fill_; }
    QPushButton* fill_button() const { return fill_all_; }
    QTableWidget* grid() const { return grid_; }
    QLabel* status_label() const { return status_; }
    QPushButton* create_button() const { return create_; }

    // Each cell whose text reads as a number, by (row name or "", column name or "").
    QHash<variants::grid::Cell, Qty> quantities() const;

private:
    void rebuild();
    void fill_all();
    void create();

    QString product_uuid_;
    QStringList row_names_;
    QStringList column_names_;
    QLineEdit* rows_ = nullptr;
    QLineEdit* columns_ = nullptr;
    QDoubleSpinBox* price_ = nullptr;
    QDoubleSpinBox* cost_ = nullptr;
    QSpinBox* fill_ = nullptr;
    QPushButton* fill_all_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* create_ = nullptr;
};
