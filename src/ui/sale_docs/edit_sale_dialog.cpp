/*
 * Shows every item of a stored sale with a quantity box and a remove button, plus a live new total
 * and its difference from the stored total. boxes_ and removes_ are filled in the same order as
 * sale_->items, and recompute and save index both by that order. Each box change runs recompute,
 * which asks pos::preview_edit for the total. save sends only the quantities that moved, asks for
 * confirmation, applies them through pos::edit_sale, then reports the old and new totals and what
 * is owed either way.
 */
#include "ui/sale_docs/edit_sale_dialog.h"

#include "core/i18n/i18n.h"
#include "modules/pos/sale_queries.h"
#include "modules/pos/void_edit.h"
#include "ui/pos/error_text.h"
#include "ui/sale_docs/doc_common.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/sizing.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using sale_docs::currency;

namespace {

// A change the screen counts: more than its boxes' last decimal.
constexpr double kChange = 0.001;

}  // namespace

EditSaleDialog::EditSaleDialog(QWidget* parent, const QString& sale_uuid) : QDialog(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    sale_ = sale_docs::open_sale_dialog(this, column, QStringLiteral("edit_sale_dialog"),
                                        QStringLiteral("esale.edit_title"), {560, 620}, sale_uuid);
    // With no sale the dialog holds only the notice, and no boxes, labels or buttons are made.
    // That is why recompute and save return early on an empty sale_.
    if (!sale_) return;

    auto* header = new QLabel(
        QStringLiteral("✏️  ") +
            i18n::tr(QStringLiteral("esale.edit_for"), {{QStringLiteral("n"), sale_->sale_number}}),
        this);
    header->setStyleSheet(QStringLiteral("font-size:17px; font-weight:bold;"));
    column->addWidget(header);
    auto* warning = new QLabel(i18n::tr(QStringLiteral("esale.edit_warning")), this);
    warning->setWordWrap(true);
    warning->setStyleSheet(
        QStringLiteral("color:#92400E; background:#FEF3C7; border-radius:6px; padding:8px;"));
    column->addWidget(warning);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setSpacing(6);
    // One card per item; the order of the appends below is what ties boxes_[i] to sale_->items[i].
    for (const SaleItem& item : sale_->items) {
        auto* card = new QFrame(list);
        card->setObjectName(QStringLiteral("card"));
        auto* row = new QHBoxLayout(card);
        auto* names = new QVBoxLayout();
        auto* name = new QLabel(item.product_name, card);
        name->setStyleSheet(QStringLiteral("font-weight:bold;"));
        auto* each = new QLabel(i18n::tr(QStringLiteral("esale.per_unit"),
                                         {{QStringLiteral("v"), item.unit_price.text(3)},
                                          {QStringLiteral("cur"), currency()}}),
                                card);
        each->setStyleSheet(QStringLiteral("color:#6B7280;"));
        names->addWidget(name);
        names->addWidget(each);
        row->addLayout(names, 1);
        row->addWidget(new QLabel(i18n::tr(QStringLiteral("esale.qty_label")), card));
        auto* box = new QDoubleSpinBox(card);
        box->setDecimals(3);
        // Zero is the lowest quantity, and save counts it as removing the item.
        box->setRange(0, 999999);
        box->setValue(item.quantity.to_double());
        box->setAlignment(Qt::AlignCenter);
        ui::pin_size(box, 90, 0);
        row->addWidget(box);
        auto* remove = new QPushButton(QStringLiteral("🗑️"), card);
        remove->setObjectName(QStringLiteral("btn_danger"));
        remove->setToolTip(i18n::tr(QStringLiteral("esale.remove_item")));
        ui::pin_size(remove, 36, 36);  // never below what the emoji needs
        remove->setAutoDefault(false);
        row->addWidget(remove);
        rows->addWidget(card);
        boxes_.append(box);
        removes_.append(remove);
        connect(box, &QDoubleSpinBox::valueChanged, this, &EditSaleDialog::recompute);
        // Removing only sets the quantity to zero, which fires valueChanged and recompute. The
        // card stays, so its quantity can be set back.
        connect(remove, &QPushButton::clicked, box, [box] { box->setValue(0); });
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto* total_row = new QHBoxLayout();
    total_ = new QLabel(this);
    total_->setStyleSheet(QStringLiteral("font-size:15px; font-weight:bold;"));
    difference_ = new QLabel(this);
    total_row->addWidget(total_);
    total_row->addWidget(difference_);
    total_row->addStretch(1);
    column->addLayout(total_row);

    auto* buttons = new QHBoxLayout();
    cancel_ = new QPushButton(i18n::tr(QStringLiteral("common.cancel")), this);
    cancel_->setObjectName(QStringLiteral("btn_ghost"));
    // Auto-default is off on every button here and none is made default, so Enter in a quantity
    // box presses no button.
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(i18n::tr(QStringLiteral("esale.save")), this);
    save_->setObjectName(QStringLiteral("btn_primary"));
    save_->setAutoDefault(false);
    ui::pin_row({cancel_, save_}, 38);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &EditSaleDialog::save);

    // Called once so the total shows before any box changes.
    recompute();
    ui::unclip(this);
}

void EditSaleDialog::recompute() {
    if (!sale_) return;
    QList<pos::EditedItem> items;
    // Every item is sent, changed or not, so the preview sees the whole sale as the boxes now
    // stand.
    for (int i = 0; i < boxes_.size(); ++i)
        items.append({sale_->items[i].uuid, Qty::from_double(boxes_[i]->value())});
    Money total = sale_->total_amount;
    try {
        total = pos::preview_edit(sale_->uuid, items).new_total;
    } catch (const std::exception&) {
        // A sale gone from under the dialog: the stored total stays shown.
    }
    total_->setText(
        i18n::tr(QStringLiteral("esale.new_total"),
                 {{QStringLiteral("v"), total.text(3)}, {QStringLiteral("cur"), currency()}}));
    const Money diff = total - sale_->total_amount;
    // Differences of ten units or less leave the label empty. For example, a stored total of
    // 10.000 raised to 12.000 shows an up-by of 2.000 in green, and a drop shows in red.
    if (diff.abs() > Money::from_units(10)) {
        const bool down = diff < Money();
        difference_->setText(
            i18n::tr(down ? QStringLiteral("esale.down_by") : QStringLiteral("esale.up_by"),
                     {{QStringLiteral("v"), diff.abs().text(3)}}));
        difference_->setStyleSheet(
            QStringLiteral("color:%1;")
                .arg(down ? QStringLiteral("#EF4444") : QStringLiteral("#10B981")));
    } else {
        difference_->clear();
        difference_->setStyleSheet(QString());
    }
}

void EditSaleDialog::save() {
    if (!sale_) return;
    QList<pos::EditedItem> edits;
    int changed = 0;
    int removed = 0;
    for (int i = 0; i < boxes_.size(); ++i) {
        const SaleItem& item = sale_->items[i];
        const double now = boxes_[i]->value();
        // Quantities within kChange of the stored ones are not sent, so a box moved and then set
        // back counts as no change.
        if (std::abs(now - item.quantity.to_double()) <= kChange) continue;
        edits.append({item.uuid, Qty::from_double(now)});
        // A quantity at zero counts as a removal and any other as a change. The counts only feed
        // the confirmation text.
        if (now <= 0)
            ++removed;
        else
            ++changed;
    }
    if (edits.isEmpty()) {
        ui::info(this, i18n::tr(QStringLiteral("esale.no_changes")));
        return;
    }
    QString question = i18n::tr(QStringLiteral("esale.will_apply")) + QLatin1Char('\n');
    if (changed > 0)
        question += i18n::tr(QStringLiteral("esale.changed_n"), {{QStringLiteral("n"), changed}}) +
                    QLatin1Char('\n');
    if (removed > 0)
        question += i18n::tr(QStringLiteral("esale.removed_n"), {{QStringLiteral("n"), removed}}) +
                    QLatin1Char('\n');
    question += i18n::tr(QStringLiteral("esale.stock_will_adjust"));
    if (!ui::confirm(this, question)) return;

    pos::EditResult r;
    try {
        // The note sent with the edit is the translated esale.edited_from_list text.
        r = pos::edit_sale(sale_->uuid, edits, i18n::tr(QStringLiteral("esale.edited_from_list")));
    } catch (const std::exception& e) {
        // On failure the dialog stays open with the edited quantities.
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    QString diff;
    // Uses the same ten-unit threshold as recompute. A negative difference reads as a refund to
    // the customer and a positive one as more to collect; for example, -3.000 shows a refund of
    // 3.000.
    if (r.difference.abs() < Money::from_units(10))
        diff = i18n::tr(QStringLiteral("esale.no_difference"));
    else if (r.difference < Money())
        diff = QStringLiteral("💰 ") + i18n::tr(QStringLiteral("esale.refund_customer"),
                                               {{QStringLiteral("v"), r.difference.abs().text(3)}});
    else
        diff = QStringLiteral("💰 ") + i18n::tr(QStringLiteral("esale.collect_more"),
                                               {{QStringLiteral("v"), r.difference.text(3)}});
    ui::info(this, QStringLiteral("✅  ") + i18n::tr(QStringLiteral("esale.saved_summary"),
                                                    {{QStringLiteral("old"), r.old_total.text(3)},
                                                     {QStringLiteral("new"), r.new_total.text(3)},
                                                     {QStringLiteral("diff"), diff}}));
    // The dialog is accepted only after a successful edit, so the caller can tell a saved edit
    // from a cancel.
    accept();
}
