// The returns dialog driven as a cashier or a manager would: searching by
// number, ticking lines and changing a quantity, what is left of lines already
// returned, the manager-only return without an invoice, a refusal that keeps
// the dialog open, and the till's returns button.

#include "ui/sale_docs/sale_docs_fixture.h"

#include "app/wiring.h"
#include "ui/pos/pos_hooks.h"
#include "ui/sale_docs/doc_common.h"
#include "ui/sale_docs/return_dialog.h"

#include <QComboBox>
#include <QRadioButton>

namespace {

using namespace docstest;

class Returns : public DocsTest {
protected:
    // Waits out the search delay and the search itself.
    static void search_for(ReturnDialog& d, const QString& text) {
        // The field is cleared first, so the typed text replaces the previous search instead of
        // adding to it.
        d.search_field()->clear();
        QTest::keyClicks(d.search_field(), text);
        // Waits 100 ms past SEARCH_DELAY_MS so that the delayed search has fired and finished.
        QTest::qWait(ReturnDialog::SEARCH_DELAY_MS + 100);
    }
    // Clicks the centre of the result on the list's viewport, the way a mouse would.
    static void click_result(ReturnDialog& d, int index) {
        QListWidget* list = d.result_list();
        const QRect at = list->visualItemRect(list->item(index));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
    }
    // Everything in the box is selected first, so the typed text replaces the value instead of
    // being appended to it.
    static void type_quantity(QDoubleSpinBox* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    // Column 2 holds a QLabel cell widget on lines that already had returns, and a plain item
    // otherwise.
    static QString sold_text(ReturnDialog& d, int row) {
        if (auto* label = qobject_cast<QLabel*>(d.lines_table()->cellWidget(row, 2)))
            return label->text();
        return d.lines_table()->item(row, 2)->text();
    }
};

TEST_F(Returns, FoundByNumberTwoLinesTickedOneQuantityChangedStoredWithTheShownTotal) {
    // Selling as the cashier lets the test check that the return is stored under the cashier.
    as(cashier);
    // 30 + 9 + 9 = 48, less 2, plus 10% tax: 50.6 paid.
    const Sale s = sell({line(tea, "3"), line(cake, "2"), line(soap, "4")},
                        {.discount_amount = m("2"), .tax_rate = Rate::whole(10)});
    ASSERT_EQ(s.total_amount, m("50.6"));
    ui::MessageBoxSeam boxes;
    ReturnDialog d;
    show(d);

    // Searching by the full number finds exactly this sale. Picking it hides the list, loads all
    // three lines and puts the number in the field.
    search_for(d, s.sale_number);
    ASSERT_FALSE(d.result_list()->isHidden());
    ASSERT_EQ(d.result_list()->count(), 1);
    EXPECT_TRUE(d.result_list()->item(0)->text().contains(s.sale_number));
    click_result(d, 0);
    EXPECT_TRUE(d.result_list()->isHidden());
    ASSERT_EQ(d.lines_table()->rowCount(), 3);
    EXPECT_TRUE(d.info_label()->text().contains(s.sale_number));
    EXPECT_EQ(d.search_field()->text(), s.sale_number);

    QTest::mouseClick(d.line_check(0), Qt::LeftButton);
    QTest::mouseClick(d.line_check(2), Qt::LeftButton);
    type_quantity(d.line_quantity(2), QStringLiteral("1.5"));
    QTest::keyClicks(d.reason_field(), QStringLiteral("torn"));
    // Each line's share of what was paid: 30 × 50.6 ÷ 48 and 3.375 × 50.6 ÷ 48.
    EXPECT_EQ(d.total(), m("35.183"));
    EXPECT_EQ(d.total_label()->text(),
              i18n::tr("ret.total_refund", {{"v", "35.183"}, {"cur", sale_docs::currency()}}));

    boxes.answer_yes();
    QTest::mouseClick(d.confirm_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown("confirm").size(), 1u);
    // The confirm text names the two ticked lines and the invoice number.
    EXPECT_EQ(boxes.shown("confirm")[0].message,
              i18n::tr("ret.confirm_from_invoice", {{"n", 2}, {"inv", s.sale_number}}));
    ASSERT_EQ(boxes.shown("info").size(), 1u);
    EXPECT_EQ(boxes.shown("info")[0].message, i18n::tr("ret.recorded"));
    EXPECT_EQ(d.result(), QDialog::Accepted);

    const auto returns = pos::list_returns();
    ASSERT_EQ(returns.size(), 1);
    // The stored refund is the total the dialog showed.
    EXPECT_EQ(returns[0].refund_amount, d.total());
    EXPECT_EQ(returns[0].reason, QStringLiteral("torn"));
    EXPECT_EQ(returns[0].user_uuid, cashier.uuid);
    // SQLite's total() returns a floating value, so money_at turns it into Money. Here 3 teas +
    // 1.5 soap = 4.5.
    EXPECT_EQ(money_at("SELECT total(quantity) FROM return_items WHERE return_uuid = ?",
                       {returns[0].uuid}),
              m("4.5"));
}

// There are 17 completed sales and one voided sale. The search is checked for its two-character
// start, its cap, and leaving out voided sales.
TEST_F(Returns, SearchWaitsForTwoCharactersAndListsAtMostFifteenCompletedSales) {
    for (int i = 0; i < 17; ++i) sell({line(tea, "1")});
    const Sale voided = sell({line(tea, "1")});
    pos::void_sale(voided.uuid);
    ReturnDialog d;
    show(d);

    QTest::keyClicks(d.search_field(), QStringLiteral("M"));
    // With one character typed, the search timer is not even started, and the list stays hidden
    // after the delay.
    EXPECT_FALSE(d.search_timer()->isActive());
    QTest::qWait(ReturnDialog::SEARCH_DELAY_MS + 100);
    EXPECT_TRUE(d.result_list()->isHidden());

    search_for(d, QStringLiteral("MAIN-2"));
    ASSERT_FALSE(d.result_list()->isHidden());
    // The list stops at MAX_RESULTS entries, and the info line reports that count. No entry is the
    // voided sale.
    ASSERT_EQ(d.result_list()->count(), ReturnDialog::MAX_RESULTS);
    for (int i = 0; i < d.result_list()->count(); ++i)
        EXPECT_FALSE(d.result_list()->item(i)->text().contains(voided.sale_number)) << i;
    EXPECT_EQ(d.info_label()->text(), i18n::tr("ret.result_count", {{"n", 15}}));

    // A search that finds nothing hides the list and shows the no-matches text in red.
    search_for(d, QStringLiteral("ZZ-404"));
    EXPECT_TRUE(d.result_list()->isHidden());
    EXPECT_EQ(d.info_label()->text(), i18n::tr("ret.no_matches"));
    EXPECT_TRUE(d.info_label()->styleSheet().contains(QStringLiteral("#EF4444")));

    // Enter looks the number up at once; an unknown one clears the lines.
    QTest::keyClick(d.search_field(), Qt::Key_Return);
    // The lookup fails, so the table is emptied and return-all is disabled.
    EXPECT_EQ(d.info_label()->text(), i18n::tr("ret.not_found"));
    EXPECT_EQ(d.lines_table()->rowCount(), 0);
    EXPECT_FALSE(d.return_all_button()->isEnabled());
}

TEST_F(Returns, LinesAlreadyReturnedOfferOnlyWhatIsLeft) {
    // One of four teas and the only cake are returned beforehand. That leaves 3 teas and no cake
    // to return.
    const Sale s = sell({line(tea, "4"), line(cake, "1")});
    pos::create_return(s.uuid, {{s.items[0].uuid, q("1")}, {s.items[1].uuid, q("1")}});
    ui::MessageBoxSeam boxes;
    // A sale number given to the constructor loads that invoice at once, without a search.
    ReturnDialog d(nullptr, s.sale_number);  // loaded at once
    show(d);
    ASSERT_EQ(d.lines_table()->rowCount(), 2);

    // The sold column reads 4 with 1 already returned, on an amber label.
    EXPECT_EQ(sold_text(d, 0), i18n::tr("ret.already_returned", {{"q", "4"}, {"n", "1"}}));
    EXPECT_TRUE(
        d.lines_table()->cellWidget(0, 2)->styleSheet().contains(QStringLiteral("#D97706")));
    // The quantity box is capped at what is left, 3, and starts there.
    EXPECT_EQ(d.line_quantity(0)->maximum(), 3.0);
    EXPECT_EQ(d.line_quantity(0)->value(), 3.0);
    EXPECT_TRUE(d.line_check(0)->isEnabled());
    // The cake has nothing left, so its checkbox and quantity box are disabled.
    EXPECT_FALSE(d.line_check(1)->isEnabled());
    EXPECT_FALSE(d.line_quantity(1)->isEnabled());

    d.line_quantity(0)->setValue(1);
    // Return-all ticks only lines that still have something left and sets each to its maximum. The
    // tea goes from 1 back to 3, and 3 × 10 = 30 with no discount or tax.
    QTest::mouseClick(d.return_all_button(), Qt::LeftButton);
    EXPECT_TRUE(d.line_check(0)->isChecked());
    EXPECT_EQ(d.line_quantity(0)->value(), 3.0);
    EXPECT_FALSE(d.line_check(1)->isChecked());
    EXPECT_EQ(d.total(), m("30"));
    boxes.answer_yes();
    QTest::mouseClick(d.confirm_button(), Qt::LeftButton);
    // After the confirm, the last three teas are returned and nothing is left.
    EXPECT_EQ(pos::get_returnable_quantity(s.items[0].uuid), Qty());

    // A voided invoice is shown as such, with nothing to tick.
    const Sale gone = sell({line(tea, "1")});
    pos::void_sale(gone.uuid);
    // The dialog is loaded straight on a voided invoice.
    ReturnDialog v(nullptr, gone.sale_number);
    show(v);
    EXPECT_EQ(v.info_label()->text(), i18n::tr("ret.sale_voided"));
    EXPECT_FALSE(v.return_all_button()->isEnabled());
    EXPECT_FALSE(v.line_check(0)->isEnabled());
    // Clearing the seam means only the alert from the next click is counted.
    boxes.clear();
    QTest::mouseClick(v.confirm_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown("alert").size(), 1u);
    // Confirming with nothing ticked asks for at least one item.
    EXPECT_EQ(boxes.shown("alert")[0].message, i18n::tr("ret.pick_one_item"));
}

TEST_F(Returns, OnlyAManagerTakesGoodsBackWithoutAnInvoice) {
    as(cashier);
    {
        ReturnDialog d;
        // For a cashier, the no-invoice choice is disabled, with a tooltip and a notice saying
        // why.
        EXPECT_FALSE(d.no_invoice_choice()->isEnabled());
        EXPECT_EQ(d.no_invoice_choice()->toolTip(), i18n::tr("ret.manager_required"));
        EXPECT_EQ(d.manager_notice()->text(), i18n::tr("ret.manager_needed"));
        // The product field is not built at all for a cashier.
        EXPECT_EQ(d.product_field(), nullptr);
    }

    as(manager);
    // The kettle costs 30 and starts with a stock of 5.
    const QString kettle = product("Tea kettle", "إبريق", "30", "5");
    ui::MessageBoxSeam boxes;
    ReturnDialog d;
    show(d);
    QTest::mouseClick(d.no_invoice_choice(), Qt::LeftButton);
    ASSERT_TRUE(d.no_invoice_choice()->isChecked());
    EXPECT_EQ(d.manager_notice()->text(), i18n::tr("ret.no_invoice_warning"));

    // Confirming with no lines asks for an item, and an unknown product name is refused.
    QTest::mouseClick(d.confirm_button(), Qt::LeftButton);
    EXPECT_EQ(boxes.shown("alert").back().message, i18n::tr("ret.add_one_item"));
    QTest::keyClicks(d.product_field(), QStringLiteral("nothing like it"));
    QTest::keyClick(d.product_field(), Qt::Key_Return);
    EXPECT_EQ(boxes.shown("alert").back().message, i18n::tr("ret.product_not_found"));

    // "Tea" finds the tea and the kettle; the first by name (إبريق) is added.
    d.product_field()->clear();
    QTest::keyClicks(d.product_field(), QStringLiteral("Tea"));
    QTest::mouseClick(d.add_button(), Qt::LeftButton);
    ASSERT_EQ(d.manual_table()->rowCount(), 1);
    EXPECT_EQ(d.manual_table()->item(0, 0)->text(), QStringLiteral("إبريق"));
    // Adding clears the field, and the price starts at the product's own price, 30.
    EXPECT_TRUE(d.product_field()->text().isEmpty());
    EXPECT_EQ(d.manual_price(0)->value(), 30.0);
    type_quantity(d.manual_quantity(0), QStringLiteral("2"));
    type_quantity(d.manual_price(0), QStringLiteral("12.5"));
    // 2 at 12.5 each gives 25, in both the total and the row's amount column.
    EXPECT_EQ(d.total(), m("25"));
    EXPECT_EQ(d.manual_table()->item(0, 3)->text(), QStringLiteral("25"));

    boxes.answer_yes();
    QTest::mouseClick(d.confirm_button(), Qt::LeftButton);
    EXPECT_EQ(boxes.shown("confirm").back().message,
              i18n::tr("ret.confirm_no_invoice", {{"n", 1}}));
    EXPECT_EQ(boxes.shown("info").back().message, i18n::tr("ret.recorded_no_invoice"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The two kettles returned go back into stock: 5 + 2 = 7.
    EXPECT_EQ(inventory::get_stock(kettle), q("7"));
    const auto returns = pos::list_returns();
    ASSERT_EQ(returns.size(), 1);
    EXPECT_EQ(returns[0].refund_amount, m("25"));
    // A return without an invoice is stored with an empty sale uuid.
    EXPECT_EQ(returns[0].sale_uuid, QString());
}

TEST_F(Returns, ARefusalIsShownAndTheDialogStaysOpen) {
    const Sale s = sell({line(tea, "2")});
    ui::MessageBoxSeam boxes;
    ReturnDialog d(nullptr, s.sale_number);
    show(d);
    QTest::mouseClick(d.line_check(0), Qt::LeftButton);
    // Another till takes the same goods back first.
    pos::create_return(s.uuid, {{s.items[0].uuid, q("2")}});
    boxes.answer_yes();
    QTest::mouseClick(d.confirm_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown("alert").size(), 1u);
    // The refusal text is shown exactly as it was raised, in an alert.
    EXPECT_EQ(boxes.shown("alert")[0].message,
              QStringLiteral("لا يمكن إرجاع 2 من \"شاي\" — المتبقي القابل للإرجاع هو 0 فقط (تم"
                             " إرجاع 2 من أصل 2 سابقاً)"));
    // The dialog stays open and not accepted, and only the earlier return is stored.
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(pos::list_returns().size(), 1);
}

TEST_F(Returns, TheTillsReturnsButtonOpensTheDialog) {
    // The current opener is saved here and put back at the end, so later tests see it unchanged.
    const pos_ui::ReturnsOpener before = pos_ui::set_returns_opener(nullptr);
    // Installing the service hooks sets the opener that open_returns calls.
    startup::install_service_hooks();
    QStringList titles;
    CheckoutDialogSeam seam([&](QDialog* d) { titles << d->windowTitle(); });
    pos_ui::open_returns(nullptr);
    // The seam records the dialog's class name, and the callback checks its title.
    EXPECT_EQ(seam.opened(), QStringList{QStringLiteral("ReturnDialog")});
    EXPECT_EQ(titles, QStringList{i18n::tr("ret.title")});
    pos_ui::set_returns_opener(before);
}

}  // namespace
