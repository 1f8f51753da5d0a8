// Serial numbers on screen: units recorded by a scanner's Enter, the
// refusals the editor shows, faulty and back, deleting; the warranty desk;
// and the real till selling a unit by its scanned number, refusing it once
// sold or faulty and taking it again after a return.

#include "ui/batches/feature_ui.h"

#include "modules/pos/pos.h"
#include "modules/receiving/receiving.h"
#include "support/test_shop.h"
#include "ui/pos/till_fixture.h"
#include "ui/serials/serials_tab.h"
#include "ui/serials/warranty_dialog.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using featureui::table_rows;
using testsupport::PinnedClock;

// The base test supplies shown(), boxes and the message-box answers used below.
class SerialScreens : public featureui::FeatureScreenTest {};

TEST_F(SerialScreens, UnitsAreRecordedByEnterAndChangedFromTheList) {
    // The pinned time makes the recorded-date column read 2025-03-01.
    PinnedClock clock(QStringLiteral("2025-03-01T09:00:00"));
    const QString phone = featureui::make_product(QStringLiteral("Phone"), "3");
    SerialsDialog dialog(nullptr, phone);
    SerialsTab* tab = dialog.tab();

    // Enter on an empty number field only alerts and records nothing.
    QTest::keyClick(tab->number_edit(), Qt::Key_Return);
    EXPECT_EQ(shown("alert"), QStringList{i18n::tr(QStringLiteral("serial.need_number"))});
    tab->cost_box()->setValue(600);
    // The expected rows show that the numbers are upper-cased and lose their spaces and hyphens.
    // "imei-0001" and "imei0001" both become IMEI0001, so the third scan is a duplicate and is
    // refused.
    for (const char* scanned : {"imei-0001", "IMEI 0002", "imei0001"}) {
        QTest::keyClicks(tab->number_edit(), QString::fromLatin1(scanned));
        QTest::keyClick(tab->number_edit(), Qt::Key_Return);
    }
    EXPECT_EQ(shown("alert").last(),
              QStringLiteral("الرقم التسلسلي مسجّل مسبقاً / already recorded: IMEI0001"));
    // The duplicate is left in the field as typed so it can be corrected, while the alert names
    // the normalized form.
    EXPECT_EQ(tab->number_edit()->text(), QStringLiteral("imei0001"));  // kept to correct
    const QString in_stock = i18n::tr(QStringLiteral("serial.status_in_stock"));
    QStringList listed = table_rows(tab->table());
    listed.sort();  // recorded in one second: their order is the uuids'
    // Each row is joined with '|'. Both units carry the cost 600 set in the cost box before
    // scanning.
    EXPECT_EQ(listed,
              (QStringList{
                  QStringLiteral("IMEI0001|") + in_stock + QStringLiteral("|600|—|2025-03-01"),
                  QStringLiteral("IMEI0002|") + in_stock + QStringLiteral("|600|—|2025-03-01")}));
    // The summary gives a total of 3, 2 recorded units, and 1 loose unit, that is 3 − 2.
    EXPECT_EQ(tab->summary_label()->text(),
              i18n::tr(QStringLiteral("serial.summary"),
                       {{"total", "3"}, {"recorded", "2"}, {"loose", "1"}}));
    // Selects the table row whose entry in shown() has the given number; this relies on the table
    // rows following shown() order.
    const auto pick = [tab](const char* number) {
        for (int r = 0; r < tab->shown().size(); ++r)
            if (tab->shown()[r].serial == QLatin1String(number)) tab->table()->selectRow(r);
    };

    // Faulty and back again; a sold unit is refused.
    boxes.clear();
    // With no row selected, the faulty button only asks for a pick.
    QTest::mouseClick(tab->faulty_button(), Qt::LeftButton);
    EXPECT_EQ(shown("info"), QStringList{i18n::tr(QStringLiteral("serial.pick"))});
    pick("IMEI0001");
    // The faulty button toggles the picked unit: in_stock goes to faulty, and a second click
    // brings it back to in_stock.
    QTest::mouseClick(tab->faulty_button(), Qt::LeftButton);
    EXPECT_EQ(serials::find(QStringLiteral("IMEI0001"))->status, QStringLiteral("faulty"));
    pick("IMEI0001");
    QTest::mouseClick(tab->faulty_button(), Qt::LeftButton);
    EXPECT_EQ(serials::find(QStringLiteral("IMEI0001"))->status, QStringLiteral("in_stock"));

    // The sale is made through the service, not through the tab, so load() is needed before the
    // tab shows IMEI0002 as sold.
    const auto p = inventory::get_product(phone);
    pos::CartLine sold = pos::CartLine::of(*p, Qty::whole(1), p->price);
    sold.serial_uuid = serials::find(QStringLiteral("IMEI0002"))->uuid;
    pos::create_sale({sold}, {{QStringLiteral("cash"), p->price}});
    tab->load();
    pick("IMEI0002");
    QTest::mouseClick(tab->faulty_button(), Qt::LeftButton);
    // A sold unit cannot be marked faulty; the tab alerts instead.
    EXPECT_EQ(shown("alert").last(), i18n::tr(QStringLiteral("serial.sold_cannot_change")));

    pick("IMEI0001");
    boxes.answer_yes();
    // With a yes queued, delete confirms by naming the serial, then removes the unit from the
    // store and from the table, leaving one row.
    QTest::mouseClick(tab->delete_button(), Qt::LeftButton);
    EXPECT_EQ(shown("confirm").last(),
              i18n::tr(QStringLiteral("serial.confirm_delete"), {{"serial", "IMEI0001"}}));
    EXPECT_FALSE(serials::find(QStringLiteral("IMEI0001")));
    EXPECT_EQ(tab->table()->rowCount(), 1);
}

TEST_F(SerialScreens, TheWarrantyDeskShowsTheUnitItsStateAndItsSales) {
    const QString phone = featureui::make_product(QStringLiteral("Phone"));
    // The 12-month warranty set here is what the desk counts from the sale date.
    serials::set_warranty_months(phone, 12);
    // receive returns the uuids of the new units in the order the serials were given, so units[0]
    // is SN-1.
    const auto units =
        receiving::receive(phone, Qty::whole(2),
                           {.serials = {QStringLiteral("SN-1"), QStringLiteral("SN-2")}})
            .serials;
    const auto p = inventory::get_product(phone);
    pos::CartLine l = pos::CartLine::of(*p, Qty::whole(1), p->price);
    l.serial_uuid = units[0];
    Sale s;
    {
        // The clock is pinned only inside this scope, so the sale is dated 2025-01-10 and the
        // later pinned day takes over after it.
        PinnedClock sold_on(QStringLiteral("2025-01-10T10:00:00"));
        s = pos::create_sale({l}, {{QStringLiteral("cash"), p->price}});
    }
    // Today is 2025-12-31 and the warranty ends 12 months after the sale, on 2026-01-10, which
    // leaves 10 days.
    PinnedClock today(QStringLiteral("2025-12-31T10:00:00"));
    WarrantyDialog dialog;
    // "sn 1" is normalized to SN1, the same form that SN-1 was stored under, so the lookup finds
    // the sold unit.
    QTest::keyClicks(dialog.number_edit(), QStringLiteral("sn 1"));
    QTest::keyClick(dialog.number_edit(), Qt::Key_Return);
    EXPECT_EQ(dialog.state_label()->text(),
              i18n::tr(QStringLiteral("warranty.active"), {{"days", 10}, {"until", "2026-01-10"}}));
    EXPECT_EQ(dialog.unit_label()->text(),
              QStringLiteral("Phone\n") +
                  i18n::tr(QStringLiteral("warranty.unit"), {{"serial", "SN1"}, {"months", 12}}));
    ASSERT_EQ(dialog.sales_table()->rowCount(), 1);
    EXPECT_EQ(dialog.sales_table()->item(0, 0)->text(), s.sale_number);

    // The unsold unit, looked up with the button, shows not_sold with its status, and its sales
    // table is empty.
    dialog.number_edit()->setText(QStringLiteral("SN2"));
    QTest::mouseClick(dialog.lookup_button(), Qt::LeftButton);
    EXPECT_EQ(dialog.state_label()->text(),
              i18n::tr(QStringLiteral("warranty.not_sold"),
                       {{"status", i18n::tr(QStringLiteral("serial.status_in_stock"))}}));
    EXPECT_EQ(dialog.sales_table()->rowCount(), 0);
    // An unknown number is reported in normalized form (NOPE9).
    dialog.number_edit()->setText(QStringLiteral("nope-9"));
    QTest::keyClick(dialog.number_edit(), Qt::Key_Return);
    EXPECT_EQ(dialog.state_label()->text(),
              i18n::tr(QStringLiteral("warranty.not_found"), {{"serial", "NOPE9"}}));
}

TEST_F(SerialScreens, PicturesInArabicAndEnglish) {
    PinnedClock clock(QStringLiteral("2025-03-01T09:00:00"));
    const QString phone = featureui::make_product(QStringLiteral("هاتف سامسونج جالكسي A55"), "5");
    serials::set_warranty_months(phone, 24);
    const auto units =
        receiving::receive(
            phone, Qty::whole(4),
            {.unit_cost = featureui::m("1150"),
             .serials = {QStringLiteral("356938035643809"), QStringLiteral("356938035643817"),
                         QStringLiteral("356938035643825"), QStringLiteral("356938035643833")}})
            .serials;
    // One unit is faulty and one is sold, and the other two stay in stock, so the pictures show
    // each state.
    serials::set_status(units[2], QString::fromLatin1(serials::FAULTY));
    const auto p = inventory::get_product(phone);
    pos::CartLine l = pos::CartLine::of(*p, Qty::whole(1), p->price);
    l.serial_uuid = units[1];
    pos::create_sale({l}, {{QStringLiteral("cash"), p->price}});
    featureui::Camera camera;
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        // The language changes on each pass, and both dialogs are built after the change so they
        // take it up.
        featureui::Camera::language(lang);
        SerialsDialog dialog(nullptr, phone);
        camera.take(dialog, QStringLiteral("serials_dialog_") + QLatin1String(lang),
                    QSize(820, 600));
        WarrantyDialog desk;
        // look_up() is called directly on the sold unit's number, so the desk picture shows a unit
        // with a sale.
        desk.number_edit()->setText(QStringLiteral("356938035643817"));
        desk.look_up();
        camera.take(desk, QStringLiteral("warranty_dialog_") + QLatin1String(lang),
                    QSize(680, 460));
    }
}

// The real till.
class TillSerials : public tilltest::TillTest {
protected:
    // Serials are switched on, and the phone starts with no stock. Receiving three numbered units
    // gives it its only stock, and units holds their uuids in order.
    void SetUp() override {
        TillTest::SetUp();
        featureui::flag("cap_serials", true);
        phone =
            tilltest::make_product({.name = QStringLiteral("Phone"), .price = "900", .stock = "0"});
        units = receiving::receive(phone.uuid, Qty::whole(3),
                                   {.serials = {QStringLiteral("IMEI-1"), QStringLiteral("IMEI-2"),
                                                QStringLiteral("IMEI-3")}})
                    .serials;
    }
    // Sells what the till's cart holds, as checkout would, and starts a new till.
    Sale checkout() {
        // The total is computed with no discount and no tax rate and paid exactly in cash.
        // Resetting the screen gives the next scans an empty cart.
        const QList<pos::CartLine> cart = till().cart();
        const Money total = pos::compute_totals(cart, Money(), Rate()).total;
        const Sale s = pos::create_sale(cart, {{QStringLiteral("cash"), total}});
        screen.reset();
        return s;
    }

    featuretest::InstalledStockFeatures features;
    Product phone;
    QStringList units;
};

TEST_F(TillSerials, AScannedUnitSellsOnceAndAgainAfterItsReturn) {
    // The lower-case scan with a hyphen matches IMEI-1, and the cart line carries that unit's uuid
    // and a quantity of exactly 1.
    scan(QStringLiteral("imei-1"));
    ASSERT_EQ(till().cart().size(), 1);
    EXPECT_EQ(till().cart()[0].serial_uuid, units[0]);
    EXPECT_EQ(till().cart()[0].quantity, Qty::whole(1));
    const Sale s = checkout();
    EXPECT_EQ(serials::find(QStringLiteral("IMEI1"))->status, QStringLiteral("sold"));

    // A sold unit scanned again leaves the cart empty and alerts not_sellable with the normalized
    // number.
    scan(QStringLiteral("IMEI1"));
    EXPECT_TRUE(till().cart().isEmpty());
    EXPECT_EQ(alerts(),
              QStringList{i18n::tr(QStringLiteral("serial.not_sellable"), {{"serial", "IMEI1"}})});

    // The return is made as a manager and brings units[0] back into stock; units[2] is made
    // faulty, so the next two scans test both outcomes.
    testsupport::login_as(QStringLiteral("manager"), tilltest::kMain);
    pos::create_return(s.uuid, {{s.items[0].uuid, Qty::whole(1)}});
    serials::set_status(units[2], QString::fromLatin1(serials::FAULTY));
    // Clearing the boxes leaves alerts() holding only what the next two scans produce.
    boxes.clear();
    scan(QStringLiteral("IMEI1"));
    scan(QStringLiteral("IMEI3"));
    ASSERT_EQ(till().cart().size(), 1);
    EXPECT_EQ(till().cart()[0].serial_uuid, units[0]);
    EXPECT_EQ(alerts(),
              QStringList{i18n::tr(QStringLiteral("serial.not_sellable"), {{"serial", "IMEI3"}})});
    checkout();
    // units[0] has been sold, returned and sold again, and its history holds two entries.
    EXPECT_EQ(serials::history(units[0]).size(), 2);
}

}  // namespace
