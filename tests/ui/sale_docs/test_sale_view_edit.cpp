// The sale view (lines, totals, a copy printed) and the manager's quantity
// editor (the new total before saving, what saving says, refusals).

#include "ui/sale_docs/sale_docs_fixture.h"

#include "core/text/names.h"
#include "ui/sale_docs/edit_sale_dialog.h"
#include "ui/sale_docs/view_sale_dialog.h"
#include "ui/widgets/smart_table.h"
#include "utils/format/format.h"

namespace {

using namespace docstest;

class SaleView : public DocsTest {
protected:
    // Collects the text of every descendant QLabel; the tests check only whether a text is
    // present, not where it is.
    static QStringList label_texts(QWidget& w) {
        QStringList out;
        for (QLabel* l : w.findChildren<QLabel*>()) out << l->text();
        return out;
    }
};

TEST_F(SaleView, ShowsTheLinesAndTheTotalsThatApply) {
    // 20 + 5.332, less 1, plus 10%: 26.765.
    const Sale s = sell({line(tea, "2"), line(cake, "1.185")},
                        {.discount_amount = m("1"), .tax_rate = Rate::whole(10)});
    // The subtotal is 20 + 5.332 = 25.332. After the 1.000 discount it is 24.332, and 10% of that
    // is 2.433 in tax, giving 26.765; the labels below check each of these.
    ASSERT_EQ(s.total_amount, m("26.765"));
    ViewSaleDialog d(nullptr, s.uuid);
    show(d);
    const QString cur = get_settings()->currency;
    const QStringList labels = label_texts(d);
    EXPECT_TRUE(labels.contains(QStringLiteral("🧾  ") + s.sale_number));
    EXPECT_TRUE(labels.contains(fmt_datetime(s.created_at)));
    // Each amount is passed through text::isolate and followed by a space and the currency from
    // settings, as the dialog builds its labels.
    EXPECT_TRUE(labels.contains(text::isolate(QStringLiteral("25.332")) + u' ' + cur));
    EXPECT_TRUE(labels.contains(text::isolate(QStringLiteral("-1.000")) + u' ' + cur));
    EXPECT_TRUE(labels.contains(text::isolate(QStringLiteral("2.433")) + u' ' + cur));
    EXPECT_EQ(d.total_label()->text(), text::isolate(QStringLiteral("26.765")) + u' ' + cur);

    SmartTable* t = d.lines_table();
    ASSERT_EQ(t->rowCount(), 2);
    // Row 1 is the cake. It shows the product's Arabic name, the quantity in fmt_qty form, a unit
    // price of 4.500, and a line total of 1.185 × 4.5 = 5.3325 shown as 5.332.
    EXPECT_EQ(t->item(1, 0)->text(), QStringLiteral("كعكة"));
    EXPECT_EQ(t->item(1, 1)->text(), fmt_qty(q("1.185")));
    EXPECT_EQ(t->item(1, 2)->text(), QStringLiteral("4.500"));
    EXPECT_EQ(t->item(1, 3)->text(), QStringLiteral("5.332"));

    // Without discount or tax those lines are not shown.
    ViewSaleDialog plain(nullptr, sell({line(tea, "1")}).uuid);
    EXPECT_FALSE(label_texts(plain).contains(i18n::tr("esale.discount")));
    EXPECT_FALSE(label_texts(plain).contains(i18n::tr("esale.tax")));

    // For an unknown uuid, the only label is the not-found text and no print button is built.
    ViewSaleDialog none(nullptr, QStringLiteral("no-such-sale"));
    EXPECT_EQ(label_texts(none), QStringList{i18n::tr("common.invoice_not_found")});
    EXPECT_EQ(none.print_button(), nullptr);

    // The seam records message boxes instead of showing them; with no printer set in settings,
    // Print gives exactly one alert.
    ui::MessageBoxSeam boxes;
    QTest::mouseClick(d.print_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown("alert").size(), 1u);
    EXPECT_EQ(boxes.shown("alert")[0].message, i18n::tr("settings.printer_not_set"));
}

TEST_F(SaleView, TheEditorSavesChangedAndRemovedLinesAndSaysWhatIsOwed) {
    const Sale s = sell({line(tea, "2"), line(cake, "1.185")},
                        {.discount_amount = m("1"), .tax_rate = Rate::whole(10)});
    ui::MessageBoxSeam boxes;
    {
        // The inner scope destroys this editor before the second one is built on the same sale.
        EditSaleDialog untouched(nullptr, s.uuid);
        show(untouched);
        QTest::mouseClick(untouched.save_button(), Qt::LeftButton);
        ASSERT_EQ(boxes.shown("info").size(), 1u);
        EXPECT_EQ(boxes.shown("info")[0].message, i18n::tr("esale.no_changes"));
        // Saving with nothing changed only gives an info box; the dialog is not accepted.
        EXPECT_NE(untouched.result(), QDialog::Accepted);
    }

    EditSaleDialog d(nullptr, s.uuid);
    show(d);
    // The difference label stays empty until a quantity changes.
    EXPECT_TRUE(d.difference_label()->text().isEmpty());
    // Selecting and then typing replaces the quantity 2 with 1 as a user would, so the key
    // handling and not just setValue is exercised.
    d.quantity_box(0)->setFocus();
    d.quantity_box(0)->selectAll();
    QTest::keyClicks(d.quantity_box(0), QStringLiteral("1"));
    // Remove sets the line's quantity to zero instead of dropping the row, so index 1 still has a
    // box to read.
    QTest::mouseClick(d.remove_button(1), Qt::LeftButton);
    EXPECT_EQ(d.quantity_box(1)->value(), 0.0);
    // 10, less 1, plus 10%: 9.9, down by 16.865.
    const QString cur = get_settings()->currency;
    EXPECT_EQ(d.total_label()->text(), i18n::tr("esale.new_total", {{"v", "9.900"}, {"cur", cur}}));
    // The difference is 26.765 − 9.900 = 16.865, given as a plain amount under the "down by"
    // wording.
    EXPECT_EQ(d.difference_label()->text(), i18n::tr("esale.down_by", {{"v", "16.865"}}));

    boxes.clear();
    // The queued yes answers the confirmation that save asks before it writes anything.
    boxes.answer_yes();
    QTest::mouseClick(d.save_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown("confirm").size(), 1u);
    // The confirmation counts one changed line and one removed line, and warns that stock will be
    // adjusted.
    EXPECT_EQ(boxes.shown("confirm")[0].message,
              i18n::tr("esale.will_apply") + u'\n' + i18n::tr("esale.changed_n", {{"n", 1}}) +
                  u'\n' + i18n::tr("esale.removed_n", {{"n", 1}}) + u'\n' +
                  i18n::tr("esale.stock_will_adjust"));
    ASSERT_EQ(boxes.shown("info").size(), 1u);
    // The result summary gives the old and new totals and, because the total fell, a refund to the
    // customer of the difference.
    EXPECT_EQ(boxes.shown("info")[0].message,
              QStringLiteral("✅  ") +
                  i18n::tr("esale.saved_summary",
                           {{"old", "26.765"},
                            {"new", "9.900"},
                            {"diff", QStringLiteral("💰 ") +
                                         i18n::tr("esale.refund_customer", {{"v", "16.865"}})}}));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const auto after = pos::get_sale(s.uuid);
    EXPECT_EQ(after->total_amount, m("9.9"));
    ASSERT_EQ(after->items.size(), 1);
    EXPECT_EQ(after->items[0].quantity, q("1"));
    EXPECT_TRUE(after->notes.contains(i18n::tr("esale.edited_from_list")));
    // Saving adjusts stock to the saved lines. Tea reads 99 with one unit still sold, and cake
    // reads 100 with its removed 1.185 put back.
    EXPECT_EQ(inventory::get_stock(tea), q("99"));
    EXPECT_EQ(inventory::get_stock(cake), q("100"));

    // The service's refusal is shown and the editor stays.
    as(cashier);
    EditSaleDialog refused(nullptr, s.uuid);
    show(refused);
    refused.quantity_box(0)->setValue(2);
    boxes.clear();
    boxes.answer_yes();
    QTest::mouseClick(refused.save_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown("alert").size(), 1u);
    EXPECT_TRUE(refused.isVisible());
    EXPECT_NE(refused.result(), QDialog::Accepted);
    EXPECT_EQ(pos::get_sale(s.uuid)->total_amount, m("9.9"));
}

}  // namespace
