/*
 * Keeps two replaceable till hooks, a returns opener and a variant picker, each as a
 * function-local static reached through its accessor. A setter moves the installed function out,
 * stores the new one and returns the old one, so a caller can put it back later. open_returns and
 * pick_variant call the installed function when it is non-empty; otherwise they show a not-ready
 * note or return no variant.
 */
#include "ui/pos/pos_hooks.h"

#include "core/i18n/i18n.h"
#include "ui/widgets/message_box.h"

namespace pos_ui {
namespace {

ReturnsOpener& returns_opener() {
    static ReturnsOpener opener;
    return opener;
}

VariantPicker& variant_picker() {
    static VariantPicker picker;
    return picker;
}

}  // namespace

ReturnsOpener set_returns_opener(ReturnsOpener opener) {
    ReturnsOpener previous = std::move(returns_opener());
    returns_opener() = std::move(opener);
    return previous;
}

void open_returns(QWidget* parent) {
    if (const ReturnsOpener& open = returns_opener()) {
        open(parent);
        return;
    }
    ui::info(parent, i18n::tr("pos.returns_not_ready"));
}

VariantPicker set_variant_picker(VariantPicker picker) {
    VariantPicker previous = std::move(variant_picker());
    variant_picker() = std::move(picker);
    return previous;
}

std::optional<pos::till::TillVariant> pick_variant(QWidget* parent, const Product& product,
                                                   const QList<pos::till::TillVariant>& variants) {
    if (const VariantPicker& pick = variant_picker()) return pick(parent, product, variants);
    return std::nullopt;
}

}  // namespace pos_ui
