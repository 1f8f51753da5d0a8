/*
 * Edits how weighing-scale barcodes are read: a prefix, a weight or price mode, digit counts for
 * the item and the value, and a divisor. A sample barcode built from the current fields updates as
 * the user types. Each text change and each mode change calls update_example, which asks the
 * static example() for 12 digits plus the checksum from barcodes::ean13_checksum, or for a verdict
 * that the fields cannot form a code. load() shows the group only when the weight capability is
 * on; save() writes the trimmed fields as settings.
 */
#include "ui/settings/scale_group.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/settings/settings_edit.h"
#include "modules/barcodes/barcodes.h"
#include "ui/settings/guarded.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <optional>

namespace {

// A whole number typed in the field, or the default when the field is empty.
std::optional<qint64> number_or(const QString& text, qint64 fallback) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return fallback;
    // Only 1 to 9 ASCII digits pass. Signs, decimals and inner spaces give nullopt, and any
    // accepted value fits in qint64.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(t).hasMatch()) return std::nullopt;
    return t.toLongLong();
}

}  // namespace

ScaleGroup::ScaleGroup(QWidget* parent) : QGroupBox(i18n::tr("settings.scale"), parent) {
    setObjectName(QStringLiteral("scale_group"));
    auto* column = new QVBoxLayout(this);
    auto* hint = new QLabel(i18n::tr("settings.scale_hint"), this);
    hint->setObjectName(QStringLiteral("label_muted"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* form = new QFormLayout();
    prefix_ = new QLineEdit(this);
    mode_ = new QComboBox(this);
    mode_->addItem(i18n::tr("settings.scale_mode_weight"), QStringLiteral("weight"));
    mode_->addItem(i18n::tr("settings.scale_mode_price"), QStringLiteral("price"));
    item_digits_ = new QLineEdit(this);
    value_digits_ = new QLineEdit(this);
    divisor_ = new QLineEdit(this);
    for (QLineEdit* e : {prefix_, item_digits_, value_digits_, divisor_}) {
        e->setMaximumWidth(200);
        connect(e, &QLineEdit::textChanged, this, &ScaleGroup::update_example);
    }
    connect(mode_, &QComboBox::currentIndexChanged, this, &ScaleGroup::update_example);
    form->addRow(i18n::tr("settings.scale_prefix") + QStringLiteral(":"), prefix_);
    form->addRow(i18n::tr("settings.scale_mode") + QStringLiteral(":"), mode_);
    form->addRow(i18n::tr("settings.scale_item_digits") + QStringLiteral(":"), item_digits_);
    form->addRow(i18n::tr("settings.scale_value_digits") + QStringLiteral(":"), value_digits_);
    form->addRow(i18n::tr("settings.scale_divisor") + QStringLiteral(":"), divisor_);
    column->addLayout(form);
    example_ = new QLabel(this);
    example_->setObjectName(QStringLiteral("scale_example"));
    example_->setWordWrap(true);
    column->addWidget(example_);
    auto* row = new QHBoxLayout();
    save_ = new QPushButton(i18n::tr("common.save"), this);
    save_->setObjectName(QStringLiteral("btn_primary"));
    connect(save_, &QPushButton::clicked, this, &ScaleGroup::save);
    row->addWidget(save_);
    row->addStretch(1);
    column->addLayout(row);
}

void ScaleGroup::load() {
    const auto s = get_settings();
    // The group is hidden unless cap_weight is set, but its fields are still filled.
    setVisible(s->cap_weight);
    prefix_->setText(s->scale_prefix);
    const int mode = mode_->findData(s->scale_mode);
    // An unknown stored mode selects the first item, weight.
    mode_->setCurrentIndex(mode < 0 ? 0 : mode);
    item_digits_->setText(s->scale_item_digits);
    value_digits_->setText(s->scale_value_digits);
    divisor_->setText(s->scale_value_divisor);
    update_example();
}

std::optional<ScaleGroup::Example> ScaleGroup::example(const QString& prefix,
                                                       const QString& item_digits,
                                                       const QString& value_digits,
                                                       const QString& divisor) {
    // Only the first of several prefixes is used, split on either comma character in the pattern.
    // An empty prefix becomes "20".
    QString first = prefix.split(QRegularExpression(QStringLiteral("[,،]"))).value(0).trimmed();
    if (first.isEmpty()) first = QStringLiteral("20");
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const auto item = number_or(item_digits, 5);
    const auto value = number_or(value_digits, 5);
    const auto div = number_or(divisor, 1000);
    if (!digits.match(first).hasMatch() || !item || !value || !div || *div == 0) return {};
    // The prefix, item and value digits must fill exactly 12 places; the checksum is appended as
    // the last digit. With the defaults, 2 + 5 + 5 = 12.
    if (first.size() + *item + *value != 12) return {};
    // 1.4 kg (or 1.4 in money) at this divisor: the whole part of 1.4 × divisor.
    const qint64 scaled = *div * 14 / 10;
    // At the defaults this gives "20" + "00001" + "01400", which is 12 digits. rightJustified
    // never truncates, so a divisor of 1000000 gives 1400000, seven digits in five places, and the
    // length check below rejects it.
    const QString body = first + QStringLiteral("1").rightJustified(int(*item), u'0') +
                         QString::number(scaled).rightJustified(int(*value), u'0');
    if (body.size() != 12) return {};  // the value does not fit its digits
    return Example{body + barcodes::ean13_checksum(body), QStringLiteral("1.4")};
}

void ScaleGroup::update_example() {
    const auto e =
        example(prefix_->text(), item_digits_->text(), value_digits_->text(), divisor_->text());
    // When no valid sample can be built, the hint text is shown in a warning colour.
    if (!e) {
        example_->setText(i18n::tr("settings.scale_hint"));
        example_->setStyleSheet(QStringLiteral("color:#F59E0B;"));
        return;
    }
    // Price mode labels the value with the currency; any other mode labels it with kilograms.
    const bool price = mode_->currentData().toString() == QLatin1String("price");
    example_->setText(i18n::tr(
        "settings.scale_example",
        {{QStringLiteral("code"), e->code},
         {QStringLiteral("value"),
          e->value + QStringLiteral(" ") + i18n::tr(price ? "common.currency" : "weight.kg")}}));
    example_->setStyleSheet(QStringLiteral("color:#10B981;"));
}

void ScaleGroup::save() {
    const bool ok = settings_ui::guarded(this, [&] {
        settings_edit::save_values({
            {QStringLiteral("scale_prefix"), prefix_->text().trimmed()},
            {QStringLiteral("scale_item_digits"), item_digits_->text().trimmed()},
            {QStringLiteral("scale_value_digits"), value_digits_->text().trimmed()},
            {QStringLiteral("scale_value_divisor"), divisor_->text().trimmed()},
            {QStringLiteral("scale_mode"), mode_->currentData().toString()},
        });
    });
    // The fields are saved as trimmed text together with the mode's data. The confirmation appears
    // only when guarded reports success.
    if (ok) ui::info(this, i18n::tr("settings.saved"));
}
