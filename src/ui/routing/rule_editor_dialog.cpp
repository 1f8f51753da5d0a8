/*
 * Builds and runs the form for one printer routing rule, new or existing. The constructor first
 * seeds two tick sets from the rule's targets. It then lays out the controls and fills them from
 * the rule or from defaults, and only after that connects their signals. sync_form decides which
 * controls apply to the chosen scope and calls rebuild_targets, which lists the categories or
 * products again with their ticks. Ticking an entry writes into the set of the scope shown. save
 * turns the controls plus ticked() into a RuleInput for printer_rules::save_rule, and the dialog
 * closes only when that call succeeds.
 */
#include "ui/routing/rule_editor_dialog.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "modules/inventory/categories.h"
#include "modules/inventory/product_search.h"
#include "modules/inventory/products.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace routing_ui {

// Each entry follows the Preset field order: button key, label key, layout code, scope code, mode
// code, show prices, show totals, copies, auto print. The constructor makes one button per entry
// in this order, and apply_preset takes that index, so reordering entries changes which button
// applies which preset.
const std::array<Preset, 4> PRESETS{{
    {i18n::tr_key("prule.preset_receipt"), i18n::tr_key("prule.preset_receipt_label"), u"receipt",
     u"all", u"include", true, true, 1, true},
    {i18n::tr_key("prule.preset_kitchen"), i18n::tr_key("prule.preset_kitchen_label"), u"prep",
     u"categories", u"include", false, false, 1, true},
    {i18n::tr_key("prule.preset_drinks"), i18n::tr_key("prule.preset_drinks_label"), u"prep",
     u"categories", u"include", false, false, 1, true},
    {i18n::tr_key("prule.preset_except"), i18n::tr_key("prule.preset_except_label"), u"receipt",
     u"categories", u"exclude", true, true, 1, true},
}};

}  // namespace routing_ui

namespace {

using printer_rules::LabelEntry;

// Scope codes compared with the scope combo's item data. rebuild_targets lists nothing for a code
// other than these three, while ticked() and save treat such a code like categories.
const QString kAll = QStringLiteral("all");
const QString kCategories = QStringLiteral("categories");
const QString kProducts = QStringLiteral("products");

// The entries of a label table as combo items: "prule.<kind>_<code>" in the
// language shown, the code as the item's data.
template <std::size_t N>
void fill(QComboBox* box, const std::array<LabelEntry, N>& table, const char* kind,
          bool with_icon = false) {
    // The key is built from kind and code, so kind "layout" with code "prep" shows the translation
    // of "prule.layout_prep". The item data holds the code, not the text, so choose and
    // currentData work the same in any language.
    for (const LabelEntry& e : table) {
        const QString code = e.code.toString();
        QString text = i18n::tr(QStringLiteral("prule.") + QLatin1String(kind) + u'_' + code);
        if (with_icon && !e.icon.isEmpty()) text = e.icon.toString() + QStringLiteral("  ") + text;
        box->addItem(text, code);
    }
}

// findData returns -1 for a code not in the box. In that case the current item, which is the first
// one after filling, stays selected.
void choose(QComboBox* box, const QString& code) {
    const int i = box->findData(code);
    if (i >= 0) box->setCurrentIndex(i);
}

// Prefers name_ar when it is non-empty, else name.
QString category_name(const Category& c) { return c.name_ar.isEmpty() ? c.name : c.name_ar; }

}  // namespace

RuleEditorDialog::RuleEditorDialog(const printers::Printer& printer,
                                   const std::optional<printer_rules::PrinterRule>& rule,
                                   QWidget* parent)
    : QDialog(parent), printer_(printer), rule_(rule) {
    setObjectName(QStringLiteral("rule_editor_dialog"));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    // The title key depends on whether a rule was passed, and the printer's label fills the "name"
    // placeholder.
    setWindowTitle(
        i18n::tr(rule ? QStringLiteral("prule.edit_for") : QStringLiteral("prule.new_for"),
                 {{QStringLiteral("name"), printer.label}}));
    setMinimumWidth(520);
    // A target whose ref_type is "product" goes to the product set, and any other ref_type counts
    // as a category. Keeping both sets lets a switch of scope and back restore the earlier ticks.
    if (rule_)
        for (const printer_rules::Target& t : rule_->targets)
            (t.ref_type == QStringLiteral("product") ? ticked_products_ : ticked_categories_)
                .insert(t.ref_uuid);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);

    // Presets are offered only for a new rule; for an edited rule preset_buttons_ stays empty.
    if (!rule_) {
        auto* presets = new QGroupBox(i18n::tr(QStringLiteral("prule.start_preset")), this);
        presets->setObjectName(QStringLiteral("rule_presets"));
        auto* row = new QHBoxLayout(presets);
        for (int i = 0; i < static_cast<int>(routing_ui::PRESETS.size()); ++i) {
            auto* b = new QPushButton(i18n::tr(QString::fromLatin1(
                                          routing_ui::PRESETS[static_cast<size_t>(i)].button_key)),
                                      presets);
            b->setObjectName(QStringLiteral("btn_ghost"));
            b->setMinimumHeight(36);
            // i is captured by value, so each button applies its own preset index.
            connect(b, &QPushButton::clicked, this, [this, i] { apply_preset(i); });
            row->addWidget(b);
            preset_buttons_.append(b);
        }
        column->addWidget(presets);
    }

    auto* form = new QFormLayout();
    form->setSpacing(8);
    name_ = new QLineEdit(this);
    name_->setPlaceholderText(i18n::tr(QStringLiteral("prule.name_hint")));
    form->addRow(i18n::tr(QStringLiteral("prule.f_name")), name_);
    layout_ = new QComboBox(this);
    fill(layout_, printer_rules::LAYOUTS, "layout", true);
    form->addRow(i18n::tr(QStringLiteral("prule.f_layout")), layout_);
    trigger_ = new QComboBox(this);
    fill(trigger_, printer_rules::TRIGGERS, "trigger");
    form->addRow(i18n::tr(QStringLiteral("prule.f_trigger")), trigger_);
    scope_ = new QComboBox(this);
    fill(scope_, printer_rules::SCOPES, "scope");
    mode_ = new QComboBox(this);
    fill(mode_, printer_rules::SCOPE_MODES, "mode");
    auto* side = new QHBoxLayout();
    side->addWidget(scope_, 1);
    side->addWidget(mode_, 1);
    form->addRow(i18n::tr(QStringLiteral("prule.f_scope")), side);
    column->addLayout(form);

    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("rule_hint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setStyleSheet(QStringLiteral("color:#64748B;"));
    column->addWidget(hint_);
    search_ = new SearchBar(i18n::tr(QStringLiteral("prule.search_products")), this);
    column->addWidget(search_);
    targets_ = new QListWidget(this);
    targets_->setObjectName(QStringLiteral("rule_targets"));
    targets_->setMinimumHeight(160);
    // A box to tick on every entry, ticked or not.
    targets_->setStyleSheet(QStringLiteral(
        "QListWidget::item { padding: 4px; }"
        " QListWidget::indicator { width: 16px; height: 16px; border: 1px solid #94A3B8;"
        " border-radius: 4px; background: white; }"
        " QListWidget::indicator:checked { background: #3B63D9; border-color: #3B63D9; }"));
    column->addWidget(targets_, 1);

    prices_ = new QCheckBox(i18n::tr(QStringLiteral("prule.show_prices")), this);
    totals_ = new QCheckBox(i18n::tr(QStringLiteral("prule.show_totals")), this);
    qty_ = new QCheckBox(i18n::tr(QStringLiteral("prule.show_qty")), this);
    auto* shows = new QHBoxLayout();
    shows->addWidget(prices_);
    shows->addWidget(totals_);
    shows->addWidget(qty_);
    shows->addStretch(1);
    column->addLayout(shows);
    auto_print_ = new QCheckBox(i18n::tr(QStringLiteral("prule.auto_print")), this);
    skip_empty_ = new QCheckBox(i18n::tr(QStringLiteral("prule.skip_empty")), this);
    copies_ = new QSpinBox(this);
    // QSpinBox clamps values set outside this range. A stored copies count above MAX_COPIES
    // therefore shows as MAX_COPIES, and save reads it back that way.
    copies_->setRange(1, printer_rules::MAX_COPIES);
    copies_->setPrefix(i18n::tr(QStringLiteral("prule.copies")) + u' ');
    auto* printing = new QHBoxLayout();
    printing->addWidget(auto_print_);
    printing->addWidget(skip_empty_);
    printing->addStretch(1);
    printing->addWidget(copies_);
    column->addLayout(printing);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(i18n::tr(QStringLiteral("common.cancel")), this);
    cancel->setMinimumHeight(38);
    save_ = new QPushButton(i18n::tr(QStringLiteral("common.save")), this);
    save_->setObjectName(QStringLiteral("btn_primary"));
    save_->setMinimumHeight(38);
    save_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    // The controls are filled before any signal is connected. Loading a rule with the prep layout
    // therefore does not run layout_changed and clear its stored price and total ticks.
    if (rule_) {
        name_->setText(rule_->label);
        choose(layout_, rule_->layout);
        choose(trigger_, rule_->trigger_on);
        choose(scope_, rule_->scope);
        choose(mode_, rule_->scope_mode);
        prices_->setChecked(rule_->show_prices);
        totals_->setChecked(rule_->show_totals);
        qty_->setChecked(rule_->show_qty);
        copies_->setValue(rule_->copies);
        auto_print_->setChecked(rule_->auto_print);
        skip_empty_->setChecked(rule_->skip_if_empty);
    } else {
        // A new rule starts with every show and printing box ticked, and copies start at the spin
        // box minimum of 1.
        prices_->setChecked(true);
        totals_->setChecked(true);
        qty_->setChecked(true);
        auto_print_->setChecked(true);
        skip_empty_->setChecked(true);
    }
    // One explicit call sets the enabled state, hint and list for the initial values, since the
    // connections below do not exist yet.
    sync_form();

    connect(scope_, &QComboBox::currentIndexChanged, this, [this] { sync_form(); });
    connect(layout_, &QComboBox::currentIndexChanged, this, [this] { layout_changed(); });
    // Totals can be chosen only while prices are shown. Disabling the box keeps its tick, and save
    // still reads it.
    connect(prices_, &QCheckBox::toggled, totals_, &QCheckBox::setEnabled);
    connect(targets_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // rebuild_targets sets check states on new items, which emits itemChanged. Without this
        // guard the rebuild would write its own ticks back into the sets.
        if (rebuilding_) return;
        // The set is picked by the scope shown now, so a tick in the category list never lands in
        // the product set.
        QSet<QString>& set = scope_code() == kProducts ? ticked_products_ : ticked_categories_;
        const QString uuid = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            set.insert(uuid);
        else
            set.remove(uuid);
    });
    // The product list follows the search after a short pause, not on every key.
    auto* debounce = new QTimer(this);
    debounce->setSingleShot(true);
    debounce->setInterval(250);
    // Each keystroke restarts the single-shot timer, so the list is rebuilt once, 250 ms after the
    // last change. qOverload picks the argument-less start.
    connect(search_, &QLineEdit::textChanged, debounce, qOverload<>(&QTimer::start));
    connect(debounce, &QTimer::timeout, this, [this] { rebuild_targets(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

QString RuleEditorDialog::scope_code() const { return scope_->currentData().toString(); }

void RuleEditorDialog::apply_preset(int index) {
    // An index outside PRESETS is ignored.
    if (index < 0 || index >= static_cast<int>(routing_ui::PRESETS.size())) return;
    const routing_ui::Preset& p = routing_ui::PRESETS[static_cast<size_t>(index)];
    name_->setText(i18n::tr(QString::fromLatin1(p.label_key)));
    {
        // Blocking both boxes keeps layout_changed and sync_form from running once per choice. The
        // single sync_form at the end rebuilds the list once, and the preset's own price and total
        // values stand.
        const QSignalBlocker a(layout_), b(scope_);
        choose(layout_, p.layout.toString());
        choose(scope_, p.scope.toString());
    }
    choose(mode_, p.mode.toString());
    prices_->setChecked(p.prices);
    totals_->setChecked(p.totals);
    // Quantities are always ticked, while the trigger and the skip-empty box keep their current
    // values.
    qty_->setChecked(true);
    copies_->setValue(p.copies);
    auto_print_->setChecked(p.auto_print);
    sync_form();
}

void RuleEditorDialog::layout_changed() {
    // A preparation ticket goes to the kitchen: no prices, no totals.
    if (layout_->currentData().toString() == QStringLiteral("prep")) {
        // Switching back to another layout does not tick prices or totals again.
        prices_->setChecked(false);
        totals_->setChecked(false);
    }
    sync_form();
}

void RuleEditorDialog::sync_form() {
    const QString scope = scope_code();
    // For the all scope the mode box and the list are disabled. The search shows only for
    // products, and the hint names what the list is for.
    const bool all = scope == kAll;
    mode_->setEnabled(!all);
    targets_->setEnabled(!all);
    search_->setVisible(scope == kProducts);
    hint_->setText(i18n::tr(all                  ? QStringLiteral("prule.prints_everything")
                            : scope == kProducts ? QStringLiteral("prule.pick_products")
                                                 : QStringLiteral("prule.pick_categories")));
    // Repeats the rule from the prices connection, so it also holds after a preset or a rule fill.
    totals_->setEnabled(prices_->isChecked());
    rebuild_targets();
}

void RuleEditorDialog::rebuild_targets() {
    const QString scope = scope_code();
    // Stays set for the whole rebuild so that itemChanged from setCheckState is ignored. It is
    // reset on both exits, including the error path.
    rebuilding_ = true;
    targets_->clear();
    // Entries are checkable but not selectable or editable. The uuid rides in UserRole for the
    // itemChanged handler and set_ticked.
    auto add = [this](const QString& uuid, const QString& text, bool ticked) {
        auto* item = new QListWidgetItem(text, targets_);
        item->setData(Qt::UserRole, uuid);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    };
    try {
        // For the all scope neither branch runs and the list stays empty.
        if (scope == kCategories) {
            for (const Category& c : inventory::list_categories())
                add(c.uuid, category_name(c), ticked_categories_.contains(c.uuid));
        } else if (scope == kProducts) {
            // The ticked products first, whatever the search finds.
            QSet<QString> listed;
            // QSet order is unspecified, so ticked products appear in no set order. A product that
            // get_product does not find is listed under its uuid, so it can still be unticked.
            for (const QString& uuid : ticked_products_) {
                const auto p = inventory::get_product(uuid);
                add(uuid, p ? p->display_name() : uuid, true);
                listed.insert(uuid);
            }
            // Asks for at most PRODUCT_PAGE rows for the trimmed search text. The listed set keeps
            // a ticked product from showing twice.
            const inventory::ProductListPage page = inventory::list_products_page(
                {.query = search_->text().trimmed(), .limit = routing_ui::PRODUCT_PAGE});
            for (const inventory::ProductListRow& r : page.rows)
                if (!listed.contains(r.product.uuid))
                    add(r.product.uuid, r.product.display_name(), false);
        }
    } catch (const std::exception& e) {
        // The flag is cleared before the alert so that ticks made afterwards are recorded. Entries
        // added before the failure stay listed.
        rebuilding_ = false;
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    rebuilding_ = false;
}

// Only the first entry with the uuid changes. The itemChanged this causes updates the set of the
// scope shown. A product neither ticked nor on the current search page is not listed, so the call
// returns false.
bool RuleEditorDialog::set_ticked(const QString& uuid, bool ticked) {
    for (int i = 0; i < targets_->count(); ++i) {
        QListWidgetItem* item = targets_->item(i);
        if (item->data(Qt::UserRole).toString() != uuid) continue;
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        return true;
    }
    return false;
}

QStringList RuleEditorDialog::ticked() const {
    const QString scope = scope_code();
    if (scope == kAll) return {};
    // Sorted so the order is stable, since QSet order is not. For the all scope both sets are kept
    // but nothing is returned, so an all rule saves no targets.
    QStringList out = (scope == kProducts ? ticked_products_ : ticked_categories_).values();
    out.sort();
    return out;
}

void RuleEditorDialog::save() {
    printer_rules::RuleInput in;
    in.printer_uuid = printer_.uuid;
    in.label = name_->text().trimmed();
    in.layout = layout_->currentData().toString();
    in.trigger_on = trigger_->currentData().toString();
    in.scope = scope_code();
    in.scope_mode = mode_->currentData().toString();
    in.show_prices = prices_->isChecked();
    in.show_totals = totals_->isChecked();
    in.show_qty = qty_->isChecked();
    in.copies = copies_->value();
    in.auto_print = auto_print_->isChecked();
    in.skip_if_empty = skip_empty_->isChecked();
    // An edited rule keeps its active state, and a new rule starts active.
    in.is_active = rule_ ? rule_->is_active : true;
    // Without a uuid the input is a new rule. The uuid that save_rule returns is kept in
    // saved_uuid_ for the caller.
    if (rule_) in.uuid = rule_->uuid;
    // Targets take their kind from the scope: "product" for products and "category" otherwise.
    const QString kind =
        in.scope == kProducts ? QStringLiteral("product") : QStringLiteral("category");
    for (const QString& uuid : ticked()) in.targets.append({kind, uuid});
    try {
        saved_uuid_ = printer_rules::save_rule(in);
    } catch (const AppError& e) {
        ui::alert(this, e.message());
        return;
    } catch (const std::exception& e) {
        ui::alert(this, i18n::tr(QStringLiteral("prule.save_failed"),
                                 {{QStringLiteral("err"), pos_ui::error_text(e)}}));
        return;
    }
    accept();
}
