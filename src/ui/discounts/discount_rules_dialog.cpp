/*
 * Edits a product's quantity discount tiers. A form builds one tier, add() sends it to
 * discounts::add_rule, and reload() redraws the product's tiers from discounts::get_rules. Every
 * change to the form re-runs update_form, which swaps the percentage and fixed-price boxes and
 * rewrites the preview. Values are read from the spin boxes through exact(), so the saved figure
 * is the one shown. Each table row carries its own delete button that calls remove(), which
 * confirms, deletes and reloads.
 */
#include "ui/discounts/discount_rules_dialog.h"

#include "core/i18n/i18n.h"
#include "modules/discounts/discounts.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A spin box's value as an exact decimal at its own number of decimals.
template <class T>
T exact(const QDoubleSpinBox* box) {
    // Going through text at the box's own decimals turns a double such as 0.30000000000000004 into
    // '0.3' before parsing, so the stored value is the one displayed. Text that fails to parse
    // falls back to T().
    return T::parse(QString::number(box->value(), 'f', box->decimals())).value_or(T());
}

}  // namespace

DiscountRulesDialog::DiscountRulesDialog(QWidget* parent, const QString& product_uuid,
                                         const QString& product_name, Money)
    : QDialog(parent), product_uuid_(product_uuid) {
    setObjectName(QStringLiteral("discount_rules_dialog"));
    setWindowTitle(i18n::tr("drule.title_for", {{"name", product_name}}));
    setLayoutDirection(i18n::get_direction());
    setMinimumSize(620, 520);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);

    auto* intro = new QLabel(i18n::tr("drule.intro"), this);
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: #64748B;"));
    column->addWidget(intro);

    auto* form = new QFormLayout();
    min_qty_ = new QSpinBox(this);
    min_qty_->setObjectName(QStringLiteral("drule_min_qty"));
    // At least one piece, starting at 6 as the suggested first tier.
    min_qty_->setRange(1, 9999);
    min_qty_->setValue(6);
    min_qty_->setSuffix(u' ' + i18n::tr("drule.pieces"));
    form->addRow(i18n::tr("drule.min_qty"), min_qty_);

    description_ = new QLineEdit(this);
    description_->setObjectName(QStringLiteral("drule_description"));
    description_->setPlaceholderText(i18n::tr("drule.description_hint"));
    form->addRow(i18n::tr("drule.description"), description_);

    auto* choice = new QHBoxLayout();
    pct_choice_ = new QRadioButton(i18n::tr("drule.percentage"), this);
    fixed_choice_ = new QRadioButton(i18n::tr("drule.fixed_unit_price"), this);
    pct_choice_->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(pct_choice_);
    group->addButton(fixed_choice_);
    choice->addWidget(pct_choice_);
    choice->addWidget(fixed_choice_);
    choice->addStretch(1);
    form->addRow(i18n::tr("drule.type"), choice);

    pct_ = new QDoubleSpinBox(this);
    pct_->setObjectName(QStringLiteral("drule_pct"));
    // Percent off lies between 0.1 and 99 at one decimal, so a percentage tier cannot take the
    // whole price off.
    pct_->setRange(0.1, 99);
    pct_->setDecimals(1);
    pct_->setValue(10);
    pct_->setSuffix(QStringLiteral("  %"));
    fixed_ = new QDoubleSpinBox(this);
    fixed_->setObjectName(QStringLiteral("drule_fixed"));
    // A fixed unit price must be positive and is kept to three decimals, as the preview and table
    // show it.
    fixed_->setRange(0.001, 9999999);
    fixed_->setDecimals(3);
    fixed_->setValue(1.0);
    auto* values = new QHBoxLayout();
    values->addWidget(pct_);
    values->addWidget(fixed_);
    form->addRow(i18n::tr("drule.value"), values);
    column->addLayout(form);

    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("drule_preview"));
    preview_->setTextFormat(Qt::PlainText);
    preview_->setStyleSheet(QStringLiteral("color: #3B82F6; font-weight: bold;"));
    column->addWidget(preview_);

    add_ = new QPushButton(QStringLiteral("➕  ") + i18n::tr("drule.add_btn"), this);
    add_->setObjectName(QStringLiteral("btn_primary"));
    connect(add_, &QPushButton::clicked, this, &DiscountRulesDialog::add);
    column->addWidget(add_);

    auto* current = new QLabel(i18n::tr("drule.current"), this);
    current->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(current);
    table_ =
        new SmartTable({i18n::tr("drule.col_min"), i18n::tr("drule.col_type"),
                        i18n::tr("drule.col_value"), i18n::tr("drule.col_description"), QString()},
                       this);
    table_->setObjectName(QStringLiteral("drule_table"));
    table_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // The last column holds only the delete button, so it is kept narrow and fixed.
    table_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Fixed);
    table_->setColumnWidth(4, 48);
    column->addWidget(table_, 1);

    auto* close = new QPushButton(i18n::tr("common.close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close);

    // Any change to a value, the quantity or the kind rewrites the preview. Watching toggled on
    // the percentage button alone is enough, because the button group makes the two choices
    // exclusive.
    for (QDoubleSpinBox* box : {pct_, fixed_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &DiscountRulesDialog::update_form);
    connect(min_qty_, &QSpinBox::valueChanged, this, &DiscountRulesDialog::update_form);
    connect(pct_choice_, &QRadioButton::toggled, this, &DiscountRulesDialog::update_form);
    // Run once so the fixed box starts hidden and the preview is filled before the dialog shows.
    update_form();
    reload();
}

void DiscountRulesDialog::update_form() {
    const bool pct = pct_choice_->isChecked();
    pct_->setVisible(pct);
    fixed_->setVisible(!pct);
    const QString q = QString::number(min_qty_->value());
    // The preview uses the same exact() values that add() saves, for example 6 pieces at 10.0
    // percent.
    if (pct)
        preview_->setText(
            i18n::tr("drule.preview_pct", {{"q", q}, {"pct", exact<Rate>(pct_).text(1)}}));
    else
        preview_->setText(i18n::tr(
            "drule.preview_fixed",
            {{"q", q}, {"v", exact<Money>(fixed_).text(3)}, {"cur", i18n::tr("common.currency")}}));
}

void DiscountRulesDialog::add() {
    const bool pct = pct_choice_->isChecked();
    discounts::RuleValues values;
    values.label = description_->text().trimmed();
    if (pct) {
        // Only the fixed branch sets a type; a percentage tier keeps RuleValues' default type.
        values.percentage = exact<Rate>(pct_);
    } else {
        values.type = discounts::FIXED;
        values.fixed_price = exact<Money>(fixed_);
    }
    try {
        discounts::add_rule(product_uuid_, Qty::whole(min_qty_->value()), values);
    } catch (const std::exception& e) {
        // On failure the form keeps its values so the user can correct them and retry.
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // Ready for the next tier up.
    min_qty_->setValue(std::min(min_qty_->maximum(), min_qty_->value() * 2));
    // A percentage tier also steps up by 5 points, capped at 50. So 10 becomes 15, 48 becomes 50,
    // and a value already above 50 drops to 50.
    if (pct) pct_->setValue(std::min(50.0, pct_->value() + 5));
    description_->clear();
    reload();
}

void DiscountRulesDialog::remove(const QString& uuid) {
    if (!ui::confirm(this, i18n::tr("drule.delete_q"))) return;
    try {
        discounts::delete_rule(uuid);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // The table reloads only after a confirmed, successful delete.
    reload();
}

void DiscountRulesDialog::reload() {
    QList<discounts::DiscountRule> rules;
    try {
        rules = discounts::get_rules(product_uuid_);
    } catch (const std::exception& e) {
        // After an error, rules stays empty, so the table shows the no-rules row below.
        ui::alert(this, pos_ui::error_text(e));
    }
    // The no-rules row spans every column. Clearing spans first keeps that span from covering row
    // 0 once rules exist.
    table_->clearSpans();
    table_->clear_rows();
    if (rules.isEmpty()) {
        table_->setRowCount(1);
        table_->set_cell(0, 0, i18n::tr("drule.none"), QStringLiteral("#94A3B8"), false,
                         Qt::AlignCenter);
        table_->setSpan(0, 0, 1, table_->columnCount());
        return;
    }
    const QString currency = i18n::tr("common.currency");
    table_->setRowCount(static_cast<int>(rules.size()));
    for (int i = 0; i < rules.size(); ++i) {
        const discounts::DiscountRule& r = rules[i];
        // The tier applies from this whole quantity upward, hence the trailing '+'.
        table_->set_cell(i, 0, r.min_qty.text(0) + u'+', QString(), true, Qt::AlignCenter);
        table_->set_cell(
            i, 1, r.is_fixed() ? i18n::tr("drule.fixed_short") : i18n::tr("drule.percentage_short"),
            QString(), false, Qt::AlignCenter);
        if (r.is_fixed())
            table_->set_cell(i, 2, r.fixed_price.text(3) + u' ' + currency,
                             QStringLiteral("#10B981"), true, Qt::AlignCenter);
        else
            table_->set_cell(i, 2, r.discount_pct.text(1) + u'%', QStringLiteral("#EF4444"), true,
                             Qt::AlignCenter);
        table_->set_cell(i, 3, r.label.isEmpty() ? QStringLiteral("—") : r.label);
        // The click handler captures the rule's uuid by value, so it does not depend on r
        // outliving the loop.
        auto* del = new QPushButton(QStringLiteral("🗑"), table_);
        del->setObjectName(QStringLiteral("drule_delete"));
        del->setToolTip(i18n::tr("common.delete"));
        connect(del, &QPushButton::clicked, this, [this, uuid = r.uuid] { remove(uuid); });
        table_->setCellWidget(i, 4, del);
    }
}
