// The lots editor and the expiry list driven like a person would: recording a
// lot from the card, the refusals it shows, deleting one, the sales still
// holding a lot, and the list of lots near expiry with its alert line.

#include "ui/batches/feature_ui.h"

#include "modules/pos/pos.h"
#include "support/test_shop.h"
#include "ui/batches/batches_tab.h"
#include "ui/batches/expiry_list.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

using namespace featureui;
using testsupport::PinnedClock;

// Adds nothing of its own: it uses FeatureScreenTest's manager at the main branch with lots,
// serials and recipes switched on.
class BatchesScreens : public FeatureScreenTest {};

TEST_F(BatchesScreens, ALotIsRecordedFromTheCardAndDeletedAfterAConfirmation) {
    // The pinned clock fixes every date shown; the default expiry is one year after the pinned
    // day.
    PinnedClock clock(QStringLiteral("2025-01-01T09:00:00"));
    const QString drug = make_product(QStringLiteral("Drug"), "10");
    BatchesDialog dialog(nullptr, drug);
    BatchesTab* tab = dialog.tab();
    EXPECT_EQ(tab->expiry_edit()->date(), QDate(2026, 1, 1));

    // No quantity: refused with its own words, nothing recorded.
    QTest::mouseClick(tab->add_button(), Qt::LeftButton);
    EXPECT_EQ(shown("alert"), QStringList{i18n::tr(QStringLiteral("batch.need_qty"))});
    EXPECT_TRUE(batches::list_batches(drug).isEmpty());

    // The number is typed with spaces around it and stored trimmed.
    QTest::keyClicks(tab->number_edit(), QStringLiteral(" L-7 "));
    tab->expiry_edit()->setDate(QDate(2025, 1, 20));
    tab->quantity_box()->setValue(4);
    tab->cost_box()->setValue(2.5);
    QTest::mouseClick(tab->add_button(), Qt::LeftButton);
    ASSERT_EQ(batches::list_batches(drug).size(), 1);
    EXPECT_EQ(batches::list_batches(drug)[0].batch_no, QStringLiteral("L-7"));
    // The row holds 19 in the days column, the days from the pinned day to the expiry, and ends
    // with the pinned day; the summary splits the stock of 10 into 4 in lots and 6 loose.
    EXPECT_EQ(table_rows(tab->table()),
              QStringList{QStringLiteral("L-7|2025-01-20|19|4|2.5|2025-01-01")});
    EXPECT_EQ(tab->summary_label()->text(),
              i18n::tr(QStringLiteral("batch.summary"),
                       {{"total", "10"}, {"batched", "4"}, {"loose", "6"}}));
    // After a successful add the form clears, ready for the next lot.
    EXPECT_TRUE(tab->number_edit()->text().isEmpty());
    EXPECT_EQ(tab->quantity_box()->value(), 0);

    // Deleting needs a row, then a yes.
    boxes.clear();
    // With no row selected, Delete only shows batch.pick; with a row selected and the answer no,
    // the lot stays and the confirmation names it.
    QTest::mouseClick(tab->delete_button(), Qt::LeftButton);
    EXPECT_EQ(shown("info"), QStringList{i18n::tr(QStringLiteral("batch.pick"))});
    tab->table()->selectRow(0);
    boxes.answer_no();
    QTest::mouseClick(tab->delete_button(), Qt::LeftButton);
    EXPECT_EQ(tab->table()->rowCount(), 1);
    EXPECT_EQ(shown("confirm").last(),
              i18n::tr(QStringLiteral("batch.confirm_delete"), {{"no", "L-7"}}));
    // The row is selected again before the yes, and the lot then leaves both the table and the
    // stored list.
    tab->table()->selectRow(0);
    boxes.answer_yes();
    QTest::mouseClick(tab->delete_button(), Qt::LeftButton);
    EXPECT_EQ(tab->table()->rowCount(), 0);
    EXPECT_TRUE(batches::list_batches(drug).isEmpty());
}

TEST_F(BatchesScreens, TheSalesOfALotAreListedForARecall) {
    PinnedClock clock(QStringLiteral("2025-01-01T09:00:00"));
    const QString drug = make_product(QStringLiteral("Drug"), "10");
    batches::add_batch(
        drug, q("5"),
        {.expiry_date = QStringLiteral("2025-06-01"), .batch_no = QStringLiteral("R1")});
    const auto p = inventory::get_product(drug);
    // The sale of 3 draws on lot R1 of 5, so the recall table lists that sale with no customer
    // (walk-in) and quantity 3, and the lot's quantity column drops to 2.
    const Sale s = pos::create_sale({pos::CartLine::of(*p, q("3"), p->price)},
                                    {{QStringLiteral("cash"), Money::whole(30)}});
    BatchesTab tab(drug);
    tab.table()->selectRow(0);
    QTest::mouseClick(tab.sales_button(), Qt::LeftButton);
    ASSERT_EQ(tab.sales_table()->rowCount(), 1);
    EXPECT_EQ(tab.sales_table()->item(0, 0)->text(), s.sale_number);
    EXPECT_EQ(tab.sales_table()->item(0, 2)->text(), i18n::tr(QStringLiteral("batch.walk_in")));
    EXPECT_EQ(tab.sales_table()->item(0, 3)->text(), QStringLiteral("3"));
    EXPECT_EQ(table_rows(tab.table()).at(0).section(u'|', 3, 3), QStringLiteral("2"));
}

TEST_F(BatchesScreens, TheExpiryListCountsExpiredAndSoonLots) {
    PinnedClock clock(QStringLiteral("2025-06-10T09:00:00"));
    const QString milk = make_product(QStringLiteral("Milk"), "10");
    // Three lots: one already expired, one 10 days away and one about six months away; only the
    // first two fall inside the 90-day window.
    batches::add_batch(milk, q("2"), {.expiry_date = QStringLiteral("2025-06-01")});
    batches::add_batch(
        milk, q("3"),
        {.expiry_date = QStringLiteral("2025-06-20"), .batch_no = QStringLiteral("M2")});
    batches::add_batch(milk, q("1"), {.expiry_date = QStringLiteral("2025-12-20")});
    ExpiryList list;
    // The expired lot shows the expired label in place of a day count, and a lot with no number
    // shows a dash.
    EXPECT_EQ(table_rows(list.table()),
              (QStringList{QStringLiteral("Milk|—|2025-06-01|") +
                               i18n::tr(QStringLiteral("expiry.expired")) + QStringLiteral("|2"),
                           QStringLiteral("Milk|M2|2025-06-20|10|3")}));
    EXPECT_EQ(list.alert_label()->text(), i18n::tr(QStringLiteral("expiry.alert"),
                                                   {{"expired", 1}, {"soon", 1}, {"days", 90}}));
    // Unchecking expired hides the expired lot; a 5-day window then also drops M2, 10 days away,
    // and load() is called to reread the list.
    list.expired_check()->setChecked(false);
    EXPECT_EQ(list.table()->rowCount(), 1);
    list.days_box()->setValue(5);
    list.load();
    EXPECT_EQ(list.alert_label()->text(), i18n::tr(QStringLiteral("expiry.none")));
}

TEST_F(BatchesScreens, PicturesInArabicAndEnglish) {
    PinnedClock clock(QStringLiteral("2025-06-10T09:00:00"));
    const QString drug = make_product(QStringLiteral("باراسيتامول 500 ملغ"), "120", "1.2");
    // Three lots that are expired, due soon and due much later, so the pictures show each state.
    batches::add_batch(drug, q("20"),
                       {.expiry_date = QStringLiteral("2025-06-01"),
                        .batch_no = QStringLiteral("PX-1021"),
                        .cost = m("1.1")});
    batches::add_batch(drug, q("36"),
                       {.expiry_date = QStringLiteral("2025-06-28"),
                        .batch_no = QStringLiteral("PX-1107"),
                        .cost = m("1.15")});
    batches::add_batch(drug, q("48.5"),
                       {.expiry_date = QStringLiteral("2026-02-15"),
                        .batch_no = QStringLiteral("PX-1203"),
                        .cost = m("1.2")});
    Camera camera;
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        Camera::language(lang);
        BatchesDialog dialog(nullptr, drug);
        // Row 1 is selected and its sales are opened before the picture, so the sales table
        // appears in it.
        dialog.tab()->table()->selectRow(1);
        QTest::mouseClick(dialog.tab()->sales_button(), Qt::LeftButton);
        camera.take(dialog, QStringLiteral("batches_dialog_") + QLatin1String(lang),
                    QSize(860, 900));
        ExpiryList list;
        camera.take(list, QStringLiteral("expiry_list_") + QLatin1String(lang), QSize(760, 420));
    }
}

}  // namespace
