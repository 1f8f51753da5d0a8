// The routing rules editor driven as a manager would: a rule made from a
// preset (refused until a category is ticked), its card, switched off, edited
// while off, deleted after a question; ticks kept across scopes; the
// preparation layout clearing prices and totals; products found by a search;
// pictures in Arabic and English.

#include "ui/hr/people_ui_fixture.h"

#include "modules/inventory/categories.h"
#include "modules/inventory/products.h"
#include "modules/printing/printer_rules.h"
#include "modules/printing/printers.h"
#include "ui/routing/routing_rules_editor.h"
#include "ui/routing/rule_editor_dialog.h"
#include "ui/widgets/simple_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace {

using namespace peopleui;
using printer_rules::PrinterRule;

// Before each test, this fixture logs in as manager and adds one kitchen printer and two
// categories whose Arabic names are what the lists show.
class RoutingEditorTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"));
        printer = printers::add_printer(QStringLiteral("المطبخ"), QStringLiteral("KITCHEN-80"),
                                        QStringLiteral("kitchen"));
        drinks = inventory::add_category(QStringLiteral("Drinks"), QStringLiteral("مشروبات"));
        food = inventory::add_category(QStringLiteral("Food"), QStringLiteral("مأكولات"));
    }
    // Adds a product priced 5, with an optional category, and returns the id that ticks and rule
    // targets use.
    static QString product(const QString& name, const QString& category = QString()) {
        inventory::NewProduct p;
        p.name = name;
        p.price = Money::whole(5);
        p.category_uuid = category;
        return inventory::add_product(p);
    }
    // Lists the target texts with " ✓" on checked items, so one string list shows both order and
    // ticks.
    static QStringList listed(const RuleEditorDialog& d) {
        QStringList out;
        for (int i = 0; i < d.target_list()->count(); ++i)
            out << d.target_list()->item(i)->text() +
                       (d.target_list()->item(i)->checkState() == Qt::Checked ? " ✓" : "");
        return out;
    }
    // Selects the entry whose item data equals code; findData gives -1 for an unknown code, and
    // index -1 leaves nothing selected.
    static void choose(QComboBox* box, const char* code) {
        box->setCurrentIndex(box->findData(QString::fromLatin1(code)));
    }
    // Expects exactly one rule on the printer. If there is none, value(0) gives a default rule
    // after the expectation has failed.
    PrinterRule only_rule() const {
        const auto rules = printer_rules::list_rules(printer);
        EXPECT_EQ(rules.size(), 1);
        return rules.value(0);
    }

    QString printer, drinks, food;
};

TEST_F(RoutingEditorTest, ARuleFromAPresetThroughItsCardToItsEnd) {
    RoutingRulesEditor editor;
    editor.show_printer(printer);
    EXPECT_EQ(editor.printer_label_label()->text(), "المطبخ");
    EXPECT_EQ(editor.printer_name_label()->text(), "KITCHEN-80");
    EXPECT_TRUE(editor.cards().isEmpty());
    // The empty label shows while the printer has no rule cards.
    EXPECT_FALSE(editor.empty_label()->isHidden());

    // The kitchen preset without a category: refused, nothing saved, still open.
    QStringList alerts_seen;
    modal::when_shown<RuleEditorDialog>([&](RuleEditorDialog* d) {
        // Preset 1 is the kitchen preset: prep layout, categories scope, prices off, totals
        // disabled and quantities on.
        ASSERT_EQ(d->preset_buttons().size(), 4);
        d->preset_buttons()[1]->click();
        EXPECT_EQ(d->name_edit()->text(), i18n::tr("prule.preset_kitchen_label"));
        EXPECT_EQ(d->layout_box()->currentData().toString(), "prep");
        EXPECT_EQ(d->scope_box()->currentData().toString(), "categories");
        EXPECT_FALSE(d->prices_box()->isChecked());
        EXPECT_FALSE(d->totals_box()->isEnabled());
        EXPECT_TRUE(d->qty_box()->isChecked());
        // Saving with no category ticked raises the alert, keeps the dialog open and saves
        // nothing; then drinks is ticked and two copies are asked for.
        d->save_button()->click();
        alerts_seen = shown("alert");
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(printer_rules::list_rules(printer).isEmpty());
        ASSERT_TRUE(d->set_ticked(drinks, true));
        d->copies_box()->setValue(2);
        d->save_button()->click();
    });
    editor.add_button()->click();
    // The alert was captured inside the handler, while the dialog was still open.
    EXPECT_EQ(alerts_seen, QStringList{"اختر صنفاً واحداً على الأقل لهذا النطاق"});
    PrinterRule rule = only_rule();
    EXPECT_TRUE(rule.is_active);
    EXPECT_EQ(rule.layout, "prep");
    EXPECT_EQ(rule.copies, 2);
    EXPECT_EQ(rule.targets, (QList<printer_rules::Target>{{"category", drinks}}));
    ASSERT_EQ(editor.cards().size(), 1);
    // The card title is the plate icon followed by the preset label, and its description is
    // rule.describe().
    EXPECT_EQ(editor.cards()[0]->title_label()->text(),
              "🍽️  " + i18n::tr("prule.preset_kitchen_label"));
    EXPECT_EQ(editor.cards()[0]->description_label()->text(), rule.describe());
    EXPECT_TRUE(editor.empty_label()->isHidden());

    // Switched off: the card says so and offers to switch it on again.
    editor.cards()[0]->toggle_button()->click();
    // The toggle flips is_active off; the title ends with the disabled marker and the button shows
    // ▶.
    EXPECT_FALSE(only_rule().is_active);
    ASSERT_EQ(editor.cards().size(), 1);
    EXPECT_TRUE(editor.cards()[0]->title_label()->text().endsWith(i18n::tr("prule.disabled")));
    EXPECT_EQ(editor.cards()[0]->toggle_button()->text(), "▶");

    // Edited while off: the form holds the rule, and it stays off.
    modal::when_shown<RuleEditorDialog>([&](RuleEditorDialog* d) {
        // Editing an existing rule offers no presets, and the form is loaded with its copies and
        // ticks.
        EXPECT_TRUE(d->preset_buttons().isEmpty());
        EXPECT_EQ(d->copies_box()->value(), 2);
        EXPECT_EQ(d->ticked(), QStringList{drinks});
        d->name_edit()->setText(QStringLiteral("البار"));
        d->save_button()->click();
    });
    editor.cards()[0]->edit_button()->click();
    rule = only_rule();
    EXPECT_EQ(rule.label, "البار");
    // Saving from the form keeps the rule switched off.
    EXPECT_FALSE(rule.is_active);
    EXPECT_EQ(rule.targets.size(), 1);

    // Deleting asks first; No keeps it.
    boxes.answer_no();
    editor.cards()[0]->delete_button()->click();
    // The question names the rule by its new label.
    EXPECT_EQ(last("confirm"), i18n::tr("prule.delete_q", {{"name", "البار"}}));
    EXPECT_EQ(printer_rules::list_rules(printer).size(), 1);
    boxes.answer_yes();
    editor.cards()[0]->delete_button()->click();
    EXPECT_TRUE(printer_rules::list_rules(printer).isEmpty());
    EXPECT_TRUE(editor.cards().isEmpty());
}

TEST_F(RoutingEditorTest, TicksAreKeptPerKindAndThePrepLayoutClearsPrices) {
    const QString tea = product(QStringLiteral("Green tea"), drinks);
    product(QStringLiteral("Cake"), food);
    // The 300 fillers make the catalogue larger than one page of the product list.
    for (int i = 0; i < 300; ++i)
        product(QStringLiteral("Filler %1").arg(i, 3, 10, QLatin1Char('0')));
    printers::Printer p = *printers::get_printer(printer);

    // With no rule given, the dialog starts a new rule.
    RuleEditorDialog d(p, std::nullopt);
    // A new rule: everything on, scope "all" leaves nothing to tick.
    EXPECT_EQ(d.hint_label()->text(), i18n::tr("prule.prints_everything"));
    // Under scope "all" there is nothing to include or exclude, so the mode box is disabled.
    EXPECT_FALSE(d.mode_box()->isEnabled());
    EXPECT_EQ(d.target_list()->count(), 0);
    for (QCheckBox* b :
         {d.prices_box(), d.totals_box(), d.qty_box(), d.auto_print_box(), d.skip_empty_box()})
        EXPECT_TRUE(b->isChecked()) << b->text().toStdString();

    choose(d.scope_box(), "categories");
    EXPECT_EQ(d.hint_label()->text(), i18n::tr("prule.pick_categories"));
    // Categories are listed by their Arabic names, مأكولات before مشروبات.
    EXPECT_EQ(listed(d), (QStringList{"مأكولات", "مشروبات"}));
    d.set_ticked(food, true);
    choose(d.scope_box(), "products");
    EXPECT_EQ(d.hint_label()->text(), i18n::tr("prule.pick_products"));
    // A page of the catalogue, not all of it; a search finds the rest.
    EXPECT_EQ(d.target_list()->count(), routing_ui::PRODUCT_PAGE);
    d.product_search()->setText(QStringLiteral("green"));
    // The wait gives the typed search time to fill the list.
    QTest::qWait(400);
    EXPECT_EQ(listed(d), QStringList{"Green tea"});
    ASSERT_TRUE(d.set_ticked(tea, true));
    d.product_search()->setText(QStringLiteral("cake"));
    QTest::qWait(400);
    EXPECT_EQ(listed(d), (QStringList{"Green tea ✓", "Cake"}));  // the ticked stay in view
    // The products scope keeps only its own tick, tea; going back to categories still shows food
    // ticked.
    EXPECT_EQ(d.ticked(), QStringList{tea});
    choose(d.scope_box(), "categories");
    EXPECT_EQ(listed(d), (QStringList{"مأكولات ✓", "مشروبات"}));
    EXPECT_EQ(d.ticked(), QStringList{food});

    // A receipt preset, then the preparation layout: prices and totals off.
    d.preset_buttons()[0]->click();
    // The receipt preset turns prices on and enables totals; the prep layout then turns both off
    // and disables totals.
    EXPECT_TRUE(d.prices_box()->isChecked());
    EXPECT_TRUE(d.totals_box()->isEnabled());
    choose(d.layout_box(), "prep");
    EXPECT_FALSE(d.prices_box()->isChecked());
    EXPECT_FALSE(d.totals_box()->isChecked());
    EXPECT_FALSE(d.totals_box()->isEnabled());

    // Saved on products: the ticked product, as a product.
    choose(d.scope_box(), "products");
    choose(d.mode_box(), "exclude");
    // Saved under products with exclude, the rule takes the products' tick (tea), not the
    // categories' tick (food).
    d.save_button()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const PrinterRule rule = *printer_rules::get_rule(d.saved_uuid());
    EXPECT_EQ(rule.scope, "products");
    EXPECT_EQ(rule.scope_mode, "exclude");
    EXPECT_EQ(rule.targets, (QList<printer_rules::Target>{{"product", tea}}));
    EXPECT_FALSE(rule.show_prices);
    EXPECT_TRUE(rule.is_active);
}

TEST_F(RoutingEditorTest, Pictures) {
    // The food rule is active and the drinks rule is switched off, so the editor shows both kinds
    // of card.
    printer_rules::save_rule({.printer_uuid = printer,
                              .label = QStringLiteral("تذكرة المطبخ"),
                              .layout = QStringLiteral("prep"),
                              .scope = QStringLiteral("categories"),
                              .show_prices = false,
                              .show_totals = false,
                              .targets = {{QStringLiteral("category"), food}}});
    const QString drinks_rule =
        printer_rules::save_rule({.printer_uuid = printer,
                                  .label = QStringLiteral("المشروبات"),
                                  .layout = QStringLiteral("prep"),
                                  .scope = QStringLiteral("categories"),
                                  .copies = 2,
                                  .targets = {{QStringLiteral("category"), drinks}}});
    printer_rules::set_active(drinks_rule, false);
    const printers::Printer p = *printers::get_printer(printer);
    shots::Camera camera;
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        shots::Camera::language(lang);
        RoutingRulesEditor editor;
        editor.show_printer(printer);
        camera.take(editor, QStringLiteral("routing_rules_") + QLatin1String(lang),
                    QSize(640, 520));
        RuleEditorDialog dialog(p, std::nullopt);
        // The dialog shot shows the kitchen preset with drinks ticked.
        dialog.preset_buttons()[1]->click();
        dialog.set_ticked(drinks, true);
        camera.take(dialog, QStringLiteral("routing_rule_editor_") + QLatin1String(lang),
                    QSize(720, 640));
    }
}

}  // namespace
