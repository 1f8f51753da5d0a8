/*
 * Builds a scrolling page with two forms (the shop's details, and its rates and stock and receipt
 * rules), followed by the profile, payment-method and scale groups. load fills the two forms from
 * get_settings and then asks each group to load itself. The tab's save button stores only the two
 * forms, as text values passed to settings_edit::save_values, inside settings_ui::guarded; the
 * groups are not saved from here. A save in the profile group reloads the scale group, and the
 * units button emits navigate with the unit types screen key.
 */
#include "ui/settings/store_tab.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/settings/settings_edit.h"
#include "ui/settings/guarded.h"
#include "ui/settings/payment_methods_group.h"
#include "ui/settings/profile_group.h"
#include "ui/settings/scale_group.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/sizing.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Translated label followed by a colon, used for every form row.
QString label_text(const char* key) { return i18n::tr(key) + QStringLiteral(":"); }

// A spin box from 0 to `high` with two decimals. Since QDoubleSpinBox clamps setValue to its
// range, a stored tax of 60 shows as 50, and a later save stores 50.
QDoubleSpinBox* rate_box(double high, const QString& suffix, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, high);
    box->setDecimals(2);
    box->setSuffix(suffix);
    box->setMinimumWidth(160);
    return box;
}

}  // namespace

StoreTab::StoreTab(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(14);

    auto* info = new QGroupBox(i18n::tr("settings.store_info"), body);
    auto* info_form = new QFormLayout(info);
    name_ = new QLineEdit(info);
    name_->setObjectName(QStringLiteral("store_name"));
    address_ = new QLineEdit(info);
    phone_ = new QLineEdit(info);
    currency_ = new QLineEdit(info);
    currency_->setMaximumWidth(160);
    info_form->addRow(label_text("settings.store_name"), name_);
    info_form->addRow(label_text("settings.address"), address_);
    info_form->addRow(label_text("settings.phone"), phone_);
    info_form->addRow(label_text("settings.currency"), currency_);
    column->addWidget(info);

    auto* rules = new QGroupBox(i18n::tr("settings.business_rules"), body);
    auto* rules_form = new QFormLayout(rules);
    tax_ = rate_box(50, QStringLiteral("  %"), rules);
    points_ = rate_box(100, QStringLiteral(" ") + i18n::tr("settings.points_per_dinar"), rules);
    rules_form->addRow(label_text("settings.tax_rate"), tax_);
    rules_form->addRow(label_text("settings.points_rate"), points_);
    units_ = new QPushButton(i18n::tr("settings.manage_units"), rules);
    units_->setObjectName(QStringLiteral("btn_ghost"));
    connect(units_, &QPushButton::clicked, this,
            [this] { Q_EMIT navigate(QStringLiteral("unit_types")); });
    // An empty label places the button in the field column, under the rate boxes.
    rules_form->addRow(QString(), units_);
    negative_stock_ = new QCheckBox(i18n::tr("settings.allow_negative_stock"), rules);
    negative_stock_->setStyleSheet(QStringLiteral("color:#F59E0B;"));
    auto_print_ = new QCheckBox(i18n::tr("settings.auto_print_receipt"), rules);
    auto_print_->setStyleSheet(QStringLiteral("color:#10B981;"));
    rules_form->addRow(negative_stock_);
    rules_form->addRow(auto_print_);
    column->addWidget(rules);

    profile_ = new ProfileGroup(body);
    column->addWidget(profile_);
    methods_ = new PaymentMethodsGroup(body);
    column->addWidget(methods_);
    scale_ = new ScaleGroup(body);
    column->addWidget(scale_);
    // Turning weighed selling on or off shows or hides the scale labels.
    connect(profile_, &ProfileGroup::saved, this, [this] { scale_->load(); });

    save_ = new QPushButton(i18n::tr("settings.save"), body);
    save_->setObjectName(QStringLiteral("btn_primary"));
    save_->setMinimumWidth(200);
    ui::floor_height(save_, 44);
    // The lambda drops save's result; only callers of save use it.
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    auto* row = new QHBoxLayout();
    row->addWidget(save_);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    // Runs last because load writes to every field and group created above.
    load();
}

// 'g' with 15 significant digits gives the shortest text that holds a double, so 7.5 gives "7.5",
// 15 gives "15", which becomes "15.0", and 0 gives "0.0". Text in exponent form, such as 1e-05, is
// kept as is.
QString StoreTab::decimal_text(double value) {
    QString text = QString::number(value, 'g', 15);
    // Checking for 'e' keeps ".0" from being added after an exponent.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

void StoreTab::load() {
    // Read once, so every field below comes from the same settings snapshot.
    const auto s = get_settings();
    name_->setText(s->store_name);
    address_->setText(s->store_address);
    phone_->setText(s->store_phone);
    currency_->setText(s->currency);
    tax_->setValue(s->tax_rate);
    points_->setValue(s->points_rate);
    negative_stock_->setChecked(s->allow_negative_stock);
    auto_print_->setChecked(s->auto_print_receipt);
    // Each group loads from its own source after the forms are filled.
    profile_->load();
    methods_->load();
    scale_->load();
}

bool StoreTab::save() {
    // Checkboxes are stored as "1" or "0".
    const auto flag = [](const QCheckBox* box) {
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    };
    // ok reports whether guarded completed the lambda; when it did not, neither the success
    // message nor true follows.
    const bool ok = settings_ui::guarded(this, [&] {
        // The eight keys go in one call; the rates are saved through decimal_text, so they always
        // carry a decimal point or exponent.
        settings_edit::save_values({
            {QStringLiteral("store_name"), name_->text()},
            {QStringLiteral("store_address"), address_->text()},
            {QStringLiteral("store_phone"), phone_->text()},
            {QStringLiteral("currency"), currency_->text()},
            {QStringLiteral("tax_rate"), decimal_text(tax_->value())},
            {QStringLiteral("points_rate"), decimal_text(points_->value())},
            {QStringLiteral("allow_negative_stock"), flag(negative_stock_)},
            {QStringLiteral("auto_print_receipt"), flag(auto_print_)},
        });
    });
    if (!ok) return false;
    // Shown only after a save that succeeded.
    ui::info(this, i18n::tr("settings.save_ok"));
    return true;
}
