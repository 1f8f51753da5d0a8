// Pictures, in Arabic and English, of the units editor, the units of measure
// screen, the unit and variant pickers, the variants list and grid, and the
// till with a carton line and a variant line.

#include "ui/pos/till_fixture.h"
#include "ui/units/shots.h"

#include "modules/units/till_units.h"
#include "modules/units/units.h"
#include "modules/variants/till_variants.h"
#include "modules/variants/variants.h"
#include "ui/pos/unit_picker_dialog.h"
#include "ui/units/unit_types_screen.h"
#include "ui/units/units_dialog.h"
#include "ui/units/units_tab.h"
#include "ui/variants/variant_grid_dialog.h"
#include "ui/variants/variant_picker_dialog.h"
#include "ui/variants/variants_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using namespace tilltest;

// Each test here runs with the unit and variant till hooks installed, the manager signed in, a
// juice with three packaging levels and a shirt with four variants, one of them inactive.
class UnitsAndVariantsScreenshots : public TillTest {
protected:
    void SetUp() override {
        TillTest::SetUp();
        // Each install call returns the hook it replaced; TearDown puts both back so later tests
        // see the till as it was.
        previous_units = units::install_till_hook();
        previous_variants = pos::till::set_variant_hook(variants::till_hook());
        testsupport::login_as(QStringLiteral("manager"), kMain);
        // Piece is the base, a box holds 6 pieces and a carton holds 4 boxes (24 pieces); only the
        // carton has its own price, 19.500.
        juice = make_product(
            {.name = QStringLiteral("عصير برتقال طبيعي"), .price = "0.850", .stock = "150"});
        units::save_units(juice.uuid,
                          {{.name = QStringLiteral("قطعة"), .level = 1, .is_base = true},
                           {.name = QStringLiteral("علبة"),
                            .level = 2,
                            .qty_in_parent = q("6"),
                            .barcode = QStringLiteral("6281000000016")},
                           {.name = QStringLiteral("كرتون"),
                            .level = 3,
                            .qty_in_parent = q("4"),
                            .barcode = QStringLiteral("6281000000023"),
                            .price = m("19.500")}});
        shirt = make_product({.name = QStringLiteral("قميص قطني"), .price = "30", .stock = "0"});
        // The names and stock arrays are read in step by i; variant 3 costs 37.500 and the rest
        // 35, and arg(i) gives the barcodes 628200000000 to 628200000003.
        const char* names[] = {"S / أحمر", "M / أحمر", "L / أزرق", "XL / أسود"};
        const char* stock[] = {"4", "12", "0", "2"};
        for (int i = 0; i < 4; ++i)
            variants::add_variant(shirt.uuid, {.name_ar = QString::fromUtf8(names[i]),
                                               .price = m(i == 3 ? "37.500" : "35"),
                                               .cost = m("18"),
                                               .barcode = QStringLiteral("62820000000%1").arg(i),
                                               .initial_stock = q(stock[i])});
        // Deactivating the variant at index 2 of the list puts an inactive variant on the list,
        // picker and grid pictures.
        variants::update_variant(variants::list_variants(shirt.uuid)[2].uuid, {.is_active = false});
    }
    void TearDown() override {
        // Restored in the reverse order of SetUp.
        pos::till::set_variant_hook(previous_variants);
        pos::till::set_unit_hook(previous_units);
        TillTest::TearDown();
    }
    std::shared_ptr<const pos::till::UnitHook> previous_units;
    std::shared_ptr<const pos::till::VariantHook> previous_variants;
    Product juice;
    Product shirt;
};

TEST_F(UnitsAndVariantsScreenshots, InArabicAndEnglish) {
    unitshots::Camera camera;
    // The whole round runs once per language, so every picture is saved twice, for example
    // units_dialog_ar and units_dialog_en.
    for (const char* language : {"ar", "en"}) {
        unitshots::Camera::language(language);
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language);

        UnitsDialog units_dialog(nullptr, juice.uuid, juice.display_name(), juice.price, q("150"));
        camera.take(units_dialog, QStringLiteral("units_dialog") + suffix);
        units_dialog.close();

        UnitTypesScreen types;
        camera.take(types, QStringLiteral("unit_types_list") + suffix, QSize(1000, 720));
        // Tab 1 is the converter; it is shown after converting 2.5 ton to kilogram, so the picture
        // has a result in it.
        types.tabs()->setCurrentIndex(1);
        types.value_box()->setValue(2.5);
        types.from_box()->setCurrentIndex(types.from_box()->findText(QStringLiteral("طن (طن)")));
        types.to_box()->setCurrentIndex(types.to_box()->findText(QStringLiteral("كيلوغرام (كجم)")));
        types.convert_button()->click();
        camera.take(types, QStringLiteral("unit_types_converter") + suffix);
        types.close();

        UnitPickerDialog unit_picker(nullptr, juice, q("150"));
        camera.take(unit_picker, QStringLiteral("unit_picker") + suffix);
        unit_picker.close();

        VariantPickerDialog variant_picker(nullptr, shirt,
                                           pos::till::variants().list_variants(shirt));
        camera.take(variant_picker, QStringLiteral("variant_picker") + suffix);
        variant_picker.close();

        VariantsDialog list(nullptr, shirt.uuid);
        camera.take(list, QStringLiteral("variants_dialog") + suffix);
        list.close();

        VariantEditDialog editor(nullptr, shirt.uuid, variants::list_variants(shirt.uuid)[0].uuid);
        camera.take(editor, QStringLiteral("variant_edit") + suffix);
        editor.close();

        VariantGridDialog grid(nullptr, shirt.uuid);
        // Sizes S M L XL and three colours give a 4 × 3 grid; the cells at (0,0) and (3,2) get
        // quantities so the picture shows filled cells.
        grid.rows_edit()->setText(QStringLiteral("S M L XL"));
        grid.columns_edit()->setText(QStringLiteral("أحمر، أزرق، أسود"));
        grid.grid()->item(0, 0)->setText(QStringLiteral("3"));
        grid.grid()->item(3, 2)->setText(QStringLiteral("1"));
        camera.take(grid, QStringLiteral("variant_grid") + suffix);
        grid.close();

        // The till with a carton, two boxes and a variant.
        screen.reset();
        // A carton barcode, the box barcode twice (the two scans merge into one line) and the
        // barcode of variant 1 make three cart lines, which the check below counts.
        scan(QStringLiteral("6281000000023"));
        scan(QStringLiteral("6281000000016"));
        scan(QStringLiteral("6281000000016"));
        scan(QStringLiteral("628200000001"));
        camera.take(till(), QStringLiteral("till_units_variants") + suffix, QSize(1280, 720));
        EXPECT_EQ(till().cart().size(), 3);
    }
}

}  // namespace
