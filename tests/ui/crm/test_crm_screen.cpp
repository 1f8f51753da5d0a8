// The customers screen driven as a manager would: the list searched and
// paged, a customer added and edited, the debtors and a payment toward an
// account, a customer's history agreeing with their sales, returns, voids
// and payments, and the points dialog. Pictures in Arabic and English.

#include "ui/treasury/treasury_ui_fixture.h"

#include "core/text/names.h"
#include "modules/crm/crm.h"
#include "ui/crm/crm_dialogs.h"
#include "ui/crm/crm_screen.h"
#include "ui/crm/points_dialog.h"
#include "ui/widgets/simple_widgets.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

namespace {

using namespace treasuryui;

class CrmScreenTest : public ScreenTest {
protected:
    // Wraps a figure in Unicode LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL ISOLATE, so expected
    // signed point deltas match the table's bidi-isolated text.
    static QString ltr(const QString& figure) { return QChar(0x2066) + figure + QChar(0x2069); }
    // Linear scan of column 0 for an exact name match; returns -1 when no row has it.
    static int row_named(const SmartTable* table, const QString& name) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0) && table->item(r, 0)->text() == name) return r;
        return -1;
    }
};

TEST_F(CrmScreenTest, TheListIsSearchedAndComesAPageAtATime) {
    customer(QStringLiteral("أحمد"), "12", "-3.5");
    customer(QStringLiteral("Salem"), "0", "7");
    // One full page of fillers named "zz 000", "zz 001" and so on pushes two customers past the
    // first page. The "more" button then loads exactly those 2 and hides itself.
    for (int i = 0; i < CRMScreen::PAGE; ++i)
        crm::add_customer({.name = QStringLiteral("zz %1").arg(i, 3, 10, QLatin1Char('0'))});
    CRMScreen screen;
    screen.refresh();
    ASSERT_EQ(screen.customers_table()->rowCount(), CRMScreen::PAGE);
    EXPECT_TRUE(screen.more_customers_button()->isVisibleTo(&screen));
    screen.more_customers_button()->click();
    EXPECT_EQ(screen.customers_table()->rowCount(), CRMScreen::PAGE + 2);
    EXPECT_FALSE(screen.more_customers_button()->isVisibleTo(&screen));

    const int ahmad = row_named(screen.customers_table(), QStringLiteral("أحمد"));
    ASSERT_GE(ahmad, 0);
    // Columns 1 to 4 show no phone as "—", the balance to three decimals in a bidi isolate, the
    // points, and 0.000. A debt is drawn red (#EF4444) and a credit green (#10B981).
    EXPECT_EQ(row_texts(screen.customers_table(), ahmad).mid(1, 4),
              (QStringList{"—", text::isolate(QStringLiteral("-3.500")), QStringLiteral("12 نقطة"),
                           "0.000"}));
    EXPECT_EQ(screen.customers_table()->item(ahmad, 2)->foreground().color(), QColor("#EF4444"));
    const int salem = row_named(screen.customers_table(), QStringLiteral("Salem"));
    EXPECT_EQ(screen.customers_table()->item(salem, 2)->foreground().color(), QColor("#10B981"));
    for (const char* button : {"history_btn", "points_btn", "edit_btn"})
        EXPECT_NE(screen.row_button(screen.customers_table(), ahmad, QString::fromLatin1(button)),
                  nullptr);
    EXPECT_GE(screen.customers_table()->rowHeight(ahmad), 40);

    // The search waits for a pause in typing, then folds letter forms.
    screen.search()->insert(QStringLiteral("احمد"));
    // Right after typing, the list is still unfiltered; only after the 400 ms wait does the search
    // run. The plain alef typed then finds the name stored with hamza on the alef.
    EXPECT_EQ(screen.customers_table()->rowCount(), CRMScreen::PAGE + 2);
    QTest::qWait(400);
    ASSERT_EQ(screen.customers_table()->rowCount(), 1);
    EXPECT_EQ(screen.customers_table()->item(0, 0)->text(), QStringLiteral("أحمد"));
}

TEST_F(CrmScreenTest, ACustomerIsAddedAndEdited) {
    CRMScreen screen;
    screen.refresh();
    modal::when_shown<CustomerDialog>([&](CustomerDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("عميل جديد"));
        // Inside the handler the first save has no name. It raises the one alert checked below and
        // leaves the dialog open for the fields that follow. The padded name is stored trimmed.
        d->save_button()->click();  // no name: refused, still open
        d->name_edit()->insert(QStringLiteral("  هدى "));
        QTest::keyClicks(d->phone_edit(), QStringLiteral("0925551234"));
        set_amount(d->limit_box(), "300");
        d->save_button()->click();
    });
    screen.new_button()->click();
    ASSERT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).front().message,
              QStringLiteral("اسم العميل مطلوب"));
    ASSERT_EQ(screen.customers_table()->rowCount(), 1);
    const QString uuid = screen.customers_table()->get_data(0).toString();
    const auto made = crm::get_customer(uuid);
    EXPECT_EQ(made->name, QStringLiteral("هدى"));
    EXPECT_EQ(made->credit_limit, m("300"));

    // Editing loads what is stored and saves the customer as active.
    crm::update_customer(uuid, made->name, made->phone, QString(), QString(), std::nullopt, false);
    modal::when_shown<CustomerDialog>([&](CustomerDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("تعديل بيانات العميل"));
        EXPECT_EQ(d->phone_edit()->text(), "0925551234");
        EXPECT_EQ(d->limit_box()->value(), 300.0);
        QTest::keyClicks(d->email_edit(), QStringLiteral("huda@x.ly"));
        d->save_button()->click();
    });
    screen.edit_customer(uuid);
    const auto edited = crm::get_customer(uuid);
    EXPECT_EQ(edited->email, "huda@x.ly");
    EXPECT_TRUE(edited->is_active);
    EXPECT_EQ(edited->credit_limit, m("300"));
}

TEST_F(CrmScreenTest, APaymentTowardAnAccountClearsTheDebt) {
    const QString owes = customer(QStringLiteral("سالم"), "0", "-12.5");
    // A debt of -0.005 is left off the debtors list, so only -40 and -12.5 show. They are sorted
    // by size, with the debt displayed as a positive bold amount in dinars.
    customer(QStringLiteral("Almost"), "0", "-0.005");
    customer(QStringLiteral("Bigger"), "0", "-40");
    CRMScreen screen;
    screen.refresh();
    screen.tabs()->setCurrentIndex(1);  // the debtors are read when their tab opens
    QApplication::processEvents();
    SmartTable* debtors = screen.debtors_table();
    ASSERT_EQ(debtors->rowCount(), 2);
    EXPECT_EQ(debtors->item(0, 0)->text(), "Bigger");  // largest debt first
    const int r = row_named(debtors, QStringLiteral("سالم"));
    EXPECT_EQ(debtors->item(r, 2)->text(), QStringLiteral("12.500 د.ل"));
    EXPECT_TRUE(debtors->item(r, 2)->font().bold());

    modal::when_shown<PaymentDialog>([&](PaymentDialog* d) {
        set_amount(d->amount_box(), "12.5");
        d->note_edit()->insert(QStringLiteral("نقداً"));
        d->save_button()->click();
    });
    // Paying the full 12.5 makes the balance exactly zero, and the debtors table reloads without
    // that customer.
    screen.row_button(debtors, r, QStringLiteral("pay_btn"))->click();
    EXPECT_EQ(crm::get_customer(owes)->balance, Money());
    ASSERT_EQ(debtors->rowCount(), 1);
    EXPECT_EQ(debtors->item(0, 0)->text(), "Bigger");
}

TEST_F(CrmScreenTest, TheHistoryAgreesWithSalesReturnsVoidsAndPayments) {
    const QString c = customer(QStringLiteral("سالم"));
    const Sale first = sell("2", "10", {pay("credit", "20")}, {.customer_uuid = c});
    sell("1", "10", {pay("cash", "5"), pay("credit", "5")}, {.customer_uuid = c});
    const Sale voided = sell("3", "10", {pay("credit", "30")}, {.customer_uuid = c});
    pos::void_sale(voided.uuid);
    pos::create_return(first.uuid, {{first.items[0].uuid, q("1")}},
                       {.refund_method = QStringLiteral("credit")});
    // This sale has no customer, so it adds nothing to the history's three rows or to the balance.
    sell("1", "10", {pay("cash", "10")});  // someone else's sale
    // Owed: 20 + 5 on account, the void's 30 given back, 10 returned to the account.
    EXPECT_EQ(crm::get_customer(c)->balance, m("-15"));

    CRMScreen screen;
    screen.refresh();
    screen.tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_EQ(screen.debtors_table()->rowCount(), 1);
    EXPECT_EQ(screen.debtors_table()->item(0, 2)->text(), QStringLiteral("15.000 د.ل"));
    modal::when_shown<PaymentDialog>([&](PaymentDialog* d) {
        set_amount(d->amount_box(), "15");
        d->save_button()->click();
    });
    // Paying the 15 owed settles the account, and the debtors list empties.
    screen.record_payment(c);
    EXPECT_EQ(screen.debtors_table()->rowCount(), 0);

    CustomerHistoryDialog history(nullptr, c);
    const QList<QLabel*> figures = history.figure_labels();
    // The six figures are name, phone, spent, visits, balance and points. Spent is 20 + 10 = 30:
    // the voided 30 is left out and the return is not taken off.
    ASSERT_EQ(figures.size(), 6);
    QStringList values;
    for (QLabel* l : figures) values << l->text();
    // Spent and visits count the completed sales; the balance is settled.
    EXPECT_EQ(values, (QStringList{QStringLiteral("سالم"), "—", QStringLiteral("30.000 د.ل"), "2",
                                   QStringLiteral("0.000 د.ل"),
                                   crm::get_customer(c)->loyalty_points.rounded(0).text(0)}));
    SmartTable* sales = history.sales_table();
    // The history is newest first: the voided 30, then 10, then the first sale's 20, whose number
    // sits in the last row.
    ASSERT_EQ(sales->rowCount(), 3);
    QStringList statuses, totals;
    for (int r = 0; r < 3; ++r) {
        statuses << sales->item(r, 2)->text();
        totals << sales->item(r, 1)->text();
    }
    EXPECT_EQ(statuses, (QStringList{"voided", "completed", "completed"}));
    EXPECT_EQ(totals, (QStringList{"30.000", "10.000", "20.000"}));
    EXPECT_EQ(sales->item(2, 0)->text(), first.sale_number);
}

TEST_F(CrmScreenTest, ThePointsDialogAdjustsAndListsTheChanges) {
    // The customer starts with 20 points, which the dialog values at 20.000 dinars.
    const QString c = customer(QStringLiteral("سالم"), "20");
    CRMScreen screen;
    screen.refresh();
    modal::when_shown<PointsDialog>([&](PointsDialog* d) {
        EXPECT_EQ(d->windowTitle(),
                  QStringLiteral("نقاط الولاء — ") + text::isolate(QStringLiteral("سالم")));
        EXPECT_EQ(d->balance_label()->text(), QStringLiteral("🎁  20 نقطة"));
        EXPECT_EQ(d->worth_label()->text(), QStringLiteral("قيمتها: 20.000 د.ل"));
        d->apply_button()->click();  // a delta of 0 does nothing
        EXPECT_EQ(d->history_table()->rowCount(), 0);
        // A cut of 50 from 20 points is logged with 0 as the new balance, and it resets the delta
        // box to 0.
        d->delta_box()->setValue(-50);
        d->apply_button()->click();
        EXPECT_EQ(d->delta_box()->value(), 0);
        d->delta_box()->setValue(1234);
        // The reason is stored trimmed as "هدية", and the field is cleared after applying.
        d->reason_edit()->insert(QStringLiteral(" هدية "));
        d->apply_button()->click();
        EXPECT_TRUE(d->reason_edit()->text().isEmpty());
        d->close_button()->click();
    });
    screen.row_button(screen.customers_table(), 0, QStringLiteral("points_btn"))->click();
    EXPECT_EQ(crm::get_customer(c)->loyalty_points, q("1234"));
    // The list was reloaded when the dialog closed.
    EXPECT_EQ(screen.customers_table()->item(0, 3)->text(), QStringLiteral("1234 نقطة"));

    PointsDialog again(nullptr, c, QStringLiteral("سالم"));
    EXPECT_EQ(again.balance_label()->text(), QStringLiteral("🎁  1,234 نقطة"));
    SmartTable* log = again.history_table();
    ASSERT_EQ(log->rowCount(), 2);
    // Newest first: the gift, then the cut that stopped at zero.
    EXPECT_EQ(row_texts(log, 0).mid(1),
              (QStringList{QStringLiteral("تعديل"), ltr(QStringLiteral("+1,234")), "1,234",
                           QStringLiteral("هدية")}));
    // A cut entered with no reason is logged as "تعديل يدوي", and its delta cell is drawn amber
    // (#D97706).
    EXPECT_EQ(row_texts(log, 1).mid(1),
              (QStringList{QStringLiteral("تعديل"), ltr(QStringLiteral("-50")), "0",
                           QStringLiteral("تعديل يدوي")}));
    EXPECT_EQ(log->item(1, 2)->foreground().color(), QColor("#D97706"));
}

TEST_F(CrmScreenTest, PicturesInArabicAndEnglish) {
    themed();
    const QString salem = customer(QStringLiteral("سالم الورفلي"), "1250", "-312.75");
    // Phone and credit limit are set straight in the table, so the details and history shots show
    // them. The two sales and the -30 points adjustment give the history and points log rows to
    // show.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE customers SET phone = '0925551234', credit_limit = 500"
                              " WHERE uuid = ?"),
               {salem});
    });
    customer(QStringLiteral("هدى"), "40.5", "25");
    customer(QStringLiteral("Tripoli Mills"), "0", "-1200");
    sell("2", "10", {pay("credit", "20")}, {.customer_uuid = salem});
    sell("1", "10", {pay("cash", "10")}, {.customer_uuid = salem});
    crm::adjust_points(salem, q("-30"), QStringLiteral("تصحيح"));
    for (const char* lang : {"ar", "en"}) {
        in_language(lang);
        const QString l = QString::fromLatin1(lang);
        CRMScreen screen;
        screen.refresh();
        shoot(screen, QStringLiteral("crm_customers_") + l, QSize(1100, 600));
        screen.tabs()->setCurrentIndex(1);
        shoot(screen, QStringLiteral("crm_debtors_") + l, QSize(1100, 600));
        CustomerHistoryDialog history(nullptr, salem);
        shoot(history, QStringLiteral("crm_customer_history_") + l, QSize(760, 500));
        CustomerDialog details(nullptr, salem);
        shoot(details, QStringLiteral("crm_customer_details_") + l);
        PointsDialog points(nullptr, salem, QStringLiteral("سالم الورفلي"));
        shoot(points, QStringLiteral("crm_points_") + l);
    }
}

}  // namespace
