/*
 * Builds the modal dialog in which the till picks one variant of a product, and the free function
 * that runs it. The constructor lays out a heading, then one button per variant in the given order
 * showing its price and the stock the variant hook reports, then a cancel button. Each variant
 * button stores its variant in chosen_ and accepts. pick_variant runs the dialog with exec and
 * hands back chosen() only when it was accepted, so cancelling or closing the window yields
 * nothing.
 */
#include "ui/variants/variant_picker_dialog.h"

#include "core/i18n/i18n.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Background of a variant button whose stock is above zero; kOut is used at or below zero, which
// includes a variant whose stock read failed.
const QString kAvailable = QStringLiteral("#3B6FE8");
const QString kOut = QStringLiteral("#94A3B8");

}  // namespace

VariantPickerDialog::VariantPickerDialog(QWidget* parent, const Product& product,
                                         const QList<pos::till::TillVariant>& variants)
    : QDialog(parent) {
    setObjectName(QStringLiteral("variant_picker"));
    setWindowTitle(i18n::tr("pos.pick_variant_for", {{"name", product.display_name()}}));
    setLayoutDirection(i18n::get_direction());
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto* heading =
        new QLabel(QStringLiteral("🏷️  ") +
                       i18n::tr("pos.pick_variant_hint", {{"name", product.display_name()}}),
                   this);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold;"));
    column->addWidget(heading);

    const pos::till::VariantHook& hook = pos::till::variants();
    const QString currency = i18n::tr("common.currency");
    for (const pos::till::TillVariant& v : variants) {
        // Left at its default value when the hook throws, the same value `available` is compared
        // against, so a failed read counts as not available.
        Qty stock;
        try {
            stock = hook.get_variant_stock(v);
        } catch (const std::exception&) {
            // Unknown stock is no stock: the button stays greyed out.
        }
        const bool available = stock > Qty();
        const QString stock_text =
            available ? QStringLiteral("📦 ") + i18n::tr("pos.in_stock", {{"v", stock.text(1)}})
                      : i18n::tr("pos.out_of_stock");
        // The button text has two lines: the name, then the price with three decimals, the
        // currency and the stock text; the leading spaces indent both lines.
        auto* b = new QPushButton(QStringLiteral("  ") + v.name + QStringLiteral("\n  ") +
                                      v.price.text(3) + u' ' + currency + QStringLiteral("   ") +
                                      stock_text,
                                  this);
        b->setObjectName(QStringLiteral("variant_picker_btn"));
        b->setMinimumHeight(56);
        // A disabled button emits no clicked signal, so a variant without stock can never reach
        // chosen_.
        b->setEnabled(available);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                        " border-radius: 8px; padding: 6px 12px;"
                                        " font-weight: bold; }")
                             .arg(available ? kAvailable : kOut));
        // The variant is captured by value, so each lambda keeps its own copy after the loop's
        // reference goes out of scope.
        connect(b, &QPushButton::clicked, this, [this, v] {
            chosen_ = v;
            accept();
        });
        buttons_.append(b);
        column->addWidget(b);
    }

    auto* cancel = new QPushButton(i18n::tr("common.cancel"), this);
    cancel->setObjectName(QStringLiteral("btn_ghost"));
    cancel->setMinimumHeight(36);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(cancel);
}

namespace variants_ui {

std::optional<pos::till::TillVariant> pick_variant(QWidget* parent, const Product& product,
                                                   const QList<pos::till::TillVariant>& variants) {
    VariantPickerDialog dialog(parent, product, variants);
    // Rejected covers both the cancel button and closing the window; only an accept from a variant
    // button reaches the return below, and by then chosen() holds that variant.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.chosen();
}

}  // namespace variants_ui
