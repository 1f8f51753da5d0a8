// Packaging units on screen: a carton's barcode on the real till, the unit
// picker, the units editor and the shop's units of measure screen.

#include "ui/pos/till_fixture.h"

#include "core/text/names.h"
#include "modules/pos/pos.h"
#include "modules/units/till_units.h"
#include "modules/units/unit_types.h"
#include "modules/units/units.h"
#include "ui/login/modal.h"
#include "ui/pos/unit_picker_dialog.h"
#include "ui/units/unit_types_screen.h"
#include "ui/units/units_dialog.h"
#include "ui/units/units_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QStandardItemModel>

namespace {

using namespace tilltest;

// Each test here runs with the unit till hook installed and a juice whose base is a piece, plus a
// carton of 12 pieces priced 10.200 with its own barcode.
class UnitsOnScreen : public TillTest {
protected:
    void SetUp() override {
        TillTest::SetUp();
        // The hook that was replaced is kept and put back in TearDown.
        previous = units::install_till_hook();
        testsupport::login_as(QStringLiteral("manager"), kMain);
        juice = make_product({.name = QStringLiteral("عصير"), .price = "0.850"});
        units::save_units(juice.uuid,
                          {{.name = QStringLiteral("قطعة"), .level = 1, .is_base = true},
                           {.name = QStringLiteral("كرتون"),
                            .level = 2,
                            .qty_in_parent = q("12"),
                            .barcode = QStringLiteral("CARTON-12"),
                            .price = m("10.200")}});
    }
    void TearDown() override {
        pos::till::set_unit_hook(previous);
        TillTest::TearDown();
    }
    std::shared_ptr<const pos::till::UnitHook> previous;
    Product juice;
};

// A carton scan adds 12 pieces at the piece price 0.850; the line total is the carton's own
// 10.200. A second scan merges into the same line, giving 24 pieces and 20.400.
TEST_F(UnitsOnScreen, ACartonsBarcodeAddsOneCartonLineThatMerges) {
    testsupport::login_as(QStringLiteral("cashier"), kMain);
    scan(QStringLiteral("CARTON-12"));
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("عصير  [كرتون × 12]|12|0.850|10.200")});
    scan(QStringLiteral("CARTON-12"));
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("عصير  [كرتون × 12]|24|0.850|20.400")});
    EXPECT_TRUE(alerts().isEmpty()) << alerts().join(u'|').toStdString();

    // Sold as the till built it: 12 pieces a carton out of stock.
    const Sale sale = pos::create_sale(till().cart(), {{QStringLiteral("cash"), m("50")}});
    EXPECT_EQ(sale.subtotal, m("20.400"));
    // The juice starts with 100 pieces, as the picker test's stock line shows; two cartons of 12
    // take 24, leaving 76.
    EXPECT_EQ(inventory::get_stock(juice.uuid), q("76"));
    EXPECT_EQ(sale.items.first().unit, QStringLiteral("كرتون"));
    // Each sale item records its unit and how many base pieces one of it holds.
    EXPECT_EQ(sale.items.first().qty_in_base, q("12"));
}

// when_shown runs the callback once the dialog's own modal loop is up, so add_to_cart returns only
// after the callback has clicked or rejected.
TEST_F(UnitsOnScreen, ThePickerShowsTheStockInEveryUnitAndAddsTheChosenOne) {
    testsupport::login_as(QStringLiteral("cashier"), kMain);
    QString stock_line;
    QStringList buttons;
    modal::when_shown<UnitPickerDialog>([&](UnitPickerDialog* picker) {
        stock_line = picker->stock_label()->text();
        for (QPushButton* b : picker->unit_buttons()) buttons << b->text();
        QTest::mouseClick(picker->unit_buttons().at(1), Qt::LeftButton);  // the carton
    });
    till().add_to_cart(juice);
    // The stock is given in each unit: 100 pieces and 100 / 12 = 8.33 cartons, shown as 8.3.
    EXPECT_EQ(stock_line, QStringLiteral("📦  100.0 قطعة  |  8.3 كرتون"));
    const QString cur = i18n::tr("common.currency");
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("  قطعة\n  0.850 ") + cur,
                                    QStringLiteral("  كرتون  (12 قطعة)\n  10.200 ") + cur}));
    EXPECT_EQ(cart_rows(), QStringList{QStringLiteral("عصير  [كرتون × 12]|12|0.850|10.200")});

    // Cancelled: nothing is added.
    modal::when_shown<UnitPickerDialog>([](UnitPickerDialog* picker) { picker->reject(); });
    // A rejected picker adds nothing, so the one carton line stays alone.
    till().add_to_cart(juice);
    EXPECT_EQ(till().cart().size(), 1);
}

TEST_F(UnitsOnScreen, TheUnitsEditorBuildsPreviewsAndSaves) {
    const Product tea =
        make_product({.name = QStringLiteral("شاي"), .price = "1.500", .stock = "26"});
    // The dialog is opened with the tea's price 1.500 and a stock of 26 pieces.
    UnitsDialog dialog(nullptr, tea.uuid, tea.display_name(), tea.price, q("26"));
    UnitsTab* tab = dialog.tab();
    ASSERT_EQ(tab->rows().size(), 1);  // a product without units starts with one piece
    EXPECT_EQ(tab->rows()[0].name->text(), i18n::tr("common.piece"));
    EXPECT_FALSE(tab->rows()[0].qty->isEnabled());

    // Piece, box of 6, carton of 4 boxes; the rows there are replaced once asked.
    boxes.answer_yes();
    // Template button 2 builds piece, box and carton; answer_yes confirms replacing the row
    // already there.
    QTest::mouseClick(tab->template_buttons().at(2), Qt::LeftButton);
    ASSERT_EQ(tab->rows().size(), 3);
    EXPECT_EQ(tab->rows()[2].level->text(), QStringLiteral("🟠 3"));
    tab->rows()[1].price->setValue(8.75);
    const QString cur = i18n::tr("common.currency");
    // Names are isolated, so an Arabic one keeps its figures in order in any language.
    const QString piece = text::isolate(i18n::tr("common.piece"));
    // The box price typed above gives 8.750 for 6 pieces. The carton has no price, so its
    // automatic price is 24 pieces × 1.500 = 36.000, taken from the piece rather than from the
    // box.
    EXPECT_EQ(tab->preview_label()->text(),
              i18n::tr("units.preview") + u'\n' + QStringLiteral("1 ") + piece + u'\n' +
                  QStringLiteral("1 %1 = 6 %2  ←  8.750 %3")
                      .arg(text::isolate(i18n::tr("units.box")), piece, cur) +
                  u'\n' +
                  QStringLiteral("1 %1 = 24 %2  ←  ")
                      .arg(text::isolate(i18n::tr("units.carton")), piece) +
                  i18n::tr("units.auto_price", {{"v", "36.000"}, {"cur", cur}}));

    // The box row goes: the carton becomes level 2, holding its 4 of the piece.
    QTest::mouseClick(tab->rows()[1].remove, Qt::LeftButton);
    ASSERT_EQ(tab->rows().size(), 2);
    // The carton keeps the 4 typed against the box, now counted in pieces, which the saved
    // qty_in_parent of 4 confirms below.
    EXPECT_EQ(tab->rows()[1].level->text(), QStringLiteral("🟡 2"));
    QTest::keyClicks(tab->rows()[1].barcode, QStringLiteral("TEA-CTN"));

    // A row without a name is refused with its position.
    tab->rows()[1].name->clear();
    QTest::mouseClick(dialog.save_button(), Qt::LeftButton);
    // The message numbers rows from 1, so the second row is reported as 2, and the dialog is not
    // accepted.
    EXPECT_EQ(alerts(), QStringList{i18n::tr("units.name_required_row", {{"n", 2}})});
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Typed text (QTest::keyClicks sends Latin-1 only).
    tab->rows()[1].name->insert(QStringLiteral("كرتون"));
    QTest::mouseClick(dialog.save_button(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(infos(), QStringList{QStringLiteral("✅  ") + i18n::tr("units.saved_n", {{"n", 2}})});

    const auto saved = units::get_units(tea.uuid);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[1].qty_in_parent, q("4"));
    EXPECT_EQ(saved[1].barcode, QStringLiteral("TEA-CTN"));
    // A price of 0 on screen is saved as no price, so the carton is priced from the piece.
    EXPECT_FALSE(saved[1].price);  // 0 on screen: worked out from the piece
    EXPECT_TRUE(saved[0].is_base);

    // Opened again: the saved rows, the stock in each.
    UnitsTab again(tea.uuid, tea.price, q("26"));
    ASSERT_EQ(again.rows().size(), 2);
    // The carton now holds 4 pieces, so 26 pieces are 26 / 4 = 6.50 cartons.
    EXPECT_EQ(again.stock_label()->text(),
              i18n::tr("units.current_stock") + QStringLiteral(" 26.00 ") + piece +
                  QStringLiteral("  |  6.50 ") + text::isolate(QStringLiteral("كرتون")));

    // Delete all, once confirmed, leaves the product without units.
    boxes.answer_yes();
    // Deleting needs confirmation, so a yes is queued first; the rows and the stored units are
    // then both gone.
    QTest::mouseClick(again.delete_all_button(), Qt::LeftButton);
    EXPECT_TRUE(again.rows().isEmpty());
    EXPECT_TRUE(units::get_units(tea.uuid).isEmpty());
    EXPECT_EQ(again.preview_label()->text(),
              i18n::tr("units.preview") + u'\n' + i18n::tr("units.preview_none"));
}

// ---- units of measure ---------------------------------------------------------------

class UnitTypesOnScreen : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"), kMain);
    }
    // unit_at gives nothing for a heading row, so only unit rows can match; -1 means the name is
    // not in the table.
    int row_of(const UnitTypesScreen& s, const QString& name_ar) {
        for (int r = 0; r < s.table()->rowCount(); ++r)
            if (const auto u = s.unit_at(r); u && u->name_ar == name_ar) return r;
        return -1;
    }
    ui::MessageBoxSeam boxes;
};

TEST_F(UnitTypesOnScreen, TheListGroupsByFamilyAndTheConverterStaysWithinOne) {
    UnitTypesScreen screen;
    // Six family headings and the 29 units of a new shop.
    int headings = 0;
    int unit_rows = 0;
    for (int r = 0; r < screen.table()->rowCount(); ++r)
        (screen.unit_at(r) ? unit_rows : headings)++;
    EXPECT_EQ(headings, 6);
    EXPECT_EQ(unit_rows, 29);
    // Row 0 is a family heading that spans all six columns.
    EXPECT_EQ(screen.table()->columnSpan(0, 0), 6);

    screen.family_filter()->setCurrentIndex(
        screen.family_filter()->findData(QStringLiteral("weight")));
    EXPECT_EQ(screen.table()->rowCount(), 6);  // heading and five weights
    const int kilo = row_of(screen, QStringLiteral("كيلوغرام"));
    // Column 3 holds the factor to the family's base: the kilogram is the base and shows the base
    // text instead, a pound is 0.453592 kg and a ton is 1000 kg.
    EXPECT_EQ(screen.table()->item(kilo, 3)->text(), i18n::tr("ut.base_suffix"));
    EXPECT_EQ(screen.table()->item(row_of(screen, QStringLiteral("رطل")), 3)->text(),
              QStringLiteral("0.453592"));
    EXPECT_EQ(screen.table()->item(row_of(screen, QStringLiteral("طن")), 3)->text(),
              QStringLiteral("1000"));

    screen.tabs()->setCurrentIndex(1);
    const auto pick = [&](QComboBox* box, const char* display) {
        const int i = box->findText(QString::fromUtf8(display));
        ASSERT_GE(i, 0) << display;
        box->setCurrentIndex(i);
    };
    screen.value_box()->setValue(1500);
    pick(screen.from_box(), "غرام (غم)");
    pick(screen.to_box(), "كيلوغرام (كجم)");
    QTest::mouseClick(screen.convert_button(), Qt::LeftButton);
    // 1500 g with the gram factor 0.001 gives 1.5 kg.
    EXPECT_EQ(screen.result_label()->text(),
              QStringLiteral("1500 غرام (غم)  =  1.5 كيلوغرام (كجم)"));
    pick(screen.to_box(), "متر (م)");
    QTest::mouseClick(screen.convert_button(), Qt::LeftButton);
    // Gram and metre are in different families, so the converter names both families instead of
    // giving a value.
    EXPECT_EQ(screen.result_label()->text(),
              QStringLiteral("⚠️ لا يمكن التحويل بين فئتين "
                             "مختلفتين: weight ↔ length"));
    // A family's heading cannot be picked.
    const int heading = screen.from_box()->findText(QStringLiteral("── "), Qt::MatchStartsWith);
    auto* model = qobject_cast<QStandardItemModel*>(screen.from_box()->model());
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->item(heading)->isEnabled());
}

// The context menu of a unit, answered by clicking one of its entries (or
// none: the menu is dismissed).
void answer_menu(const QString& entry_starting) {
    // The zero timer fires inside the menu's own loop, once the popup is active. Entries are
    // matched with contains, not only at the start; an empty text matches nothing, so the menu is
    // closed.
    QTimer::singleShot(0, [entry_starting] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (!entry_starting.isEmpty() && a->text().contains(entry_starting)) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
}

TEST_F(UnitTypesOnScreen, DeletingFromTheMenuButNeverABase) {
    UnitTypesScreen screen;
    screen.show();
    const int kilo = row_of(screen, QStringLiteral("كيلوغرام"));
    QStringList entries;
    // open_menu blocks in the popup, so the entries are read from a timer that then closes the
    // menu.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) entries << a->text();
            menu->close();
        }
    });
    screen.open_menu(kilo, screen.mapToGlobal(QPoint(10, 10)));
    // The kilogram is a base, so its menu offers edit only and the unit stays.
    EXPECT_EQ(entries.size(), 1);  // edit only
    EXPECT_TRUE(units::get_unit_type(screen.unit_at(kilo)->uuid));

    const QString ton = screen.unit_at(row_of(screen, QStringLiteral("طن")))->uuid;
    // Dismissing the ton's menu leaves the ton in place; the second menu chooses delete, and the
    // queued yes confirms it.
    answer_menu(QString());  // dismissed
    screen.open_menu(row_of(screen, QStringLiteral("طن")), screen.mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(units::get_unit_type(ton));
    boxes.answer_yes();
    answer_menu(i18n::tr("common.delete"));
    screen.open_menu(row_of(screen, QStringLiteral("طن")), screen.mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(units::get_unit_type(ton));
    EXPECT_EQ(row_of(screen, QStringLiteral("طن")), -1);
}

TEST_F(UnitTypesOnScreen, TheUnitDialogAddsABaseAndAUnitThatConvertsThroughIt) {
    UnitTypeDialog base_dialog(nullptr, std::nullopt, QStringLiteral("custom"));
    base_dialog.name_ar_edit()->insert(QStringLiteral("كيس"));
    base_dialog.factor_box()->setValue(3);
    base_dialog.base_check()->setChecked(true);
    // Marking the unit as a base forces the factor to 1 and locks it, whatever value was typed
    // before.
    EXPECT_EQ(base_dialog.factor_box()->value(), 1.0);
    EXPECT_FALSE(base_dialog.factor_box()->isEnabled());
    EXPECT_EQ(base_dialog.hint_label()->text(),
              i18n::tr("ut.is_base_of_family", {{"name", QStringLiteral("كيس")}}));
    QTest::mouseClick(base_dialog.save_button(), Qt::LeftButton);
    ASSERT_EQ(base_dialog.result(), QDialog::Accepted);

    UnitTypeDialog unit_dialog(nullptr, std::nullopt, QStringLiteral("custom"));
    QTest::mouseClick(unit_dialog.save_button(), Qt::LeftButton);
    // Saving without a name raises an alert and the dialog stays open for the name to be added.
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).back().message, i18n::tr("ut.name_required"));
    unit_dialog.name_ar_edit()->insert(QStringLiteral("جوال"));
    EXPECT_TRUE(unit_dialog.base_box()->isEnabled());
    // The custom family's only base, the one just saved, is offered as the base.
    EXPECT_EQ(unit_dialog.base_box()->currentText(), QStringLiteral("كيس"));
    unit_dialog.factor_box()->setValue(4);
    EXPECT_EQ(unit_dialog.hint_label()->text(), QStringLiteral("1 جوال = 4 كيس"));
    QTest::mouseClick(unit_dialog.save_button(), Qt::LeftButton);
    ASSERT_EQ(unit_dialog.result(), QDialog::Accepted);

    QString bag;
    QString sack;
    for (const units::UnitType& u : units::list_unit_types(QStringLiteral("custom"))) {
        if (u.name_ar == u"كيس") bag = u.uuid;
        if (u.name_ar == u"جوال") sack = u.uuid;
    }
    // 3 of the unit worth 4 of the base convert to 3 × 4 = 12 of the base.
    EXPECT_EQ(units::convert(3, sack, bag), 12.0);
}

}  // namespace
