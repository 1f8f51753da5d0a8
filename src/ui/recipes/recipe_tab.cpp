/*
 * Edits one product's recipe. RecipeTab shows the ingredient lines from the recipes module in a
 * table with unit and line costs, plus the cost per portion. A search box fills an ingredient
 * combo box, and a quantity and a note go with it to add a line; there are also remove and clear
 * buttons. Every change calls the recipes module and then load(). load() re-reads the lines and
 * cost and reruns the search, so ingredients already used drop out of the choices. shown_ keeps
 * the rows as displayed so a table row maps back to a line uuid. RecipeDialog hosts one RecipeTab
 * with a Close button.
 */
#include "ui/recipes/recipe_tab.h"

#include "core/i18n/i18n.h"
#include "modules/inventory/products.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"
#include "utils/format/format.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using treasury_ui::attempt;
using treasury_ui::plain_label;

// The most matches the ingredient list shows; more typing narrows it.
constexpr int kMaxMatches = 50;

// Turns a Latin-1 translation key into its translated text.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

QPushButton* button(const QString& text, const char* object_name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    if (object_name) b->setObjectName(QString::fromLatin1(object_name));
    // Never below what the text needs: a tight dialog squeezes buttons to their minimum.
    b->setMinimumHeight(std::max(36, b->sizeHint().height()));
    // With auto-default off, Enter pressed in a field inside a dialog does not press one of these
    // buttons.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The widgets are all created before load() is called, because load writes the notice, table and
// cost label and then runs the search.
RecipeTab::RecipeTab(const QString& product_uuid, QWidget* parent)
    : QWidget(parent), product_uuid_(product_uuid) {
    setObjectName(QStringLiteral("recipe_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    notice_ = plain_label(QString(), this,
                          QStringLiteral("background:#FEF3C7; color:#92400E; border:1px solid"
                                         " #F59E0B; border-radius:8px; padding:8px;"));
    notice_->setObjectName(QStringLiteral("recipe_notice"));
    notice_->setWordWrap(true);
    column->addWidget(notice_);

    table_ = new SmartTable({t("recipe.ingredient"), t("recipe.quantity"), t("recipe.unit_cost"),
                             t("recipe.line_cost")},
                            this);
    table_->setObjectName(QStringLiteral("recipe_table"));
    table_->stretch_col(0);
    column->addWidget(table_, 1);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* form = new QHBoxLayout(card);
    form->setContentsMargins(12, 10, 12, 10);
    form->setSpacing(8);
    search_ = treasury_ui::text_line(t("recipe.search_hint"), card);
    search_->setObjectName(QStringLiteral("recipe_search"));
    ingredient_ = new QComboBox(card);
    ingredient_->setObjectName(QStringLiteral("recipe_ingredient"));
    ingredient_->setMinimumHeight(36);
    ingredient_->setMinimumWidth(180);
    quantity_ = new QDoubleSpinBox(card);
    // The quantity range is 0.001 to 10000 with three decimals, which matches the three-decimal
    // rounding in add_line.
    quantity_->setRange(0.001, 10000);
    quantity_->setDecimals(3);
    quantity_->setValue(1);
    quantity_->setMinimumHeight(36);
    notes_ = treasury_ui::text_line(QString(), card);
    // Each field is a small column with the label above the widget. The combo box gets an empty
    // label so it stays level with the labelled fields.
    const auto field = [&](const QString& label, QWidget* w, int stretch) {
        auto* box = new QVBoxLayout();
        box->setSpacing(4);
        box->addWidget(plain_label(label, card));
        box->addWidget(w);
        form->addLayout(box, stretch);
    };
    field(t("recipe.ingredient") + u':', search_, 2);
    field(QString(), ingredient_, 2);
    field(t("recipe.quantity") + u':', quantity_, 1);
    field(t("recipe.notes") + u':', notes_, 2);
    column->addWidget(card);

    cost_ = plain_label(QString(), this, QStringLiteral("font-size:14px; font-weight:bold;"));
    cost_->setObjectName(QStringLiteral("recipe_cost"));
    column->addWidget(cost_);

    auto* buttons = new QHBoxLayout();
    add_ = button(t("recipe.add"), "btn_primary", this);
    remove_ = button(t("recipe.remove"), "btn_ghost", this);
    clear_ = button(t("recipe.clear"), "btn_danger", this);
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Editing restarts a 250 ms single-shot timer, so the search runs once typing pauses. Enter
    // runs it at once, and search_ingredients stops the timer so it does not run a second time.
    search_timer_.setSingleShot(true);
    search_timer_.setInterval(250);
    connect(&search_timer_, &QTimer::timeout, this, &RecipeTab::search_ingredients);
    // textEdited fires only for user edits, so setting the text in code starts no search.
    connect(search_, &QLineEdit::textEdited, this, [this] { search_timer_.start(); });
    connect(search_, &QLineEdit::returnPressed, this, &RecipeTab::search_ingredients);
    connect(add_, &QPushButton::clicked, this, &RecipeTab::add_line);
    connect(remove_, &QPushButton::clicked, this, &RecipeTab::remove_line);
    connect(clear_, &QPushButton::clicked, this, &RecipeTab::clear_all);
    load();
}

void RecipeTab::load() {
    // shown_ is cleared first so a failed read shows an empty table. If the cost read fails after
    // the lines were read, the lines stay and portion keeps its default value.
    shown_.clear();
    Money portion;
    try {
        shown_ = recipes::ingredients(product_uuid_);
        portion = recipes::recipe_cost(product_uuid_);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    // The notice wording and icon depend only on whether the recipe has any lines.
    notice_->setText((shown_.isEmpty() ? QStringLiteral("ℹ️  ") : QStringLiteral("🍳  ")) +
                     t(shown_.isEmpty() ? "recipe.notice_off" : "recipe.notice_on"));
    table_->populate_start();
    // Table row i shows shown_[i]; remove_line relies on this to find the line's uuid.
    for (int row = 0; row < shown_.size(); ++row) {
        const recipes::RecipeLine& l = shown_[row];
        table_->insertRow(row);
        QString name = l.display_name();
        // Notes are appended in parentheses, e.g. "Flour  (sifted)".
        if (!l.notes.isEmpty()) name += QStringLiteral("  (") + l.notes + u')';
        table_->set_cell(row, 0, name, QString(), true);
        table_->set_cell(row, 1, fmt_qty_s(l.quantity), QString(), false, Qt::AlignCenter);
        table_->set_cell(row, 2, fmt_num(l.cost), QString(), false, Qt::AlignCenter);
        // The line cost is the unit cost times the quantity; for example, 2.5 at quantity 0.4
        // gives 1.
        table_->set_cell(row, 3, fmt_num(l.cost * l.quantity), QStringLiteral("#D97706"), true,
                         Qt::AlignCenter);
    }
    table_->populate_end();
    table_->fit_columns();
    cost_->setText(
        i18n::tr(QStringLiteral("recipe.cost_per_portion"), {{"cost", fmt_num(portion)}}));
    // The search is rerun so that a newly added ingredient leaves the choices and a removed one
    // can return.
    search_ingredients();
}

void RecipeTab::search_ingredients() {
    // The selected uuid is remembered so that the same choice can be restored after the list is
    // rebuilt.
    search_timer_.stop();
    const QString query = search_->text().trimmed();
    const QString keep = ingredient_->currentData().toString();
    ingredient_->clear();
    // An empty query leaves the combo box empty, so add_line does nothing.
    if (query.isEmpty()) return;
    // The product itself and every ingredient already in the recipe are left out of the choices.
    QSet<QString> taken{product_uuid_};
    for (const recipes::RecipeLine& l : std::as_const(shown_)) taken.insert(l.ingredient_uuid);
    QList<Product> found;
    // If attempt reports failure, the combo box stays empty.
    if (!attempt(this, [&] { found = inventory::list_products({.query = query}); })) return;
    for (const Product& p : std::as_const(found)) {
        if (taken.contains(p.uuid)) continue;
        ingredient_->addItem(p.display_name(), p.uuid);
        // The cap of 50 counts only entries that were actually added, after the exclusions.
        if (ingredient_->count() == kMaxMatches) break;
    }
    const int again = ingredient_->findData(keep);
    // If the earlier choice is no longer listed, the combo box keeps its first entry.
    if (again >= 0) ingredient_->setCurrentIndex(again);
}

void RecipeTab::add_line() {
    const QString ingredient = ingredient_->currentData().toString();
    // With no ingredient chosen, the method returns without a message.
    if (ingredient.isEmpty()) return;
    // The spin value is rounded to three decimals before it is stored.
    const Qty quantity = Qty::from_double(quantity_->value()).rounded(3);
    try {
        recipes::add_ingredient(product_uuid_, ingredient, quantity, notes_->text().trimmed());
    } catch (const AppError& e) {
        ui::alert(this, e.message(), t("recipe.title"));
        return;
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
        return;
    }
    // Notes and quantity are reset only after a successful add.
    notes_->clear();
    quantity_->setValue(1);
    load();
}

void RecipeTab::remove_line() {
    const int row = table_->currentRow();
    // The row must be current and also selected, and within shown_. A current row can remain after
    // its selection is cleared, and that case asks the user to pick a row.
    if (row < 0 || row >= shown_.size() || !table_->selectionModel()->isRowSelected(row, {})) {
        ui::info(this, t("recipe.pick"));
        return;
    }
    const QString uuid = shown_[row].uuid;
    if (attempt(this, [&] { recipes::remove_ingredient(uuid); })) load();
}

void RecipeTab::clear_all() {
    // An empty recipe is a no-op; otherwise the user must confirm before anything is deleted.
    if (shown_.isEmpty()) return;
    if (!ui::confirm(this, t("recipe.confirm_clear"))) return;
    if (attempt(this, [&] { recipes::clear_recipe(product_uuid_); })) load();
}

// If the product lookup throws or finds nothing, name stays empty and the title is built without
// it.
RecipeDialog::RecipeDialog(QWidget* parent, const QString& product_uuid) : QDialog(parent) {
    QString name;
    try {
        if (const auto p = inventory::get_product(product_uuid)) name = p->display_name();
    } catch (const std::exception&) {
    }
    setObjectName(QStringLiteral("recipe_dialog"));
    setWindowTitle(i18n::tr(QStringLiteral("recipe.title_for"), {{"name", name}}));
    setLayoutDirection(i18n::get_direction());
    setMinimumSize(720, 540);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    tab_ = new RecipeTab(product_uuid, this);
    column->addWidget(tab_, 1);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    QPushButton* close = button(t("common.close"), nullptr, this);
    bottom->addWidget(close);
    column->addLayout(bottom);
    // Close accepts the dialog. Edits are already saved by the tab as each one is made.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
