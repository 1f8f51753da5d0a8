// The invoices list: what a row shows, the summary (voided sales counted but
// not summed), the days and the search, the cap on rows, and what a right
// click offers and does for a cashier and a manager.

#include "ui/sale_docs/sale_docs_fixture.h"

#include "support/test_shop.h"
#include "ui/sale_docs/edit_sale_dialog.h"
#include "ui/sale_docs/invoices_tab.h"
#include "ui/sale_docs/return_dialog.h"
#include "ui/widgets/smart_table.h"
#include "utils/format/format.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>

#include <memory>

namespace {

using namespace docstest;

class Invoices : public DocsTest {
protected:
    // Takes ownership of the menu that menu_for_row builds and frees it on return. A row with no
    // menu yields an empty list. Separators are skipped, so the result can be compared straight
    // with lists of action texts.
    static QStringList actions_of(InvoicesTab& tab, int row) {
        std::unique_ptr<QMenu> menu(tab.menu_for_row(row));
        QStringList out;
        if (!menu) return out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
    // Finds a row by the sale number in column 0 instead of assuming an order of rows. Returns -1
    // when no row shows that number.
    static int row_of(InvoicesTab& tab, const QString& number) {
        for (int r = 0; r < tab.table()->rowCount(); ++r)
            if (tab.table()->item(r, 0)->text() == number) return r;
        return -1;
    }
    // Builds the summary text expected for n sales and an amount, with the currency read from the
    // shop's settings. The amount is passed already formatted, as the tab shows it.
    static QString summary(int n, const char* v) {
        return i18n::tr("inv_tab.summary", {{"n", n}, {"v", v}, {"cur", get_settings()->currency}});
    }
};

// The sales are tea 2 × 10 = 20, cake 2 × 4.5 = 9 (paid 4 by card and 5 in cash), and soap 4 ×
// 2.25 = 9, which is then voided. The summary counts all three but sums only 20 + 9 = 29.
TEST_F(Invoices, RowsAndTheSummaryCountVoidedSalesButDoNotSumThem) {
    const QString salem = crm::add_customer({.name = QStringLiteral("سالم")});
    const Sale walk_in = sell({line(tea, "2")});
    const Sale his = pos::create_sale({line(cake, "2")}, {{"card", m("4")}, {"cash", m("5")}},
                                      {.customer_uuid = salem});
    const Sale voided = sell({line(soap, "4")});
    pos::void_sale(voided.uuid);

    InvoicesTab tab;
    show(tab);
    SmartTable* t = tab.table();
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(tab.summary_label()->text(), summary(3, "29.000"));

    const int v = row_of(tab, voided.sale_number);
    // Column 4 holds the status. A voided sale shows its status text in red.
    EXPECT_EQ(t->item(v, 4)->text(), QStringLiteral("ملغي"));
    EXPECT_EQ(t->item(v, 4)->foreground().color(), QColor(QStringLiteral("#EF4444")));
    const int h = row_of(tab, his.sale_number);
    EXPECT_EQ(t->item(h, 1)->text(), QStringLiteral("سالم"));
    EXPECT_EQ(t->item(h, 2)->text(), QStringLiteral("9.000"));
    // The payment methods are compared as a set, so their order in the cell does not matter.
    const QStringList methods = t->item(h, 3)->text().split(u',');
    EXPECT_EQ(QSet<QString>(methods.begin(), methods.end()),
              (QSet<QString>{QStringLiteral("card"), QStringLiteral("cash")}));
    EXPECT_EQ(t->item(h, 4)->text(), QStringLiteral("مكتمل"));
    EXPECT_EQ(t->item(h, 5)->text(), manager.full_name);
    EXPECT_EQ(t->item(h, 6)->text(), fmt_datetime(his.created_at));
    const int w = row_of(tab, walk_in.sale_number);
    // A sale without a customer shows a dash in the customer column, and its number is bold.
    EXPECT_EQ(t->item(w, 1)->text(), QStringLiteral("—"));
    EXPECT_TRUE(t->item(w, 0)->font().bold());

    // The search, then the quick days.
    QTest::keyClicks(tab.search_field(), his.sale_number);
    // Return runs the search, and only the matching number is left.
    QTest::keyClick(tab.search_field(), Qt::Key_Return);
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, 0)->text(), his.sale_number);
    tab.search_field()->clear();
    // The search is cleared first so it no longer filters. quick_range(0) then sets both dates to
    // the same day, and all three sales, made today, come back.
    tab.quick_range(0);
    EXPECT_EQ(t->rowCount(), 3);
    EXPECT_EQ(tab.from_date()->date(), tab.to_date()->date());
}

// One sale is pinned to an old date. 505 more are written at the current time, each with a total
// of 1, so the default days hold more rows than the cap.
TEST_F(Invoices, OlderSalesNeedTheWiderDaysAndTheListStopsAtFiveHundred) {
    {
        // The clock stays pinned only inside these braces. The bulk rows below get the real time.
        testsupport::PinnedClock long_ago(QStringLiteral("2024-01-15T10:00:00"));
        sell({line(tea, "1")});
    }
    // 505 sales written straight into the table.
    db::transaction([&](db::Conn& c) {
        // One timestamp is shared by every bulk row.
        const QString now = db::now_iso();
        for (int i = 0; i < 505; ++i)
            c.exec(
                "INSERT INTO sales (uuid, branch_uuid, user_uuid, sale_number, subtotal,"
                " total_amount, status, created_at, updated_at)"
                " VALUES (?, ?, ?, ?, 1, 1, 'completed', ?, ?)",
                {db::new_uuid(), kMain, manager.uuid, QStringLiteral("BULK-%1").arg(i), now, now});
    });
    InvoicesTab tab;
    // Only MAX_ROWS rows are listed, and the summary counts and sums just those: 500 × 1 =
    // 500.000.
    EXPECT_EQ(tab.table()->rowCount(), InvoicesTab::MAX_ROWS);
    EXPECT_EQ(tab.summary_label()->text(), summary(500, "500.000"));
    tab.search_field()->setText(QStringLiteral("MAIN"));
    tab.refresh();
    // No bulk number contains the search text, and the old sale falls outside the current days, so
    // nothing is listed.
    EXPECT_EQ(tab.table()->rowCount(), 0);
    // show_all keeps the search text and widens the start date, which brings the old sale in.
    tab.show_all();
    EXPECT_EQ(tab.table()->rowCount(), 1);
    EXPECT_EQ(tab.from_date()->date(), QDate(2020, 1, 1));
}

// A completed sale offers all five actions to the manager. A voided one offers only the first two.
// For a cashier, a completed sale offers the first three.
TEST_F(Invoices, ARightClickOffersWhatTheSaleAndTheUserAllow) {
    const Sale open = sell({line(tea, "1")});
    const Sale voided = sell({line(tea, "1")});
    pos::void_sale(voided.uuid);
    const QStringList everything{i18n::tr("inv_tab.view"), i18n::tr("inv_tab.reprint"),
                                 i18n::tr("inv_tab.return_from"), i18n::tr("inv_tab.edit"),
                                 i18n::tr("inv_tab.void")};
    InvoicesTab tab;
    EXPECT_EQ(actions_of(tab, row_of(tab, open.sale_number)), everything);
    {
        ui::MessageBoxSeam boxes;
        // Row 0 is reprinted with no printer available, which gives exactly one alert.
        tab.reprint(0);  // no printer set and none registered
        ASSERT_EQ(boxes.shown("alert").size(), 1u);
        EXPECT_EQ(boxes.shown("alert")[0].message, i18n::tr("inv_tab.no_printer"));
    }
    EXPECT_EQ(actions_of(tab, row_of(tab, voided.sale_number)), everything.mid(0, 2));
    as(cashier);
    InvoicesTab at_till;
    // A fresh tab is built while the cashier is the session user.
    EXPECT_EQ(actions_of(at_till, row_of(at_till, open.sale_number)), everything.mid(0, 3));
    // A row past the end gets no menu at all.
    EXPECT_EQ(at_till.menu_for_row(99), nullptr);
}

// The confirm text carries the number and the total, 3 × 10 = 30.000. Answering no leaves the sale
// completed.
TEST_F(Invoices, VoidingAsksWithTheNumberAndTotalThenReloads) {
    const Sale s = sell({line(tea, "3")});
    ui::MessageBoxSeam boxes;
    InvoicesTab tab;
    boxes.answer_no();
    tab.void_sale(0);
    EXPECT_EQ(boxes.shown("confirm")[0].message,
              i18n::tr("inv_tab.void_q",
                       {{"n", s.sale_number}, {"v", "30.000"}, {"cur", get_settings()->currency}}));
    EXPECT_EQ(pos::get_sale(s.uuid)->status, QStringLiteral("completed"));

    boxes.answer_yes();
    // Row 0 is the only sale.
    tab.void_sale(0);
    EXPECT_EQ(pos::get_sale(s.uuid)->status, QStringLiteral("voided"));
    EXPECT_EQ(tab.table()->item(0, 4)->text(), QStringLiteral("ملغي"));
    // The voided sale is still counted, but its total is no longer summed: 1 sale, 0.000.
    EXPECT_EQ(tab.summary_label()->text(), summary(1, "0.000"));
    EXPECT_EQ(boxes.shown("info").back().message, i18n::tr("inv_tab.voided"));
    // Voiding puts the three teas back, so stock returns to the opening 100.
    EXPECT_EQ(inventory::get_stock(tea), q("100"));
}

// The seam hands each dialog to the callback instead of running it modally. The view dialog needs
// no action. The return ticks the tea, and the edit sets the cake's quantity to 0.
TEST_F(Invoices, ViewReturnAndEditOpenTheirDialogsAndTheListFollows) {
    const Sale s = sell({line(tea, "3"), line(cake, "1")});
    ui::MessageBoxSeam boxes;
    InvoicesTab tab;
    show(tab);
    CheckoutDialogSeam seam([&](QDialog* d) {
        if (auto* r = qobject_cast<ReturnDialog*>(d)) {
            // Opened on the row's invoice: tick the tea, confirm.
            ASSERT_EQ(r->lines_table()->rowCount(), 2);
            r->line_check(0)->setChecked(true);
            boxes.answer_yes();
            r->confirm_button()->click();
        } else if (auto* e = qobject_cast<EditSaleDialog*>(d)) {
            e->quantity_box(1)->setValue(0);
            boxes.answer_yes();
            e->save_button()->click();
        }
    });
    // A single click on row 0 selects it, and a double click opens the view.
    const QRect first = tab.table()->visualItemRect(tab.table()->item(0, 0));
    QTest::mouseClick(tab.table()->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(tab.table()->viewport(), Qt::LeftButton, {}, first.center());
    tab.return_from(0);
    tab.edit_sale(0);
    EXPECT_EQ(seam.opened(),
              (QStringList{QStringLiteral("ViewSaleDialog"), QStringLiteral("ReturnDialog"),
                           QStringLiteral("EditSaleDialog")}));
    // Nothing of the tea is left to return, so the ticked line returned all three.
    EXPECT_EQ(pos::get_returnable_quantity(s.items[0].uuid), Qty());
    // After the edit the list shows the new total: 30, the cake taken off.
    EXPECT_EQ(tab.table()->item(0, 2)->text(), QStringLiteral("30.000"));
}

}  // namespace
