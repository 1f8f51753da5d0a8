#pragma once

// The shop's units of measure (screen key "unit_types", opened from the
// settings screen): the list grouped by family with adding, editing and
// deleting, and a converter between two units of one family.
// UnitTypeDialog adds or edits one unit.

#include "modules/units/unit_types.h"

#include <QDialog>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SmartTable;

class UnitTypeDialog : public QDialog {
    Q_OBJECT
public:
    // Adds a unit (family preselected when given), or edits `editing`.
    explicit UnitTypeDialog(QWidget* parent = nullptr,
                            const std::optional<units::UnitType>& editing = std::nullopt,
                            const QString& family = QString());

    QLineEdit* name_ar_edit() const { return name_ar_; }
    QLineEdit* name_en_edit() const { return name_en_; }
    QLineEdit* symbol_edit() const { return symbol_; }
    QComboBox* family_box() const { return family_; }
    QCheckBox* base_check() const { return is_base_; }
    QComboBox* base_box() const { return base_; }
    QDoubleSpinBox* factor_box() const { return factor_; }
    QLabel* hint_label() const { return hint_; }
    QPushButton* save_button() const { return save_; }

private:
    void fill_bases();
    void follow_base_check();
    void refresh_hint();
    void submit();

    std::optional<units::UnitType> editing_;
    QLineEdit* name_ar_ = nullptr;
    QLineEdit* name_en_ = nullptr;
    QLineEdit* symbol_ = nullptr;
    QComboBox* family_ = nullptr;
    QCheckBox* is_base_ = nullptr;
    QComboBox* base_ = nullptr;
    QDoubleSpinBox* factor_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* save_ = nullptr;
};

class UnitTypesScreen : public QWidget {
    Q_OBJECT
public:
    explicit UnitTypesScreen(QWidget* parent = nullptr);

    void refresh();

    QTabWidget* tabs() const { return tabs_; }
    QComboBox* family_filter() const { return filter_; }
    SmartTable* table() const { return table_; }
    QPushButton* add_button() const { return add_; }
    QDoubleSpinBox* value_box() const { return value_; }
    QComboBox* from_box() const { return from_; }
    QComboBox* to_box() const { return to_; }
    QPushButton* convert_button() const { return convert_; }
    QLabel* result_label() const { return result_; }

    // The unit on a table row (nothing on a family's heading row).
    std::optional<units::UnitType> unit_at(int row) const;
    // The row's context menu, as a right click would open it, at `row`.
    void open_menu(int row, const QPoint& global_pos);
    void edit_unit(const units::UnitType& unit);
    void delete_unit(const units::UnitType& unit);

private:
    QWidget* build_list();
    QWidget* build_converter();
    void fill_converter_choices();
    void run_conversion();

    QTabWidget* tabs_ = nullptr;
    QComboBox* filter_ = nullptr;
    SmartTable* table_ = nullptr;
    QPushButton* add_ = nullptr;
    QDoubleSpinBox* value_ = nullptr;
    QComboBox* from_ = nullptr;
    QComboBox* to_ = nullptr;
    QPushButton* convert_ = nullptr;
    QLabel* result_ = nullptr;
    QList<std::optional<units::UnitType>> row_units_;
};
