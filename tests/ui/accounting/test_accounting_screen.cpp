// The accounting screen driven as a manager would: the journal with its
// entries and the entry view, a manual entry typed line by line (refused,
// then posted), accounts added and deleted, the statements' cards, and the
// documents a till left unposted posted from the journal tab.

#include "ui/sale_docs/sale_docs_fixture.h"

#include "modules/accounting/accounting.h"
#include "ui/accounting/accounting_dialogs.h"
#include "ui/accounting/accounting_screen.h"
#include "ui/sale_docs/invoices_tab.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QTabWidget>

namespace {

using namespace docstest;
using namespace Qt::StringLiterals;

// Fixture over DocsTest that also registers the accounting subscribers, with small helpers to find
// table rows and fill dialog fields.
class AccountingUi : public DocsTest {
protected:
    void SetUp() override {
        DocsTest::SetUp();
        accounting::register_subscribers();
    }
    // Returns the first row whose item in column has exactly text, skipping empty cells, or -1
    // when no row matches.
    static int row_with(SmartTable* table, int column, const QString& text) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, column) && table->item(r, column)->text() == text) return r;
        return -1;
    }
    static void choose(QComboBox* box, const char* code) {
        // findData gives -1 for a code the box lacks, which leaves the box with no selection
        // instead of failing.
        box->setCurrentIndex(box->findData(QString::fromLatin1(code)));
    }
    static void type_amount(QDoubleSpinBox* box, const char* text) {
        // Selecting first makes the typed digits replace the box's value rather than add to it.
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
    }
};

TEST_F(AccountingUi, TheJournalListsTheEntriesAndShowsOneWithItsLines) {
    // Cash 30 against revenue and cost 3 against stock make four lines, so the journal shows
    // debits of 30 + 3 = 33.
    sell({line(tea, "3")});  // 30 in cash, cost 3
    AccountingScreen screen;
    show(screen);
    screen.refresh();
    ASSERT_EQ(screen.tabs()->count(), 4);
    EXPECT_EQ(screen.tabs()->widget(0), screen.invoices());
    EXPECT_EQ(screen.invoices()->table()->rowCount(), 1);

    SmartTable* journal = screen.journal_table();
    ASSERT_EQ(journal->rowCount(), 1);
    EXPECT_EQ(journal->item(0, 2)->text(), i18n::tr(QStringLiteral("acct.sales")));
    EXPECT_EQ(journal->item(0, 3)->text(), QStringLiteral("33.000"));  // the sum of the debits
    EXPECT_EQ(journal->item(0, 3)->foreground().color(), QColor(QStringLiteral("#10B981")));

    QStringList shown;
    QString status;
    // The callback receives the dialog as a QDialog and records each line as account|debit|credit,
    // along with the status text.
    CheckoutDialogSeam seam([&](QDialog* d) {
        auto* entry = qobject_cast<JournalEntryDialog*>(d);
        ASSERT_NE(entry, nullptr);
        for (int r = 0; r < entry->table()->rowCount(); ++r)
            shown << entry->table()->item(r, 0)->text() + u'|' +
                         entry->table()->item(r, 1)->text() + u'|' +
                         entry->table()->item(r, 2)->text();
        status = entry->status_label()->text();
    });
    // The view button sits inside the cell widget of column 4, so it is found as a child rather
    // than as the cell itself.
    auto* view = journal->cellWidget(0, 4)->findChild<QPushButton*>();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton);
    // Debit lines come first, then credit lines, then a total row with 33.000 in both columns.
    EXPECT_EQ(shown, (QStringList{u"الصندوق|30.000|"_s, u"تكلفة البضاعة المباعة|3.000|"_s,
                                  u"إيرادات المبيعات||30.000"_s, u"المخزون||3.000"_s,
                                  i18n::tr(QStringLiteral("common.total")) + u"|33.000|33.000"_s}));
    EXPECT_EQ(status, i18n::tr(QStringLiteral("acct.entry_balanced")));
}

TEST_F(AccountingUi, AManualEntryIsRefusedUntilItBalancesThenPosted) {
    AccountingScreen screen;
    show(screen);
    screen.refresh();
    ui::MessageBoxSeam boxes;
    int attempts = 0;
    // All of the typing happens inside the dialog. Two posts are refused, then a balanced third
    // succeeds, and attempts counts the refused ones.
    CheckoutDialogSeam seam([&](QDialog* d) {
        auto* dialog = qobject_cast<ManualEntryDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->lines_table()->rowCount(), 2);
        EXPECT_EQ(dialog->totals_label()->text(), i18n::tr(QStringLiteral("acct.totals_zero")));
        // No narration yet.
        QTest::mouseClick(dialog->post_button(), Qt::LeftButton);
        ++attempts;
        QTest::keyClicks(dialog->narration_field(), QStringLiteral("Rent for June"));
        choose(dialog->account_box(0), "5100");
        choose(dialog->account_box(1), "1010");
        type_amount(dialog->debit_box(0), "500");
        // 500 against 499.998 leaves a difference of 0.002. The totals label shows it with three
        // decimals, while the refusal alert checked below prints four.
        type_amount(dialog->credit_box(1), "499.998");
        EXPECT_EQ(dialog->totals_label()->text(),
                  i18n::tr(QStringLiteral("acct.totals"),
                           {{"dr", "500.000"}, {"cr", "499.998"}, {"diff", "0.002"}}));
        QTest::mouseClick(dialog->post_button(), Qt::LeftButton);
        ++attempts;
        EXPECT_TRUE(dialog->isVisible());  // refused: still open
        type_amount(dialog->credit_box(1), "500");
        // The added third line stays empty, and the line count checked at the end shows that
        // posting leaves it out.
        QTest::mouseClick(dialog->add_line_button(), Qt::LeftButton);
        EXPECT_EQ(dialog->lines_table()->rowCount(), 3);
        QTest::mouseClick(dialog->post_button(), Qt::LeftButton);
        EXPECT_FALSE(dialog->posted().isEmpty());
    });
    QTest::mouseClick(screen.manual_entry_button(), Qt::LeftButton);
    // Two refusals give two alerts: first the missing narration, then the imbalance.
    ASSERT_EQ(attempts, 2);
    const auto alerts = boxes.shown(QStringLiteral("alert"));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, i18n::tr(QStringLiteral("acct.narration_required")));
    EXPECT_EQ(alerts[1].message, QStringLiteral("القيد غير متوازن: مدين=500.0000 دائن=499.9980"));
    // The journal reloaded with the entry; the third, empty line was left out.
    ASSERT_EQ(screen.journal_table()->rowCount(), 1);
    EXPECT_EQ(screen.journal_table()->item(0, 1)->text(), QStringLiteral("Rent for June"));
    const auto entry = accounting::get_journal_entry(screen.entry_at(0));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->lines.size(), 2);
}

TEST_F(AccountingUi, AccountsAreAddedAndOnlyTheShopsOwnAreDeleted) {
    AccountingScreen screen;
    show(screen);
    screen.refresh();
    SmartTable* chart = screen.accounts_table();
    const int cash = row_with(chart, 0, QStringLiteral("1010"));
    ASSERT_GE(cash, 0);
    // Account 1010 is not one of the shop's own, so it carries ✓ and has no delete widget in
    // column 5.
    EXPECT_EQ(chart->item(cash, 4)->text(), QStringLiteral("✓"));
    EXPECT_EQ(chart->cellWidget(cash, 5), nullptr);

    ui::MessageBoxSeam boxes;
    CheckoutDialogSeam seam([&](QDialog* d) {
        auto* dialog = qobject_cast<AccountDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->code_field(), QStringLiteral("5200"));
        // This first save is refused for the missing Arabic name, which gives the single alert
        // checked after the dialog closes.
        QTest::mouseClick(dialog->save_button(), Qt::LeftButton);  // no Arabic name yet
        // Arabic arrives as the input method commits it, not as key presses.
        dialog->name_ar_field()->insert(QStringLiteral("إيجار"));
        dialog->type_box()->setCurrentIndex(dialog->type_box()->findData(u"expense"_s));
        QTest::mouseClick(dialog->save_button(), Qt::LeftButton);
    });
    QTest::mouseClick(screen.new_account_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
    EXPECT_EQ(boxes.shown(QStringLiteral("alert"))[0].message,
              i18n::tr(QStringLiteral("acct.code_name_required")));
    const int rent = row_with(chart, 0, QStringLiteral("5200"));
    ASSERT_GE(rent, 0);
    EXPECT_EQ(chart->item(rent, 1)->text(), QStringLiteral("إيجار"));
    EXPECT_EQ(chart->item(rent, 2)->text(), i18n::tr(QStringLiteral("acct.type_expense")));
    const QString uuid = chart->get_data(rent).toString();
    EXPECT_EQ(accounting::get_account(uuid)->name, QStringLiteral("إيجار"));  // English from Arabic

    auto* del = chart->cellWidget(rent, 5)->findChild<QPushButton*>();
    ASSERT_NE(del, nullptr);
    // Answering no keeps the account, and answering yes on the next click removes its row.
    boxes.answer_no();
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_GE(row_with(chart, 0, QStringLiteral("5200")), 0);
    boxes.answer_yes();
    QTest::mouseClick(chart->cellWidget(rent, 5)->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(row_with(chart, 0, QStringLiteral("5200")), -1);
}

TEST_F(AccountingUi, TheStatementsShowTheMonthAndAnUnbalancedSheetWithoutClosing) {
    // Revenue 30, cost 3 and discount 2 give cards of 30, 3, 27 = 30 − 3, 2 and 25 = 27 − 2. The
    // margin is 25 / 30 = 83.33.
    sell({line(tea, "3")}, {.discount_amount = m("2")});  // revenue 30, discount 2, cost 3
    AccountingScreen screen;
    show(screen);
    screen.refresh();
    const char* expected[] = {"30.000", "3.000", "27.000", "2.000", "25.000"};
    // startsWith allows for whatever the card prints after the amount. On failure the message
    // names the card index and its text.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(
            screen.card(i)->value_label()->text().startsWith(QString::fromLatin1(expected[i])))
            << i << " " << screen.card(i)->value_label()->text().toStdString();
    EXPECT_EQ(screen.card(4)->sub_label()->text(),
              i18n::tr(QStringLiteral("acct.margin"), {{"v", "83.33"}}));
    // Without a closing entry, card 8 reports the balance sheet as not balanced.
    EXPECT_EQ(screen.card(8)->value_label()->text(), i18n::tr(QStringLiteral("acct.balanced_no")));
}

TEST_F(AccountingUi, DocumentsLeftUnpostedArePostedFromTheJournal) {
    // A sale written by a till that stopped before posting it: its rows, no event.
    const QString sale = db::new_uuid();
    // The rows are written straight into the tables in one transaction, so the sale and its cash
    // payment exist with no journal entry for them.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO sales (uuid, branch_uuid, sale_number, subtotal,"
                              " total_amount, status, created_at, updated_at) VALUES (?, ?,"
                              " 'MAIN-2026-09999', 12, 12, 'completed', ?, ?)"),
               {sale, kMain, db::now_iso(), db::now_iso()});
        c.exec(QStringLiteral("INSERT INTO payments (uuid, sale_uuid, method, amount, created_at)"
                              " VALUES (?, ?, 'cash', 12, ?)"),
               {db::new_uuid(), sale, db::now_iso()});
    });
    AccountingScreen screen;
    show(screen);
    screen.refresh();
    screen.tabs()->setCurrentIndex(1);  // the journal
    // The journal starts empty while the button offers to post the one document that has no entry.
    EXPECT_EQ(screen.journal_table()->rowCount(), 0);
    ASSERT_TRUE(screen.post_missing_button()->isVisible());
    EXPECT_EQ(screen.post_missing_button()->text(),
              i18n::tr(QStringLiteral("acct.post_missing"), {{"n", 1}}));

    ui::MessageBoxSeam boxes;
    QTest::mouseClick(screen.post_missing_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown(QStringLiteral("info")).size(), 1u);
    // One document is posted and none are left, after which the button hides and the journal holds
    // the new entry.
    EXPECT_EQ(boxes.shown(QStringLiteral("info"))[0].message,
              i18n::tr(QStringLiteral("acct.post_missing_done"), {{"n", 1}, {"left", 0}}));
    EXPECT_FALSE(screen.post_missing_button()->isVisible());
    ASSERT_EQ(screen.journal_table()->rowCount(), 1);
    EXPECT_EQ(screen.journal_table()->item(0, 1)->text(),
              QStringLiteral("مبيعات - فاتورة MAIN-2026-09999"));

    // A cashier may not post what is missing.
    as(cashier);
    EXPECT_THROW(accounting::post_missing(), PermissionError);
}

}  // namespace
