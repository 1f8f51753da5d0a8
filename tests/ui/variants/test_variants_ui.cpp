// Variants on screen: a variant's barcode and the variant picker on the real
// till, a held cart resumed as the same variant, the variants list and
// editor, and the size × colour grid.

#include "ui/pos/till_fixture.h"

#include "modules/pos/pos.h"
#include "modules/variants/till_variants.h"
#include "modules/variants/variants.h"
#include "ui/login/modal.h"
#include "ui/pos/pos_hooks.h"
#include "ui/variants/variant_grid_dialog.h"
#include "ui/variants/variant_picker_dialog.h"
#include "ui/variants/variants_dialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>

namespace {

using namespace tilltest;

// The shop as the program wires it: the variant service behind the till's
// questions and the sale's stock step, and the picker dialog.
class VariantsOnScreen : public TillTest {
protected:
    // The variant till hook, the sale's variant stock step and the picker are all swapped in, and
    // the replaced ones are kept for TearDown. The variants are added as manager, then the cashier
    // signs in for the tests.
    void SetUp() override {
        TillTest::SetUp();
        previous_hook = pos::till::set_variant_hook(variants::till_hook());
        previous_deduct = pos::hooks::set_variant_deduct(&variants::deduct_stock_for_sale);
        previous_picker = pos_ui::set_variant_picker(&variants_ui::pick_variant);
        testsupport::login_as(QStringLiteral("manager"), kMain);
        shirt = make_product({.name = QStringLiteral("قميص"), .price = "30", .stock = "10"});
        red = add(QStringLiteral("M / أحمر"), "RED-M", "3");
        blue = add(QStringLiteral("M / أزرق"), "BLUE-M", "0");
        testsupport::login_as(QStringLiteral("cashier"), kMain);
    }
    void TearDown() override {
        pos_ui::set_variant_picker(previous_picker);
        pos::hooks::set_variant_deduct(previous_deduct);
        pos::till::set_variant_hook(previous_hook);
        TillTest::TearDown();
    }
    // Adds a variant of the shirt, priced 35 unless told otherwise, and returns its uuid.
    QString add(const QString& name, const QString& barcode, const char* stock,
                const char* price = "35") {
        return variants::add_variant(
            shirt.uuid,
            {.name_ar = name, .price = m(price), .barcode = barcode, .initial_stock = q(stock)});
    }

    std::shared_ptr<const pos::till::VariantHook> previous_hook;
    pos::hooks::VariantDeductFn previous_deduct;
    pos_ui::VariantPicker previous_picker;
    Product shirt;
    QString red;
    QString blue;
};

TEST_F(VariantsOnScreen, AVariantsBarcodePutsThatVariantOnTheCart) {
    scan(QStringLiteral("RED-M"));
    scan(QStringLiteral("RED-M"));
    // Two scans merge into one line at the variant's 35, not the shirt's 30.
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("قميص  •  M / أحمر|2|35.000|70.000")});
    ASSERT_EQ(till().cart().size(), 1);
    EXPECT_EQ(till().cart().first().variant_uuid, red);

    // Nothing of it here: refused with the variant named.
    scan(QStringLiteral("BLUE-M"));
    // The blue variant has no stock, so the scan is refused and the alert names the product and
    // the variant.
    EXPECT_EQ(alerts(),
              QStringList{i18n::tr("pos.out_of_stock") + QStringLiteral(": قميص (M / أزرق)")});

    // Sold: the variant's stock goes down, the shirt's own stays.
    pos::create_sale(till().cart(), {{QStringLiteral("cash"), m("100")}});
    // Red had 3 and two were sold, leaving 1; the stock step takes them from the variant, so the
    // shirt keeps its 10.
    EXPECT_EQ(variants::get_variant_stock(red), q("1"));
    EXPECT_EQ(inventory::get_stock(shirt.uuid), q("10"));
}

TEST_F(VariantsOnScreen, TheProductItselfOpensThePickerOfActiveVariants) {
    QStringList offered;
    QList<bool> enabled;
    modal::when_shown<VariantPickerDialog>([&](VariantPickerDialog* picker) {
        for (QPushButton* b : picker->variant_buttons()) {
            offered << b->text();
            enabled << b->isEnabled();
        }
        QTest::mouseClick(picker->variant_buttons().first(), Qt::LeftButton);
    });
    // Adding the shirt itself opens the picker; the callback picks the first button, red.
    till().add_to_cart(shirt);
    const QString cur = i18n::tr("common.currency");
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("  M / أحمر\n  35.000 ") + cur + QStringLiteral("   📦 ") +
                               i18n::tr("pos.in_stock", {{"v", "3.0"}}),
                           QStringLiteral("  M / أزرق\n  35.000 ") + cur + QStringLiteral("   ") +
                               i18n::tr("pos.out_of_stock")}));
    // Blue has no stock, so its button is disabled.
    EXPECT_EQ(enabled, (QList<bool>{true, false}));
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("قميص  •  M / أحمر|1|35.000|35.000")});

    // An inactive variant is not offered; with none active the shirt sells as itself.
    testsupport::login_as(QStringLiteral("manager"), kMain);
    variants::update_variant(blue, {.is_active = false});
    offered.clear();
    modal::when_shown<VariantPickerDialog>([&](VariantPickerDialog* picker) {
        for (QPushButton* b : picker->variant_buttons()) offered << b->text();
        picker->reject();
    });
    till().add_to_cart(shirt);
    // Blue is now inactive, so red is the only button offered; the picker is rejected and nothing
    // is added.
    EXPECT_EQ(offered.size(), 1);
    EXPECT_EQ(till().cart().size(), 1);  // cancelled: nothing added
    variants::update_variant(red, {.is_active = false});
    // With no active variant left, no picker is shown and the shirt is added at its own price 30.
    till().add_to_cart(shirt);
    EXPECT_EQ(cart_rows().last(), QStringLiteral("قميص|1|30.000|30.000"));
}

TEST_F(VariantsOnScreen, AHeldVariantLineResumesAsTheSameVariant) {
    scan(QStringLiteral("RED-M"));
    till().hold_cart();
    ASSERT_TRUE(till().cart().isEmpty());
    const QString held = pos::list_held_sales().first().value(QStringLiteral("uuid")).toString();
    // Resuming brings back the variant uuid, so the line is red again and not the plain shirt.
    till().resume_held(held);
    ASSERT_EQ(till().cart().size(), 1);
    EXPECT_EQ(till().cart().first().variant_uuid, red);
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("قميص  •  M / أحمر|1|35.000|35.000")});
    pos::create_sale(till().cart(), {{QStringLiteral("cash"), m("35")}});
    // Red had 3 and one was sold, leaving 2; the shirt keeps its 10.
    EXPECT_EQ(variants::get_variant_stock(red), q("2"));
    EXPECT_EQ(inventory::get_stock(shirt.uuid), q("10"));
}

// ---- the variants list and editor ---------------------------------------------------

TEST_F(VariantsOnScreen, TheListAddsEditsCountsAndDeletes) {
    testsupport::login_as(QStringLiteral("manager"), kMain);
    variants::update_variant(blue, {.is_active = false});
    VariantsDialog dialog(nullptr, shirt.uuid);
    SmartTable* table = dialog.table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("M / أحمر"));
    // An inactive variant is listed with a suffix after its name.
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("M / أزرق ") + i18n::tr("var.inactive"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("RED-M"));
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("3.0"));
    // A stock of 3 is 5 or less, so it is drawn in red.
    EXPECT_EQ(table->item(0, 4)->foreground().color(), QColor(QStringLiteral("#DC2626")));  // ≤ 5

    // A new one through the editor: a name is needed, a code can be generated.
    modal::when_shown<VariantEditDialog>([&](VariantEditDialog* editor) {
        // The first save has no name, so it gives the name_required alert checked below.
        QTest::mouseClick(editor->save_button(), Qt::LeftButton);  // no name yet
        // Typed text (QTest::keyClicks sends Latin-1 only).
        editor->name_edit()->insert(QStringLiteral("L / أسود"));
        QTest::mouseClick(editor->generate_button(), Qt::LeftButton);
        editor->opening_box()->setValue(12);
        QTest::mouseClick(editor->save_button(), Qt::LeftButton);
    });
    QTest::mouseClick(dialog.add_button(), Qt::LeftButton);
    EXPECT_EQ(alerts(), QStringList{i18n::tr("var.name_required")});
    ASSERT_EQ(table->rowCount(), 3);
    const variants::Variant black = *dialog.variant_at(2);
    // The generated barcode is 13 characters long.
    EXPECT_EQ(black.barcode.size(), 13);
    EXPECT_EQ(black.price, shirt.price);  // the product's to begin with
    EXPECT_EQ(table->item(2, 4)->text(), QStringLiteral("12.0"));
    // An opening stock of 12 is above 5, so it is drawn in the ordinary colour.
    EXPECT_EQ(table->item(2, 4)->foreground().color(), QColor(QStringLiteral("#1E293B")));

    // Editing keeps it inactive unless told; a code in use is refused and the editor stays.
    modal::when_shown<VariantEditDialog>([&](VariantEditDialog* editor) {
        // Blue was deactivated, and the editor opens with that state.
        EXPECT_FALSE(editor->active_check()->isChecked());
        editor->barcode_edit()->setText(QStringLiteral("RED-M"));
        QTest::mouseClick(editor->save_button(), Qt::LeftButton);
        // The barcode is already used by red, so the save is refused and the editor stays open.
        EXPECT_TRUE(editor->isVisible());
        editor->barcode_edit()->clear();
        editor->price_box()->setValue(39.5);
        QTest::mouseClick(editor->save_button(), Qt::LeftButton);
    });
    dialog.edit_variant(blue);
    EXPECT_EQ(alerts().last(), QStringLiteral("الباركود مستخدم بالفعل: RED-M"));
    const auto edited = variants::get_variant(blue);
    EXPECT_EQ(edited->price, m("39.5"));
    EXPECT_FALSE(edited->is_active);
    EXPECT_TRUE(edited->barcode.isEmpty());

    // The count as it is on the shelf.
    modal::when_shown<QInputDialog>([](QInputDialog* input) {
        input->setDoubleValue(7.75);
        input->accept();
    });
    dialog.set_quantity(*dialog.variant_at(0));
    EXPECT_EQ(variants::get_variant_stock(red), q("7.75"));
    // The count is stored as 7.75 and shown with one decimal, 7.8.
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("7.8"));

    // Deleting asks first, so a yes is queued before the call.
    boxes.answer_yes();
    dialog.delete_variant(*dialog.variant_at(2));
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_FALSE(variants::get_variant(black.uuid));
}

// ---- the grid ------------------------------------------------------------------------

TEST_F(VariantsOnScreen, TheGridMakesEveryCombinationOnce) {
    testsupport::login_as(QStringLiteral("manager"), kMain);
    VariantGridDialog dialog(nullptr, shirt.uuid);
    // Nothing can be created until both sizes and colours are given.
    EXPECT_FALSE(dialog.create_button()->isEnabled());
    QTest::keyClicks(dialog.rows_edit(), QStringLiteral("S L"));
    // The colours are split on the Arabic comma, so S L against two colours makes a 2 × 2 grid of
    // 4.
    dialog.columns_edit()->insert(QStringLiteral("أحمر، أزرق"));
    ASSERT_EQ(dialog.grid()->rowCount(), 2);
    ASSERT_EQ(dialog.grid()->columnCount(), 2);
    EXPECT_EQ(dialog.status_label()->text(), i18n::tr("grid.will_make", {{"n", 4}}));
    EXPECT_TRUE(dialog.create_button()->isEnabled());

    dialog.fill_box()->setValue(4);
    QTest::mouseClick(dialog.fill_button(), Qt::LeftButton);
    EXPECT_EQ(dialog.grid()->item(1, 1)->text(), QStringLiteral("4"));
    dialog.grid()->item(0, 1)->setText(QStringLiteral("x"));  // not a number: left out
    // The cell holding "x" is not a number, so only 3 of the 4 cells carry a quantity.
    EXPECT_EQ(dialog.quantities().size(), 3);

    QTest::mouseClick(dialog.create_button(), Qt::LeftButton);
    // All 4 combinations are still created; none existed before, so nothing is topped up.
    EXPECT_EQ(infos(), QStringList{i18n::tr("grid.done", {{"created", 4}, {"topped", 0}})});
    const auto made = variants::list_variants(shirt.uuid);
    ASSERT_EQ(made.size(), 6);  // the two made before and the four of the grid
    EXPECT_EQ(made[2].name, QStringLiteral("S / أحمر"));
    EXPECT_EQ(variants::get_variant_stock(made[2].uuid), q("4"));
    // The variant at index 3 has no stock, while the one at index 2 has the 4 filled in.
    EXPECT_EQ(variants::get_variant_stock(made[3].uuid), Qty());
    // Rebuilt: what exists now is grey.
    EXPECT_EQ(dialog.grid()->item(0, 0)->toolTip(), i18n::tr("grid.exists"));
    EXPECT_TRUE(dialog.grid()->item(0, 0)->text().isEmpty());

    // 15 × 14 is more than a grid may make.
    dialog.rows_edit()->setText(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"));
    dialog.columns_edit()->setText(QStringLiteral("a b c d e f g h i j k l m n"));
    EXPECT_FALSE(dialog.create_button()->isEnabled());
    // 15 sizes × 14 colours = 210, above the limit of 200, so create stays disabled.
    EXPECT_EQ(dialog.status_label()->text(), i18n::tr("grid.too_many", {{"n", 210}, {"max", 200}}));
}

}  // namespace
