#pragma once

// The till's screen-side hooks: dialogs that later features provide. The
// service-side questions (serials, scale labels, variants, units, quantity
// discounts, shortcuts) are in modules/pos/till_hooks.h.
//
//   pos_ui::set_returns_opener([](QWidget* parent) { ReturnDialog(parent).exec(); });
//
// Each setter returns the function it replaces; an empty function puts the
// default back.

#include "core/records.h"
#include "modules/pos/till_hooks.h"

#include <QList>

#include <functional>
#include <optional>

class QWidget;

namespace pos_ui {

// The returns button. Default: a note that returns are not available yet.
using ReturnsOpener = std::function<void(QWidget* parent)>;
ReturnsOpener set_returns_opener(ReturnsOpener opener);
void open_returns(QWidget* parent);

// Lets the cashier choose one of a product's active variants; nothing when
// cancelled. Default: nothing is chosen (no variant feature yet).
using VariantPicker = std::function<std::optional<pos::till::TillVariant>(
    QWidget* parent, const Product& product, const QList<pos::till::TillVariant>& variants)>;
VariantPicker set_variant_picker(VariantPicker picker);
std::optional<pos::till::TillVariant> pick_variant(QWidget* parent, const Product& product,
                                                   const QList<pos::till::TillVariant>& variants);

}  // namespace pos_ui
