#pragma once

// A product's variants: the list with each one's price, cost, barcode and
// stock here (VariantsDialog), and the editor of one variant
// (VariantEditDialog). Every change goes through the variant service; a
// refusal is shown and the dialog stays as it was.

#include "modules/variants/variants.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class SmartTable;

class VariantEditDialog : public QDialog {
    Q_OBJECT
public:
    // A new variant of the product, or the variant `variant_uuid`.
    VariantEditDialog(QWidget* parent, const QString& product_uuid,
                      const QString& variant_uuid = QString());

    QLineEdit* name_edit() const { return name_; }
    QDoubleSpinBox* price_box() const { return price_; }
    QDoubleSpinBox* cost_box() const { return cost_; }
    QLineEdit* barcode_edit() const { return barcode_; }
    QPushButton* generate_button() const { return generate_; }
    QSpinBox* alert_box() const { return alert_; }
    // Only for a new variant.
    QDoubleSpinBox* opening_box() const { return opening_; }
    // Only for an existing variant.
    QCheckBox* active_check() const { return active_; }
    QPushButton* save_button() const { return save_; }

private:
    void submit();

    QString product_uuid_;
    std::optional<variants::Variant> editing_;
    QLineEdit* name_ = nullptr;
    QDoubleSpinBox* price_ = nullptr;
    QDoubleSpinBox* cost_ = nullptr;
    QLineEdit* barcode_ = nullptr;
    QPushButton* generate_ = nullptr;
    QSpinBox* alert_ = nullptr;
    QDoubleSpinBox* opening_ = nullptr;
    QCheckBox* active_ = nullptr;
    QPushButton* save_ = nullptr;
};

class VariantsDialog : public QDialog {
    Q_OBJECT
public:
    VariantsDialog(QWidget* parent, const QString& product_uuid);

    // Reads the variants (inactive ones too) and their stock again.
    void load();

    SmartTable* table() const { return table_; }
    QPushButton* add_button() const { return add_; }
    // The variant on a row of the table.
    std::optional<variants::Variant> variant_at(int row) const;

    // What the row's context menu and the double click do.
    void open_menu(int row, const QPoint& global_pos);
    void edit_variant(const QString& variant_uuid);
    void set_quantity(const variants::Variant& variant);
    void delete_variant(const variants::Variant& variant);

private:
    QString product_uuid_;
    SmartTable* table_ = nullptr;
    QPushButton* add_ = nullptr;
    QList<variants::Variant> shown_;
};
