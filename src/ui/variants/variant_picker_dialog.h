#pragma once

// Which of a product's active variants goes on the till's cart: one button per
// variant with its price and its stock here; one with nothing in stock is
// greyed out and cannot be chosen.

#include "core/records.h"
#include "modules/pos/till_hooks.h"

#include <QDialog>
#include <QList>

#include <optional>

class QPushButton;

class VariantPickerDialog : public QDialog {
    Q_OBJECT
public:
    VariantPickerDialog(QWidget* parent, const Product& product,
                        const QList<pos::till::TillVariant>& variants);

    // The variant pressed; nothing while none was (or after cancel).
    std::optional<pos::till::TillVariant> chosen() const { return chosen_; }
    QList<QPushButton*> variant_buttons() const { return buttons_; }

private:
    std::optional<pos::till::TillVariant> chosen_;
    QList<QPushButton*> buttons_;
};

namespace variants_ui {

// The till's variant picker (pos_ui::set_variant_picker): the dialog, run
// modally; nothing when cancelled.
std::optional<pos::till::TillVariant> pick_variant(QWidget* parent, const Product& product,
                                                   const QList<pos::till::TillVariant>& variants);

}  // namespace variants_ui
