/*
 * Wraps a UnitsTab for one product in a framed dialog with a save button. Saving goes through the
 * tab, reports how many rows were stored, and only then accepts the dialog.
 */
#include "ui/units/units_dialog.h"

#include "core/i18n/i18n.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/units/units_tab.h"
#include "ui/widgets/message_box.h"

#include <QPushButton>
#include <QVBoxLayout>

UnitsDialog::UnitsDialog(QWidget* parent, const QString& product_uuid, const QString& name,
                         Money base_price, Qty stock)
    : QDialog(parent) {
    QVBoxLayout* column = treasury_ui::dialog_frame(
        this, QStringLiteral("units_dialog"), i18n::tr("units.title_for", {{"name", name}}), 760);
    setMinimumHeight(560);
    tab_ = new UnitsTab(product_uuid, base_price, stock, this);
    column->addWidget(tab_, 1);
    save_ = treasury_ui::dialog_buttons(this, column, i18n::tr("common.save_icon"));
    connect(save_, &QPushButton::clicked, this, &UnitsDialog::submit);
}

void UnitsDialog::submit() {
    // A refused or failed save has already been shown by the tab, so the dialog stays open with
    // the rows as typed.
    if (!tab_->save()) return;
    ui::info(this, QStringLiteral("✅  ") + i18n::tr("units.saved_n", {{"n", tab_->saved_count()}}));
    accept();
}
